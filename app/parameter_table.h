// The table of the shadow type's parameters that --help shows, generated from the block
// descriptors, block by block: internal name, type, default, range, and the display name from
// the module's string table with what the parameter does.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "host/class_desc.h"

// The table's rows: internal name, type, default, range and what the parameter does. The first
// row holds the columns' headings; a block's row holds only its name and a colon, and the rows of
// its parameters follow it.
using ParameterRow = std::array<std::string, 5>;
std::vector<ParameterRow> ParameterRows(ClassDesc2& classDesc);

// One line per parameter under a heading line, columns aligned, each line ending in a newline.
std::string ParameterTable(ClassDesc2& classDesc);
