// A render's outputs written while it goes on. When a PNG is asked for, each worker converts the
// tiles it finishes to sRGB, and the PNG's strips of rows are compressed as soon as their rows
// and the row above them are complete: by the PNG writer, on a thread of its own, while it
// keeps up, and by the worker whose tile completed a strip when the writer is busy, so that the
// compression keeps pace with the render and the last strip is all that is left of it when the
// render ends. The writer writes the strips in order as they come. The other outputs (float
// images, figures) wait for the whole frame. The files are committed together by WriteOutputs as
// ever, so a render that fails leaves none.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "image/image_files.h"
#include "image/output_files.h"
#include "image/png_strips.h"
#include "render/renderer.h"

// Tile `tile` of the image at 8 bits into picture, which has the rendered region's size, its
// linear colours times exposureScale first. The image holds the whole region or just the tile.
void ToSrgbTile(const RenderedImage& image, const TileRect& tile, float exposureScale,
                SrgbImage& picture);

class RenderInProgress {
 public:
  // The PNG's linear colours are scaled by exposureScale before their 8-bit conversion.
  RenderInProgress(int width, int height, float exposureScale = 1);
  RenderInProgress(const RenderInProgress&) = delete;
  RenderInProgress& operator=(const RenderInProgress&) = delete;

  // For RenderOptions::tileDone, on the worker that shaded the tile.
  void TileDone(const RenderedImage& image, const TileRect& tile);
  // The whole frame, once the render has returned it; it must outlive the outputs' writing.
  void Finish(const RenderedImage& image);
  // The render will not finish: every wait answers at once, and the outputs fail.
  void Abandon();

  // The picture as a PNG file with these text chunks, complete once the frame is. Asked for
  // before the first tile is done, or the picture is not kept.
  OutputFile PngFile(const std::string& path, std::vector<PngText> text = {});
  // The output that make gives for the finished frame, written once the frame is there.
  OutputFile AfterFrame(const std::string& path,
                        std::function<OutputFile(const RenderedImage&)> make);

 private:
  // Strip s compressed, here if nobody else has taken it on; false when the render is abandoned
  // or the strip could not be compressed.
  bool WaitForStrip(int strip);
  // Whether strip s may be taken on now; the mutex is held.
  bool Claimable(int strip) const;
  // Claims strip s and compresses it with the mutex released; the mutex is held again on return.
  void CompressStrip(std::unique_lock<std::mutex>& lock, int strip);
  // The PNG's file from its strips as they are compressed.
  std::string WritePng(std::FILE* file);
  // The finished frame; null when the render is abandoned.
  const RenderedImage* WaitForFrame();

  enum class StripState : std::uint8_t { unclaimed, claimed, compressed, failed };

  SrgbImage picture;
  std::optional<PngStrips> strips;  // once the PNG is asked for
  float exposureScale;
  std::mutex mutex;  // guards everything below
  std::condition_variable changed;
  std::vector<int> pixelsLeft;  // of each row
  int finishedRows = 0;         // rows 0 .. finishedRows - 1 are complete
  std::vector<StripState> stripStates;
  int firstUnclaimed = 0;  // every strip before it is claimed
  // The strip that the writer waits for while nobody compresses it, else -1: it is left to the
  // writer.
  int writerWaitsFor = -1;
  const RenderedImage* frame = nullptr;
  bool abandoned = false;
};
