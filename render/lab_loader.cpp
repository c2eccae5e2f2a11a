/*
 * Opens the lab's shared library from the program's own folder, looks up its entry function and
 * hands the serve command over to it.
 */
#include "render/lab_loader.h"

#include <dlfcn.h>

#include <iostream>
#include <string>

#include "render/plugin_module.h"

int RunLabModule(ClassDesc2& classDesc, const ServeCommandOptions& options) {
  const std::string path = (ProgramFolder() / kLabModuleFileName).string();
  // RTLD_NOW resolves the functions the module needs here, so a missing one is reported now and
  // not while serving.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    std::cerr << "areashadows: the shadow lab cannot be opened: " << dlerror() << std::endl;
    return 1;
  }
  const auto serve = reinterpret_cast<LabEntry>(dlsym(handle, kLabEntryName));
  if (serve == nullptr) {
    std::cerr << "areashadows: the shadow lab cannot be opened: " << dlerror() << std::endl;
    return 1;
  }
  return serve(classDesc, options);
}
