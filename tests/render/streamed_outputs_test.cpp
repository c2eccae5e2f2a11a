// The outputs written while a render goes on hold what the whole-frame writers write, whatever
// order the tiles finish in, and nothing at all of a render that does not finish.
#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <random>
#include <stdexcept>
#include <thread>
#include <vector>

#include "image/image_files.h"
#include "render/streamed_outputs.h"
#include "tests/fixtures/render/render_run.h"

namespace {

constexpr int kWidth = 70, kHeight = 45, kTile = 16;

// Colours beyond 0..1 too, and a different attenuation at every pixel.
RenderedImage Frame() {
  RenderedImage image{kWidth, kHeight, {}, {}};
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      image.colour.emplace_back(x / 50.0f - 0.2f, y / 30.0f, 0.5f * (x + y) / (kWidth + kHeight));
      image.attenuation.push_back(static_cast<float>(x * kHeight + y) / (kWidth * kHeight));
    }
  }
  return image;
}

std::vector<TileRect> ShuffledTiles() {
  std::vector<TileRect> tiles;
  for (int y = 0; y < kHeight; y += kTile) {
    for (int x = 0; x < kWidth; x += kTile)
      tiles.push_back({x, y, std::min(x + kTile, kWidth), std::min(y + kTile, kHeight)});
  }
  std::shuffle(tiles.begin(), tiles.end(), std::mt19937(5));
  return tiles;
}

// The frame's attenuation as a Pf file, once the frame is finished.
OutputFile AttenuationAfterFrame(RenderInProgress& progress, const std::filesystem::path& path) {
  return progress.AfterFrame(path.string(), [path](const RenderedImage& image) {
    return PfmFile(path.string(), image.width, image.height, image.attenuation);
  });
}

TEST(StreamedOutputsTest, ConcurrentTilesInAnyOrderWriteTheFilesOfTheWholeFrame) {
  const RenderFolder folder;
  const RenderedImage image = Frame();
  RenderInProgress progress(kWidth, kHeight);
  const OutputFile streamed[] = {progress.PngFile((folder / "streamed.png").string()),
                                 AttenuationAfterFrame(progress, folder / "streamed.pfm")};
  std::future<void> written = std::async(std::launch::async, [&] { WriteOutputs(streamed); });

  const std::vector<TileRect> tiles = ShuffledTiles();
  std::vector<std::thread> workers;
  for (int w = 0; w < 3; ++w) {
    workers.emplace_back([&, w] {
      for (std::size_t t = w; t < tiles.size(); t += 3)
        progress.TileDone(image, tiles[t]);
    });
  }
  for (std::thread& worker : workers)
    worker.join();
  progress.Finish(image);
  written.get();

  const SrgbImage picture = ToSrgb(kWidth, kHeight, image.colour);
  const OutputFile whole[] = {
      PngFile((folder / "whole.png").string(), picture),
      PfmFile((folder / "whole.pfm").string(), kWidth, kHeight, image.attenuation)};
  WriteOutputs(whole);
  EXPECT_EQ(ReadText(folder / "streamed.png"), ReadText(folder / "whole.png"));
  EXPECT_EQ(ReadText(folder / "streamed.pfm"), ReadText(folder / "whole.pfm"));
}

TEST(StreamedOutputsTest, AnAbandonedRenderLeavesNoFile) {
  const RenderFolder folder;
  const RenderedImage image = Frame();
  for (bool attenuation : {false, true}) {
    RenderInProgress progress(kWidth, kHeight);
    std::vector<OutputFile> outputs = {progress.PngFile((folder / "picture.png").string())};
    if (attenuation) outputs.push_back(AttenuationAfterFrame(progress, folder / "attenuation.pfm"));
    std::future<void> written = std::async(std::launch::async, [&] { WriteOutputs(outputs); });
    // With every tile done the picture is complete, but not the frame: the render may still fail.
    for (const TileRect& tile : ShuffledTiles())
      progress.TileDone(image, tile);
    progress.Abandon();
    EXPECT_THROW(written.get(), std::runtime_error) << "attenuation " << attenuation;
    EXPECT_TRUE(folder.Files().empty()) << "attenuation " << attenuation;
  }
}

}  // namespace
