/*
 * Workers and output writers meet here under one mutex and one condition variable. A finished tile
 * lowers its rows' pixel counts, complete rows make strips claimable, and a strip is compressed by
 * whichever thread claims it, with the mutex released. The PNG writer takes the strips in order
 * and then waits for the frame itself, so its success also depends on Finish. Abandon wakes the
 * waiting writers, which then return an error text; an empty text means success.
 */
#include "render/streamed_outputs.h"

#include <utility>

namespace {

constexpr const char* kAbandoned = "the render did not finish";

}  // namespace

RenderInProgress::RenderInProgress(int width, int height, float exposureScale)
    : picture{width, height, {}},
      exposureScale(exposureScale),
      pixelsLeft(static_cast<std::size_t>(height), width) {}

void ToSrgbTile(const RenderedImage& image, const TileRect& tile, float exposureScale,
                SrgbImage& picture) {
  const int width = tile.x1 - tile.x0;
  std::vector<Color> exposed;
  for (int y = tile.y0; y < tile.y1; ++y) {
    // The tile's coordinates count from the region's corner, as picture's do, so they index it
    // directly; RegionRow does the shift for an image that holds just the tile.
    const std::size_t first = static_cast<std::size_t>(y) * picture.width + tile.x0;
    const Color* row = image.RegionRow(tile.x0, y);
    if (exposureScale != 1) {
      // Scaled in a copy: the image is const, and the other outputs read its unscaled colours.
      exposed.assign(row, row + width);
      for (Color& c : exposed)
        c = Color(c.r * exposureScale, c.g * exposureScale, c.b * exposureScale);
      row = exposed.data();
    }
    ToSrgb(row, static_cast<std::size_t>(width), picture.rgb.data() + 3 * first);
  }
}

void RenderInProgress::TileDone(const RenderedImage& image, const TileRect& tile) {
  if (!strips) return;
  // Converted without the mutex, since tiles share no pixels. The counts drop only afterwards and
  // under the mutex, so whoever sees a row complete also sees its bytes.
  ToSrgbTile(image, tile, exposureScale, picture);
  const int width = tile.x1 - tile.x0;
  std::unique_lock<std::mutex> lock(mutex);
  for (int y = tile.y0; y < tile.y1; ++y)
    pixelsLeft[y] -= width;
  // Only an unbroken run from the top counts: if row 5 is complete but row 3 is not, finishedRows
  // stays at 3.
  while (finishedRows < picture.height && pixelsLeft[finishedRows] == 0)
    ++finishedRows;
  while (firstUnclaimed < strips->StripCount() &&
         stripStates[firstUnclaimed] != StripState::unclaimed)
    ++firstUnclaimed;
  for (int strip = firstUnclaimed;
       strip < strips->StripCount() && strips->EndRow(strip) <= finishedRows; ++strip) {
    // Tested for each strip because CompressStrip releases the mutex, and another thread may have
    // claimed later strips meanwhile.
    if (!Claimable(strip)) continue;
    if (strip == writerWaitsFor) {
      changed.notify_all();
    } else {
      CompressStrip(lock, strip);
    }
  }
}

bool RenderInProgress::Claimable(int strip) const {
  return stripStates[strip] == StripState::unclaimed && strips->EndRow(strip) <= finishedRows;
}

void RenderInProgress::CompressStrip(std::unique_lock<std::mutex>& lock, int strip) {
  // Claimed before the mutex is released, so that no second thread compresses the same strip.
  stripStates[strip] = StripState::claimed;
  lock.unlock();
  const bool compressed = strips->Compress(strip);
  lock.lock();
  stripStates[strip] = compressed ? StripState::compressed : StripState::failed;
  changed.notify_all();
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

bool RenderInProgress::WaitForStrip(int strip) {
  std::unique_lock<std::mutex> lock(mutex);
  while (!abandoned) {
    if (Claimable(strip)) CompressStrip(lock, strip);
    if (stripStates[strip] == StripState::compressed) return true;
    if (stripStates[strip] == StripState::failed) return false;
    // Set only while the strip is unclaimed, so that the worker completing it wakes the writer
    // instead of compressing it. If a worker already has it, the writer waits for the result. The
    // loop tests everything again after each wake, since changed serves every kind of event.
    writerWaitsFor = stripStates[strip] == StripState::unclaimed ? strip : -1;
    changed.wait(lock);
    writerWaitsFor = -1;
  }
  return false;
}

const RenderedImage* RenderInProgress::WaitForFrame() {
  std::unique_lock<std::mutex> lock(mutex);
  changed.wait(lock, [&] { return abandoned || frame != nullptr; });
  return abandoned ? nullptr : frame;
}

std::string RenderInProgress::WritePng(std::FILE* file) {
  if (!strips->WriteStart(file)) return "cannot write the image";
  for (int strip = 0; strip < strips->StripCount(); ++strip) {
    if (!WaitForStrip(strip)) {
      std::lock_guard<std::mutex> lock(mutex);
      return abandoned ? kAbandoned : strips->Failure(strip);
    }
    if (!strips->WriteStrip(file, strip)) return "cannot write the image";
  }
  if (!strips->WriteEnd(file)) return "cannot write the image";
  // A render can still fail once its last tile is done.
  return WaitForFrame() != nullptr ? "" : kAbandoned;
}

OutputFile RenderInProgress::PngFile(const std::string& path, std::vector<PngText> text) {
  // The strips are given a pointer into this buffer, so it must not be resized after this.
  picture.rgb.resize(static_cast<std::size_t>(picture.width) * picture.height * 3);
  strips.emplace(picture.width, picture.height, kPngStripRows, picture.rgb.data(), std::move(text));
  stripStates.assign(static_cast<std::size_t>(strips->StripCount()), StripState::unclaimed);
  // The function holds this, so the object must outlive the file's writing.
  return {path, [this](std::FILE* file) { return WritePng(file); }};
}

OutputFile RenderInProgress::AfterFrame(const std::string& path,
                                        std::function<OutputFile(const RenderedImage&)> make) {
  return {path, [this, make = std::move(make)](std::FILE* file) -> std::string {
            const RenderedImage* image = WaitForFrame();
            if (image == nullptr) return kAbandoned;
            return make(*image).write(file);
          }};
}
