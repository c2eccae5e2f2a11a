/*
 * Turns --set texts into settings and sorts them by light. ParseLightSetting works without a
 * scene: it splits off the light's part and checks only the parameter. SettingsByLight later
 * resolves that part through FindLight, and LightSettingId runs the same lookup backwards, so a
 * change to FindLight's order changes both.
 */
#include "render/light_settings.h"

#include <charconv>
#include <variant>

#include "render/failure.h"

namespace {

// The index of the light that name gives, or nothing when no light has that name or index.
std::optional<std::size_t> FindLight(const Scene& scene, const std::string& name) {
  // Names go first, so a light named "1" is found before the light at index 1; among lights of one
  // name the first wins.
  for (std::size_t i = 0; i < scene.lights.size(); ++i) {
    if (scene.lights[i].name == name) return i;
  }
  std::size_t index = 0;
  const char* end = name.data() + name.size();
  const std::from_chars_result parsed = std::from_chars(name.data(), end, index);
  // The whole text must be a number: "1x" stops before the end and "-1" does not parse as
  // unsigned, so both give nothing.
  if (parsed.ec != std::errc() || parsed.ptr != end || index >= scene.lights.size())
    return std::nullopt;
  return index;
}

// What a setting for a missing light is told: the scene's lights by name and their indices.
std::string MissingLightMessage(const Scene& scene, const std::string& sceneName,
                                const LightSetting& setting) {
  const std::string start =
      "--set " + setting.text + ": " + sceneName + " has no light '" + *setting.light + "'";
  if (scene.lights.empty()) return start + "; it has no lights";
  std::string names;
  for (const SceneLight& light : scene.lights) {
    if (!light.name.empty()) names += (names.empty() ? "" : ", ") + light.name;
  }
  const std::string indices = scene.lights.size() == 1
                                  ? "its index, 0"
                                  : "its index, 0 to " + std::to_string(scene.lights.size() - 1);
  if (names.empty()) return start + "; give a light by " + indices;
  return start + "; give a light by its name (" + names + ") or by " + indices;
}

}  // namespace

LightSetting ParseLightSetting(const ClassDesc2& classDesc, const std::string& text) {
  // Searching back from the '=' keeps dots in the value out of it: "key.left.size=0.5" splits into
  // the light "key.left" and the parameter "size=0.5".
  const std::size_t equals = text.find('=');
  // Without an '=' the whole text is ParseSetting's to refuse.
  const std::size_t dot = equals == std::string::npos ? std::string::npos : text.rfind('.', equals);
  LightSetting setting{text, std::nullopt, {}};
  std::string parameter = text;
  if (dot != std::string::npos) {
    setting.light = text.substr(0, dot);
    parameter = text.substr(dot + 1);
  }
  auto parsed = ParseSetting(classDesc, parameter);
  if (const std::string* error = std::get_if<std::string>(&parsed)) throw UsageError(*error);
  setting.setting = std::get<ParameterSetting>(parsed);
  return setting;
}

std::vector<std::vector<ParameterSetting>> SettingsByLight(const Scene& scene,
                                                           const std::string& sceneName,
                                                           std::span<const LightSetting> settings) {
  // One list per light, empty for a light without settings, so that the result can be indexed like
  // scene.lights.
  std::vector<std::vector<ParameterSetting>> byLight(scene.lights.size());
  for (const LightSetting& setting : settings) {
    if (!setting.light) {
      // A setting for all lights joins each list at its place in the command line, so the order
      // between general and single-light settings is kept.
      for (std::vector<ParameterSetting>& light : byLight)
        light.push_back(setting.setting);
      continue;
    }
    const std::optional<std::size_t> light = FindLight(scene, *setting.light);
    if (!light) throw UsageError(MissingLightMessage(scene, sceneName, setting));
    byLight[*light].push_back(setting.setting);
  }
  return byLight;
}

std::optional<std::string> LightSettingId(const Scene& scene, std::size_t light) {
  const std::string& name = scene.lights.at(light).name;
  // A name with an '=' is no use because ParseLightSetting cuts at the first '='. FindLight must
  // lead back to this very light, which rules out the second of two lights with one name.
  if (!name.empty() && name.find('=') == std::string::npos && FindLight(scene, name) == light)
    return name;
  const std::string index = std::to_string(light);
  // The index fails when some light bears it as a name: if light 0 is named "1", then "1" finds
  // light 0 and light 1 cannot be given that way.
  if (FindLight(scene, index) == light) return index;
  return std::nullopt;
}
