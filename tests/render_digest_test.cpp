// The default scene's pictures keep their bits: each mode rendered on one thread, its PNG's
// decoded bytes and its attenuation image's floats, against committed digests. A change of any
// pixel is seen here and has to be made on purpose, with new digests.
#include <gtest/gtest.h>

#include <png.h>

#include <string>
#include <vector>

#include "fixtures/render/render_run.h"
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
        ModeDigests{"rectangle", "142827dd76d24394afb5087d089bcc5f1f933785e21bfb6b51cac2cd66a33f43",
                    "adb83e6c45c2edce62ebb2a20c38fe44eb1445e9cea39b3671e239b61e742918"},
        ModeDigests{"disc", "7f44a4f09c5f595c5f527745ac8b5a1080a733c16d2ecbc9f8679d6c33f22706",
                    "77adc7a1aab1cbde7ef78b3768d2439cc642855da557ae6d919093b8da7646d3"},
        ModeDigests{"box", "db44beb6987d9f8a3a587282b48098d90ecdef2df742eb6c278a558674c78853",
                    "2b845e944464da47b2dc299518411616a16e2c00d14805b73aa7e336e22c1af1"},
        ModeDigests{"sphere", "9476d8002dad12adf2255667ec4f44d10387f990efad7494a609b68add61e310",
                    "31a29f3fe20aeabda2c65a532d65a3efaa14ca9fe8bb522657867550e57ac1ee"}),
    [](const testing::TestParamInfo<ModeDigests>& info) { return std::string(info.param.mode); });

}  // namespace
