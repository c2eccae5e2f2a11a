// The shadow type's parameters by internal name, as a user gives them on the command line
// (NAME=VALUE). Names, types, defaults and ranges all come from the block descriptors that the
// class descriptor lists.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "host/class_desc.h"
#include "host/param_block.h"
#include "host/references.h"

// The shadow modes as users name them, in shadow_Mode order.
inline constexpr std::array<const char*, 5> kModeNames = {"simple", "rectangle", "disc", "box",
                                                          "sphere"};
// "simple, rectangle, disc, box, sphere"
std::string ModeNameList();
// The shadow mode that text gives, by name or by number, or nothing.
std::optional<int> ParseMode(std::string_view text);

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

// Sets one parameter of shadowType from "NAME=VALUE": integers in decimal, the mode by name or
// number, booleans as 0, 1, true or false, floats and distances in decimal, a colour as "r,g,b",
// each within AllowedRange. On failure nothing
// is set and the answer is a one-line message that names the parameter and its range, or that
// lists the known names.
std::optional<std::string> ApplySetting(const ClassDesc2& classDesc, Animatable& shadowType,
                                        std::string_view setting);
