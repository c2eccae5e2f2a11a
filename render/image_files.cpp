/*
 * Encodes linear colours as 8-bit sRGB and builds the writers of PNG and PFM files. PngFile and
 * PfmFile write nothing themselves: each returns a path with a function that later gets an open
 * file and answers an empty string on success or a message on failure. Both functions hold the
 * pixels by reference, so the image or values must stay alive until the function has run.
 */
#include "render/image_files.h"

#include <png.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>

namespace {

std::uint8_t SrgbByte(float linear) {
  const float c = std::clamp(linear, 0.0f, 1.0f);
  const float encoded = c <= 0.0031308f ? 12.92f * c : 1.055f * std::pow(c, 1 / 2.4f) - 0.055f;
  return static_cast<std::uint8_t>(std::lround(encoded * 255));
}

}  // namespace

SrgbImage ToSrgb(int width, int height, const std::vector<Color>& linear) {
  SrgbImage image{width, height, std::vector<std::uint8_t>(linear.size() * 3)};
  ToSrgb(linear.data(), linear.size(), image.rgb.data());
  return image;
}

// Colour i fills bytes 3i to 3i + 2, so rgb must have room for 3 * count bytes.
void ToSrgb(const Color* linear, std::size_t count, std::uint8_t* rgb) {
  for (std::size_t i = 0; i < count; ++i) {
    rgb[3 * i] = SrgbByte(linear[i].r);
    rgb[3 * i + 1] = SrgbByte(linear[i].g);
    rgb[3 * i + 2] = SrgbByte(linear[i].b);
  }
}

OutputFile PngFile(const std::string& path, const SrgbImage& image) {
  return {path, [&image](std::FILE* file) -> std::string {
            png_image png{};
            png.version = PNG_IMAGE_VERSION;
            png.width = static_cast<png_uint_32>(image.width);
            png.height = static_cast<png_uint_32>(image.height);
            png.format = PNG_FORMAT_RGB;
            // The row stride 0 tells libpng that rows follow each other without padding, as they
            // do in SrgbImage.
            if (png_image_write_to_stdio(&png, file, 0, image.rgb.data(), 0, nullptr) != 0)
              return "";
            return png.message;
          }};
}

OutputFile PfmFile(const std::string& path, int width, int height,
                   const std::vector<float>& values) {
  return {path, [width, height, &values](std::FILE* file) -> std::string {
            // A negative scale marks little-endian data; the lines go from the bottom up.
            std::fprintf(file, "Pf\n%d %d\n%s\n", width, height,
                         std::endian::native == std::endian::little ? "-1.0" : "1.0");
            for (int y = height - 1; y >= 0; --y) {
              std::fwrite(values.data() + static_cast<std::size_t>(y) * width, sizeof(float),
                          static_cast<std::size_t>(width), file);
            }
            // The stream's error flag stays set once a write fails, so one check covers the header
            // and the rows.
            return std::ferror(file) != 0 ? "the file could not be written" : "";
          }};
}
