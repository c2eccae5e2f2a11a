// OpenEXR output: linear float channels, for tools that read high dynamic range images.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "host/color.h"
#include "image/output_files.h"

// One channel of float values, width × height of them, rows from the top.
struct FloatChannel {
  std::string name;
  std::span<const float> values;
};

// The image as an OpenEXR file of 32-bit float channels: R, G and B from colour unless it is
// empty, then the named channels, its blocks of lines compressed on `threads` threads. Colours
// and channels must outlive the output.
OutputFile ExrFile(const std::string& path, int width, int height, std::span<const Color> colour,
                   std::vector<FloatChannel> channels, int threads);
