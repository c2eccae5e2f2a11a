// A render's outputs written while it goes on. Each worker converts the tiles it finishes to
// sRGB, and the PNG writer, on a thread of its own, compresses every row as soon as all the tiles
// across it are done; the other outputs (float images, figures) wait for the whole frame.
// The files are committed together by WriteOutputs as ever, so a render that fails leaves none.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "render/image_files.h"
#include "render/output_files.h"
#include "render/renderer.h"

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

  // The picture as a PNG file, compressed row by row as the rows are finished, and complete once
  // the frame is.
  OutputFile PngFile(const std::string& path);
  // The output that make gives for the finished frame, written once the frame is there.
  OutputFile AfterFrame(const std::string& path,
                        std::function<OutputFile(const RenderedImage&)> make);

 private:
  // Row y's sRGB bytes once every tile across it is done; null when the render is abandoned.
  const std::uint8_t* WaitForRow(int y);
  // The finished frame; null when the render is abandoned.
  const RenderedImage* WaitForFrame();

  SrgbImage picture;
  float exposureScale;
  std::mutex mutex;  // guards everything below
  std::condition_variable changed;
  std::vector<int> pixelsLeft;  // of each row
  int finishedRows = 0;         // rows 0 .. finishedRows - 1 are complete
  const RenderedImage* frame = nullptr;
  bool abandoned = false;
};
