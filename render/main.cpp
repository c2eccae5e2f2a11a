// areashadows: the host renderer of the Area Shadows module, run from the command line.
//
//   areashadows patterns [--set NAME=VALUE]...   the sample set of a generator, as JSON
#include <CLI/CLI.hpp>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "render/parameter_table.h"
#include "render/patterns_command.h"
#include "render/plugin_module.h"

int main(int argc, char** argv) {
  // Declared first so that it is destroyed last: classDesc comes from the library, which must stay
  // open while the command runs.
  std::unique_ptr<PluginModule> module;
  try {
    module = std::make_unique<PluginModule>(DefaultModulePath());
  } catch (const std::exception& error) {
    std::cerr << "areashadows: " << error.what() << '\n';
    return kModuleFailure;
  }
  // The descriptor is needed before parsing because the help text is built from it, so even --help
  // loads the module first.
  ClassDesc2* classDesc = module->AreaShadowClassDesc();
  if (classDesc == nullptr) {
    std::cerr << "areashadows: the area shadow module offers no shadow type\n";
    return kModuleFailure;
  }

  CLI::App app("Area Shadows: soft shadows of area lights.", "areashadows");
  app.require_subcommand(1);
  const std::string parameters =
      "\nParameters of the shadow type (--set NAME=VALUE):\n" + ParameterTable(*classDesc);
  app.footer(parameters);

  // The option is bound to this vector, which parse fills in command-line order.
  std::vector<std::string> settings;
  CLI::App* patterns = app.add_subcommand(
      "patterns", "Print the sample set of a light's generator as one line of JSON");
  patterns->add_option("--set", settings, "Set a parameter before the update (repeatable)")
      ->type_name("NAME=VALUE");
  patterns->footer(parameters);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // A request for help also arrives as a ParseError; exit prints the text and answers 0 for it.
    // Other codes of CLI11 are folded into kUsageError.
    return app.exit(error) == 0 ? 0 : kUsageError;
  }
  if (*patterns) return RunPatternsCommand(*classDesc, settings);
  return 0;
}
