#include "image/image_files.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "image/png_strips.h"

namespace {

std::uint8_t SrgbByte(float linear) {
  const float c = std::clamp(linear, 0.0f, 1.0f);
  const float encoded = c <= 0.0031308f ? 12.92f * c : 1.055f * std::pow(c, 1 / 2.4f) - 0.055f;
  return static_cast<std::uint8_t>(std::lround(encoded * 255));
}

}  // namespace

SrgbImage ToSrgb(int width, int height, std::span<const Color> linear) {
  SrgbImage image{width, height, {}};
  image.rgb.resize(linear.size() * 3);
  ToSrgb(linear.data(), linear.size(), image.rgb.data());
  return image;
}

void ToSrgb(const Color* linear, std::size_t count, std::uint8_t* rgb) {
  for (std::size_t i = 0; i < count; ++i) {
    rgb[3 * i] = SrgbByte(linear[i].r);
    rgb[3 * i + 1] = SrgbByte(linear[i].g);
    rgb[3 * i + 2] = SrgbByte(linear[i].b);
  }
}

OutputFile PngFile(const std::string& path, const SrgbImage& image, int threads) {
  return {path, [&image, threads](std::FILE* file) -> std::string {
            PngStrips png(image.width, image.height, kPngStripRows, image.rgb.data());
            return png.WriteAll(file, threads);
          }};
}

namespace {

// A Portable Float Map: "Pf" for one channel, "PF" for three, then the size, and a negative
// scale for little-endian floats; the rows go from the bottom up.
OutputFile PortableFloatMap(const std::string& path, const char* magic, int width, int height,
                            int channels, const float* values) {
  return {path, [=](std::FILE* file) -> std::string {
            std::fprintf(file, "%s\n%d %d\n%s\n", magic, width, height,
                         std::endian::native == std::endian::little ? "-1.0" : "1.0");
            const std::size_t row = static_cast<std::size_t>(width) * channels;
            for (int y = height - 1; y >= 0; --y)
              std::fwrite(values + static_cast<std::size_t>(y) * row, sizeof(float), row, file);
            return std::ferror(file) != 0 ? "the file could not be written" : "";
          }};
}

}  // namespace

OutputFile PfmFile(const std::string& path, int width, int height, std::span<const float> values) {
  return PortableFloatMap(path, "Pf", width, height, 1, values.data());
}

OutputFile ColourPfmFile(const std::string& path, int width, int height,
                         std::span<const Color> colour) {
  static_assert(sizeof(Color) == 3 * sizeof(float), "colours are three packed floats");
  return PortableFloatMap(path, "PF", width, height, 3, &colour.data()->r);
}

std::optional<ImageFormat> FormatOf(const std::string& path) {
  std::string extension = std::filesystem::path(path).extension().string();
  for (char& c : extension)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (extension == ".png") return ImageFormat::png;
  if (extension == ".exr") return ImageFormat::exr;
  if (extension == ".pfm") return ImageFormat::pfm;
  return std::nullopt;
}
