#include "render/image_files.h"

#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>

namespace {

std::uint8_t SrgbByte(float linear) {
  const float c = std::clamp(linear, 0.0f, 1.0f);
  const float encoded = c <= 0.0031308f ? 12.92f * c : 1.055f * std::pow(c, 1 / 2.4f) - 0.055f;
  return static_cast<std::uint8_t>(std::lround(encoded * 255));
}

// Runs write on a temporary name beside path, then renames it to path. write answers an error
// message, empty on success.
void WriteAtomically(const std::string& path,
                     const std::function<std::string(const std::string&)>& write) {
  const std::string temporary = path + ".partial-" + std::to_string(getpid());
  std::string error = write(temporary);
  if (error.empty()) {
    std::error_code code;
    std::filesystem::rename(temporary, path, code);
    if (!code) return;
    error = code.message();
  }
  std::remove(temporary.c_str());
  throw std::runtime_error("cannot write " + path + ": " + error);
}

}  // namespace

SrgbImage ToSrgb(int width, int height, const std::vector<Color>& linear) {
  SrgbImage image{width, height, {}};
  image.rgb.reserve(linear.size() * 3);
  for (const Color& c : linear) {
    image.rgb.push_back(SrgbByte(c.r));
    image.rgb.push_back(SrgbByte(c.g));
    image.rgb.push_back(SrgbByte(c.b));
  }
  return image;
}

void WritePng(const std::string& path, const SrgbImage& image) {
  WriteAtomically(path, [&image](const std::string& temporary) -> std::string {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGB;
    if (png_image_write_to_file(&png, temporary.c_str(), 0, image.rgb.data(), 0, nullptr) != 0)
      return "";
    return png.message;
  });
}

void WritePfm(const std::string& path, int width, int height, const std::vector<float>& values) {
  WriteAtomically(path, [&](const std::string& temporary) -> std::string {
    std::ofstream out(temporary, std::ios::binary);
    // A negative scale marks little-endian data; the lines go from the bottom up.
    out << "Pf\n"
        << width << ' ' << height << '\n'
        << (std::endian::native == std::endian::little ? "-1.0" : "1.0") << '\n';
    for (int y = height - 1; y >= 0; --y) {
      out.write(reinterpret_cast<const char*>(values.data() + static_cast<std::size_t>(y) * width),
                static_cast<std::streamsize>(width * sizeof(float)));
    }
    out.close();
    return out ? "" : "the file could not be written";
  });
}
