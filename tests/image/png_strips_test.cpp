// A PNG made of separately compressed strips is one valid file that decodes to its picture,
// whatever the strips' sizes, and the same file whatever order or threads compress them in.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "image/png_strips.h"

namespace {

// Flat runs, ramps across and down, a diagonal gradient and noise, in bands down the picture.
std::vector<std::uint8_t> Picture(int width, int height) {
  std::vector<std::uint8_t> rgb;
  unsigned noise = 12345;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < 3; ++c) {
        // The generator steps for every sample, also in the bands that do not use it, and starts
        // from a fixed seed, so two calls with the same size give the same picture. Unsigned
        // overflow wraps, which the generator relies on.
        noise = noise * 1103515245 + 12345;
        // Bands are 4 rows high and repeat every 20 rows: row 9 is in band 2, and each of its
        // pixels is 63, 103, 143.
        const int band = (y / 4) % 5;
        const int value = band == 0   ? 200
                          : band == 1 ? 3 * x + c
                          : band == 2 ? 7 * y + 40 * c
                          : band == 3 ? x * y / 3 + c
                                      : static_cast<int>(noise >> 24);
        // The cast keeps the low 8 bits, so ramps start over: 3 * 90 = 270 becomes 14.
        rgb.push_back(static_cast<std::uint8_t>(value));
      }
    }
  }
  return rgb;
}

// The file that `write` puts into a stream.
template <typename Write>
std::string FileBytes(Write write) {
  char* data = nullptr;
  std::size_t size = 0;
  std::FILE* file = open_memstream(&data, &size);
  write(file);
  // The pointer and size are settled only once the stream is flushed or closed, so the copy comes
  // after; the buffer is then the caller's to free.
  std::fclose(file);
  std::string bytes(data, size);
  std::free(data);
  return bytes;
}

// Empty when libpng refuses the file, which matches no picture here, as the smallest has 3 bytes.
std::vector<std::uint8_t> Decoded(const std::string& file) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(&png, file.data(), file.size()) == 0) return {};
  // Set after the begin call, which fills in the file's own format, and before PNG_IMAGE_SIZE,
  // which depends on it.
  png.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(png));
  if (png_image_finish_read(&png, nullptr, rgb.data(), 0, nullptr) == 0) return {};
  return rgb;
}

struct Size {
  int width, height, stripRows;
};

TEST(PngStripsTest, TheFileDecodesToThePictureWhateverTheStrips) {
  // Strips taller than the picture, of single rows, that divide it evenly (64 by 32), and that
  // leave a short last one: 29 rows by 8 make three full strips and one of 5.
  const Size sizes[] = {{1, 1, 32},   {2, 3, 1},   {37, 29, 8},
                        {64, 64, 32}, {5, 70, 32}, {97, 40, 40}};
  for (const Size& size : sizes) {
    const std::vector<std::uint8_t> picture = Picture(size.width, size.height);
    PngStrips png(size.width, size.height, size.stripRows, picture.data());
    const std::string file = FileBytes([&](std::FILE* out) { EXPECT_EQ(png.WriteAll(out), ""); });
    EXPECT_EQ(Decoded(file), picture) << size.width << "x" << size.height << "/" << size.stripRows;
  }
}

TEST(PngStripsTest, StripsCompressedInAnyOrderOnAnyThreadMakeTheSameFile) {
  const int width = 90, height = 100, stripRows = 7;
  const std::vector<std::uint8_t> picture = Picture(width, height);
  PngStrips inTurn(width, height, stripRows, picture.data());
  const std::string expected = FileBytes([&](std::FILE* out) { inTurn.WriteAll(out); });

  PngStrips apart(width, height, stripRows, picture.data());
  std::vector<std::thread> threads;
  // One thread for each strip, started from the last; the index is captured by value because the
  // loop goes on changing it.
  for (int strip = apart.StripCount() - 1; strip >= 0; --strip)
    threads.emplace_back([&apart, strip] { EXPECT_TRUE(apart.Compress(strip)); });
  for (std::thread& thread : threads)
    thread.join();
  const std::string file = FileBytes([&](std::FILE* out) {
    EXPECT_TRUE(apart.WriteStart(out));
    for (int strip = 0; strip < apart.StripCount(); ++strip)
      EXPECT_TRUE(apart.WriteStrip(out, strip));
    EXPECT_TRUE(apart.WriteEnd(out));
  });
  EXPECT_EQ(file, expected);
}

TEST(PngStripsTest, StripsCompressedOnSeveralThreadsMakeTheFileOfOne) {
  const int width = 90, height = 100, stripRows = 7;  // 15 strips, the last of 2 rows
  const std::vector<std::uint8_t> picture = Picture(width, height);
  PngStrips one(width, height, stripRows, picture.data());
  const std::string expected = FileBytes([&](std::FILE* out) { one.WriteAll(out); });
  // Fewer threads than strips, one for each strip, and more than there are strips.
  for (int threads : {2, 4, 15, 64}) {
    PngStrips several(width, height, stripRows, picture.data());
    const std::string file =
        FileBytes([&](std::FILE* out) { EXPECT_EQ(several.WriteAll(out, threads), ""); });
    EXPECT_EQ(file, expected) << threads << " threads";
  }
}

}  // namespace
