// The renderer's images as output files, written together by WriteOutputs.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/color.h"
#include "image/frame_buffer_allocator.h"
#include "image/output_files.h"

// 8-bit sRGB pixels, three bytes each, row by row from the top; made unwritten, like a frame's
// buffers, for whoever fills them.
struct SrgbImage {
  int width = 0, height = 0;
  std::vector<std::uint8_t, FrameBufferAllocator<std::uint8_t>> rgb;
};

// Linear colours, clamped to 0..1, in sRGB's encoding.
SrgbImage ToSrgb(int width, int height, std::span<const Color> linear);
// The same for count colours from linear, three bytes each into rgb.
void ToSrgb(const Color* linear, std::size_t count, std::uint8_t* rgb);

// The image as a PNG file at path, compressed on up to `threads` threads. The image must outlive
// the output.
OutputFile PngFile(const std::string& path, const SrgbImage& image, int threads = 1);
// A one-channel float image (Pf), rows from the top as given. The values must outlive the
// output.
OutputFile PfmFile(const std::string& path, int width, int height, std::span<const float> values);
// A linear colour image (PF), rows from the top as given. The colours must outlive the output.
OutputFile ColourPfmFile(const std::string& path, int width, int height,
                         std::span<const Color> colour);

// The image formats that the renderer writes, each named by its file's extension.
enum class ImageFormat { png, exr, pfm };

// The format that the path's extension names, whatever its case; nothing for another.
std::optional<ImageFormat> FormatOf(const std::string& path);
