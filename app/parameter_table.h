// The table of the shadow type's parameters that --help shows, generated from the block
// descriptors, block by block: internal name, type, default, range, and the display name from
// the module's string table with what the parameter does.
#pragma once

#include <string>

#include "host/class_desc.h"

// One line per parameter under a heading line, columns aligned, each line ending in a newline.
std::string ParameterTable(ClassDesc2& classDesc);
