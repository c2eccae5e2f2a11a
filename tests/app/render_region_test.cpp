// Render regions: a region's pixels are the whole frame's, bit for bit, in every format, at any
// thread count and number of camera rays per pixel; its OpenEXR files keep the frame around it,
// so that oiiotool merges a frame's regions into the frame; a bad region is refused with nothing
// written.
#include <gtest/gtest.h>

#include <cctype>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/fixtures/render/float_images.h"
#include "tests/fixtures/render/render_run.h"

namespace {

using nlohmann::json;

// 4 × 3 tiles of 32 pixels, the last of each row and column cut short by the frame's edge.
constexpr int kWidth = 100, kHeight = 70;

// Two lights whose shadows jitter, the sphere's material supersampled: every random number
// that a pixel draws and every camera ray that it traces shows in its value.
json RegionScene() {
  return {
      {"camera", {{"position", {0, -60, 40}}, {"target", {0, 0, 0}}, {"fov", 50}}},
      {"lights",
       {{{"type", "point"},
         {"position", {-30, 0, 40}},
         {"target", {0, 0, 0}},
         {"intensity", 0.6},
         {"shadow", {{"shadow_Mode", 2}, {"shadow_width", 6}}}},
        {{"type", "spot"}, {"position", {30, 10, 40}}, {"target", {0, 0, 0}}, {"intensity", 0.6}}}},
      {"objects",
       {{{"type", "plane"}, {"size", {200, 200}}},
        {{"type", "sphere"},
         {"radius", 8},
         {"transform", {{"translate", {0, 0, 8}}}},
         {"material", {{"supersampled", true}}}}}}};
}

struct Region {
  int x0, y0, x1, y1;

  std::string Text() const {
    return std::to_string(x0) + "," + std::to_string(y0) + "," + std::to_string(x1) + "," +
           std::to_string(y1);
  }
  int Width() const { return x1 - x0; }
  int Height() const { return y1 - y0; }
};

// The region's values of the whole frame's, `perPixel` values to a pixel, rows from the top.
std::vector<float> Crop(const std::vector<float>& frame, const Region& region, int perPixel = 1) {
  std::vector<float> values;
  for (int y = region.y0; y < region.y1; ++y) {
    const auto row =
        frame.begin() + (static_cast<std::ptrdiff_t>(y) * kWidth + region.x0) * perPixel;
    values.insert(values.end(), row, row + region.Width() * perPixel);
  }
  return values;
}

std::vector<float> Flat(const ColourImage& image) {
  std::vector<float> values;
  for (const LinearRgb& pixel : image.pixels)
    values.insert(values.end(), {pixel.r, pixel.g, pixel.b});
  return values;
}

// The channel's values, none when the file has no such channel.
std::vector<float> Channel(const ExrImage& exr, const std::string& name) {
  const auto channel = exr.channels.find(name);
  return channel != exr.channels.end() ? channel->second : std::vector<float>();
}

testing::AssertionResult SameBits(const std::vector<float>& actual,
                                  const std::vector<float>& expected) {
  if (actual.size() != expected.size()) {
    return testing::AssertionFailure()
           << actual.size() << " values where " << expected.size() << " were expected";
  }
  const std::vector<std::uint32_t> a = Bits(actual), e = Bits(expected);
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != e[i]) {
      return testing::AssertionFailure()
             << "value " << i << " is " << actual[i] << " where " << expected[i] << " was expected";
    }
  }
  return testing::AssertionSuccess();
}

// Every file that a render of the scene writes, read back: the picture as PNG, PFM and OpenEXR,
// the attenuation as PFM files and as OpenEXR, the figures. A PNG with no other picture is made
// from the tiles alone, one beside the attenuation from the whole frame's colours.
struct RenderedFiles {
  ColourImage png, pngAlone;
  std::vector<std::vector<float>> pfm;  // red, green, blue
  std::vector<float> attenuationPfm[2];
  ExrImage exr, attenuationExr;
  json stats;
};

class RenderRegionTest : public testing::Test {
 protected:
  void SetUp() override { WriteText(folder / "scene.json", RegionScene().dump()); }

  // Renders the frame, or the region when options name one, with options and writes every kind
  // of file, each named after prefix.
  RenderedFiles RenderAll(const std::string& prefix, const std::string& options) const {
    const std::string frame = "render scene.json --width " + std::to_string(kWidth) + " --height " +
                              std::to_string(kHeight) + " " + options;
    for (const std::string& outputs :
         {"--out " + prefix + ".png --attenuation " + prefix + "-shadow.exr",
          "--out " + prefix + ".pfm --attenuation " + prefix + ".pfm",
          "--out " + prefix + ".exr --stats-json " + prefix + ".json",
          "--out " + prefix + "-alone.png"}) {
      const ProgramRun run = folder.Run(frame + " " + outputs);
      EXPECT_EQ(run.status, 0) << options << " " << outputs << ": " << run.err;
    }
    RenderedFiles files;
    files.png = ReadPng(folder / (prefix + ".png"));
    files.pngAlone = ReadPng(folder / (prefix + "-alone.png"));
    files.pfm = ReadColourPfm(folder / (prefix + ".pfm"));
    for (int light = 0; light < 2; ++light)
      files.attenuationPfm[light] =
          ReadPfm(folder / (prefix + "-" + std::to_string(light) + ".pfm")).values;
    files.exr = ReadExr(folder / (prefix + ".exr"));
    files.attenuationExr = ReadExr(folder / (prefix + "-shadow.exr"));
    files.stats = json::parse(ReadText(folder / (prefix + ".json")));
    return files;
  }

  // Renders the frame's four regions split at (45, 37), off the tiles' edges, as tile0.exr ..
  // tile3.exr, left to right and top to bottom, with their figures as tile0.json ...
  void RenderFourTiles(const std::string& options) const {
    const Region tiles[] = {
        {0, 0, 45, 37}, {45, 0, kWidth, 37}, {0, 37, 45, kHeight}, {45, 37, kWidth, kHeight}};
    for (int i = 0; i < 4; ++i) {
      const std::string name = "tile" + std::to_string(i);
      const ProgramRun run =
          folder.Run("render scene.json --width " + std::to_string(kWidth) + " --height " +
                     std::to_string(kHeight) + " " + options + " --region " + tiles[i].Text() +
                     " --out " + name + ".exr --stats-json " + name + ".json");
      ASSERT_EQ(run.status, 0) << name << ": " << run.err;
    }
  }

  const RenderFolder folder;
};

void ExpectWindows(const ExrImage& exr, const Region& region, const std::string& what) {
  EXPECT_EQ(exr.displayWindow, Imath::Box2i({0, 0}, {kWidth - 1, kHeight - 1})) << what;
  EXPECT_EQ(exr.dataWindow, Imath::Box2i({region.x0, region.y0}, {region.x1 - 1, region.y1 - 1}))
      << what;
}

TEST_F(RenderRegionTest, ARegionsPixelsAreTheWholeFramesInEveryFormat) {
  const Region regions[] = {
      {32, 32, 96, 64},  // whole tiles
      {37, 20, 90, 61},  // from within a tile into three more, across and down
      {70, 50, 71, 51},  // one pixel within a tile, which the tile's pixels before it lead up to
      {64, 40, kWidth, kHeight},  // to the frame's corner, through tiles cut short by its edges
  };
  const Region frame{0, 0, kWidth, kHeight};
  for (const int spp : {1, 4}) {
    const std::string sampling = "--spp " + std::to_string(spp);
    const RenderedFiles whole = RenderAll("whole", sampling + " --threads 3");
    ASSERT_EQ(whole.png.width, kWidth);
    EXPECT_TRUE(SameBits(Flat(whole.pngAlone), Flat(whole.png)));
    ExpectWindows(whole.exr, frame, "the whole frame");
    for (const Region& region : regions) {
      for (const int threads : {1, 4}) {
        const std::string options =
            sampling + " --threads " + std::to_string(threads) + " --region " + region.Text();
        SCOPED_TRACE(options);
        const RenderedFiles part = RenderAll("part", options);
        EXPECT_EQ(part.png.width, region.Width());
        EXPECT_EQ(part.png.height, region.Height());
        EXPECT_TRUE(SameBits(Flat(part.png), Crop(Flat(whole.png), region, 3)));
        EXPECT_TRUE(SameBits(Flat(part.pngAlone), Flat(part.png)));
        ASSERT_EQ(part.pfm.size(), 3u);
        for (int c = 0; c < 3; ++c)
          EXPECT_TRUE(SameBits(part.pfm[c], Crop(whole.pfm[c], region))) << "PFM channel " << c;
        for (int light = 0; light < 2; ++light) {
          EXPECT_TRUE(
              SameBits(part.attenuationPfm[light], Crop(whole.attenuationPfm[light], region)))
              << "light " << light << "'s PFM";
        }
        ExpectWindows(part.exr, region, "the picture");
        ExpectWindows(part.attenuationExr, region, "the attenuation");
        EXPECT_EQ(part.exr.channels.size(), 9u);
        for (const auto& [name, values] : whole.exr.channels) {
          EXPECT_TRUE(SameBits(Channel(part.exr, name), Crop(values, region))) << name;
          if (name.starts_with("light")) {
            EXPECT_TRUE(SameBits(Channel(part.attenuationExr, name), Crop(values, region)))
                << "the attenuation's " << name;
          }
        }
        EXPECT_EQ(part.stats["width"], kWidth);
        EXPECT_EQ(part.stats["height"], kHeight);
        EXPECT_EQ(part.stats["region"], json({region.x0, region.y0, region.x1, region.y1}));
      }
    }
  }
}

// A farm that renders a frame in regions reports the frame's figures when it adds theirs up.
TEST_F(RenderRegionTest, TheFiguresOfAFramesRegionsAddUpToTheFrames) {
  RenderFourTiles("--spp 2");
  const ProgramRun run = folder.Run(
      "render scene.json --width 100 --height 70 --spp 2 --out whole.exr --stats-json whole.json");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.find("region"), std::string::npos) << run.out;
  const json whole = json::parse(ReadText(folder / "whole.json"));
  EXPECT_FALSE(whole.contains("region"));
  for (const char* figure : {"shadedPoints", "shadowRays", "secondPassPoints"}) {
    std::int64_t sum = 0;
    for (int i = 0; i < 4; ++i)
      sum += json::parse(ReadText(folder / ("tile" + std::to_string(i) + ".json")))[figure]
                 .get<std::int64_t>();
    EXPECT_EQ(sum, whole[figure].get<std::int64_t>()) << figure;
  }
}

// The merge that farms run: oiiotool pastes each tile, foreground first, over the first one
// widened to the frame. Compared by channel name and bit pattern: oiiotool --diff takes -0 for
// +0 and ignores names.
TEST_F(RenderRegionTest, OiiotoolMergesFourTilesIntoTheWholeFrameBitForBit) {
  const std::string version = (folder / "oiiotool.out").string();
  if (std::system(("oiiotool --version >'" + version + "' 2>&1").c_str()) != 0) {
    std::string why = ReadText(version);
    while (!why.empty() && std::isspace(static_cast<unsigned char>(why.back())))
      why.pop_back();
    GTEST_SKIP() << "oiiotool cannot run (" << why
                 << "); Debian's openimageio-tools has it, and scripts/install-deps installs it";
  }
  RenderFourTiles("--spp 4 --threads 2");
  const ProgramRun whole =
      folder.Run("render scene.json --width 100 --height 70 --spp 4 --threads 3 --out whole.exr");
  ASSERT_EQ(whole.status, 0) << whole.err;
  const std::string merge =
      "cd '" + folder.path.string() +
      "' && oiiotool tile3.exr tile2.exr tile1.exr tile0.exr --croptofull --paste - --paste - "
      "--paste - -o merged.exr >oiiotool.out 2>&1";
  ASSERT_EQ(std::system(merge.c_str()), 0) << ReadText(folder / "oiiotool.out");

  const ExrImage expected = ReadExr(folder / "whole.exr");
  const ExrImage merged = ReadExr(folder / "merged.exr");
  EXPECT_EQ(merged.dataWindow, expected.dataWindow);
  EXPECT_EQ(merged.displayWindow, expected.displayWindow);
  ASSERT_EQ(merged.channels.size(), expected.channels.size());
  for (const auto& [name, values] : expected.channels) {
    EXPECT_TRUE(SameBits(Channel(merged, name), values)) << name;
  }
}

TEST_F(RenderRegionTest, RefusesABadRegionWithNothingWritten) {
  struct Case {
    const char* options;
    const char* message;
  };
  const char* shape = "is not X0,Y0,X1,Y1, four whole numbers of pixels between commas";
  const char* outside =
      "does not lie wholly inside the 100x70 frame: X0 and Y0 must be 0 or more, X1 at most 100 "
      "and Y1 at most 70";
  const Case cases[] = {
      {"--region 1,2,3 --out picture.exr --attenuation shadow.pfm", shape},
      {"--region 1,2,3,4,5", shape},
      {"--region ''", shape},
      {"--region 1,,3,4", shape},
      {"--region a,b,c,d", shape},
      {"--region 1.5,0,4,4", shape},
      {"--region 0,0,4,4x", shape},
      {"--region 99999999999,0,4,4", shape},
      {"--region 5,0,5,4", "--region: 5,0,5,4 is empty: X1 must be above X0 and Y1 above Y0"},
      {"--region 9,0,5,4", "--region: 9,0,5,4 is empty"},
      {"--region 0,6,4,2", "--region: 0,6,4,2 is empty"},
      {"--region=-1,0,4,4", outside},
      {"--region 0,-2,4,4", outside},
      {"--region 90,60,101,70", outside},
      {"--region 90,60,100,71", outside},
      {"--region 0,0,4,4 --contact-sheet sheet.png",
       "--region: not with --contact-sheet, whose pictures are whole frames"},
  };
  for (const Case& c : cases) {
    const ProgramRun run = folder.Run(
        std::string("render scene.json --width 100 --height 70 --stats-json stats.json ") +
        c.options);
    EXPECT_EQ(run.status, 2) << c.options;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.options << ": " << run.err;
    EXPECT_EQ(Lines(run.err), 1) << run.err;
    EXPECT_EQ(folder.Files(), std::vector<std::string>{"scene.json"}) << c.options;
  }
}

}  // namespace
