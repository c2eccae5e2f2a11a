// Which area shadow module the program loads: the one installed with it, or the one that
// --module names. The module is opened before the command line is parsed, since --help lists its
// parameters, so --module is looked for among the arguments first; the commands declare it too,
// for their help, and the farm hands it on to its tasks.
#pragma once

#include <memory>
#include <string>

#include "render/plugin_module.h"

struct ModuleChoice {
  std::string path;  // absolute
  bool named;        // by --module
};

// The first --module PATH or --module=PATH before any "--", made absolute, or else the module in
// the program's modules folder. Throws UsageError for an empty file name.
ModuleChoice ChooseModule(int argc, const char* const* argv);

// Opens the chosen module. One that --module names and that cannot be opened is bad input
// (UsageError); the installed one missing is a failure of the installation (std::runtime_error).
std::unique_ptr<PluginModule> OpenModule(const ModuleChoice& choice);
