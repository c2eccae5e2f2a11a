// An OpenEXR file keeps its pixels' place in the whole picture: the data window where they lie,
// the display window of the whole, and every value bit for bit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image/exr_file.h"
#include "tests/fixtures/render/float_images.h"
#include "tests/fixtures/render/render_run.h"

namespace {

TEST(ExrFileTest, KeepsThePixelsPlaceInTheWholePicture) {
  const RenderFolder folder;
  // 4 × 2 pixels at (3, 2) of a 9 × 5 picture, and the whole of a 4 × 2 one.
  const ExrWindow windows[] = {{3, 2, 4, 2, 9, 5}, {0, 0, 4, 2, 4, 2}};
  std::vector<Color> colour;
  std::vector<float> shadow;
  for (int i = 0; i < 8; ++i) {
    colour.emplace_back(static_cast<float>(i), -0.0f, 1.0f / static_cast<float>(i + 3));
    shadow.push_back(i % 2 == 0 ? -0.0f : 0.125f * static_cast<float>(i));
  }
  for (const ExrWindow& window : windows) {
    const std::string path = (folder / "picture.exr").string();
    WriteOutputs(std::vector{ExrFile(path, window, colour, {{"light0_spot", shadow}}, 2)});

    const ExrImage exr = ReadExr(path);
    EXPECT_EQ(exr.displayWindow,
              Imath::Box2i({0, 0}, {window.fullWidth - 1, window.fullHeight - 1}));
    EXPECT_EQ(exr.dataWindow,
              Imath::Box2i({window.left, window.top},
                           {window.left + window.width - 1, window.top + window.height - 1}));
    ASSERT_EQ(exr.channels.size(), 4u);
    std::vector<float> r, g, b;
    for (const Color& c : colour) {
      r.push_back(c.r);
      g.push_back(c.g);
      b.push_back(c.b);
    }
    EXPECT_EQ(Bits(exr.channels.at("R")), Bits(r));
    EXPECT_EQ(Bits(exr.channels.at("G")), Bits(g));
    EXPECT_EQ(Bits(exr.channels.at("B")), Bits(b));
    EXPECT_EQ(Bits(exr.channels.at("light0_spot")), Bits(shadow));
  }
}

}  // namespace
