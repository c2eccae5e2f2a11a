// The default scene's pictures keep their bits: each mode rendered on one thread with the default
// seed, its PNG's decoded bytes and its attenuation image's floats, against committed digests. A
// change of any pixel is seen here and has to be made on purpose, with new digests.
#include <gtest/gtest.h>

#include <png.h>

#include <string>
#include <vector>

#include "tests/fixtures/render/render_run.h"
#include "tests/fixtures/sha256.h"

namespace {

// The PNG's pixels as 8-bit RGB, rows from the top; empty when it cannot be read.
std::string PngBytes(const std::filesystem::path& path) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&png, path.string().c_str()) == 0) return {};
  png.format = PNG_FORMAT_RGB;
  std::string bytes(PNG_IMAGE_SIZE(png), '\0');
  if (png_image_finish_read(&png, nullptr, bytes.data(), 0, nullptr) == 0) return {};
  return bytes;
}

std::string FloatBytes(const FloatImage& image) {
  return std::string(reinterpret_cast<const char*>(image.values.data()),
                     image.values.size() * sizeof(float));
}

struct ModeDigests {
  const char* mode;
  const char* picture;
  const char* attenuation;
};

class RenderDigestTest : public testing::TestWithParam<ModeDigests> {};

TEST_P(RenderDigestTest, TheDefaultSceneKeepsItsBitsOnOneThread) {
  const ModeDigests& expected = GetParam();
  const RenderFolder folder;
  const ProgramRun run = folder.Run(std::string("render --mode ") + expected.mode +
                                    " --width 320 --height 180 --threads 1 --out picture.png" +
                                    " --attenuation attenuation.pfm");
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string picture = PngBytes(folder / "picture.png");
  const FloatImage attenuation = ReadPfm(folder / "attenuation.pfm");
  ASSERT_EQ(picture.size(), 320u * 180u * 3u);
  ASSERT_EQ(attenuation.values.size(), 320u * 180u);
  EXPECT_EQ(Sha256Hex(picture), expected.picture);
  EXPECT_EQ(Sha256Hex(FloatBytes(attenuation)), expected.attenuation);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, RenderDigestTest,
    testing::Values(
        ModeDigests{"simple", "b8cc8505e5ce1e88a4a45f59e59d5622ffb46855222bb83b2fde0b342ce56a8c",
                    "eec4ab45555eb6fd433d5617bce864ed6a6bdb8ff6e2c9ea5e72e5cce4772253"},
        ModeDigests{"rectangle", "8abdd3b1627e73fbcb58d80dd8b8f3d9b6a383408e76ac5e82a0d739be9cdde8",
                    "2e9b2524fbda32308dd135eaab7b566d813dc9ac3cbafd4efa87856c03824b70"},
        ModeDigests{"disc", "83deddef20d3b67fbf8d8b444883c8000a3bc0907eae78fe3b23af7e54aeed6b",
                    "8c2fb625d35489ac3776370bcb48151a464c2479413a3a42c6260d740e313159"},
        ModeDigests{"box", "f60877f4c9c713825c7f80e51181d6bf765f7cc4d8523b39fa16db1ba396da16",
                    "5a1387eef2c2a04b0675e8e2fb9e04ab519dc5bf82c94729bc09475406df56f7"},
        ModeDigests{"sphere", "188f228cccfb8fd6d84fa3692bf8ee8156adf3ee75ba2b87c1d1db0c64abed60",
                    "dd699e4efcadb9393a1d194014e733ed17a5a22b81303222ed2465e890c209bb"}),
    [](const testing::TestParamInfo<ModeDigests>& info) { return std::string(info.param.mode); });

}  // namespace
