// The render command's output files: the picture's format by its extension, every light's
// attenuation, the exposure of 8-bit pictures and the figures as JSON, each read back by the
// reader that other tools use.
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/fixtures/render/float_images.h"
#include "tests/fixtures/render/render_run.h"

namespace {

using nlohmann::json;

// A sphere on a floor under a point light and a directional light from another side, so that
// the two lights' shadows fall apart.
json TwoLightScene() {
  // Nested braces become JSON by shape: a list of pairs that each begin with a string is an
  // object, anything else an array, so "position" holds an array of three numbers. The sphere of
  // radius 8 is lifted by 8 and so rests on the floor at z = 0.
  return {
      {"camera", {{"position", {0, -60, 40}}, {"target", {0, 0, 0}}, {"fov", 50}}},
      {"lights",
       {{{"type", "point"}, {"position", {-30, 0, 40}}, {"target", {0, 0, 0}}, {"intensity", 0.6}},
        {{"type", "directional"},
         {"position", {30, 10, 40}},
         {"target", {0, 0, 0}},
         {"intensity", 0.6}}}},
      {"objects",
       {{{"type", "plane"}, {"size", {200, 200}}},
        {{"type", "sphere"}, {"radius", 8}, {"transform", {{"translate", {0, 0, 8}}}}}}}};
}

// The picture has 48 x 32 = 1536 pixels, quick to render yet enough for the exposure test to find
// more than 100 mid-range ones.
constexpr int kWidth = 48, kHeight = 32;

class RenderFormatsTest : public testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so two.json is written anew each time and
  // belongs in each list of files that a test expects.
  void SetUp() override { WriteText(folder / "two.json", TwoLightScene().dump()); }

  // The ASSERT returns from this helper only, not from the test that called it, so after a failed
  // run the test goes on to its own checks. A run that succeeds must also leave stderr empty.
  void Render(const std::string& options) const {
    const ProgramRun run = folder.Run("render two.json --width " + std::to_string(kWidth) +
                                      " --height " + std::to_string(kHeight) + " " + options);
    ASSERT_EQ(run.status, 0) << options << ": " << run.err;
    EXPECT_EQ(run.err, "");
  }

  const RenderFolder folder;
};

TEST_F(RenderFormatsTest, ExrAndPfmHoldTheLinearPictureAndEveryLightsAttenuation) {
  Render("--out picture.exr --attenuation shadow.pfm");
  Render("--out picture.pfm --attenuation shadow.exr");
  // A PFM file holds a single image, so one name becomes a file per light, while one OpenEXR file
  // takes both lights as layers. The names are in byte order: '-' comes before '.', which puts
  // shadow-0.pfm ahead of shadow.exr.
  EXPECT_EQ(folder.Files(), (std::vector<std::string>{"picture.exr", "picture.pfm", "shadow-0.pfm",
                                                      "shadow-1.pfm", "shadow.exr", "two.json"}));

  // The picture's channels and a layer of attenuation per light, named by its index.
  const auto picture = ReadExr(folder / "picture.exr").channels;
  std::vector<std::string> names;
  for (const auto& [name, values] : picture)
    names.push_back(name);
  // The order counts as well: capitals sort before small letters, so the picture's own channels
  // come before the layers.
  EXPECT_EQ(names, (std::vector<std::string>{"B", "G", "R", "light0.B", "light0.G", "light0.R",
                                             "light1.B", "light1.G", "light1.R"}));
  const auto colourPfm = ReadColourPfm(folder / "picture.pfm");
  ASSERT_EQ(colourPfm.size(), 3u);
  // The two pictures come from separate runs with the thread count left open, and are still
  // compared for exact equality, without a tolerance.
  EXPECT_EQ(picture.at("R"), colourPfm[0]);
  EXPECT_EQ(picture.at("G"), colourPfm[1]);
  EXPECT_EQ(picture.at("B"), colourPfm[2]);

  // The attenuation as PFM files, one per light, and as an OpenEXR file of the lights alone.
  const auto shadow = ReadExr(folder / "shadow.exr").channels;
  // Two lights of three channels each make 6; the picture's own R, G and B would make it 9.
  EXPECT_EQ(shadow.size(), 6u);
  for (const auto& [layer, file] :
       {std::pair{"light0", "shadow-0.pfm"}, std::pair{"light1", "shadow-1.pfm"}}) {
    for (const char* channel : {".R", ".G", ".B"}) {
      const std::string name = layer + std::string(channel);
      // The one plane of values in the PFM file has to match the layer's R, G and B in turn, so
      // the attenuation of these white lights is grey.
      EXPECT_EQ(ReadPfm(folder / file).values, picture.at(name)) << file;
      EXPECT_EQ(shadow.at(name), picture.at(name)) << name;
    }
  }
  // Each light's shadow falls elsewhere, and each leaves some of the floor lit.
  const std::vector<float>& first = picture.at("light0.R");
  const std::vector<float>& second = picture.at("light1.R");
  EXPECT_NE(first, second);
  // A value below 0.5 means that more than half of the light is held back at some pixel, so each
  // light's shadow is in view.
  EXPECT_LT(*std::min_element(first.begin(), first.end()), 0.5f);
  EXPECT_LT(*std::min_element(second.begin(), second.end()), 0.5f);
  EXPECT_EQ(*std::max_element(first.begin(), first.end()), 1.0f);
}

TEST_F(RenderFormatsTest, ExposureScalesThe8BitPictureOnly) {
  Render("--out plain.png --threads 1");
  Render("--out bright.png --exposure 1 --threads 1");
  Render("--out plain.exr --threads 1");
  Render("--out bright.exr --exposure 1 --threads 1");
  // The OpenEXR files hold linear values, so --exposure must leave them the same to the last bit.
  EXPECT_EQ(PixelBits(ReadExr(folder / "plain.exr")), PixelBits(ReadExr(folder / "bright.exr")));

  // One stop up doubles each linear value that does not clip, to the 8-bit step.
  const ColourImage plain = ReadPng(folder / "plain.png");
  const ColourImage bright = ReadPng(folder / "bright.png");
  ASSERT_EQ(plain.pixels.size(), bright.pixels.size());
  int compared = 0;
  for (std::size_t i = 0; i < plain.pixels.size(); ++i) {
    const float p = plain.pixels[i].g;
    // Dark pixels are left out, and so are those that doubling would bring near the clipping
    // point: 0.45 becomes 0.9, still below 1. A pixel of 0.3 must come out between 0.58 and 0.62.
    if (p < 0.05f || p > 0.45f) continue;
    ++compared;
    EXPECT_NEAR(bright.pixels[i].g, 2 * p, 0.02f) << "pixel " << i;
  }
  // Without this count the loop could skip every pixel and the test would pass having compared
  // nothing.
  EXPECT_GT(compared, 100);
}

TEST_F(RenderFormatsTest, StatsJsonHoldsTheClosingLinesFigures) {
  const ProgramRun run = folder.Run(
      "render two.json --width 32 --height 16 --threads 2 --spp 2 "
      "--seed 3 --stats-json stats.json");
  ASSERT_EQ(run.status, 0) << run.err;
  const json stats = json::parse(ReadText(folder / "stats.json"));
  EXPECT_EQ(stats["scene"], "two.json");
  EXPECT_EQ(stats["width"], 32);
  EXPECT_EQ(stats["threads"], 2);
  EXPECT_EQ(stats["seed"], 3);
  EXPECT_EQ(stats["spp"], 2);
  const std::int64_t points = stats["shadedPoints"];
  const std::int64_t rays = stats["shadowRays"];
  // The leading space keeps a count from matching the tail of a longer one, as 12 would in 512.
  EXPECT_NE(run.out.find(" " + std::to_string(points) + " shaded points, " + std::to_string(rays) +
                         " shadow rays"),
            std::string::npos)
      << run.out;
  EXPECT_DOUBLE_EQ(stats["raysPerPoint"].get<double>(), static_cast<double>(rays) / points);

  // The contact sheet's, one entry per mode.
  ASSERT_EQ(folder
                .Run("render two.json --width 16 --height 8 --contact-sheet sheet.png "
                     "--stats-json sheet.json")
                .status,
            0);
  const json sheet = json::parse(ReadText(folder / "sheet.json"));
  // The size is asserted first because indexing a const json array past its end is undefined.
  ASSERT_EQ(sheet.size(), 5u);
  EXPECT_EQ(sheet[2]["mode"], "disc");
  EXPECT_GT(sheet[2]["shadowRays"].get<std::int64_t>(), sheet[0]["shadowRays"].get<std::int64_t>());
}

TEST_F(RenderFormatsTest, RefusesFileNamesOfFormatsItCannotWrite) {
  struct Case {
    const char* options;
    const char* message;
  };
  const Case cases[] = {
      {"--out picture.jpg", "--out: picture.jpg: the file name must end in .png, .exr or .pfm"},
      {"--out picture", "--out: picture: the file name must end in .png, .exr or .pfm"},
      {"--attenuation shadow.png",
       "--attenuation: shadow.png: the file name must end in .pfm or "
       ".exr"},
      {"--contact-sheet sheet.exr", "--contact-sheet: sheet.exr: the file name must end in .png"},
      {"--exposure nan", "--exposure: must be a number from -64 to 64"},
      {"--exposure 65", "--exposure: must be a number from -64 to 64"},
  };
  for (const Case& c : cases) {
    const ProgramRun run =
        folder.Run(std::string("render two.json --width 8 --height 8 ") + c.options);
    EXPECT_EQ(run.status, 2) << c.options;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    // Some cases leave --out at its default, so this also shows that a bad --attenuation or
    // --exposure stops the picture from being written.
    EXPECT_EQ(folder.Files(), std::vector<std::string>{"two.json"}) << c.options;
  }
}

// Each light's attenuation file is an output of its own, checked as the others are.
TEST_F(RenderFormatsTest, RefusesALightsAttenuationFileThatIsAnotherOutput) {
  // With two lights shadow.pfm stands for shadow-0.pfm and shadow-1.pfm, and the second is what
  // --out names. The message has to give that derived name, not the one typed.
  const ProgramRun run = folder.Run(
      "render two.json --width 8 --height 8 --out shadow-1.pfm --attenuation shadow.pfm");
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("--attenuation: shadow-1.pfm is also the file of --out"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(folder.Files(), std::vector<std::string>{"two.json"});
}

TEST_F(RenderFormatsTest, RefusesAttenuationOfASceneWithoutLights) {
  json scene = TwoLightScene();
  // The field stays present as an empty array; plain braces would not make an array here.
  scene["lights"] = json::array();
  WriteText(folder / "dark.json", scene.dump());
  const ProgramRun run = folder.Run("render dark.json --width 8 --height 8 --attenuation a.pfm");
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("--attenuation: dark.json has no lights"), std::string::npos) << run.err;
  EXPECT_EQ(folder.Files(), (std::vector<std::string>{"dark.json", "two.json"}));
}

}  // namespace
