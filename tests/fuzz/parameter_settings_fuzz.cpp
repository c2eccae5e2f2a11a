// The parameter-value parser on any NAME=VALUE, with the module's own class and shadow type:
// the value is set within its range or refused with a message, never a crash or an exception;
// a setting that was taken names a parameter exactly, and its value reads back finite and
// within the range.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

#include "scene/parameter_settings.h"
#include "tests/fuzz/finding_checks.h"
#include "tests/fuzz/loaded_module.h"

namespace {

void CheckStoredValue(IParamBlock2& block, const ParamDef& def) {
  const std::optional<ValueRange> range = AllowedRange(def);
  Interval valid;
  double value = 0;
  if (def.type == TYPE_RGBA) {
    Color colour;
    block.GetValue(def.id, 0, colour, valid);
    if (!std::isfinite(colour.r) || !std::isfinite(colour.g) || !std::isfinite(colour.b))
      Finding("a colour was set that is not finite");
    return;
  }
  if (def.type == TYPE_FLOAT || def.type == TYPE_WORLD) {
    float number = 0;
    block.GetValue(def.id, 0, number, valid);
    value = number;
  } else {
    int number = 0;
    block.GetValue(def.id, 0, number, valid);
    value = number;
  }
  if (!std::isfinite(value) || (range && (value < range->low || value > range->high)))
    Finding("a value was set outside the parameter's range");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Module();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  LoadedModule& loaded = Module();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto parsed = ParseSetting(loaded.classDesc, text);
  const auto* setting = std::get_if<ParameterSetting>(&parsed);
  if (setting == nullptr) return 0;
  const std::string_view name = text.substr(0, text.find('='));
  const std::optional<NamedParam> param = FindParameter(loaded.classDesc, name);
  if (!param || name != param->def->internalName || param->def != setting->param.def)
    Finding("a setting was taken whose name is no parameter's");
  ApplySettings(*loaded.shadowType, {setting, 1});
  CheckStoredValue(*loaded.shadowType->ParamBlockById(param->blockDesc->Block().id), *param->def);
  return 0;
}
