#include "app/module_option.h"

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "render/failure.h"

namespace {

constexpr std::string_view kOption = "--module";

std::optional<std::string> NamedModule(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--") break;
    // CLI11 takes the next word as the value whatever it is, and refuses --module without one.
    if (arg == kOption)
      return i + 1 < argc ? std::optional<std::string>(argv[i + 1]) : std::nullopt;
    if (arg.starts_with(kOption) && arg[kOption.size()] == '=')
      return std::string(arg.substr(kOption.size() + 1));
  }
  return std::nullopt;
}

}  // namespace

ModuleChoice ChooseModule(int argc, const char* const* argv) {
  const std::optional<std::string> named = NamedModule(argc, argv);
  if (!named) return {DefaultModulePath(), false};
  if (named->empty()) throw UsageError("--module: the file name is empty");
  // dlopen looks for a name without a slash on the library path, not in the working folder.
  return {std::filesystem::absolute(*named).lexically_normal().string(), true};
}

std::unique_ptr<PluginModule> OpenModule(const ModuleChoice& choice) {
  if (!choice.named) return std::make_unique<PluginModule>(choice.path);
  try {
    return std::make_unique<PluginModule>(choice.path);
  } catch (const std::runtime_error& error) {
    throw UsageError(std::string("--module: ") + error.what());
  }
}
