// The render command over the frames of a scene: every frame's outputs under its number, each
// frame bit for bit the frame rendered alone, keyed fields taking the values that the scene
// format gives them, and bad lists of frames, names and keyed values refused with nothing
// written.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/fixtures/render/float_images.h"
#include "tests/fixtures/render/render_run.h"

namespace {

using nlohmann::json;

// A sphere on a floor under a spot light, the sphere's shadow in view.
json SpotScene() {
  return {
      {"camera", {{"position", {0, -60, 40}}, {"target", {0, 0, 0}}, {"fov", 50}}},
      {"lights",
       {{{"type", "spot"}, {"position", {-20, -10, 50}}, {"target", {0, 0, 0}}, {"falloff", 90}}}},
      {"objects",
       {{{"type", "plane"}, {"size", {200, 200}}},
        {{"type", "sphere"}, {"radius", 8}, {"transform", {{"translate", {0, 0, 8}}}}}}}};
}

const std::string kSmall = " --width 24 --height 16";

TEST(RenderFramesTest, WritesEveryFrameUnderItsNumberAndClosesWithTheTotal) {
  const RenderFolder folder;
  WriteText(folder / "scene.json", SpotScene().dump());
  const ProgramRun run = folder.Run("render scene.json --frames 3-7x2,1000" + kSmall +
                                    " --out shot.###.png --attenuation shadow.#.pfm"
                                    " --stats-json stats.##.json");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(folder.Files(),
            (std::vector<std::string>{
                "scene.json", "shadow.1000.pfm", "shadow.3.pfm", "shadow.5.pfm", "shadow.7.pfm",
                "shot.003.png", "shot.005.png", "shot.007.png", "shot.1000.png", "stats.03.json",
                "stats.05.json", "stats.07.json", "stats.1000.json"}));
  EXPECT_EQ(json::parse(ReadText(folder / "stats.05.json"))["frame"], 5);
  // A line per frame, naming it, in the order given, then the total.
  EXPECT_EQ(Lines(run.out), 5) << run.out;
  EXPECT_EQ(run.out.find("areashadows: scene.json, frame 3 -> shot.003.png, shadow.3.pfm and "
                         "stats.03.json: 24x16, "),
            0u)
      << run.out;
  EXPECT_LT(run.out.find(", frame 7 -> "), run.out.find(", frame 1000 -> ")) << run.out;
  const std::size_t total = run.out.rfind("areashadows: scene.json: 4 frames, ");
  ASSERT_NE(total, std::string::npos) << run.out;
  EXPECT_NE(run.out.find(" s a frame), ", total), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(" s in all\n", total), std::string::npos) << run.out;

  // One frame closes with the one line of a still, and a contact sheet takes numbers as well.
  const ProgramRun one =
      folder.Run("render scene.json --frames 12" + kSmall + " --out one.png --stats-json one.json");
  ASSERT_EQ(one.status, 0) << one.err;
  EXPECT_EQ(Lines(one.out), 1) << one.out;
  EXPECT_EQ(one.out.find("areashadows: scene.json -> one.png and one.json: 24x16, "), 0u)
      << one.out;
  EXPECT_EQ(json::parse(ReadText(folder / "one.json"))["frame"], 12);
  const ProgramRun sheets =
      folder.Run("render scene.json --frames 1-2 --width 8 --height 8 --contact-sheet sheet.#.png");
  ASSERT_EQ(sheets.status, 0) << sheets.err;
  EXPECT_TRUE(std::filesystem::exists(folder / "sheet.1.png"));
  EXPECT_TRUE(std::filesystem::exists(folder / "sheet.2.png"));
}

// The example's light moves over 48 frames. A frame among the others, on other threads, is the
// frame rendered alone, and a still is frame 0.
TEST(RenderFramesTest, AFrameAmongOthersIsTheFrameRenderedAlone) {
  const RenderFolder folder;
  const std::string scene = std::string(AREASHADOWS_EXAMPLES) + "/softening.json";
  const std::string size = " --width 48 --height 27";
  const ProgramRun all =
      folder.Run("render " + scene + " --frames 1-48 --threads 3 --out soft.##.exr" + size);
  ASSERT_EQ(all.status, 0) << all.err;
  EXPECT_EQ(folder.Files().size(), 48u);
  for (const char* options :
       {"--frames 24 --out alone.exr", "--frames 0 --out zero.exr", "--out still.exr"}) {
    const ProgramRun run = folder.Run("render " + scene + " --threads 5 " + options + size);
    ASSERT_EQ(run.status, 0) << run.err;
  }
  const auto pixels = [&](const char* name) { return PixelBits(ReadExr(folder / name)); };
  EXPECT_EQ(pixels("soft.24.exr"), pixels("alone.exr"));
  EXPECT_EQ(pixels("zero.exr"), pixels("still.exr"));
  EXPECT_NE(pixels("soft.01.exr"), pixels("soft.48.exr"));
  EXPECT_EQ(pixels("soft.01.exr"), pixels("zero.exr")) << "frame 0 holds the first key's values";
}

// The documented value of keys (f0, a) and (f1, b) at frame f, in its single-precision order.
float Between(float a, float b, int f0, int f1, int f) {
  const float s = static_cast<float>(f - f0) / static_cast<float>(f1 - f0);
  return a + (b - a) * s;
}

// The value of keys (f0, a) and (f1, b) at frame f: a up to f0, b from f1, Between between.
float Keyed(float a, float b, int f0, int f1, int f) {
  if (f <= f0) return a;
  if (f >= f1) return b;
  return Between(a, b, f0, f1, f);
}

json Floats(std::initializer_list<float> values) {
  json array = json::array();
  for (float value : values)
    array.push_back(value);
  return array;
}

// A field keyed in one copy of the scene and given the value expected at the frame in another.
struct KeyedField {
  const char* name;
  int frame;
  std::function<void(json& scene)> key;
  std::function<void(json& scene)> still;
};

const KeyedField kKeyedFields[] = {
    {"CameraPositionBetweenKeys", 5,
     [](json& s) {
       s["camera"]["position"] = {{"keys", {{2, {0, -60, 40}}, {9, {10, -55, 30}}}}};
     },
     [](json& s) {
       s["camera"]["position"] =
           Floats({Between(0, 10, 2, 9, 5), Between(-60, -55, 2, 9, 5), Between(40, 30, 2, 9, 5)});
     }},
    {"FieldOfViewBeforeTheFirstKey", 0,
     [](json& s) {
       s["camera"]["fov"] = {{"keys", {{4, 35}, {8, 60}}}};
     },
     [](json& s) { s["camera"]["fov"] = 35; }},
    {"LightColourAndIntensityAfterTheLastKey", 30,
     [](json& s) {
       s["lights"][0]["color"] = {{"keys", {{0, {1, 1, 1}}, {20, {1, 0.5, 0.25}}}}};
       s["lights"][0]["intensity"] = {{"keys", {{0, 1}, {10, 2}, {20, 0.7}}}};
     },
     [](json& s) {
       s["lights"][0]["color"] = {1, 0.5, 0.25};
       s["lights"][0]["intensity"] = 0.7f;
     }},
    {"SpotConeAndTargetBetweenKeys", 7,
     [](json& s) {
       s["lights"][0]["hotspot"] = {{"keys", {{0, 20}, {9, 70}}}};
       s["lights"][0]["target"] = {{"keys", {{0, {0, 0, 0}}, {9, {9, 3, 0}}}}};
     },
     [](json& s) {
       s["lights"][0]["hotspot"] = Between(20, 70, 0, 9, 7);
       s["lights"][0]["target"] = Floats({Between(0, 9, 0, 9, 7), Between(0, 3, 0, 9, 7), 0});
     }},
    {"TransformPartsKeyedOrStill", 3,
     [](json& s) {
       s["objects"][1]["transform"] = {{"scale", {{"keys", {{0, 1}, {7, {1, 2, 0.5}}}}}},
                                       {"rotate", {0, 0, 30}},
                                       {"translate", {{"keys", {{0, {0, 0, 8}}, {7, {5, 9, 8}}}}}}};
     },
     [](json& s) {
       s["objects"][1]["transform"] = {
           {"scale", Floats({1, Between(1, 2, 0, 7, 3), Between(1, 0.5, 0, 7, 3)})},
           {"rotate", {0, 0, 30}},
           {"translate", Floats({Between(0, 5, 0, 7, 3), Between(0, 9, 0, 7, 3), 8})}};
     }},
};

void PrintTo(const KeyedField& c, std::ostream* out) {
  *out << c.name;
}

class KeyedFieldTest : public testing::TestWithParam<KeyedField> {};

TEST_P(KeyedFieldTest, RendersAsTheStillSceneOfItsValueAtTheFrame) {
  const KeyedField& c = GetParam();
  const RenderFolder folder;
  json keyed = SpotScene();
  c.key(keyed);
  json still = SpotScene();
  c.still(still);
  WriteText(folder / "keyed.json", keyed.dump());
  WriteText(folder / "still.json", still.dump());
  const std::string frame = std::to_string(c.frame);
  const ProgramRun run = folder.Run("render keyed.json --frames " + frame + kSmall +
                                    " --out keyed.pfm --attenuation keyed-shadow.pfm");
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_EQ(folder
                .Run("render still.json" + kSmall +
                     " --out still.pfm --attenuation "
                     "still-shadow.pfm")
                .status,
            0);
  EXPECT_EQ(ReadText(folder / "keyed.pfm"), ReadText(folder / "still.pfm"));
  EXPECT_EQ(ReadText(folder / "keyed-shadow.pfm"), ReadText(folder / "still-shadow.pfm"));
}

INSTANTIATE_TEST_SUITE_P(Fields, KeyedFieldTest, testing::ValuesIn(kKeyedFields),
                         [](const testing::TestParamInfo<KeyedField>& info) {
                           return std::string(info.param.name);
                         });

// A light's shadow parameters keyed in the scene reach the module as keys at the frames' times:
// each frame renders as the still scene that holds the values the host reads there, before, at,
// between and after the keys. At 24 frames a second a frame is 200 ticks, so the host's fraction
// of ticks between two keys is the fraction of frames; pass1 is rounded to the nearest, half away
// from zero (3.5 at frame 4). A --set after the scene makes its parameter still.
TEST(RenderFramesTest, KeyedShadowParametersRenderAsTheirValuesAtEachFrame) {
  const RenderFolder folder;
  json keyed = SpotScene();
  keyed["lights"][0]["shadow"] = {
      {"shadow_width", {{"keys", {{2, 3}, {9, 17}}}}},
      {"pass1", {{"keys", {{2, 2}, {6, 5}}}}},
      {"aa_threshold", {{"keys", {{0, {0.1, 0.1, 0.1}}, {9, {0.5, 0.3, 0.02}}}}}}};
  WriteText(folder / "keyed.json", keyed.dump());
  const std::vector<int> frames = {0, 3, 4, 6, 7, 12};
  const ProgramRun run = folder.Run("render keyed.json --frames 0,3,4,6,7,12" + kSmall +
                                    " --out keyed.#.pfm --attenuation keyed-shadow.#.pfm");
  ASSERT_EQ(run.status, 0) << run.err;
  for (int f : frames) {
    json still = SpotScene();
    still["lights"][0]["shadow"] = {
        {"shadow_width", Keyed(3, 17, 2, 9, f)},
        {"pass1", std::lround(Keyed(2, 5, 2, 6, f))},
        {"aa_threshold", Floats({Keyed(0.1f, 0.5f, 0, 9, f), Keyed(0.1f, 0.3f, 0, 9, f),
                                 Keyed(0.1f, 0.02f, 0, 9, f)})}};
    WriteText(folder / "still.json", still.dump());
    const ProgramRun stillRun = folder.Run("render still.json" + kSmall +
                                           " --out still.pfm --attenuation still-shadow.pfm");
    ASSERT_EQ(stillRun.status, 0) << stillRun.err;
    const std::string n = std::to_string(f);
    EXPECT_EQ(ReadText(folder / ("keyed." + n + ".pfm")), ReadText(folder / "still.pfm"))
        << "frame " << f;
    EXPECT_EQ(ReadText(folder / ("keyed-shadow." + n + ".pfm")),
              ReadText(folder / "still-shadow.pfm"))
        << "frame " << f;
  }
  EXPECT_NE(ReadText(folder / "keyed-shadow.0.pfm"), ReadText(folder / "keyed-shadow.4.pfm"));

  const ProgramRun set = folder.Run(
      "render keyed.json --frames 7 --set shadow_width=5 --set "
      "pass1=4 --set aa_threshold=0.1,0.1,0.1" +
      kSmall + " --attenuation set-shadow.pfm --out set.pfm");
  ASSERT_EQ(set.status, 0) << set.err;
  json still = SpotScene();
  still["lights"][0]["shadow"] = {{"shadow_width", 5}, {"pass1", 4}};
  WriteText(folder / "still.json", still.dump());
  ASSERT_EQ(folder.Run("render still.json" + kSmall + " --attenuation still-shadow.pfm").status, 0);
  EXPECT_EQ(ReadText(folder / "set-shadow.pfm"), ReadText(folder / "still-shadow.pfm"));
}

// A run refused before anything is rendered: its options, what its one line must say, and what
// spoils the scene when the scene is at fault.
struct RefusedRun {
  const char* options;
  const char* message;
  std::function<void(json& scene)> spoil = nullptr;
};

const RefusedRun kRefusedRuns[] = {
    {"--frames 5-1 --out o.#.png", "--frames: '5-1' ends before it starts"},
    {"--frames 1-10x0 --out o.#.png", "--frames: '1-10x0' has a step of 0; a step is 1 or more"},
    {"--frames a --out o.#.png", "--frames: 'a' is not a frame (12), a range (1-240) or"},
    {"--frames 1,,3 --out o.#.png", "--frames: '1,,3' has an empty part"},
    {"--frames 2, --out o.#.png", "--frames: '2,' has an empty part"},
    {"--frames '' --out o.#.png", "--frames: no frames are listed"},
    {"--frames -3 --out o.#.png", "--frames: '-3' is not a frame: frames are 0 to 400000"},
    {"--frames 400001 --out o.#.png", "--frames: '400001' is beyond the last frame, 400000"},
    {"--frames 1-4,3 --out o.#.png", "--frames: frame 3 is listed twice"},
    {"--frames 1-2", "--out: areashadows.png holds no # for the frame's number, which 2 frames"},
    {"--frames 1,2 --out o.#.png --stats-json s.json", "--stats-json: s.json holds no # for"},
    {"--frames 4 --out o.#.#.png", "--out: o.#.#.png holds 2 runs of #"},
    {"--frames 0,10 --out f#.pfm --attenuation f1#.pfm",
     "--out: f10.pfm of frame 10 is also the file of --attenuation of frame 0"},
    {"--frames 1-2 --out nowhere/#/o.png", "--out: there is no folder nowhere/1"},
    {"--frames 1-2 --out o.#.jpg", "--out: o.1.jpg: the file name must end in .png, .exr or .pfm"},
    // The target passes through the light at frame 5; frames 0 to 4, which are fine, are not
    // written either.
    {"--frames 0-10 --out o.#.png",
     "scene.json: lights[0].target: at frame 5: must differ from the position",
     [](json& s) {
       s["lights"][0]["target"] = {{"keys", {{0, {-20, -10, 40}}, {10, {-20, -10, 60}}}}};
     }},
};

class RefusedFramesTest : public testing::TestWithParam<RefusedRun> {};

TEST_P(RefusedFramesTest, FailsWithOneLineAndWritesNothing) {
  const RefusedRun& c = GetParam();
  const RenderFolder folder;
  json scene = SpotScene();
  if (c.spoil) c.spoil(scene);
  WriteText(folder / "scene.json", scene.dump());
  const ProgramRun run = folder.Run("render scene.json " + std::string(c.options) + kSmall);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(Lines(run.err), 1) << run.err;
  EXPECT_NE(run.err.find(std::string("areashadows: ") + c.message), std::string::npos) << run.err;
  EXPECT_EQ(folder.Files(), std::vector<std::string>{"scene.json"});
}

void PrintTo(const RefusedRun& c, std::ostream* out) {
  *out << c.options;
}

INSTANTIATE_TEST_SUITE_P(Runs, RefusedFramesTest, testing::ValuesIn(kRefusedRuns));

}  // namespace
