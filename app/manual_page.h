// The manual page and the bash completion of the program, written from the CLI11 commands,
// options, descriptions and footers that --help shows and from the shadow type's parameter table,
// so that they change with them. The build runs the program to write both, and installs them
// (cmake/WriteManualPage.cmake).
#pragma once

#include <string>

#include "host/class_desc.h"

namespace CLI {
class App;
}

// areashadows(1) as roff for the man macros: a synopsis and a section for each command, its
// options with their values' names and defaults, and its footer; parameterHelp, the parameters'
// text that the footers share, is given once, in a section of its own built from the table.
std::string ManualPage(const CLI::App& app, ClassDesc2& classDesc,
                       const std::string& parameterHelp);

// A bash completion script: the commands, each command's options, and after --set the
// parameters' names; every other word completes as a file name.
std::string BashCompletion(const CLI::App& app, ClassDesc2& classDesc);
