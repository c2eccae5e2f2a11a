// The shadow type's parameters by internal name, as a user gives them on the command line
// (NAME=VALUE). Names, types, defaults and ranges all come from the block descriptors that the
// class descriptor lists.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "host/class_desc.h"
#include "host/color.h"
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

// Keys of a parameter at the host's times, in strictly increasing time.
template <typename T>
using ParamKeys = std::vector<ParamKey<T>>;

// A parameter and a value checked against its descriptor: an int for an integer, a boolean or
// the mode, a float for a float or a distance, a Color for a colour; or, for an animatable
// parameter that a scene keys, keys of such values, each checked as a still value is. It points
// into the class's descriptors, which must outlive it.
struct ParameterSetting {
  NamedParam param;
  std::variant<int, float, Color, ParamKeys<int>, ParamKeys<float>, ParamKeys<Color>> value;
};

// The still setting that "NAME=VALUE" gives: integers in decimal, the mode by name or number,
// booleans as 0, 1, true or false, floats and distances in decimal, a colour as "r,g,b", each
// within AllowedRange. The one parser of settings, for --set, a scene's shadow parameters and the
// lab. A refused one answers a one-line message that names the parameter and its range, or that
// lists the known names.
std::variant<ParameterSetting, std::string> ParseSetting(const ClassDesc2& classDesc,
                                                         std::string_view setting);

// Every parameter of the class at time t as shadowType holds it, block by block in definition
// order, each as "NAME=VALUE" that ParseSetting reads back (the mode by name, a colour as r,g,b,
// numbers in their shortest text), separated by spaces. Throws std::runtime_error when the shadow
// type lacks a block that its class lists.
std::string SettingsText(const ClassDesc2& classDesc, Animatable& shadowType, TimeValue t);

// Stores each setting in shadowType, in order: a value at time 0, which holds for all time and
// replaces the parameter's keys, and keys with SetKeys. Throws std::runtime_error when the shadow
// type lacks a block that its class lists or a block refuses keys.
void ApplySettings(Animatable& shadowType, std::span<const ParameterSetting> settings);
