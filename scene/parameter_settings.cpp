/*
 * Turns NAME=VALUE text into typed values checked against the block descriptors, stores such
 * values in a shadow type's parameter blocks and writes them out as text again. ParseSetting
 * splits the text, FindParameter finds the definition, and ParseValue picks the parser by the
 * parameter's type and applies AllowedRange. The settings then go to ApplySettings, which finds
 * each one's block by id. Mistakes in the user's text come back as message strings, while a
 * missing block or refused keys throw std::runtime_error.
 */
#include "scene/parameter_settings.h"

#include <charconv>
#include <cmath>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "scene/float_text.h"
#include "shadowgen/shadow_mode.h"

namespace {

// The whole text must be the number: from_chars skips no leading spaces and takes no plus sign,
// and the test against end refuses what is left over. As an int, "12" gives 12, while "", "+12",
// "12x" and "1.5" give nothing, as does a number too large for T.
template <typename T>
std::optional<T> ParseNumber(std::string_view text) {
  T value{};
  const char* end = text.data() + text.size();
  const std::from_chars_result result = std::from_chars(text.data(), end, value);
  if (result.ec != std::errc() || result.ptr != end) return std::nullopt;
  if constexpr (std::is_floating_point_v<T>) {
    // from_chars reads "inf" and "nan" as floating-point numbers, and a NaN or infinity must not
    // reach a parameter.
    if (!std::isfinite(value)) return std::nullopt;
  }
  return value;
}

// "r,g,b": exactly three numbers.
std::optional<Color> ParseColor(std::string_view text) {
  const std::size_t first = text.find(',');
  if (first == std::string_view::npos) return std::nullopt;
  const std::size_t second = text.find(',', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  const std::optional<float> r = ParseNumber<float>(text.substr(0, first));
  const std::optional<float> g = ParseNumber<float>(text.substr(first + 1, second - first - 1));
  // The last piece runs to the end of the text, so a fourth number is refused here: "1,2,3,4"
  // leaves "3,4", where parsing stops at the comma.
  const std::optional<float> b = ParseNumber<float>(text.substr(second + 1));
  if (!r || !g || !b) return std::nullopt;
  return Color(*r, *g, *b);
}

// The combo box whose items the descriptor does not list is the mode list, which its rollout
// fills from shadowModeNames.
bool IsModeList(const ParamDef& def) {
  return def.control.kind == TYPE_INT_COMBOBOX && def.control.itemCount == 0;
}

// An integer, a mode by name, or a boolean as true or false, as def takes it.
std::optional<int> ParseInteger(const ParamDef& def, std::string_view text) {
  if (IsModeList(def)) {
    for (std::size_t i = 0; i < kModeNames.size(); ++i) {
      if (text == kModeNames[i]) return static_cast<int>(i);
    }
  }
  if (def.type == TYPE_BOOL) {
    if (text == "true") return 1;
    if (text == "false") return 0;
  }
  // Not bounded here: "7" for a mode parses as 7, and ParseValue then holds it against
  // AllowedRange.
  return ParseNumber<int>(text);
}

// Both ends count as inside, and a parameter without a range takes every value.
bool Within(double value, const std::optional<ValueRange>& range) {
  return !range || (value >= range->low && value <= range->high);
}

// The message for a value that does not parse as def's type.
std::string MalformedMessage(const ParamDef& def, std::string_view value) {
  std::string message = std::string(def.internalName) + ": '" + std::string(value) +
                        "' is not a valid " + TypeName(def.type) + " value";
  // The 0..4 is written out, so it has to follow kModeNames when a mode is added or removed.
  if (IsModeList(def)) return message + "; one of " + ModeNameList() + " or their numbers 0..4";
  if (def.type == TYPE_BOOL) return message + "; 0, 1, true or false";
  if (const std::optional<ValueRange> range = AllowedRange(def)) {
    return message + "; range " + RangeText(*range);
  }
  return def.type == TYPE_RGBA ? message + "; expected r,g,b" : message;
}

// Call only for a parameter that has a range, as AllowedRange's result is dereferenced unchecked.
// ParseValue keeps to this, since Within fails only when there is a range.
std::string OutOfRangeMessage(const ParamDef& def, std::string_view value) {
  return std::string(def.internalName) + ": " + std::string(value) + " is outside the range " +
         RangeText(*AllowedRange(def));
}

// value parsed as param's type and checked against its range.
std::variant<ParameterSetting, std::string> ParseValue(const NamedParam& param,
                                                       std::string_view value) {
  const ParamDef& def = *param.def;
  switch (def.type) {
    case TYPE_INT:
    case TYPE_BOOL: {
      const std::optional<int> parsed = ParseInteger(def, value);
      if (!parsed) return MalformedMessage(def, value);
      if (!Within(*parsed, AllowedRange(def))) return OutOfRangeMessage(def, value);
      return ParameterSetting{param, *parsed};
    }
    case TYPE_FLOAT:
    case TYPE_WORLD: {
      const std::optional<float> parsed = ParseNumber<float>(value);
      if (!parsed) return MalformedMessage(def, value);
      if (!Within(*parsed, AllowedRange(def))) return OutOfRangeMessage(def, value);
      return ParameterSetting{param, *parsed};
    }
    case TYPE_RGBA: {
      const std::optional<Color> parsed = ParseColor(value);
      if (!parsed) return MalformedMessage(def, value);
      // A colour has no range check; its three numbers only have to be finite.
      return ParameterSetting{param, *parsed};
    }
  }
  return std::string(def.internalName) + ": parameters of this type cannot be set";
}

// Takes a setting's int, float or Color. For a vector of keys, overload resolution prefers the
// more specialised template below, so keys never end up in SetValue.
template <typename T>
void Store(IParamBlock2& block, const ParamDef& def, const T& value) {
  block.SetValue(def.id, 0, value);
}

// A scene's reader checks its keys as a block does, so a refusal here is the program's own fault.
template <typename T>
void Store(IParamBlock2& block, const ParamDef& def, const ParamKeys<T>& keys) {
  const KeysResult result = block.SetKeys(def.id, std::span<const ParamKey<T>>(keys));
  if (!result) throw std::runtime_error(std::string(def.internalName) + ": " + result.Message());
}

// The parameter's value at t, as ParseValue reads it.
std::string ValueText(IParamBlock2& block, const ParamDef& def, TimeValue t) {
  // GetValue also reports how long the value holds; the text is for the one time t, so that is not
  // used.
  Interval valid;
  switch (def.type) {
    case TYPE_INT:
    case TYPE_BOOL: {
      int i = 0;
      block.GetValue(def.id, t, i, valid);
      // A mode outside the list is written as its number, which also keeps the array index in
      // bounds.
      if (IsModeList(def) && i >= 0 && i < static_cast<int>(kModeNames.size()))
        return kModeNames[static_cast<std::size_t>(i)];
      return std::to_string(i);
    }
    case TYPE_FLOAT:
    case TYPE_WORLD: {
      float f = 0;
      block.GetValue(def.id, t, f, valid);
      return ShortestText(f);
    }
    case TYPE_RGBA: {
      Color c;
      block.GetValue(def.id, t, c, valid);
      return ShortestText(c.r) + "," + ShortestText(c.g) + "," + ShortestText(c.b);
    }
  }
  return "";
}

// The shadow type's block of blockDesc, which its class lists.
IParamBlock2& BlockOf(Animatable& shadowType, const ParamBlockDesc2& blockDesc) {
  const BlockDef& blockDef = blockDesc.Block();
  IParamBlock2* block = shadowType.ParamBlockById(blockDef.id);
  if (block == nullptr) {
    throw std::runtime_error(std::string("the shadow type has no block '") + blockDef.internalName +
                             "'");
  }
  return *block;
}

}  // namespace

std::string ModeNameList() {
  std::string list;
  for (const char* name : kModeNames)
    list += (list.empty() ? "" : ", ") + std::string(name);
  return list;
}

// Names are tried first, then numbers, so "disc" and "2" both give 2. No ParamDef is at hand to
// supply a range, so the bounds are checked here: "5" and "-1" give nothing.
std::optional<int> ParseMode(std::string_view text) {
  for (std::size_t i = 0; i < kModeNames.size(); ++i) {
    if (text == kModeNames[i]) return static_cast<int>(i);
  }
  const std::optional<int> number = ParseNumber<int>(text);
  if (number && *number >= 0 && *number < static_cast<int>(kModeNames.size())) return number;
  return std::nullopt;
}

std::optional<NamedParam> FindParameter(const ClassDesc2& classDesc, std::string_view name) {
  // The descriptors compare names as C strings, which would end this one at a NUL byte.
  if (name.find('\0') != std::string_view::npos) return std::nullopt;
  // FindParamDef takes a C string, and a string_view need not end in a NUL.
  const std::string key(name);
  for (int i = 0; i < classDesc.NumParamBlockDescs(); ++i) {
    ParamBlockDesc2* blockDesc = classDesc.GetParamBlockDesc(i);
    // Blocks are searched in the class's order, so if two held the same name, the first would be
    // found.
    if (const ParamDef* def = blockDesc->FindParamDef(key.c_str()))
      return NamedParam{blockDesc, def};
  }
  return std::nullopt;
}

std::optional<ValueRange> AllowedRange(const ParamDef& def) {
  // A range in the descriptor comes before those derived from the type or control, so a boolean or
  // combo box with its own range keeps it.
  if (def.hasRange) return ValueRange{def.rangeLow, def.rangeHigh};
  if (def.type == TYPE_BOOL) return ValueRange{0, 1};
  if (def.control.kind == TYPE_INT_COMBOBOX) {
    // A combo box gives its items' indices.
    const int items =
        IsModeList(def) ? static_cast<int>(shadowModeNames.size()) : def.control.itemCount;
    // Both ends are included, so five items give 0..4. For the mode list the count comes from
    // shadowModeNames while names are parsed from kModeNames, so the two must stay equally long.
    return ValueRange{0, static_cast<double>(items - 1)};
  }
  return std::nullopt;
}

std::string RangeText(const ValueRange& range) {
  return ShortestText(range.low) + ".." + ShortestText(range.high);
}

const char* TypeName(ParamType type) {
  switch (type) {
    case TYPE_FLOAT:
      return "float";
    case TYPE_INT:
      return "integer";
    case TYPE_RGBA:
      return "colour";
    case TYPE_BOOL:
      return "boolean";
    case TYPE_WORLD:
      return "distance";
  }
  return "unknown";
}

std::string DefaultText(const ParamDef& def) {
  const ParamDefault& d = def.defaultValue;
  switch (def.type) {
    case TYPE_INT:
    case TYPE_BOOL:
      // The mode appears here as its number, whereas ValueText writes its name.
      return std::to_string(d.i);
    case TYPE_FLOAT:
    case TYPE_WORLD:
      // As a float, the type in which ValueText reads these parameters, so equal default and
      // current values print alike.
      return ShortestText(static_cast<float>(d.f));
    case TYPE_RGBA:
      return ShortestText(d.c.r) + "," + ShortestText(d.c.g) + "," + ShortestText(d.c.b);
  }
  return "";
}

std::string KnownNames(const ClassDesc2& classDesc) {
  std::string names;
  for (int i = 0; i < classDesc.NumParamBlockDescs(); ++i) {
    for (const ParamDef& def : classDesc.GetParamBlockDesc(i)->Params()) {
      if (!names.empty()) names += ", ";
      names += def.internalName;
    }
  }
  return names;
}

std::variant<ParameterSetting, std::string> ParseSetting(const ClassDesc2& classDesc,
                                                         std::string_view setting) {
  // Only the first '=' splits; a later one belongs to the value, where the parsers refuse it.
  const std::size_t equals = setting.find('=');
  if (equals == std::string_view::npos) {
    return "'" + std::string(setting) +
           "' is not NAME=VALUE; known parameters: " + KnownNames(classDesc);
  }
  const std::string_view name = setting.substr(0, equals);
  const std::optional<NamedParam> param = FindParameter(classDesc, name);
  if (!param) {
    return "unknown parameter '" + std::string(name) +
           "'; known parameters: " + KnownNames(classDesc);
  }
  // With nothing after the '=', substr gives an empty view instead of throwing, and ParseValue
  // answers with the malformed-value message.
  return ParseValue(*param, setting.substr(equals + 1));
}

std::string SettingsText(const ClassDesc2& classDesc, Animatable& shadowType, TimeValue t) {
  std::string text;
  for (int i = 0; i < classDesc.NumParamBlockDescs(); ++i) {
    const ParamBlockDesc2& blockDesc = *classDesc.GetParamBlockDesc(i);
    // Looked up before the parameters are listed, so a missing block throws even when its
    // descriptor has none.
    IParamBlock2& block = BlockOf(shadowType, blockDesc);
    for (const ParamDef& def : blockDesc.Params()) {
      if (!text.empty()) text += ' ';
      text += std::string(def.internalName) + "=" + ValueText(block, def, t);
    }
  }
  return text;
}

// Nothing is rolled back: when a setting throws, those before it stay stored.
void ApplySettings(Animatable& shadowType, std::span<const ParameterSetting> settings) {
  for (const ParameterSetting& setting : settings) {
    const ParamDef& def = *setting.param.def;
    const BlockDef& blockDef = setting.param.blockDesc->Block();
    IParamBlock2* block = shadowType.ParamBlockById(blockDef.id);
    if (block == nullptr) {
      throw std::runtime_error(std::string(def.internalName) + ": the shadow type has no block '" +
                               blockDef.internalName + "'");
    }
    // The alternative held by the variant picks the Store overload. Its type has to match def's,
    // which ParseValue sees to for parsed settings; a setting built elsewhere must do the same.
    std::visit([&](const auto& value) { Store(*block, def, value); }, setting.value);
  }
}
