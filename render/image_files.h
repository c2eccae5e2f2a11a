// The renderer's output files. Each is written under a temporary name beside its place and then
// renamed into it, so that a failed run leaves no half-written file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/color.h"

// 8-bit sRGB pixels, three bytes each, row by row from the top.
struct SrgbImage {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
};

// Linear colours, clamped to 0..1, in sRGB's encoding.
SrgbImage ToSrgb(int width, int height, const std::vector<Color>& linear);

// Throw std::runtime_error, naming the file, when it cannot be written.
void WritePng(const std::string& path, const SrgbImage& image);
// A one-channel float image (Pf), rows from the top as given.
void WritePfm(const std::string& path, int width, int height, const std::vector<float>& values);
