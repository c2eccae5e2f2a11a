// The render command on scenes whose pictures are known: the visible fraction of a light behind
// an edge, coloured shadows of a glass pane, the default scene in every mode.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>

#include "tests/fixtures/render/render_run.h"

namespace {

using nlohmann::json;

// The closed-form scene: a light of half-size kHalfWidth (x) by kHalfLength (y) centred at
// height kLightHeight over the floor z = 0, aimed straight down, and an opaque half-plane x > 0
// at half that height whose edge runs under the light's centre. An orthographic camera between
// the two looks down on the floor, so it sees the floor alone; pixel column i sees the floor at
// x = -kViewWidth / 2 + (i + 0.5) * kViewWidth / kColumns.
constexpr float kHalfWidth = 10;
constexpr float kHalfLength = 6;
constexpr float kLightHeight = 40;
constexpr float kViewWidth = 40;
constexpr int kColumns = 160;
constexpr int kRows = 2;

json EdgeScene(const std::string& lightType, const json& shadow) {
  json light = {{"type", lightType},
                {"position", {0, 0, kLightHeight}},
                {"target", {0, 0, 0}},
                {"shadow", shadow}};
  // A spot light's cone takes in the whole view.
  if (lightType == "spot") {
    light["hotspot"] = 120;
    light["falloff"] = 130;
  }
  light["shadow"]["shadow_width"] = kHalfWidth;
  light["shadow"]["shadow_length"] = kHalfLength;
  const float h = kLightHeight / 2;
  return {{"camera",
           {{"type", "orthographic"},
            {"position", {0, 0, kLightHeight / 4}},
            {"target", {0, 0, 0}},
            {"up", {0, 1, 0}},
            {"width", kViewWidth}}},
          {"lights", {light}},
          {"objects",
           {{{"type", "plane"}, {"size", {400, 400}}},
            {{"type", "quad"},
             {"corners", {{0, -200, h}, {200, -200, h}, {200, 200, h}, {0, 200, h}}}}}}};
}

float ColumnX(int column) {
  return -kViewWidth / 2 + (static_cast<float>(column) + 0.5f) * kViewWidth / kColumns;
}

// A ray from light-space x to the floor point x crosses the occluder's height at the midpoint
// of the two for a point light. A parallel light moves its shape over the shaded point, so the
// ray starts at x + lightX.
float EdgeCrossing(const std::string& lightType, float lightX, float x) {
  return lightType == "directional" ? x + lightX / 2 : (lightX + x) / 2;
}

// The share of the light's width whose rays pass left of the edge, exactly.
float VisibleFraction(const std::string& lightType, float x) {
  // The crossing grows with lightX; solve EdgeCrossing = 0 for it.
  const float lightX = lightType == "directional" ? -2 * x : -x;
  return std::clamp((lightX + kHalfWidth) / (2 * kHalfWidth), 0.0f, 1.0f);
}

// The share of the q + 1 lattice columns of the light (x = -w + 2w i / q) whose rays pass.
float LatticeFraction(const std::string& lightType, int q, float x) {
  int visible = 0;
  for (int i = 0; i <= q; ++i) {
    const float lightX = -kHalfWidth + 2 * kHalfWidth * static_cast<float>(i) / q;
    if (EdgeCrossing(lightType, lightX, x) < 0) ++visible;
  }
  return static_cast<float>(visible) / static_cast<float>(q + 1);
}

FloatImage RenderAttenuation(const RenderFolder& folder, const json& scene,
                             const std::string& options) {
  WriteText(folder / "edge.json", scene.dump());
  const ProgramRun run =
      folder.Run("render edge.json --width " + std::to_string(kColumns) + " --height " +
                 std::to_string(kRows) + " --attenuation edge.pfm " + options);
  EXPECT_EQ(run.status, 0) << run.err;
  const FloatImage image = ReadPfm(folder / "edge.pfm");
  EXPECT_EQ(image.width, kColumns);
  EXPECT_EQ(image.height, kRows);
  return image;
}

struct EdgeCase {
  const char* lightType;
  const char* query;
};

void PrintTo(const EdgeCase& c, std::ostream* out) {
  *out << c.lightType << " light, " << c.query << " query";
}

class EdgeShadowTest : public testing::TestWithParam<EdgeCase> {};

// Without jitter and spread, with pass1 = 2 (the centre and the corners) and an even pass2 = q,
// the samples are the (q + 1)² lattice of the light. A straight edge hides a half-plane of the
// light, so when the five first-pass samples agree, so do all, and the answer is exactly the
// share of lattice points whose rays pass.
TEST_P(EdgeShadowTest, MatchesTheLatticeShareOfTheLightWithoutJitter) {
  const EdgeCase c = GetParam();
  constexpr int q = 8;
  const json shadow = {
      {"shadow_Mode", 1}, {"pass1", 2}, {"pass2", q}, {"jitter_amt", 0}, {"blur", 0}};
  const RenderFolder folder;
  const FloatImage image = RenderAttenuation(folder, EdgeScene(c.lightType, shadow),
                                             std::string("--threads 2 --query ") + c.query);
  ASSERT_EQ(image.values.size(), static_cast<std::size_t>(kColumns * kRows));
  for (int row = 0; row < kRows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      const float x = ColumnX(column);
      EXPECT_FLOAT_EQ(image.At(column, row), LatticeFraction(c.lightType, q, x))
          << "x = " << x << ", row " << row;
      EXPECT_NEAR(image.At(column, row), VisibleFraction(c.lightType, x), 1.0f / (q + 1))
          << "x = " << x;
    }
  }
}

// With the default settings, jitter moves the 37 samples and the answer follows the visible
// share within what that many samples resolve. One worker keeps the jitter's draws repeatable.
TEST_P(EdgeShadowTest, FollowsTheVisibleShareOfTheLightWithDefaults) {
  const EdgeCase c = GetParam();
  const RenderFolder folder;
  const FloatImage image = RenderAttenuation(folder, EdgeScene(c.lightType, {{"shadow_Mode", 1}}),
                                             std::string("--threads 1 --query ") + c.query);
  ASSERT_EQ(image.values.size(), static_cast<std::size_t>(kColumns * kRows));
  double meanError = 0;
  for (int row = 0; row < kRows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      const float x = ColumnX(column);
      const float error = image.At(column, row) - VisibleFraction(c.lightType, x);
      meanError += std::fabs(error) / (kColumns * kRows);
      // One lattice column of the default 6 is a sixth of the light; the jitter moves the
      // columns by less than another half.
      EXPECT_NEAR(error, 0, 0.25) << "x = " << x;
    }
  }
  EXPECT_LT(meanError, 0.05);
}

INSTANTIATE_TEST_SUITE_P(Lights, EdgeShadowTest,
                         testing::Values(EdgeCase{"point", "sampler"}, EdgeCase{"point", "direct"},
                                         EdgeCase{"spot", "sampler"},
                                         EdgeCase{"directional", "sampler"},
                                         EdgeCase{"directional", "direct"}),
                         [](const testing::TestParamInfo<EdgeCase>& info) {
                           return std::string(info.param.lightType) + "_" + info.param.query;
                         });

// The closed-form scene with a small light and, in place of the edge, a pane of filter colour
// kFilter over a white floor.
constexpr float kFilter[3] = {1.0f, 0.25f, 0.5f};

json PaneScene(int transparentShadows) {
  const float h = kLightHeight / 2;
  json scene = EdgeScene("point", {{"shadow_Transparent", transparentShadows}});
  json& light = scene["lights"][0];
  light["intensity"] = 0.8;
  light["shadow"]["shadow_width"] = 2;
  light["shadow"]["shadow_length"] = 2;
  scene["objects"] = {
      {{"type", "plane"}, {"size", {400, 400}}, {"material", {{"diffuse", {1, 1, 1}}}}},
      {{"type", "quad"},
       {"corners", {{-5, -5, h}, {5, -5, h}, {5, 5, h}, {-5, 5, h}}},
       {"material", {{"filter", {kFilter[0], kFilter[1], kFilter[2]}}}}}};
  return scene;
}

TEST(PaneShadowTest, TransparentShadowsTakeThePanesHue) {
  const RenderFolder folder;
  WriteText(folder / "pane.json", PaneScene(1).dump());
  const ProgramRun run = folder.Run(
      "render pane.json --width 40 --height 40 --threads 2 --out pane.png --attenuation pane.pfm");
  ASSERT_EQ(run.status, 0) << run.err;
  const ColourImage image = ReadPng(folder / "pane.png");
  ASSERT_EQ(image.width, 40);

  // Under the pane's centre, the floor gets the light through the filter; beside it, white light.
  const LinearRgb under = image.At(20, 20);
  EXPECT_GT(under.r, 0.5f);
  EXPECT_NEAR(under.g / under.r, kFilter[1], 0.02);
  EXPECT_NEAR(under.b / under.r, kFilter[2], 0.02);
  const LinearRgb beside = image.At(2, 20);
  EXPECT_NEAR(beside.g / beside.r, 1, 0.02);
  EXPECT_NEAR(beside.b / beside.r, 1, 0.02);
  // The attenuation is the filter's mean; the colour carries its hue.
  EXPECT_NEAR(ReadPfm(folder / "pane.pfm").At(20, 20), (kFilter[0] + kFilter[1] + kFilter[2]) / 3,
              1e-5);
}

TEST(PaneShadowTest, OpaqueShadowsTreatThePaneAsOpaque) {
  const RenderFolder folder;
  WriteText(folder / "pane.json", PaneScene(0).dump());
  const ProgramRun run =
      folder.Run("render pane.json --width 40 --height 40 --threads 2 --out pane.png");
  ASSERT_EQ(run.status, 0) << run.err;
  const LinearRgb under = ReadPng(folder / "pane.png").At(20, 20);
  EXPECT_EQ(under.r + under.g + under.b, 0);
}

// The pane's node casts no shadows, so the generator excludes it and the floor under it is lit.
TEST(PaneShadowTest, AnObjectThatCastsNoShadowsLeavesTheFloorLit) {
  const RenderFolder folder;
  json scene = PaneScene(0);
  scene["objects"][1]["material"]["castsShadows"] = false;
  WriteText(folder / "pane.json", scene.dump());
  const ProgramRun run = folder.Run(
      "render pane.json --width 40 --height 40 --threads 2 --out pane.png --attenuation pane.pfm");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadPfm(folder / "pane.pfm").At(20, 20), 1.0f);
}

// The closing line's figures.
struct Figures {
  long long shadedPoints = -1;
  double raysPerPoint = -1;
  double secondPassPercent = -1;
};

Figures ReadFigures(const std::string& line) {
  std::smatch match;
  Figures figures;
  if (std::regex_search(line, match, std::regex(R"(([0-9]+) shaded points)")))
    figures.shadedPoints = std::stoll(match[1]);
  if (std::regex_search(line, match, std::regex(R"(([0-9.]+) rays per point)")))
    figures.raysPerPoint = std::stod(match[1]);
  if (std::regex_search(line, match, std::regex(R"(([0-9.]+)% in the second pass)")))
    figures.secondPassPercent = std::stod(match[1]);
  return figures;
}

class DefaultSceneTest : public testing::TestWithParam<const char*> {};

TEST_P(DefaultSceneTest, RendersAtASmallSize) {
  const std::string mode = GetParam();
  const RenderFolder folder;
  const ProgramRun run =
      folder.Run("render --mode " + mode + " --width 64 --height 36 --threads 2 --out small.png");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  ASSERT_EQ(Lines(run.out), 1) << run.out;
  EXPECT_NE(run.out.find("64x36, 2 threads"), std::string::npos) << run.out;
  const ColourImage image = ReadPng(folder / "small.png");
  EXPECT_EQ(image.width, 64);
  EXPECT_EQ(image.height, 36);

  // Simple mode traces one ray per query and never a second pass; the area modes spend a
  // second pass in the penumbrae.
  const Figures figures = ReadFigures(run.out);
  if (mode == "simple") {
    EXPECT_GT(figures.raysPerPoint, 0.5) << run.out;
    EXPECT_LE(figures.raysPerPoint, 1) << run.out;
    EXPECT_EQ(figures.secondPassPercent, 0) << run.out;
  } else {
    EXPECT_GT(figures.raysPerPoint, 2) << run.out;
    EXPECT_GT(figures.secondPassPercent, 0) << run.out;
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, DefaultSceneTest,
                         testing::Values("simple", "rectangle", "disc", "box", "sphere"));

// Through a sampler or straight to ShadowQuery, the generator draws the same jitter in the same
// order on one worker, so the pictures agree to the byte.
TEST(DefaultSceneQueryTest, SamplerAndDirectQueryGiveTheSamePicture) {
  const RenderFolder folder;
  for (const char* query : {"sampler", "direct"}) {
    const ProgramRun run = folder.Run(std::string("render --width 96 --height 54 --threads 1 ") +
                                      "--query " + query + " --out " + query + ".png");
    ASSERT_EQ(run.status, 0) << run.err;
  }
  EXPECT_EQ(ReadText(folder / "sampler.png"), ReadText(folder / "direct.png"));
}

// Without jitter every pixel's answer is fixed, however the tiles are spread over workers.
TEST(DefaultSceneQueryTest, WithoutJitterThePictureIsTheSameForAnyWorkerCount) {
  const RenderFolder folder;
  for (const char* workers : {"1", "4"}) {
    const ProgramRun run = folder.Run(std::string("render --width 96 --height 54 --threads ") +
                                      workers + " --set jitter_amt=0 --out " + workers + ".png");
    ASSERT_EQ(run.status, 0) << run.err;
  }
  EXPECT_EQ(ReadText(folder / "1.png"), ReadText(folder / "4.png"));
}

// A mode by name or number, on the command line or in the scene file, is the same mode.
TEST(DefaultSceneModeTest, TakesTheModeByNameOrNumberEverywhere) {
  const RenderFolder folder;
  json scene = json::parse(ReadText(DEFAULT_SCENE_JSON));
  scene["lights"][0]["shadow"]["shadow_Mode"] = "disc";
  WriteText(folder / "disc.json", scene.dump());
  const std::string size = " --width 48 --height 27 --threads 2 --out ";
  const char* const ways[] = {"render --mode disc", "render --mode 2",
                              "render --set shadow_Mode=disc", "render disc.json"};
  for (int i = 0; i < 4; ++i) {
    const ProgramRun run = folder.Run(ways[i] + size + std::to_string(i) + ".png");
    ASSERT_EQ(run.status, 0) << ways[i] << ": " << run.err;
  }
  for (int i = 1; i < 4; ++i)
    EXPECT_EQ(ReadText(folder / "0.png"), ReadText(folder / (std::to_string(i) + ".png")))
        << ways[i];
  ASSERT_EQ(folder.Run("render --mode 1" + size + "rectangle.png").status, 0);
  EXPECT_NE(ReadText(folder / "0.png"), ReadText(folder / "rectangle.png"));
}

TEST(ContactSheetTest, HoldsTheFiveModesThreeToARow) {
  const RenderFolder folder;
  const ProgramRun run =
      folder.Run("render --contact-sheet sheet.png --width 60 --height 30 --threads 2");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Lines(run.out), 6) << run.out;
  const ColourImage sheet = ReadPng(folder / "sheet.png");
  // Three cells and four gaps of 4 pixels across, two rows down.
  EXPECT_EQ(sheet.width, 3 * 60 + 4 * 4);
  EXPECT_EQ(sheet.height, 2 * 30 + 3 * 4);
}

// Below its label each cell holds the pixels of that mode's own render, exposed alike.
TEST(ContactSheetTest, EachCellIsItsModesRender) {
  const RenderFolder folder;
  const std::string size = " --width 60 --height 30 --threads 3 --exposure 1.5";
  const ProgramRun run = folder.Run("render --contact-sheet sheet.png" + size);
  ASSERT_EQ(run.status, 0) << run.err;
  const ColourImage sheet = ReadPng(folder / "sheet.png");
  for (int mode = 0; mode < 5; ++mode) {
    const std::string name = std::to_string(mode) + ".png";
    ASSERT_EQ(folder.Run("render --mode " + std::to_string(mode) + size + " --out " + name).status,
              0);
    const ColourImage alone = ReadPng(folder / name);
    const int x0 = 4 + (mode % 3) * 64, y0 = 4 + (mode / 3) * 34;
    int differing = 0;
    for (int y = 16; y < 30; ++y) {
      for (int x = 0; x < 60; ++x) {
        const LinearRgb &a = alone.At(x, y), &b = sheet.At(x0 + x, y0 + y);
        differing += a.r != b.r || a.g != b.g || a.b != b.b;
      }
    }
    EXPECT_EQ(differing, 0) << "mode " << mode;
  }
}

// A supersampled material gets 2×2 camera rays a pixel, and the module, whose suppress_mat_aa
// is on by default, gives them no second pass, even in the penumbra of the edge.
TEST(SupersampledMaterialTest, TakesFourCameraRaysAPixelAndNoSecondPass) {
  const RenderFolder folder;
  for (const bool supersampled : {false, true}) {
    json scene = EdgeScene("point", {{"shadow_Mode", 1}});
    scene["objects"][0]["material"] = {{"supersampled", supersampled}};
    WriteText(folder / "edge.json", scene.dump());
    const ProgramRun run = folder.Run("render edge.json --width 40 --height 2 --threads 2");
    ASSERT_EQ(run.status, 0) << run.err;
    const Figures figures = ReadFigures(run.out);
    EXPECT_EQ(figures.shadedPoints, (supersampled ? 4 : 1) * 40 * 2) << run.out;
    if (supersampled) {
      EXPECT_EQ(figures.secondPassPercent, 0) << run.out;
    } else {
      EXPECT_GT(figures.secondPassPercent, 0) << run.out;
    }
  }
}

// A scene's OBJ file is found beside the scene, wherever the program runs.
TEST(ObjSceneTest, ReadsObjFilesRelativeToTheScene) {
  const RenderFolder folder;
  const ProgramRun run = folder.Run(std::string("render '") + RENDER_FIXTURES +
                                    "/obj_scene.json' --width 32 --height 32 --threads 2 "
                                    "--attenuation obj.pfm");
  ASSERT_EQ(run.status, 0) << run.err;
  // The tetrahedron stands in the light's way: some of the floor lies in its shadow.
  const FloatImage attenuation = ReadPfm(folder / "obj.pfm");
  ASSERT_EQ(attenuation.width, 32);
  EXPECT_LT(*std::min_element(attenuation.values.begin(), attenuation.values.end()), 0.5f);
  EXPECT_EQ(*std::max_element(attenuation.values.begin(), attenuation.values.end()), 1.0f);
}

// docs/scene-format.md shows the default scene as the format's example; it must not drift.
TEST(DefaultSceneTextTest, SceneFormatDocShowsTheDefaultScene) {
  const std::string scene = ReadText(DEFAULT_SCENE_JSON);
  EXPECT_NE(ReadText(AREASHADOWS_SCENE_FORMAT_DOC).find("```json\n" + scene + "```\n"),
            std::string::npos)
      << "docs/scene-format.md should show scene/default_scene.json in a json code block";
}

}  // namespace
