// What --version prints: the program's version, the module's and the ray-trace library's.
#pragma once

#include <string>

#include "render/plugin_module.h"

// "areashadows 1.2.3": the program and its version, as its files name their software.
std::string SoftwareName();

// Three lines, the last without its line end: the program, the module it loaded (its description
// and LibVersion, whose parts are the host interface version it was built for) and the Embree
// library it runs on.
std::string VersionText(const PluginModule& module, const std::string& modulePath);
