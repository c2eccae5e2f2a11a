// The "patterns" sub-command: the sample set that a generator builds for one light, printed as
// one line of JSON.
#pragma once

#include <span>
#include <string>

#include "host/class_desc.h"
#include "render/plugin_module.h"

// Creates a shadow type of classDesc, module's descriptor, applies the NAME=VALUE settings in
// order, updates a generator at time 0 in an empty scene with the light at the world origin, and
// prints the sample set, read through module's export, on stdout; with an svgPath it also draws the
// set into that file. On a bad setting it prints one line on stderr, nothing on stdout, and answers
// kExitBadInput; when the picture cannot be written, kExitFailure.
int RunPatternsCommand(const PluginModule& module, ClassDesc2& classDesc,
                       std::span<const std::string> settings, const std::string& svgPath = "");
