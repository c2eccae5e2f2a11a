// The shadow lab's request handler on the default scene: a change made while a render runs
// overtakes it, the next render is of the change, and each picture is the PNG that the render
// command makes of the same settings.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "image/image_files.h"
#include "lab/lab_requests.h"
#include "lab/lab_session.h"
#include "render/light_settings.h"
#include "render/plugin_module.h"
#include "render/render_scene.h"
#include "render/view_scene.h"
#include "scene/default_scene.h"
#include "scene/scene_json.h"
#include "tests/fixtures/parsed_settings.h"

namespace {

class LabRequestsTest : public testing::Test {
 protected:
  LabResponse Render(int version, const char* size) {
    return handler.Handle(
        {"GET", "/render", {{"version", std::to_string(version)}, {"size", size}}});
  }

  PluginModule module{AREASHADOWS_MODULE};
  ClassDesc2& classDesc = *module.AreaShadowClassDesc();
  LabSession session{module, classDesc, DefaultScene(classDesc), kDefaultSceneJson,
                     "the default scene"};
  // Large enough on one thread that the change comes while the render runs.
  LabHandler handler{session, {.width = 1280, .height = 720, .threads = 1}};
};

// Small enough to render at once, on threads enough that several workers finish tiles and
// strips, with a last strip of fewer rows than the others.
constexpr LabRenderSize kSmall{.width = 200, .height = 100, .threads = 4};

// The PNG, written whole, of the default scene rendered with overrides as the render command
// renders it.
std::string WholePng(ClassDesc2& classDesc, const std::vector<ParameterSetting>& overrides,
                     int width, int height) {
  const EmbreeDevice device;
  RenderOptions options;
  options.width = width;
  options.height = height;
  options.threads = kSmall.threads;
  const Scene scene = DefaultScene(classDesc);
  const std::vector<std::vector<ParameterSetting>> byLight(scene.lights.size(), overrides);
  const RenderResult whole = RenderScene(classDesc, device, scene, byLight, options);
  const SrgbImage picture = ToSrgb(width, height, whole.image.colour);
  char* data = nullptr;
  std::size_t length = 0;
  std::FILE* memory = open_memstream(&data, &length);
  if (memory == nullptr) throw std::runtime_error("cannot make the PNG in memory");
  const std::string error = PngFile("", picture).write(memory);
  std::fclose(memory);
  const std::string png(data, length);
  std::free(data);
  if (!error.empty()) throw std::runtime_error(error);
  return png;
}

TEST_F(LabRequestsTest, AChangeOvertakesTheRenderInFlightAndTheNextRenderIsOfIt) {
  std::future<LabResponse> inFlight =
      std::async(std::launch::async, [this] { return Render(0, "full"); });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(
      handler.Handle({"POST", "/set", {{"light", "0"}, {"name", "pass1"}, {"value", "3"}}}).status,
      200);
  EXPECT_EQ(inFlight.get().status, 409);
  EXPECT_EQ(Render(0, "preview").status, 409) << "an older version";
  EXPECT_EQ(Render(2, "preview").status, 400) << "a version not made yet";
  const LabResponse preview = Render(1, "preview");
  EXPECT_EQ(preview.status, 200) << preview.body;
  EXPECT_EQ(preview.contentType, "image/png");
}

TEST_F(LabRequestsTest, EachPictureIsThePngOfTheSameRenderWrittenWhole) {
  LabHandler small{session, kSmall};
  for (const auto& [size, divisor] : {std::pair{"full", 1}, {"preview", 2}, {"coarse", 8}}) {
    const LabResponse response =
        small.Handle({"GET", "/render", {{"version", "0"}, {"size", size}}});
    ASSERT_EQ(response.status, 200) << response.body;
    EXPECT_EQ(response.body,
              WholePng(classDesc, {}, kSmall.width / divisor, kSmall.height / divisor))
        << size;
  }
}

// Cancel stops the render in flight within half a second, /progress shows it while it runs, and
// the next change renders again.
TEST_F(LabRequestsTest, CancelStopsTheRenderInFlightUntilTheNextChange) {
  std::future<LabResponse> inFlight =
      std::async(std::launch::async, [this] { return Render(0, "full"); });
  nlohmann::json progress;
  for (int i = 0; i < 500 && progress["render"].is_null(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    progress = nlohmann::json::parse(handler.Handle({"GET", "/progress", {}}).body);
  }
  EXPECT_EQ(progress["version"], 0);
  EXPECT_EQ(progress["render"]["version"], 0);
  EXPECT_EQ(progress["render"]["size"], "full");
  EXPECT_LT(progress["render"]["share"], 1);

  const auto cancelled = std::chrono::steady_clock::now();
  EXPECT_EQ(handler.Handle({"POST", "/cancel", {{"version", "0"}}}).status, 200);
  const LabResponse stopped = inFlight.get();
  EXPECT_LT(std::chrono::steady_clock::now() - cancelled, std::chrono::milliseconds(500));
  EXPECT_EQ(stopped.status, 409);
  EXPECT_EQ(stopped.body, "the render was cancelled\n");
  EXPECT_EQ(Render(0, "coarse").status, 409) << "the cancelled version stays stopped";
  EXPECT_TRUE(
      nlohmann::json::parse(handler.Handle({"GET", "/progress", {}}).body)["render"].is_null());

  ASSERT_EQ(
      handler.Handle({"POST", "/set", {{"light", "0"}, {"name", "pass1"}, {"value", "2"}}}).status,
      200);
  EXPECT_EQ(Render(1, "coarse").status, 200);
  EXPECT_EQ(handler.Handle({"GET", "/cancel", {}}).status, 405);

  // A cancel holds against a stale one of an older version, as another page may send; one of a
  // version not made yet is refused.
  EXPECT_EQ(handler.Handle({"POST", "/cancel", {{"version", "1"}}}).status, 200);
  EXPECT_EQ(handler.Handle({"POST", "/cancel", {{"version", "0"}}}).status, 200);
  EXPECT_EQ(Render(1, "preview").status, 409) << "the stale cancel undid the newer one";
  EXPECT_EQ(handler.Handle({"POST", "/cancel", {{"version", "2"}}}).status, 400);
}

// The lab renders from its own shadow types and the render command from --set's settings: after
// the same changes their pictures are the same bytes. The changes are of every kind of value: a
// mode by name, floats whose text is longer than their shortest, a colour, a boolean whose
// setting the shadow type keeps a copy of.
TEST_F(LabRequestsTest, APictureAfterChangesIsThatOfRenderWithTheSameSetSettings) {
  const std::vector<std::string> changes = {
      "shadow_Mode=box",      "shadow_height=4.50",      "blur=0.1000", "jitter_amt=0.7", "pass2=7",
      "twoSidedShadows=true", "aa_threshold=0.3,0.2,0.1"};
  LabHandler small{session, kSmall};
  for (const std::string& change : changes) {
    const std::size_t equals = change.find('=');
    const LabResponse answer = small.Handle({"POST",
                                             "/set",
                                             {{"light", "0"},
                                              {"name", change.substr(0, equals)},
                                              {"value", change.substr(equals + 1)}}});
    ASSERT_EQ(answer.status, 200) << change << ": " << answer.body;
  }
  const LabResponse response = small.Handle(
      {"GET", "/render", {{"version", std::to_string(changes.size())}, {"size", "full"}}});
  ASSERT_EQ(response.status, 200) << response.body;
  EXPECT_EQ(response.body,
            WholePng(classDesc, ParsedSettings(classDesc, changes), kSmall.width, kSmall.height));
  EXPECT_NE(response.body, WholePng(classDesc, {}, kSmall.width, kSmall.height))
      << "the changes show";
}

TEST_F(LabRequestsTest, AfterStopNoRenderRuns) {
  handler.Stop();
  EXPECT_EQ(Render(0, "preview").status, 409);
}

// The saved scene keeps a shadow parameter's keys, which the page shows only at frame 0, until a
// change on the page makes the parameter still.
TEST(LabSavedSceneTest, KeepsTheScenesKeysOfWhatThePageLeftAlone) {
  PluginModule module{AREASHADOWS_MODULE};
  ClassDesc2& classDesc = *module.AreaShadowClassDesc();
  const std::string text = R"({"camera": {"type": "orthographic", "position": [0, 0, 10],
    "target": [0, 0, 0], "up": [0, 1, 0], "width": 10},
    "lights": [{"type": "point", "position": [0, 0, 10],
    "target": [0, 0, 0], "shadow": {"shadow_width": {"keys": [[1, 2], [9, 6]]},
    "blur": {"keys": [[1, 0.5], [9, 1.5]]}}}], "objects": []})";
  LabSession session{module, classDesc, ParseScene(classDesc, text, "keyed.json", "."), text,
                     "keyed.json"};
  LabHandler handler{session, {.width = 8, .height = 4, .threads = 1}};
  ASSERT_EQ(
      handler.Handle({"POST", "/set", {{"light", "0"}, {"name", "blur"}, {"value", "3"}}}).status,
      200);

  const nlohmann::json shadow =
      nlohmann::json::parse(handler.Handle({"GET", "/scene", {}}).body)["lights"][0]["shadow"];
  EXPECT_EQ(shadow["shadow_width"], nlohmann::json::parse(R"({"keys": [[1, 2], [9, 6]]})"));
  EXPECT_EQ(shadow["blur"], 3);
  EXPECT_EQ(shadow["pass1"], 2);
}

// The command line names the scene's lights as --set finds them, repeats only what differs from
// the scene file, in the shortest text that reads back to the same value, and quotes what the
// shell would split; the page names a light by its scene name, else by its place and kind.
TEST(LabCommandLineTest, SetsWhatDiffersFromTheSceneByTheLightsName) {
  PluginModule module{AREASHADOWS_MODULE};
  ClassDesc2& classDesc = *module.AreaShadowClassDesc();
  const std::string text = R"({"camera": {"type": "orthographic", "position": [0, 0, 10],
    "target": [0, 0, 0], "up": [0, 1, 0], "width": 10}, "lights": [
    {"type": "point", "name": "key light", "position": [0, 0, 10], "target": [0, 0, 0],
     "shadow": {"pass1": 3}},
    {"type": "spot", "position": [1, 0, 10], "target": [0, 0, 0]}], "objects": []})";
  const std::vector<std::vector<ParameterSetting>> given = {
      ParsedSettings(classDesc, {"blur=0.25"})};
  LabSession session{module, classDesc,       ParseScene(classDesc, text, "my scene.json", "."),
                     text,   "my scene.json", ".",
                     given};
  LabHandler handler{session, {.width = 64, .height = 36, .threads = 1}, "my scene.json"};
  const std::string base = "areashadows render 'my scene.json' --width 64 --height 36";
  const std::string light1 = " --set 1.blur=0.1 --set 1.aa_threshold=0.3,0.2,0.1";
  const struct {
    int light;
    const char* name;
    const char* value;
    std::string command;
  } cases[] = {
      {1, "blur", "0.1000", base + " --set 'key light.blur=0.25' --set 1.blur=0.1"},
      {1, "aa_threshold", "0.3,0.2,0.1", base + " --set 'key light.blur=0.25'" + light1},
      {0, "pass1", "2", base + " --set 'key light.pass1=2' --set 'key light.blur=0.25'" + light1},
      {0, "blur", "1", base + " --set 'key light.pass1=2'" + light1},
      {0, "pass1", "3", base + light1}};
  for (const auto& change : cases) {
    const LabResponse answer = handler.Handle({"POST",
                                               "/set",
                                               {{"light", std::to_string(change.light)},
                                                {"name", change.name},
                                                {"value", change.value}}});
    ASSERT_EQ(answer.status, 200) << answer.body;
    const nlohmann::json controls = nlohmann::json::parse(answer.body);
    EXPECT_EQ(controls["command"], change.command) << change.name << "=" << change.value;
    EXPECT_EQ(controls["lights"][0]["name"], "key light");
    EXPECT_EQ(controls["lights"][1]["name"], "Light 2 (spot)");
  }
  // A lab that loaded another module names it, as the render must load the same.
  LabHandler other{
      session, {.width = 64, .height = 36, .threads = 1}, "my scene.json", "/opt/shadows/it's.so"};
  const nlohmann::json controls =
      nlohmann::json::parse(other.Handle({"GET", "/controls", {}}).body);
  EXPECT_EQ(
      controls["command"].get<std::string>().rfind(
          "areashadows render 'my scene.json' --module '/opt/shadows/it'\\''s.so' --width 64", 0),
      0u)
      << controls["command"];
}

// serve's settings come after the scene's: for every light, or for the light of one name.
TEST(LabSavedSceneTest, StartsFromTheCommandsSettingsAfterTheScenes) {
  PluginModule module{AREASHADOWS_MODULE};
  ClassDesc2& classDesc = *module.AreaShadowClassDesc();
  const std::string text = R"({"camera": {"type": "orthographic", "position": [0, 0, 10],
    "target": [0, 0, 0], "up": [0, 1, 0], "width": 10}, "lights": [
    {"type": "point", "name": "key", "position": [0, 0, 10], "target": [0, 0, 0],
     "shadow": {"pass1": 3, "blur": 2}},
    {"type": "point", "position": [1, 0, 10], "target": [0, 0, 0], "shadow": {"pass1": 4}}],
    "objects": []})";
  Scene scene = ParseScene(classDesc, text, "two.json", ".");
  const std::vector<LightSetting> given = {ParseLightSetting(classDesc, "pass1=6"),
                                           ParseLightSetting(classDesc, "key.blur=0.5")};
  const std::vector<std::vector<ParameterSetting>> settings =
      SettingsByLight(scene, "two.json", given);
  LabSession session{module, classDesc, std::move(scene), text, "two.json", ".", settings};
  LabHandler handler{session, {.width = 8, .height = 4, .threads = 1}};

  const nlohmann::json lights =
      nlohmann::json::parse(handler.Handle({"GET", "/scene", {}}).body)["lights"];
  EXPECT_EQ(lights[0]["shadow"]["pass1"], 6);
  EXPECT_EQ(lights[0]["shadow"]["blur"], 0.5);
  EXPECT_EQ(lights[1]["shadow"]["pass1"], 6);
  EXPECT_EQ(lights[1]["shadow"]["blur"], 1);
}

// The saved scene hands out no path of the machine: its OBJ files are named from the scene's
// folder, also one that the scene named whole or by a way round.
TEST(LabSavedSceneTest, NamesTheObjFilesFromTheScenesFolder) {
  PluginModule module{AREASHADOWS_MODULE};
  ClassDesc2& classDesc = *module.AreaShadowClassDesc();
  const std::filesystem::path folder = RENDER_FIXTURES;
  const std::string whole = (std::filesystem::absolute(folder) / "tetrahedron.obj").string();
  const nlohmann::json given = {{"camera",
                                 {{"type", "orthographic"},
                                  {"position", {0, 0, 10}},
                                  {"target", {0, 0, 0}},
                                  {"up", {0, 1, 0}},
                                  {"width", 10}}},
                                {"lights", nlohmann::json::array()},
                                {"objects",
                                 {{{"type", "obj"}, {"file", whole}},
                                  {{"type", "obj"}, {"file", "../render/./tetrahedron.obj"}}}}};
  LabSession session{module,       classDesc, ParseScene(classDesc, given.dump(), "s.json", folder),
                     given.dump(), "s.json",  folder};
  LabHandler handler{session, {.width = 8, .height = 4, .threads = 1}};

  const nlohmann::json saved = nlohmann::json::parse(handler.Handle({"GET", "/scene", {}}).body);
  EXPECT_EQ(saved["objects"][0]["file"], "tetrahedron.obj");
  EXPECT_EQ(saved["objects"][1]["file"], "tetrahedron.obj");
}

}  // namespace
