// Shadow settings given on the command line, each for every light (NAME=VALUE) or for one light
// (LIGHT.NAME=VALUE, the light by its scene name or its index): what render, farm and the lab
// take with --set. No parameter's name holds a dot, so the last dot before the '=' ends the
// light's name, which may hold dots of its own.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/class_desc.h"
#include "scene/parameter_settings.h"
#include "scene/scene.h"

struct LightSetting {
  std::string text;                  // as given, for messages
  std::optional<std::string> light;  // a name or an index; none: every light
  ParameterSetting setting;
};

// The setting that text gives; throws UsageError with ParseSetting's message when the parameter
// or its value is refused. The light is looked for only by SettingsByLight, once the scene is
// read.
LightSetting ParseLightSetting(const ClassDesc2& classDesc, const std::string& text);

// Per light of scene, by index, the settings that apply to it, in the order given. A light is
// found by its name first, then by its index. Throws UsageError naming a light that sceneName
// lacks.
std::vector<std::vector<ParameterSetting>> SettingsByLight(const Scene& scene,
                                                           const std::string& sceneName,
                                                           std::span<const LightSetting> settings);

// What LIGHT in --set LIGHT.NAME=VALUE may be so that SettingsByLight finds light (an index of
// scene's lights) and no other: its name, when the name holds no '=' and no light before it has
// that name; else its index, when no light has that for a name; none when neither finds it.
std::optional<std::string> LightSettingId(const Scene& scene, std::size_t light);
