#include "render/streamed_outputs.h"

#include <png.h>

#include <csetjmp>

namespace {

constexpr const char* kAbandoned = "the render did not finish";

using RowSource = const std::uint8_t* (*)(void* source, int y);

// The whole file, each row as source hands it over; false when source has none.
bool WritePngBody(png_structp png, png_infop info, std::FILE* file, int width, int height,
                  RowSource row, void* source) {
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE,
               PNG_FILTER_TYPE_BASE);
  png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* bytes = row(source, y);
    if (bytes == nullptr) return false;
    png_write_row(png, bytes);
  }
  png_write_end(png, info);
  return true;
}

// libpng reports its errors by longjmp back to here, so nothing with a destructor lives in this
// function. The file has the chunks that libpng's simplified writer gives an 8-bit sRGB image.
const char* WritePngRows(std::FILE* file, int width, int height, RowSource row, void* source) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return "out of memory";
  png_infop info = png_create_info_struct(png);
  const char* error = "out of memory";
  if (info != nullptr) {
    if (setjmp(png_jmpbuf(png)) != 0) {
      error = "libpng could not write the image";
    } else {
      error = WritePngBody(png, info, file, width, height, row, source) ? nullptr : kAbandoned;
    }
  }
  png_destroy_write_struct(&png, &info);
  return error;
}

}  // namespace

RenderInProgress::RenderInProgress(int width, int height, float exposureScale)
    : picture{width, height,
              std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 3)},
      exposureScale(exposureScale),
      pixelsLeft(static_cast<std::size_t>(height), width) {}

void RenderInProgress::TileDone(const RenderedImage& image, const TileRect& tile) {
  const int width = tile.x1 - tile.x0;
  std::vector<Color> exposed;
  for (int y = tile.y0; y < tile.y1; ++y) {
    const std::size_t first = static_cast<std::size_t>(y) * picture.width + tile.x0;
    const Color* row = image.colour.data() + first;
    if (exposureScale != 1) {
      exposed.assign(row, row + width);
      for (Color& c : exposed)
        c = Color(c.r * exposureScale, c.g * exposureScale, c.b * exposureScale);
      row = exposed.data();
    }
    ToSrgb(row, static_cast<std::size_t>(width), picture.rgb.data() + 3 * first);
  }
  std::lock_guard<std::mutex> lock(mutex);
  for (int y = tile.y0; y < tile.y1; ++y)
    pixelsLeft[y] -= width;
  const int before = finishedRows;
  while (finishedRows < picture.height && pixelsLeft[finishedRows] == 0)
    ++finishedRows;
  if (finishedRows != before) changed.notify_all();
}

void RenderInProgress::Finish(const RenderedImage& image) {
  std::lock_guard<std::mutex> lock(mutex);
  frame = &image;
  changed.notify_all();
}

void RenderInProgress::Abandon() {
  std::lock_guard<std::mutex> lock(mutex);
  abandoned = true;
  changed.notify_all();
}

const std::uint8_t* RenderInProgress::WaitForRow(int y) {
  std::unique_lock<std::mutex> lock(mutex);
  changed.wait(lock, [&] { return abandoned || finishedRows > y; });
  if (abandoned) return nullptr;
  return picture.rgb.data() + static_cast<std::size_t>(y) * picture.width * 3;
}

const RenderedImage* RenderInProgress::WaitForFrame() {
  std::unique_lock<std::mutex> lock(mutex);
  changed.wait(lock, [&] { return abandoned || frame != nullptr; });
  return abandoned ? nullptr : frame;
}

OutputFile RenderInProgress::PngFile(const std::string& path) {
  return {path, [this](std::FILE* file) -> std::string {
            auto row = [](void* source, int y) {
              return static_cast<RenderInProgress*>(source)->WaitForRow(y);
            };
            const char* error = WritePngRows(file, picture.width, picture.height, row, this);
            if (error != nullptr) return error;
            // A render can still fail once its last tile is done.
            return WaitForFrame() != nullptr ? "" : kAbandoned;
          }};
}

OutputFile RenderInProgress::AfterFrame(const std::string& path,
                                        std::function<OutputFile(const RenderedImage&)> make) {
  return {path, [this, make = std::move(make)](std::FILE* file) -> std::string {
            const RenderedImage* image = WaitForFrame();
            if (image == nullptr) return kAbandoned;
            return make(*image).write(file);
          }};
}
