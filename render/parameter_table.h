// The table of the shadow type's parameters that --help shows, generated from the block
// descriptors: internal name, block, type, default and range.
#pragma once

#include <string>

#include "host/class_desc.h"

// One line per parameter under a heading line, columns aligned, each line ending in a newline.
std::string ParameterTable(const ClassDesc2& classDesc);
