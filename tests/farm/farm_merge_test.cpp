// The farm's merge job, run as Slurm runs it, with OpenImageIO's oiiotool: tiles of float EXR
// frames, each holding its own region of the frame, pasted back into the frames bit for bit.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "tests/farm/farm_run.h"

namespace {

constexpr int kWidth = 7, kHeight = 5;

// A frame whose values differ by frame, channel and pixel, and hold the floats that a careless
// merge changes: -0, subnormals and infinities.
ExrImage Frame(int frame) {
  ExrImage image;
  image.displayWindow = image.dataWindow = Imath::Box2i({0, 0}, {kWidth - 1, kHeight - 1});
  const float specials[] = {-0.0f, 1e-42f, -1e-40f, INFINITY, -INFINITY, 0.0f};
  int channel = 0;
  for (const char* name : {"R", "G", "B", "shadow0"}) {
    std::vector<float>& values = image.channels[name];
    for (int i = 0; i < kWidth * kHeight; ++i) {
      const int k = i * 7 + channel * 3 + frame;
      values.push_back(k % 5 == 0 ? specials[k % 6] : 0.1f * static_cast<float>(k) - 2.0f);
    }
    ++channel;
  }
  return image;
}

// The part of whole inside [x0, x1) x [y0, y1), as a tile that keeps the whole display window.
ExrImage Tile(const ExrImage& whole, int x0, int y0, int x1, int y1) {
  ExrImage tile{Imath::Box2i({x0, y0}, {x1 - 1, y1 - 1}), whole.displayWindow, {}};
  for (const auto& [name, values] : whole.channels) {
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x)
        tile.channels[name].push_back(values[static_cast<std::size_t>(y) * kWidth + x]);
    }
  }
  return tile;
}

TEST(FarmMergeTest, TilesPasteIntoEachFrameBitForBitAndAFrameWithATileMissingFails) {
  if (std::system("command -v oiiotool >/dev/null") != 0)
    GTEST_SKIP() << "oiiotool is not on PATH (Debian's package openimageio-tools)";
  const RenderFolder folder;
  const std::filesystem::path shots = folder / "it's the \"shots\"";
  std::filesystem::create_directory(shots);
  const ProgramRun run =
      folder.Run("farm --frames 1-2 --tiles 3x2 --width " + std::to_string(kWidth) + " --height " +
                 std::to_string(kHeight) + " --out " + Quote((shots / "shot.####.exr").string()) +
                 " --dry-run");
  ASSERT_EQ(run.status, 0) << run.err;
  const DryRun dry = ParseDryRun(run.out);
  const std::filesystem::path work = shots / ".areashadows-farm-shot.frames";
  std::filesystem::create_directory(work);
  WriteText(work / "merge.sh", dry.Script((work / "merge.sh").string()));

  const std::regex entry(R"(^  \d+\) frame=(\d+) region=(\d+),(\d+),(\d+),(\d+) tile=(\S+) ;;$)");
  int tiles = 0;
  for (const std::string& line : SplitLines(dry.Script((work / "render.sh").string()))) {
    std::smatch m;
    if (!std::regex_match(line, m, entry)) continue;
    const ExrImage tile = Tile(Frame(std::stoi(m[1])), std::stoi(m[2]), std::stoi(m[3]),
                               std::stoi(m[4]), std::stoi(m[5]));
    WriteExr(work / m[6].str(), tile);
    ++tiles;
  }
  ASSERT_EQ(tiles, 12);
  std::filesystem::remove(work / "frame.0002.tile.1x1.exr");

  const std::string merge = "cd / && SLURM_JOB_ID=7 bash " + Quote((work / "merge.sh").string()) +
                            " >" + Quote((folder / "merge.out").string()) + " 2>&1";
  const int status = std::system(merge.c_str());
  const std::string log = ReadText(folder / "merge.out");
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << log;
  EXPECT_NE(log.find("merge.sh: frame 2: its tiles could not be merged into"), std::string::npos)
      << log;

  // Frame 1 is whole and its tiles are gone; frame 2 has no file, and keeps the tiles it has.
  ASSERT_TRUE(std::filesystem::exists(shots / "shot.0001.exr")) << log;
  ExpectSameBits(ReadExr(shots / "shot.0001.exr"), Frame(1), "frame 1");
  std::vector<std::string> left;
  for (const auto& file : std::filesystem::directory_iterator(work))
    left.push_back(file.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"frame.0002.tile.0x0.exr", "frame.0002.tile.0x1.exr",
                                            "frame.0002.tile.1x0.exr", "frame.0002.tile.2x0.exr",
                                            "frame.0002.tile.2x1.exr", "merge.sh"}));
  std::vector<std::string> outputs;
  for (const auto& file : std::filesystem::directory_iterator(shots))
    outputs.push_back(file.path().filename().string());
  std::sort(outputs.begin(), outputs.end());
  EXPECT_EQ(outputs, (std::vector<std::string>{".areashadows-farm-shot.frames", "shot.0001.exr"}));
}

}  // namespace
