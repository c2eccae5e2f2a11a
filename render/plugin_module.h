// The area shadow module as the renderer reaches it: like a host, the renderer opens the
// library at run time and finds its exports by name. Every use of the module's exports goes
// through here.
#pragma once

#include <filesystem>
#include <string>

#include "host/class_desc.h"
#include "plugin/sample_set.h"

class PluginModule {
 public:
  // Opens the module at path. Throws std::runtime_error, naming the path, when the library
  // cannot be opened or lacks one of the exports.
  explicit PluginModule(const std::string& path);
  // Closes the library; whatever the module made must be deleted by then.
  ~PluginModule();
  PluginModule(const PluginModule&) = delete;
  PluginModule& operator=(const PluginModule&) = delete;

  const char* LibDescription() const { return libDescription(); }
  int LibNumberClasses() const { return libNumberClasses(); }
  ClassDesc* LibClassDesc(int i) const { return libClassDesc(i); }
  unsigned long LibVersion() const { return libVersion(); }
  // AreaShadowGetSampleSet, as plugin/sample_set.h describes it. Throws std::runtime_error when
  // the module does not export it.
  int GetSampleSet(const ShadowGenerator* generator, AreaShadowSampleSet* set) const;

  // The descriptor of the module's first class, the "Area Shadows" shadow type; null when the
  // module offers no class.
  ClassDesc2* AreaShadowClassDesc() const;

  // Any exported symbol, or null.
  void* Symbol(const char* name) const;

 private:
  void* handle;
  const char* (*libDescription)();
  int (*libNumberClasses)();
  ClassDesc* (*libClassDesc)(int);
  unsigned long (*libVersion)();
  AreaShadowGetSampleSetFunction getSampleSet;
};

// The folder of the running program.
std::filesystem::path ProgramFolder();
// The folder of the program's modules, found from the program's own: lib/areashadows/ of the
// prefix it lies in, installed or in the build tree, wherever that prefix was moved.
std::filesystem::path ModuleFolder();
// The area shadow module in the program's modules folder.
std::string DefaultModulePath();
