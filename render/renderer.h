// Renders a frame, or a region of it: tiles spread over threads, each tile starting the
// platform's random sequence afresh from the seed and its index in the whole frame; per pixel one
// or more camera rays, Lambert shading of each surface they meet with every light's colour and
// shadow, continued through transparent surfaces, and supersampled on supersampled materials.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "host/interval.h"
#include "image/frame_buffer_allocator.h"
#include "render/camera.h"
#include "render/frame.h"
#include "render/render_lights.h"
#include "render/view_scene.h"

struct RenderedImage;

// Pixels x0 <= x < x1 of rows y0 <= y < y1.
struct TileRect {
  int x0, y0, x1, y1;
};

struct RenderOptions {
  int width = 1280;
  int height = 720;
  int threads = 1;
  unsigned seed = 0;         // of the shadows' jitter and the camera rays within a pixel
  TimeValue time = 0;        // the host's time of the frame, which the generators are updated at
  int samplesPerPixel = 1;   // camera rays per pixel, stratified; 1: through the pixel's centre
  bool directQuery = false;  // ShadowQuery instead of a sampler per shaded point
  // Only these pixels of the width × height frame, wholly inside it and not empty, each as the
  // whole frame has it; none: the whole frame.
  std::optional<TileRect> region;
  // Called on the thread that started the render about five times a second while tiles remain,
  // with the share of tiles done and the seconds since the workers started, and once with a
  // share of 1 when every tile is done. May be empty.
  std::function<void(double share, double seconds)> progress;
  // Called for each tile, on the thread that shaded it, once the tile's pixels of the image are
  // final, with those pixels in the image's own coordinates (the part of the tile inside the
  // region, from the region's top-left corner); the other pixels may still be being written.
  // May be empty.
  std::function<void(const RenderedImage& image, const TileRect& tile)> tileDone;
  // False: the colours and attenuations are kept only tile by tile, for tileDone, each worker's
  // tiles in one small image of its own that holds the tile, and the image answered has none.
  // For outputs made from the tiles alone: the frame's buffers (33 MB at 1920x1080 with one
  // light) are then neither made nor touched.
  bool keepImage = true;
  // Asked before each tile and each row of it; once it answers true no further row is shaded and
  // the image is left unfinished. May be empty.
  std::function<bool()> stopRequested;
};

// The figures of the image's pixels alone: those that a region's tiles shade only so that their
// random sequences reach the region as they would in the whole frame are not counted, so that
// the figures of a frame's regions add up to the frame's.
struct RenderStats {
  std::int64_t shadedPoints = 0;
  std::int64_t shadowRays = 0;
  // Shaded points at which some light's query traced more rays than its first pass.
  std::int64_t secondPassPoints = 0;
};

// The pixels of a frame, or of a region of it. They are written once each, by the worker that
// renders their tile, so their buffers are made unwritten: each worker first touches the pages
// of its own tiles. Those of tiles left unrendered (a render stopped early) hold no defined
// value.
struct RenderedImage {
  int width = 0, height = 0;
  std::vector<Color, FrameBufferAllocator<Color>> colour;  // linear, row by row from the top
  // Every light's shadow attenuation at each pixel's first surface, light by light, each a
  // plane of width × height values like colour.
  std::vector<float, FrameBufferAllocator<float>> attenuation;
  // Where the image lies in its frame: its top-left pixel and the frame's size, which for a
  // whole frame are (0, 0) and the image's own.
  int left = 0, top = 0;
  int frameWidth = 0, frameHeight = 0;
  // Where its top-left pixel lies in the rendered region: (0, 0) for the whole region's image,
  // the tile's corner for a tile's (RenderOptions::keepImage).
  int regionX = 0, regionY = 0;

  // The colours of row y of the region from column x on, counted as tileDone's tiles are, from
  // the region's top-left corner; the pixel must lie in the image.
  const Color* RegionRow(int x, int y) const {
    return colour.data() + static_cast<std::size_t>(y - regionY) * width + (x - regionX);
  }

  std::span<const float> Attenuation(std::size_t light) const {
    return std::span<const float>(attenuation).subspan(light * colour.size(), colour.size());
  }
};

struct RenderInputs {
  Frame& frame;
  const ViewScene& view;
  const Camera& camera;
  std::span<const std::unique_ptr<RenderLight>> lights;
  Color ambient;
  Color background;
};

// The pixels of the frame that a render with these options renders: its region, or the whole
// frame.
TileRect RenderedRegion(const RenderOptions& options);

RenderedImage RenderFrame(const RenderInputs& inputs, const RenderOptions& options,
                          RenderStats& stats);
