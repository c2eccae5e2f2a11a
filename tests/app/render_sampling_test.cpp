// The renderer's random numbers and camera rays: the same picture on any thread count for one
// seed, and stratified camera rays within the pixel.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <tuple>

#include "tests/fixtures/render/render_run.h"

namespace {

using nlohmann::json;

// The default scene with its jittered area shadows: each tile starts the random sequence from
// the seed and the tile's index, so neither the thread count nor the order in which threads
// take tiles shows in the picture or the attenuation.
TEST(RenderSeedTest, OneSeedGivesOnePictureOnAnyThreadCount) {
  const RenderFolder folder;
  const std::string size = "render --width 160 --height 90 ";
  for (const char* threads : {"1", "3", "8"}) {
    const ProgramRun run = folder.Run(size + "--threads " + threads + " --out " + threads +
                                      ".png --attenuation " + threads + ".pfm");
    ASSERT_EQ(run.status, 0) << run.err;
  }
  for (const char* threads : {"3", "8"}) {
    EXPECT_EQ(ReadText(folder / "1.png"), ReadText(folder / (std::string(threads) + ".png")))
        << threads << " threads";
    EXPECT_EQ(ReadText(folder / "1.pfm"), ReadText(folder / (std::string(threads) + ".pfm")))
        << threads << " threads";
  }

  // Another seed moves the jitter's noise only: the same picture but for pixels that one of the
  // two seeds finds in a penumbra.
  const ProgramRun run = folder.Run(size + "--threads 3 --seed 7 --attenuation 7.pfm");
  ASSERT_EQ(run.status, 0) << run.err;
  const FloatImage first = ReadPfm(folder / "1.pfm");
  const FloatImage seven = ReadPfm(folder / "7.pfm");
  ASSERT_EQ(first.values.size(), seven.values.size());
  int differing = 0;
  for (std::size_t i = 0; i < first.values.size(); ++i) {
    if (first.values[i] == seven.values[i]) continue;
    ++differing;
    const auto penumbra = [](float a) { return a > 0 && a < 1; };
    EXPECT_TRUE(penumbra(first.values[i]) || penumbra(seven.values[i]))
        << "pixel " << i << ": " << first.values[i] << " and " << seven.values[i];
  }
  EXPECT_GT(differing, 0);
  EXPECT_LT(differing, static_cast<int>(first.values.size()) / 4);
}

// A dark square turned 30° on a lit floor, seen from straight above and lit from straight
// above, so that every pixel sees either the square or the floor and no shadow.
json TurnedSquareScene() {
  return {{"camera",
           {{"type", "orthographic"},
            {"position", {0, 0, 50}},
            {"target", {0, 0, 0}},
            {"up", {0, 1, 0}},
            {"width", 40}}},
          {"lights",
           {{{"type", "directional"},
             {"position", {0, 0, 60}},
             {"target", {0, 0, 0}},
             {"shadow", {{"shadow_Mode", 0}}}}}},
          {"objects",
           {{{"type", "plane"}, {"size", {100, 100}}},
            {{"type", "box"},
             {"size", {16, 16, 1}},
             {"transform", {{"rotate", {0, 0, 30}}, {"translate", {0, 0, 0.5}}}},
             {"material", {{"diffuse", {0.05, 0.05, 0.05}}}}}}}};
}

std::set<std::tuple<float, float, float>> Colours(const ColourImage& image) {
  std::set<std::tuple<float, float, float>> colours;
  for (const LinearRgb& p : image.pixels)
    colours.insert({p.r, p.g, p.b});
  return colours;
}

TEST(RenderSamplesPerPixelTest, OneRayIsTheDefaultAndMoreSmoothTheEdges) {
  const RenderFolder folder;
  WriteText(folder / "square.json", TurnedSquareScene().dump());
  const std::string render = "render square.json --width 48 --height 48 --threads 2 ";
  for (const char* spp : {"1", "4", "6"}) {
    const ProgramRun run = folder.Run(render + "--spp " + spp + " --out " + spp + ".png");
    ASSERT_EQ(run.status, 0) << run.err;
  }
  ASSERT_EQ(folder.Run(render + "--out default.png").status, 0);
  EXPECT_EQ(ReadText(folder / "default.png"), ReadText(folder / "1.png"));

  // Through the pixel's centre a ray sees the square or the floor; more rays per pixel mix the
  // two at the square's edges.
  EXPECT_EQ(Colours(ReadPng(folder / "1.png")).size(), 2u);
  EXPECT_GT(Colours(ReadPng(folder / "4.png")).size(), 4u);
  EXPECT_GT(Colours(ReadPng(folder / "6.png")).size(), 4u);

  const ProgramRun run = folder.Run(render + "--spp 4");
  EXPECT_NE(run.out.find(" " + std::to_string(4 * 48 * 48) + " shaded points"), std::string::npos)
      << run.out;
}

TEST(RenderSamplesPerPixelTest, RefusesCountsOutsideItsRange) {
  const RenderFolder folder;
  for (const char* spp : {"0", "-1", "1025"}) {
    const ProgramRun run = folder.Run(std::string("render --width 8 --height 8 --spp ") + spp);
    EXPECT_EQ(run.status, 2) << spp;
    EXPECT_NE(run.err.find("--spp"), std::string::npos) << run.err;
    EXPECT_EQ(folder.Files(), std::vector<std::string>{}) << spp;
  }
}

}  // namespace
