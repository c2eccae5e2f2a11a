/*
 * Keeps two shadow types for each light, one with the scene's settings alone and one that also
 * takes the overrides and the page's changes. Set alters the second in place and raises the
 * version. The page's controls and the command line are drawn from the pair, while the saved scene
 * and the sample picture read only the second. Values leave the parameter blocks through
 * ValueText, so what is shown, compared and saved comes from one text form.
 */
#include "lab/lab_session.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <stdexcept>
#include <utility>
#include <variant>

#include "render/light_settings.h"
#include "render/sample_sets.h"
#include "render/shell_words.h"
#include "scene/float_text.h"
#include "scene/parameter_settings.h"
#include "shadowgen/rollout_rules.h"
#include "win32/win32.h"

namespace {

// The two rollouts of a light, in the order the command panel shows them.
struct Rollout {
  int dialogTemplate;
  int titleId;
  const RolloutRules& rules;
};
constexpr Rollout kRollouts[] = {{IDD_AREA_SHADOWS, IDS_AREA_SHADOWS, areaShadowsRules},
                                 {IDD_OPTIMIZATIONS, IDS_OPTIMIZATIONS, optimizationsRules}};

// The parameter's value as --set takes it.
std::string ValueText(IParamBlock2& block, const ParamDef& def) {
  // GetValue reports a validity interval along with the value; it is not used, as values are read
  // at time 0 only.
  Interval valid;
  switch (def.type) {
    case TYPE_INT:
    case TYPE_BOOL:
      return std::to_string(block.GetInt(def.id));
    case TYPE_FLOAT:
    case TYPE_WORLD: {
      float f = 0;
      block.GetValue(def.id, 0, f, valid);
      return ShortestText(f);
    }
    case TYPE_RGBA: {
      Color c;
      block.GetValue(def.id, 0, c, valid);
      // The commas without brackets are what SceneValue counts on: it wraps "0.5,0,1" as
      // "[0.5,0,1]" to get a JSON array.
      return ShortestText(c.r) + "," + ShortestText(c.g) + "," + ShortestText(c.b);
    }
  }
  // A type without a case yields empty text, which SceneValue cannot parse as JSON and would throw
  // on, so a new parameter type needs its case above.
  return "";
}

// The kind of control the page shows for the parameter.
const char* PageControl(const ParamDef& def) {
  // The control is looked at before the type, so a combo box is a list whatever type its parameter
  // has.
  if (def.control.kind == TYPE_INT_COMBOBOX) return "list";
  if (def.type == TYPE_BOOL) return "check";
  if (def.type == TYPE_RGBA) return "colour";
  return "number";
}

// The parameter's value in a scene file: a number, or an array for a colour.
nlohmann::ordered_json SceneValue(IParamBlock2& block, const ParamDef& def) {
  // Parsing the text keeps numbers short: a float of 0.1 put straight into the JSON would widen to
  // a double and be written as 0.10000000149011612. A BOOL comes out as 0 or 1, not as true or
  // false.
  const std::string text = ValueText(block, def);
  if (def.type != TYPE_RGBA) return nlohmann::ordered_json::parse(text);
  return nlohmann::ordered_json::parse("[" + text + "]");
}

RuleSettings CurrentRuleSettings(Animatable& shadowType) {
  IParamBlock2* main = shadowType.ParamBlockById(kAreaShadowParamsBlock);
  IParamBlock2* optimization = shadowType.ParamBlockById(kOptimizationParamsBlock);
  // One record serves the rules of both rollouts, so it draws on both blocks. With
  // dimensionsEnabled fixed at true, the mode alone decides the rules for the light's dimensions.
  return {.mode = main->GetInt(kShadowModeParam),
          .dimensionsEnabled = true,
          .transparent = optimization->GetInt(kShadowTransparentParam) != 0,
          .skipCoplanar = optimization->GetInt(kSkipCoplanarParam) != 0};
}

}  // namespace

LabSession::LabSession(const PluginModule& module, ClassDesc2& classDesc, Scene scene,
                       const std::string& sceneText, std::string sceneName,
                       const std::filesystem::path& sceneFolder,
                       std::span<const std::vector<ParameterSetting>> overrides)
    : module(module),
      classDesc(classDesc),
      scene(std::move(scene)),
      sceneJson(nlohmann::ordered_json::parse(sceneText)),
      sceneName(std::move(sceneName)) {
  // The parsed scene took these names as valid. The saved one names them from the scene's
  // folder, even those that the scene named whole: the page hands out no path of the machine.
  if (sceneJson.contains("objects")) {
    // The appended "." lets an empty sceneFolder stand for the current directory; normalising
    // takes it out again.
    const std::filesystem::path folder =
        std::filesystem::absolute(sceneFolder / ".").lexically_normal();
    for (auto& object : sceneJson["objects"]) {
      if (object.value("type", "") != "obj") continue;
      // Joining with an absolute name drops the folder, so both spellings end alike: from
      // /s/scenes, "../m/a.obj" and "/s/m/a.obj" both become "../m/a.obj". The work is on the text
      // of the paths only, so links are not followed.
      const std::filesystem::path file =
          std::filesystem::absolute(sceneFolder / object["file"].get<std::string>());
      object["file"] = file.lexically_normal().lexically_relative(folder).generic_string();
    }
  }
  // this-> is needed here: the parameter of the same name has already been moved from, and its
  // lights would be gone.
  for (std::size_t i = 0; i < this->scene.lights.size(); ++i) {
    ShadowTypePtr shadowType(classDesc.CreateShadowType(0));
    if (!shadowType) throw std::runtime_error("the module could not create a shadow type");
    ApplySettings(*shadowType, this->scene.lights[i].shadow);
    // The copy is taken between the two ApplySettings calls. Taken later, it would contain the
    // overrides too, and CommandLine would then leave them out as unchanged.
    sceneShadowTypes.push_back(CloneShadowType(*shadowType));
    if (!sceneShadowTypes.back())
      throw std::runtime_error("the module could not copy a shadow type");
    // overrides may be shorter than the list of lights; the lights past its end have none.
    if (i < overrides.size()) ApplySettings(*shadowType, overrides[i]);
    shadowTypes.push_back(std::move(shadowType));
  }
}

std::optional<std::string> LabSession::Set(int light, std::string_view name,
                                           std::string_view value) {
  // Joining the two parts again lets the parser of --set judge the name and the value together.
  auto parsed = ParseSetting(classDesc, std::string(name) + "=" + std::string(value));
  if (std::string* error = std::get_if<std::string>(&parsed)) return std::move(*error);
  // at throws std::out_of_range for a light that does not exist, a negative one included, before
  // anything is changed. The version rises only after the setting is applied, and does so even
  // when the new value equals the old.
  ApplySettings(*shadowTypes.at(light), {&std::get<ParameterSetting>(parsed), 1});
  ++version;
  return std::nullopt;
}

std::string LabSession::Text(int id) const {
  // The buffer starts empty, so an id without a string gives an empty text; a string of more than
  // 255 characters is cut.
  char text[256] = "";
  LoadStringA(classDesc.ModuleInstance(), static_cast<UINT>(id), text, sizeof(text));
  return text;
}

nlohmann::ordered_json LabSession::LightControls(int light) const {
  // The index is not checked here: Controls passes only 0 to LightCount() - 1.
  Animatable& shadowType = *shadowTypes[light];
  Animatable& sceneShadowType = *sceneShadowTypes[light];
  const RuleSettings settings = CurrentRuleSettings(shadowType);
  nlohmann::ordered_json rollouts = nlohmann::ordered_json::array();
  for (const Rollout& rollout : kRollouts) {
    nlohmann::ordered_json params = nlohmann::ordered_json::array();
    for (int i = 0; i < classDesc.NumParamBlockDescs(); ++i) {
      ParamBlockDesc2& desc = *classDesc.GetParamBlockDesc(i);
      // A block belongs to the rollout whose dialog template it names, so the page follows the
      // order of kRollouts, not that of the descriptors.
      if (desc.Block().dialogTemplate != rollout.dialogTemplate) continue;
      IParamBlock2& block = *shadowType.ParamBlockById(desc.Block().id);
      IParamBlock2& sceneBlock = *sceneShadowType.ParamBlockById(desc.Block().id);
      for (const ParamDef& def : desc.Params()) {
        nlohmann::ordered_json param = {
            {"name", def.internalName},
            {"label", Text(def.displayNameId)},
            {"kind", PageControl(def)},
            {"value", ValueText(block, def)},
            {"scene", ValueText(sceneBlock, def)},
            {"enabled", RuleHolds(ParamEnableRule(rollout.rules, def.id), settings)}};
        if (const std::optional<ValueRange> range = AllowedRange(def))
          param["range"] = RangeText(*range);
        if (def.control.kind == TYPE_INT_COMBOBOX) {
          nlohmann::ordered_json items = nlohmann::ordered_json::array();
          // Every list gets the shadow modes as its items, so a second combo box parameter would
          // need names of its own.
          for (int item : shadowModeNames)
            items.push_back(Text(item));
          param["items"] = items;
        }
        params.push_back(param);
      }
    }
    rollouts.push_back({{"title", Text(rollout.titleId)}, {"params", params}});
  }
  const SceneLight& sceneLight = scene.lights[light];
  // The label counts from 1 while settings count from 0: the unnamed light at index 1 is shown as
  // "Light 2" with its kind. The kind's number indexes kLightKindNames, so the two must keep the
  // same order.
  const std::string name = !sceneLight.name.empty()
                               ? sceneLight.name
                               : "Light " + std::to_string(light + 1) + " (" +
                                     kLightKindNames[static_cast<int>(sceneLight.kind)] + ")";
  return {{"name", name}, {"rollouts", rollouts}};
}

nlohmann::ordered_json LabSession::Controls() const {
  nlohmann::ordered_json lights = nlohmann::ordered_json::array();
  for (int i = 0; i < LightCount(); ++i)
    lights.push_back(LightControls(i));
  return {{"version", version}, {"scene", sceneName}, {"lights", lights}};
}

std::string LabSession::CommandLine(const std::string& sceneFile, const std::string& moduleFile,
                                    int width, int height) const {
  std::string command = "areashadows render";
  if (!sceneFile.empty()) command += " " + ShellWord(sceneFile);
  if (!moduleFile.empty()) command += " --module " + ShellWord(moduleFile);
  command += " --width " + std::to_string(width) + " --height " + std::to_string(height);
  // These notes are held back to the end because # starts a shell comment: a --set placed after
  // one would be ignored.
  std::string unnamed;
  for (int light = 0; light < LightCount(); ++light) {
    const std::optional<std::string> found = LightSettingId(scene, light);
    if (!found) {
      unnamed += " # light " + std::to_string(light) +
                 "'s settings cannot be given: another light is named " + std::to_string(light);
      continue;
    }
    const std::string& id = *found;
    for (int i = 0; i < classDesc.NumParamBlockDescs(); ++i) {
      ParamBlockDesc2& desc = *classDesc.GetParamBlockDesc(i);
      IParamBlock2& block = *shadowTypes[light]->ParamBlockById(desc.Block().id);
      IParamBlock2& sceneBlock = *sceneShadowTypes[light]->ParamBlockById(desc.Block().id);
      for (const ParamDef& def : desc.Params()) {
        const std::string value = ValueText(block, def);
        // Both sides are texts from ValueText, so a value changed and then set back drops out
        // again. A change from 0.5 to 0.75 adds one --set with 0.75.
        if (value == ValueText(sceneBlock, def)) continue;
        command += " --set " + ShellWord(id + "." + def.internalName + "=" + value);
      }
    }
  }
  return command + unnamed;
}

std::vector<ShadowTypePtr> LabSession::CloneShadowTypes() const {
  std::vector<ShadowTypePtr> clones;
  // A clone that failed stays in the list as null, so that index i still means light i.
  for (const ShadowTypePtr& shadowType : shadowTypes)
    clones.push_back(CloneShadowType(*shadowType));
  return clones;
}

std::string LabSession::SavedScene() const {
  nlohmann::ordered_json saved = sceneJson;
  for (int light = 0; light < LightCount(); ++light) {
    // A light without a "shadow" object counts as having given nothing, so all its parameters are
    // written from the block.
    const nlohmann::ordered_json given =
        sceneJson["lights"][light].value("shadow", nlohmann::ordered_json::object());
    nlohmann::ordered_json shadow = nlohmann::ordered_json::object();
    for (int i = 0; i < classDesc.NumParamBlockDescs(); ++i) {
      ParamBlockDesc2& desc = *classDesc.GetParamBlockDesc(i);
      IParamBlock2& block = *shadowTypes[light]->ParamBlockById(desc.Block().id);
      for (const ParamDef& def : desc.Params()) {
        // A parameter that the page left alone keeps the scene's keys, which only the scene
        // gives; a change on the page made it still.
        const bool keyed = block.HasKeys(def.id) && given.contains(def.internalName);
        // SceneValue gives a single value, so without the keyed branch an animated parameter would
        // lose its animation in the saved file.
        shadow[def.internalName] = keyed ? given[def.internalName] : SceneValue(block, def);
      }
    }
    // This replaces the whole object: entries that are not parameters are dropped, and defaults
    // are written out. It relies on the JSON's lights having the same order as scene.lights.
    saved["lights"][light]["shadow"] = shadow;
  }
  return saved.dump(2) + "\n";
}

std::string LabSession::PatternSvg(int light) const {
  // The sample set is built from the light's current settings at each call; at throws
  // std::out_of_range for an index that does not exist.
  const SampleSet sampleSet(module, *shadowTypes.at(light));
  return SampleSetPicture(classDesc, sampleSet.Record());
}
