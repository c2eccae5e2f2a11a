// OpenEXR output: linear float channels, for tools that read high dynamic range images.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "host/color.h"
#include "image/output_files.h"

// One channel of float values, a value per pixel, rows from the top.
struct FloatChannel {
  std::string name;
  std::span<const float> values;
};

// Where the pixels lie in the whole picture, as OpenEXR's windows: the data window, width ×
// height pixels from (left, top), within the display window, fullWidth × fullHeight pixels from
// (0, 0). Tools that merge the files of a picture's parts place each by its data window.
struct ExrWindow {
  int left = 0, top = 0, width = 0, height = 0;
  int fullWidth = 0, fullHeight = 0;
};

// The pixels as an OpenEXR file of 32-bit float channels: R, G and B from colour unless it is
// empty, then the named channels, each the data window's values row by row from its top, its
// blocks of lines compressed on `threads` threads. Colours and channels must outlive the output.
OutputFile ExrFile(const std::string& path, const ExrWindow& window, std::span<const Color> colour,
                   std::vector<FloatChannel> channels, int threads);
