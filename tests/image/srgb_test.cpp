// The 8-bit sRGB conversion gives, for every float, the byte of the encoding's formula rounded:
// at and around each of the 255 points where the byte steps up, across the whole of 0..1, and
// for what the clamp takes (below 0, above 1, infinities, NaN).
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "image/image_files.h"

namespace {

std::uint8_t Formula(float linear) {
  const float c = std::clamp(linear, 0.0f, 1.0f);
  const float encoded = c <= 0.0031308f ? 12.92f * c : 1.055f * std::pow(c, 1 / 2.4f) - 0.055f;
  return static_cast<std::uint8_t>(std::lround(encoded * 255));
}

constexpr std::uint32_t kOne = 0x3f800000;  // 1.0f

// The floats with these bit patterns, their bytes as ToSrgb gives them and as the formula does.
void ExpectFormula(const std::vector<std::uint32_t>& patterns) {
  std::vector<Color> linear;
  for (std::uint32_t bits : patterns) {
    const float v = std::bit_cast<float>(bits);
    linear.emplace_back(v, v, v);
  }
  std::vector<std::uint8_t> rgb(3 * linear.size());
  ToSrgb(linear.data(), linear.size(), rgb.data());
  for (std::size_t i = 0; i < linear.size(); ++i) {
    const std::uint8_t expected = Formula(linear[i].r);
    ASSERT_EQ(rgb[3 * i], expected) << linear[i].r << " (bits " << std::hex << patterns[i] << ")";
    ASSERT_EQ(rgb[3 * i + 1], expected);
    ASSERT_EQ(rgb[3 * i + 2], expected);
  }
}

TEST(SrgbTest, EveryStepOfTheByteLiesWhereTheFormulaPutsIt) {
  std::vector<std::uint32_t> patterns;
  std::uint32_t low = 0;
  for (int k = 1; k < 256; ++k) {
    std::uint32_t high = kOne;
    while (low < high) {
      const std::uint32_t middle = low + (high - low) / 2;
      if (Formula(std::bit_cast<float>(middle)) >= k) {
        high = middle;
      } else {
        low = middle + 1;
      }
    }
    for (std::uint32_t bits = std::max(low, 64u) - 64; bits <= std::min(low + 64, kOne); ++bits)
      patterns.push_back(bits);
  }
  ExpectFormula(patterns);
}

TEST(SrgbTest, FloatsAcrossZeroToOneGiveTheFormulasBytes) {
  std::vector<std::uint32_t> patterns;
  for (std::uint32_t bits = 0; bits <= kOne; bits += 4099)
    patterns.push_back(bits);
  ExpectFormula(patterns);
}

TEST(SrgbTest, ClampedValuesAndNaNGiveTheFormulasBytes) {
  const float values[] = {-0.0f,
                          -1e-30f,
                          -1.0f,
                          -std::numeric_limits<float>::infinity(),
                          std::nextafter(1.0f, 2.0f),
                          1e30f,
                          std::numeric_limits<float>::infinity(),
                          std::numeric_limits<float>::quiet_NaN(),
                          std::numeric_limits<float>::denorm_min()};
  std::vector<std::uint32_t> patterns;
  for (float v : values)
    patterns.push_back(std::bit_cast<std::uint32_t>(v));
  ExpectFormula(patterns);
}

}  // namespace
