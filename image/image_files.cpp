#include "image/image_files.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>

#include "image/png_strips.h"

namespace {

std::uint8_t SrgbByte(float linear) {
  const float c = std::clamp(linear, 0.0f, 1.0f);
  const float encoded = c <= 0.0031308f ? 12.92f * c : 1.055f * std::pow(c, 1 / 2.4f) - 0.055f;
  return static_cast<std::uint8_t>(std::lround(encoded * 255));
}

// SrgbByte's answers over 0..1 as a step function, which a pow and a round per channel made
// about a tenth of the default scene's one-thread render outside the engine and the module.
// SrgbByte never decreases there, so its bytes change at 255 points: least[k] is the least float
// whose byte is k or more (found by bisecting the floats' bit patterns, which order positive
// floats as numbers), and buckets of consecutive bit patterns hold the byte of their first
// float, from which a value steps up past the few points in its bucket. Every answer is
// SrgbByte's own.
class SrgbSteps {
 public:
  SrgbSteps() {
    least[0] = 0;
    for (int k = 1; k < 256; ++k) {
      std::uint32_t low = std::bit_cast<std::uint32_t>(least[k - 1]), high = kOne;
      while (low < high) {
        const std::uint32_t middle = low + (high - low) / 2;
        if (SrgbByte(std::bit_cast<float>(middle)) >= k) {
          high = middle;
        } else {
          low = middle + 1;
        }
      }
      least[k] = std::bit_cast<float>(low);
    }
    least[256] = std::numeric_limits<float>::infinity();
    for (std::uint32_t b = 0; b < kBuckets; ++b)
      bucketByte[b] = SrgbByte(std::bit_cast<float>(b << kBucketShift));
  }

  std::uint8_t Byte(float linear) const {
    // NaN and what lies below 0 or above 1 take SrgbByte's own path; 0 and 1 are its clamp's ends.
    if (!(linear > 0 && linear < 1)) return SrgbByte(linear);
    int k = bucketByte[std::bit_cast<std::uint32_t>(linear) >> kBucketShift];
    while (linear >= least[k + 1])
      ++k;
    return static_cast<std::uint8_t>(k);
  }

 private:
  static constexpr std::uint32_t kOne = 0x3f800000;  // 1.0f
  // Buckets of 65,536 floats: wherever SrgbByte climbs fastest, just below 1, a bucket spans
  // under half a byte's step.
  static constexpr int kBucketShift = 16;
  static constexpr std::uint32_t kBuckets = kOne >> kBucketShift;

  float least[257];
  std::uint8_t bucketByte[kBuckets];
};

const SrgbSteps& Steps() {
  static const SrgbSteps steps;
  return steps;
}

}  // namespace

SrgbImage ToSrgb(int width, int height, std::span<const Color> linear) {
  SrgbImage image{width, height, {}};
  image.rgb.resize(linear.size() * 3);
  ToSrgb(linear.data(), linear.size(), image.rgb.data());
  return image;
}

void ToSrgb(const Color* linear, std::size_t count, std::uint8_t* rgb) {
  const SrgbSteps& steps = Steps();
  for (std::size_t i = 0; i < count; ++i) {
    rgb[3 * i] = steps.Byte(linear[i].r);
    rgb[3 * i + 1] = steps.Byte(linear[i].g);
    rgb[3 * i + 2] = steps.Byte(linear[i].b);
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
