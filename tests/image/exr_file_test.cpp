// An OpenEXR file keeps its pixels' place in the whole picture: the data window where they lie,
// the display window of the whole, and every value bit for bit; its header holds the attributes
// given, and no others of them.
#include <ImfInputFile.h>
#include <ImfIntAttribute.h>
#include <ImfStandardAttributes.h>
#include <ImfStringAttribute.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image/exr_file.h"
#include "tests/fixtures/render/float_images.h"
#include "tests/fixtures/render/render_run.h"

namespace {

TEST(ExrFileTest, KeepsThePixelsPlaceInTheWholePicture) {
  // Both windows cover 8 pixels, so one set of buffers serves for the two files.
  const RenderFolder folder;
  // 4 × 2 pixels at (3, 2) of a 9 × 5 picture, and the whole of a 4 × 2 one.
  const ExrWindow windows[] = {{3, 2, 4, 2, 9, 5}, {0, 0, 4, 2, 4, 2}};
  std::vector<Color> colour;
  std::vector<float> shadow;
  for (int i = 0; i < 8; ++i) {
    // Negative zero equals zero when compared as a float, so only a comparison of bits shows
    // whether its sign was kept. Fractions such as 1/3 have no exact binary value and would show a
    // change of precision. For i = 3 the pixel is (3, -0, 1/6) and the shadow 0.375.
    colour.emplace_back(static_cast<float>(i), -0.0f, 1.0f / static_cast<float>(i + 3));
    shadow.push_back(i % 2 == 0 ? -0.0f : 0.125f * static_cast<float>(i));
  }
  for (const ExrWindow& window : windows) {
    const std::string path = (folder / "picture.exr").string();
    WriteOutputs(std::vector{ExrFile(path, window, colour, {{"light0.Y", shadow}}, {}, 2)});

    const ExrImage exr = ReadExr(path);
    // A Box2i includes its largest corner, hence the 1 taken off: the 9 × 5 picture spans (0, 0)
    // to (8, 4).
    EXPECT_EQ(exr.displayWindow,
              Imath::Box2i({0, 0}, {window.fullWidth - 1, window.fullHeight - 1}));
    // For the first window, 4 × 2 pixels at (3, 2) end at (6, 3).
    EXPECT_EQ(exr.dataWindow,
              Imath::Box2i({window.left, window.top},
                           {window.left + window.width - 1, window.top + window.height - 1}));
    // R, G, B and the named shadow channel, and no other; the test stops here on a wrong count,
    // before at() looks the channels up.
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
    EXPECT_EQ(Bits(exr.channels.at("light0.Y")), Bits(shadow));
  }
}

TEST(ExrFileTest, TheHeaderHoldsTheAttributesGiven) {
  const RenderFolder folder;
  const std::string path = (folder / "picture.exr").string();
  const std::vector<float> values = {0.5f, 1.0f};
  const ExrWindow window{0, 0, 2, 1, 2, 1};
  ExrMatrix camera{}, ndc{};
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column) {
      // All 16 values differ, so a transposed matrix shows: [1][2] is 6 and [2][1] is 9. The other
      // matrix holds -0.75 at [1][2], so exchanging the two attributes shows as well.
      camera[row][column] = static_cast<float>(row * 4 + column);
      ndc[row][column] = -0.25f * static_cast<float>(row + column);
    }
  }
  const ExrHeader header{.software = "areashadows 9.8.7",
                         .capDate = "2026:12:31 23:59:58",
                         .worldToCamera = camera,
                         .worldToNdc = ndc,
                         .frame = -3,
                         .strings = {{"areashadows/key/settings", "shadow_Mode=disc"}}};
  WriteOutputs(std::vector{ExrFile(path, window, {}, {{"Y", values}}, header, 1)});
  {
    // The block closes the reader before the same path is written again below.
    const Imf::InputFile file(path.c_str());
    const Imf::Header& read = file.header();
    EXPECT_EQ(read.typedAttribute<Imf::StringAttribute>("software").value(), "areashadows 9.8.7");
    EXPECT_EQ(Imf::capDateAttribute(read).value(), "2026:12:31 23:59:58");
    // The header given names no offset; the capture date is expected to come with an offset of 0,
    // which marks it as UTC.
    EXPECT_EQ(Imf::utcOffsetAttribute(read).value(), 0.0f);
    for (int row = 0; row < 4; ++row) {
      for (int column = 0; column < 4; ++column) {
        EXPECT_EQ(Imf::worldToCameraAttribute(read).value()[row][column], camera[row][column]);
        EXPECT_EQ(Imf::worldToNDCAttribute(read).value()[row][column], ndc[row][column]);
      }
    }
    EXPECT_EQ(read.typedAttribute<Imf::IntAttribute>("frame").value(), -3);
    EXPECT_EQ(read.typedAttribute<Imf::StringAttribute>("areashadows/key/settings").value(),
              "shadow_Mode=disc");
  }

  // The same path is written with an empty header, so an attribute left from the first file would
  // be found here too.
  WriteOutputs(std::vector{ExrFile(path, window, {}, {{"Y", values}}, {}, 1)});
  const Imf::InputFile file(path.c_str());
  for (const char* name : {"software", "capDate", "utcOffset", "worldToCamera", "worldToNDC",
                           "frame", "areashadows/key/settings"})
    EXPECT_EQ(file.header().find(name), file.header().end()) << name;
}

}  // namespace
