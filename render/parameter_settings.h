// The shadow type's parameters by internal name, as a user gives them on the command line
// (NAME=VALUE). Names, types, defaults and ranges all come from the block descriptors that the
// class descriptor lists.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "host/class_desc.h"
#include "host/param_block.h"
#include "host/references.h"

// A parameter found by internal name: the descriptor of its block and its definition.
struct NamedParam {
  ParamBlockDesc2* blockDesc;
  const ParamDef* def;
};

// The parameter with this internal name in any block of the class, or nothing.
std::optional<NamedParam> FindParameter(const ClassDesc2& classDesc, std::string_view name);

// The values a user may give a parameter, both ends included.
struct ValueRange {
  double low, high;
};

// The descriptor's range, which the parameter's spinner keeps to; 0..1 for a boolean; the item
// indices for a combo box; nothing for a colour.
std::optional<ValueRange> AllowedRange(const ParamDef& def);

std::string RangeText(const ValueRange& range);  // "1..15"
const char* TypeName(ParamType type);            // "integer", "distance", ...
std::string DefaultText(const ParamDef& def);    // "0.5", "0.1,0.1,0.1"
// Every internal name of the class, comma separated, block by block in definition order.
std::string KnownNames(const ClassDesc2& classDesc);

// Sets one parameter of shadowType from "NAME=VALUE": integers and booleans as integers, floats
// and distances in decimal, a colour as "r,g,b", each within AllowedRange. On failure nothing
// is set and the answer is a one-line message that names the parameter and its range, or that
// lists the known names.
std::optional<std::string> ApplySetting(const ClassDesc2& classDesc, Animatable& shadowType,
                                        std::string_view setting);
