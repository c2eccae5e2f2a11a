/*
 * Checks the options, loads the lab from a shared library and hands it control until it returns an
 * outcome. Failures come by two routes: exceptions from the checks or the loading reach the catch
 * block, while the lab fills in a Failure. Both end as one printed line and an exit status.
 */
#include "app/serve_command.h"

#include <dlfcn.h>

#include <iostream>
#include <string>

#include "app/report_failure.h"
#include "render/failure.h"
#include "render/light_settings.h"
#include "render/plugin_module.h"
#include "render/render_limits.h"
#include "scene/gltf_scene.h"

namespace {

constexpr int kMostPort = 65535;

// Runs before the module is opened, so a bad option is reported first. The parsed settings are
// discarded; parsing them here serves only as a check.
void CheckOptions(const ClassDesc2& classDesc, const LabServerOptions& options) {
  if (options.scene && options.scene->empty()) throw UsageError("the scene file name is empty");
  // The lab saves the scene back as the JSON it was read from.
  if (options.scene && IsGltfPath(*options.scene)) {
    throw UsageError(*options.scene +
                     ": the lab opens JSON scenes, which its Save scene writes back; render and "
                     "farm take glTF scenes");
  }
  CheckRange("--port", options.port, 0, kMostPort);
  CheckRange("--width", options.width, 1, kLargestSide);
  CheckRange("--height", options.height, 1, kLargestSide);
  if (options.threads) CheckRange("--threads", *options.threads, 1, kMostThreads);
  // The lab finds each setting's light once it has read the scene.
  for (const std::string& setting : options.settings)
    ParseLightSetting(classDesc, setting);
}

// The lab's module among the program's, opened only when the program serves.
LabEntry OpenLab() {
  const std::string path = (ModuleFolder() / kLabModuleFileName).string();
  // RTLD_NOW resolves the module's functions here, so a missing one fails the load instead of a
  // later call. The handle is not closed, because the returned entry point is valid only while the
  // module stays loaded.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr)
    throw std::runtime_error(std::string("the shadow lab cannot be opened: ") + dlerror());
  const auto serve = reinterpret_cast<LabEntry>(dlsym(handle, kLabEntryName));
  if (serve == nullptr)
    throw std::runtime_error(std::string("the shadow lab cannot be opened: ") + dlerror());
  return serve;
}

}  // namespace

int RunServeCommand(const PluginModule& module, ClassDesc2& classDesc,
                    const LabServerOptions& options) {
  try {
    CheckOptions(classDesc, options);
    const LabEntry serve = OpenLab();
    LabServerOptions told = options;
    // endl flushes, so each line shows at once even when stdout is a pipe and the lab keeps
    // running.
    told.say = [](const std::string& line) { std::cout << "areashadows: " << line << std::endl; };
    told.warn = [](const std::string& line) {
      std::cerr << "areashadows: warning: " << line << std::endl;
    };
    Failure outcome;
    serve(module, classDesc, told, outcome);
    if (outcome.status != kExitOk) PrintFailure(outcome.message);
    return outcome.status;
  } catch (...) {
    return ReportFailure();
  }
}
