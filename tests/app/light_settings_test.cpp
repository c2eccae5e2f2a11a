// --set for one light of a scene (LIGHT.NAME=VALUE, by name or index) beside --set and --mode for
// every light: each render must be bit for bit the render of a scene file whose lights carry
// those settings, and a light that the scene lacks is refused.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "render/plugin_module.h"
#include "tests/fixtures/render/render_run.h"

namespace {

using nlohmann::json;

// Two lights that both shadow the sphere: "key" (or keyName) and, with a dot in its name,
// "rim.left".
json TwoLights(const json& keyShadow, const json& rimShadow, const char* keyName = "key") {
  json key = {{"type", "point"},
              {"name", keyName},
              {"position", {-20, -10, 50}},
              {"target", {0, 0, 0}},
              {"intensity", 0.6}};
  json rim = {{"type", "point"},
              {"name", "rim.left"},
              {"position", {25, 10, 40}},
              {"target", {0, 0, 0}},
              {"intensity", 0.5}};
  if (!keyShadow.empty()) key["shadow"] = keyShadow;
  if (!rimShadow.empty()) rim["shadow"] = rimShadow;
  return {{"camera", {{"position", {0, -60, 40}}, {"target", {0, 0, 0}}, {"fov", 40}}},
          {"lights", {key, rim}},
          {"objects",
           {{{"type", "plane"}, {"size", {100, 100}}},
            {{"type", "sphere"}, {"radius", 6}, {"transform", {{"translate", {0, 0, 8}}}}}}}};
}

constexpr char kRender[] = "--width 48 --height 27 --threads 2";

struct PerLightCase {
  const char* name;
  const char* options;        // given with the plain scene
  json keyShadow, rimShadow;  // the scene file that must render the same
  const char* keyName = "key";
};

const PerLightCase kPerLightCases[] = {
    {"ByName", "--set key.shadow_Mode=disc", {{"shadow_Mode", "disc"}}, json::object()},
    {"ByIndex", "--set 1.shadow_Mode=sphere", json::object(), {{"shadow_Mode", "sphere"}}},
    {"NameWithADot", "--set rim.left.pass1=5", json::object(), {{"pass1", 5}}},
    {"OneLightAfterEvery",
     "--set shadow_Mode=disc --set key.shadow_Mode=box",
     {{"shadow_Mode", "box"}},
     {{"shadow_Mode", "disc"}}},
    {"EveryAfterOneLight",
     "--set key.shadow_Mode=box --set shadow_Mode=disc",
     {{"shadow_Mode", "disc"}},
     {{"shadow_Mode", "disc"}}},
    // A name is looked for before an index.
    {"NameBeforeIndex", "--set 1.shadow_Mode=disc", {{"shadow_Mode", "disc"}}, json::object(), "1"},
    {"ModeThenOneLight",
     "--mode simple --set rim.left.shadow_Mode=sphere",
     {{"shadow_Mode", "simple"}},
     {{"shadow_Mode", "sphere"}}},
};

class PerLightSettingTest : public testing::TestWithParam<PerLightCase> {};

TEST_P(PerLightSettingTest, RendersAsTheSceneFileThatCarriesTheSettings) {
  const PerLightCase& c = GetParam();
  const RenderFolder folder;
  WriteText(folder / "plain.json", TwoLights(json::object(), json::object(), c.keyName).dump());
  WriteText(folder / "carried.json", TwoLights(c.keyShadow, c.rimShadow, c.keyName).dump());
  const std::string render = std::string(kRender) + " --attenuation ";

  ASSERT_EQ(folder.Run("render plain.json " + render + "plain-a.exr --out plain.pfm").status, 0);
  const ProgramRun given =
      folder.Run("render plain.json " + render + "given-a.exr --out given.pfm " + c.options);
  ASSERT_EQ(given.status, 0) << given.err;
  ASSERT_EQ(folder.Run("render carried.json " + render + "carried-a.exr --out carried.pfm").status,
            0);

  EXPECT_EQ(ReadText(folder / "given.pfm"), ReadText(folder / "carried.pfm"));
  EXPECT_NE(ReadText(folder / "given.pfm"), ReadText(folder / "plain.pfm"))
      << "the settings changed nothing";
}

INSTANTIATE_TEST_SUITE_P(Cases, PerLightSettingTest, testing::ValuesIn(kPerLightCases),
                         [](const testing::TestParamInfo<PerLightCase>& info) {
                           return std::string(info.param.name);
                         });

// LIGHT.NAME=VALUE ends the light's name at the last dot before the '=', which would cut a
// parameter's name with a dot of its own.
TEST(LightSettingTest, NoParameterNameHoldsADot) {
  const PluginModule module(AREASHADOWS_MODULE);
  const ClassDesc2* classDesc = module.AreaShadowClassDesc();
  ASSERT_NE(classDesc, nullptr);
  for (int i = 0; i < classDesc->NumParamBlockDescs(); ++i) {
    for (const ParamDef& def : classDesc->GetParamBlockDesc(i)->Params())
      EXPECT_EQ(std::string(def.internalName).find('.'), std::string::npos) << def.internalName;
  }
}

// A contact sheet's modes come before the settings of each light, as --mode does in a render.
TEST(LightSettingTest, ContactSheetTakesOneLightsSetting) {
  const RenderFolder folder;
  WriteText(folder / "plain.json", TwoLights(json::object(), json::object()).dump());
  WriteText(folder / "carried.json", TwoLights({{"pass1", 6}}, json::object()).dump());
  const std::string sheet = std::string(kRender) + " --contact-sheet ";
  ASSERT_EQ(folder.Run("render plain.json " + sheet + "given.png --set key.pass1=6").status, 0);
  ASSERT_EQ(folder.Run("render carried.json " + sheet + "carried.png").status, 0);
  EXPECT_EQ(ReadText(folder / "given.png"), ReadText(folder / "carried.png"));
}

TEST(LightSettingTest, ALightThatTheSceneLacksIsRefusedByName) {
  const RenderFolder folder;
  WriteText(folder / "two.json", TwoLights(json::object(), json::object()).dump());
  json dark = TwoLights(json::object(), json::object());
  dark["lights"] = json::array();
  WriteText(folder / "dark.json", dark.dump());
  const struct {
    const char* args;
    const char* message;
  } cases[] = {
      {"two.json --set fill.pass1=4",
       "--set fill.pass1=4: two.json has no light 'fill'; give a light by its name (key, "
       "rim.left) or by its index, 0 to 1"},
      {"two.json --set 2.pass1=4", "two.json has no light '2'"},
      {"two.json --set rim.pass1=4", "two.json has no light 'rim'"},
      {"two.json --set .pass1=4", "two.json has no light ''"},
      {"--set key.pass1=4", "the default scene has no light 'key'; give a light by its index, 0"},
      {"dark.json --set 0.pass1=4", "dark.json has no light '0'; it has no lights"},
      // The parameter is checked before the scene is read.
      {"nowhere.json --set key.pass1=99", "pass1: 99 is outside the range 1..15"},
      {"two.json --set key.lamp=1", "unknown parameter 'lamp'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const ProgramRun run =
        folder.Run(std::string("render ") + c.args + " " + kRender + " --out out.png");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind("areashadows: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(Lines(run.err), 1) << run.err;
  }
  EXPECT_EQ(folder.Files(), (std::vector<std::string>{"dark.json", "two.json"}));
}

}  // namespace
