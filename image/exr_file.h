// OpenEXR output: linear float channels, for tools that read high dynamic range images.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <utility>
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

// A 4 × 4 matrix row by row, in Imath's convention of row vectors: a point is transformed as
// point times matrix.
using ExrMatrix = std::array<std::array<float, 4>, 4>;

// What the header says of the image besides its pixels, as OpenEXR's standard attributes name it
// where it has one, so that compositors show and use it.
struct ExrHeader {
  std::string software;  // "software": the program and its version; none when empty
  // "capDate" ("YYYY:MM:DD HH:MM:SS") in UTC, with "utcOffset" 0; none when empty.
  std::string capDate;
  // "worldToCamera" and "worldToNDC" of the render's camera.
  std::optional<ExrMatrix> worldToCamera, worldToNdc;
  std::optional<int> frame;  // "frame", of an image in a sequence
  // Further string attributes, by name.
  std::vector<std::pair<std::string, std::string>> strings;
};

// The pixels as an OpenEXR file of 32-bit float channels: R, G and B from colour unless it is
// empty, then the named channels, each the data window's values row by row from its top, its
// blocks of lines compressed on `threads` threads, with the header's attributes. Colours and
// channels must outlive the output.
OutputFile ExrFile(const std::string& path, const ExrWindow& window, std::span<const Color> colour,
                   std::vector<FloatChannel> channels, ExrHeader header, int threads);
