/*
 * Opens the module with dlopen and keeps its exports as function pointers for the wrappers in the
 * class. The constructor either finds the four required exports or throws, so those wrappers need
 * no null check; getSampleSet alone may be null. The free functions at the end locate the module
 * from the running program's path.
 */
#include "render/plugin_module.h"

#include <dlfcn.h>

#include <filesystem>
#include <stdexcept>

namespace {

constexpr const char* kModuleFileName = "VantorAreaShadow.so";

template <typename Function>
Function FindExport(void* handle, const char* name, const std::string& path) {
  void* symbol = dlsym(handle, name);
  if (symbol == nullptr) {
    throw std::runtime_error("the module " + path + " does not export " + name);
  }
  return reinterpret_cast<Function>(symbol);
}

}  // namespace

PluginModule::PluginModule(const std::string& path)
    : handle(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
  if (handle == nullptr) {
    throw std::runtime_error("cannot load the module " + path + ": " + dlerror());
  }
  try {
    libDescription = FindExport<decltype(libDescription)>(handle, "LibDescription", path);
    libNumberClasses = FindExport<decltype(libNumberClasses)>(handle, "LibNumberClasses", path);
    libClassDesc = FindExport<decltype(libClassDesc)>(handle, "LibClassDesc", path);
    libVersion = FindExport<decltype(libVersion)>(handle, "LibVersion", path);
    // Newer than the others, so a module without it still renders.
    getSampleSet =
        reinterpret_cast<decltype(getSampleSet)>(dlsym(handle, "AreaShadowGetSampleSet"));
  } catch (...) {
    // The destructor does not run for an object whose constructor throws, so the library is closed
    // here before the error goes on.
    dlclose(handle);
    throw;
  }
}

PluginModule::~PluginModule() {
  dlclose(handle);
}

int PluginModule::GetSampleSet(const ShadowGenerator* generator, AreaShadowSampleSet* set) const {
  if (getSampleSet == nullptr)
    throw std::runtime_error("the module does not export AreaShadowGetSampleSet");
  return getSampleSet(generator, set);
}

ClassDesc2* PluginModule::AreaShadowClassDesc() const {
  if (LibNumberClasses() < 1) return nullptr;
  // Also null when the first class is not a ClassDesc2.
  return dynamic_cast<ClassDesc2*>(LibClassDesc(0));
}

void* PluginModule::Symbol(const char* name) const {
  return dlsym(handle, name);
}

std::filesystem::path ProgramFolder() {
  // The link leads to the executable itself, so the result depends neither on the working
  // directory nor on how the program was called.
  return std::filesystem::read_symlink("/proc/self/exe").parent_path();
}

std::filesystem::path ModuleFolder() {
  // Folds ".." steps in the text alone, without asking the file system: /a/bin/../lib becomes
  // /a/lib.
  return (ProgramFolder() / AREASHADOWS_MODULES_FROM_BIN).lexically_normal();
}

std::string DefaultModulePath() {
  return (ModuleFolder() / kModuleFileName).string();
}
