// The lab's state: the scene given at start and, for each of its lights, a shadow type that holds
// the settings made on the page. Changes are checked as --set checks them; the page's controls
// are described from the block descriptors and the rollouts' rule table.
#pragma once

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/class_desc.h"
#include "render/host_objects.h"
#include "render/plugin_module.h"
#include "scene/parameter_settings.h"
#include "scene/scene.h"

class LabSession {
 public:
  // classDesc is the descriptor of module, which must outlive the session. sceneText is the
  // scene's JSON, which the saved scene keeps apart from the lights' shadow settings; sceneFolder
  // is where the OBJ files that it names are found. Each light starts from its scene settings,
  // then those of overrides at its index (serve's --set), when given. Throws std::runtime_error
  // when the module cannot supply a shadow type.
  LabSession(const PluginModule& module, ClassDesc2& classDesc, Scene scene,
             const std::string& sceneText, std::string sceneName,
             const std::filesystem::path& sceneFolder = {},
             std::span<const std::vector<ParameterSetting>> overrides = {});

  int LightCount() const { return static_cast<int>(shadowTypes.size()); }
  const std::string& SceneName() const { return sceneName; }
  // The scene as it was given, which never changes: renders read it while settings change.
  const Scene& GivenScene() const { return scene; }
  // Counts the accepted changes; a render is of the settings of one version.
  std::uint64_t Version() const { return version; }

  // Sets parameter name of the light to value as --set does. On failure nothing changes and the
  // answer is --set's message.
  std::optional<std::string> Set(int light, std::string_view name, std::string_view value);

  // The version and every light's two rollouts: each parameter's name, label, kind, value, its
  // value in the scene file and whether its rule enables it now.
  nlohmann::ordered_json Controls() const;
  // The render command that gives the picture of the settings as they are now: the scene file
  // (none for the default scene), the module (none for the program's own), the size, and a --set
  // for each parameter of each light whose
  // value is not the scene file's, the light by its name, else by its index. Quoted for a POSIX
  // shell.
  std::string CommandLine(const std::string& sceneFile, const std::string& moduleFile, int width,
                          int height) const;
  // A clone of every light's shadow type as it is now, for a render that runs while the settings
  // change; null for one that the module could not make.
  std::vector<ShadowTypePtr> CloneShadowTypes() const;
  // The scene file's JSON with every light's "shadow" holding all its parameters as they are
  // now, and its OBJ files by their paths from the scene's folder.
  std::string SavedScene() const;
  // The light's sample set, drawn as `patterns --svg` draws it.
  std::string PatternSvg(int light) const;

 private:
  nlohmann::ordered_json LightControls(int light) const;
  std::string Text(int id) const;  // a string of the module's string table

  const PluginModule& module;
  ClassDesc2& classDesc;
  Scene scene;
  nlohmann::ordered_json sceneJson;
  std::string sceneName;
  std::vector<ShadowTypePtr> shadowTypes;
  // Each light's shadow type of the scene file's settings alone, which Reset goes back to and
  // the command line need not repeat.
  std::vector<ShadowTypePtr> sceneShadowTypes;
  std::uint64_t version = 0;
};
