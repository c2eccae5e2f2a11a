#include "render/renderer.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>

#include "host/crt_rand.h"
#include "host/point3.h"
#include "render/counting_engine.h"
#include "render/shade_context.h"

namespace {

constexpr int kTileSize = 32;
// Transparent surfaces that a camera ray passes before it gives up (and sees black).
constexpr int kMaxLayers = 8;
// Camera rays per axis over a pixel whose first surface has a supersampled material.
constexpr int kSupersamples = 2;
// A footprint vector is kept within this many times the distance between neighbouring rays:
// at grazing angles the tangent plane meets the neighbouring ray arbitrarily far away.
constexpr float kFootprintLimit = 8;
// How far past a transparent surface the camera ray goes on, relative to its distance.
constexpr float kLayerGap = 1e-4f;

Color operator+(const Color& a, const Color& b) {
  return Color(a.r + b.r, a.g + b.g, a.b + b.b);
}

Color operator*(const Color& a, const Color& b) {
  return Color(a.r * b.r, a.g * b.g, a.b * b.b);
}

Color operator*(const Color& a, float s) {
  return Color(a.r * s, a.g * s, a.b * s);
}

// A point that a camera ray meets, with what its shading needs, camera space.
struct SurfacePoint {
  Point3 position;
  Point3 normal;  // unit, toward the camera
  Point3 footprintRight, footprintDown;
};

// The part of a pixel that one camera ray stands for, in pixels from the image's top-left corner.
struct PixelCell {
  float left, top, width, height;
};

// The grid of cells that n camera rays per pixel fill, columns × rows = n, as square as n allows.
struct PixelStrata {
  int columns, rows;
};

PixelStrata StrataOf(int samples) {
  int rows = static_cast<int>(std::sqrt(static_cast<double>(samples)));
  while (samples % rows != 0)
    --rows;
  return {samples / rows, rows};
}

// A 32-bit integer hash with full avalanche, so that neighbouring inputs give unrelated outputs.
std::uint32_t Mix(std::uint32_t v) {
  v ^= v >> 16;
  v *= 0x7feb352du;
  v ^= v >> 15;
  v *= 0x846ca68bu;
  v ^= v >> 16;
  return v;
}

// The seed of the platform's random sequence for one tile: the same whichever thread shades it.
unsigned TileSeed(unsigned seed, int tile) {
  return Mix(seed ^ Mix(static_cast<std::uint32_t>(tile)));
}

// Where, in [0, 1), a pixel's sample lies within its cell along one axis: a function of the seed
// and the pixel alone, so that no thread's order of work shows in the image.
float CellJitter(unsigned seed, int x, int y, int sample, int axis) {
  std::uint32_t h = Mix(seed ^ Mix(static_cast<std::uint32_t>(x)));
  h = Mix(h ^ Mix(static_cast<std::uint32_t>(y)));
  h = Mix(h ^ static_cast<std::uint32_t>(2 * sample + axis));
  return static_cast<float>(h >> 8) * 0x1p-24f;
}

// The vector from p to where the ray (origin, direction) meets the plane through p with unit
// normal n, at most limit long.
Point3 FootprintVector(const Point3& p, const Point3& n, const Point3& origin,
                       const Point3& direction, float limit) {
  const float facing = Dot(direction, n);
  Point3 offset = Point3(0, 0, 0);
  if (facing != 0) offset = origin + direction * (Dot(p - origin, n) / facing) - p;
  const float length = Length(offset);
  if (!(length <= limit))
    offset = length > 0 && std::isfinite(length) ? offset * (limit / length) : Point3(0, 0, 0);
  return offset;
}

// One thread's shading: its shading context, its sampler memory and its counts.
class PixelShader {
 public:
  PixelShader(const RenderInputs& inputs, const RenderOptions& options, int samplerBytes)
      : inputs(inputs),
        options(options),
        strata(StrataOf(options.samplesPerPixel)),
        samplerMemory((samplerBytes + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t)),
        pixelAttenuation(inputs.lights.size()),
        cellAttenuation(inputs.lights.size()),
        rayAttenuation(inputs.lights.size()) {
    sc.renderGlobals = &inputs.frame;
  }

  // Shades pixel (x, y) of the frame into the image, or, without one, only for the random
  // numbers that it draws, and then leaves the figures as they were.
  void ShadePixel(int x, int y, RenderedImage* image);

  RenderStats stats;

 private:
  // Each of these leaves in attenuation every light's attenuation at the first surface.
  Color ShadeCell(const PixelCell& cell, float x, float y, float step,
                  std::vector<float>& attenuation);
  Color Trace(const CameraRay& ray, float step, const ViewHit* first,
              std::vector<float>& attenuation);
  SurfacePoint Surface(const ViewHit& hit, const CameraRay& ray, float step) const;
  // Leaves each light's attenuation in attenuation, null behind the first surface, whose
  // attenuations alone are kept.
  Color ShadeSurface(const ViewHit& hit, const SurfacePoint& surface, int layer,
                     std::vector<float>* attenuation);
  float QueryShadow(const RenderLight& light, const Point3& normal, Color& colour);

  const RenderInputs& inputs;
  const RenderOptions& options;
  const PixelStrata strata;
  PixelShadeContext sc;
  std::vector<std::max_align_t> samplerMemory;
  // Per light: the pixel's, one cell's and one ray's attenuations.
  std::vector<float> pixelAttenuation, cellAttenuation, rayAttenuation;
};

// total += part * weight, light by light.
void AddWeighted(std::vector<float>& total, const std::vector<float>& part, float weight) {
  for (std::size_t i = 0; i < total.size(); ++i)
    total[i] += part[i] * weight;
}

void PixelShader::ShadePixel(int x, int y, RenderedImage* image) {
  const RenderStats counted = stats;
  const float px = static_cast<float>(x), py = static_cast<float>(y);
  Color colour(0, 0, 0);
  if (strata.columns * strata.rows == 1) {
    colour = ShadeCell(PixelCell{px, py, 1, 1}, px + 0.5f, py + 0.5f, 1, pixelAttenuation);
  } else {
    const float width = 1.0f / static_cast<float>(strata.columns);
    const float height = 1.0f / static_cast<float>(strata.rows);
    // The footprint of one ray: the side of a square of the cell's area.
    const float step = std::sqrt(width * height);
    const float weight = width * height;
    std::fill(pixelAttenuation.begin(), pixelAttenuation.end(), 0.0f);
    for (int j = 0; j < strata.rows; ++j) {
      for (int i = 0; i < strata.columns; ++i) {
        const int index = j * strata.columns + i;
        const PixelCell cell{px + static_cast<float>(i) * width,
                             py + static_cast<float>(j) * height, width, height};
        const Color sample = ShadeCell(
            cell, cell.left + CellJitter(options.seed, x, y, index, 0) * width,
            cell.top + CellJitter(options.seed, x, y, index, 1) * height, step, cellAttenuation);
        colour = colour + sample * weight;
        AddWeighted(pixelAttenuation, cellAttenuation, weight);
      }
    }
  }
  if (image == nullptr) {
    stats = counted;
    return;
  }
  const std::size_t index =
      static_cast<std::size_t>(y - image->top) * image->width + (x - image->left);
  image->colour[index] = colour;
  for (std::size_t light = 0; light < pixelAttenuation.size(); ++light)
    image->attenuation[light * image->colour.size() + index] = pixelAttenuation[light];
}

// Shades the tile's pixels in their order up to the last one in the region, and keeps those in
// the region: the ones before them draw their random numbers from the tile's sequence as they
// do in the whole frame, so that the region's pixels draw theirs. False when stopped first.
bool ShadeTile(PixelShader& shader, const TileRect& tile, const TileRect& region,
               RenderedImage& image, const std::function<bool()>& stopRequested) {
  const int lastX = std::min(tile.x1, region.x1) - 1;
  const int lastY = std::min(tile.y1, region.y1) - 1;
  for (int y = tile.y0; y <= lastY; ++y) {
    // Asked at each row too: a tile of costly settings takes a second, a row a few milliseconds.
    if (stopRequested && stopRequested()) return false;
    const int end = y == lastY ? lastX + 1 : tile.x1;
    for (int x = tile.x0; x < end; ++x) {
      const bool kept = y >= region.y0 && x >= region.x0 && x < region.x1;
      shader.ShadePixel(x, y, kept ? &image : nullptr);
    }
  }
  return true;
}

// The ray through (x, y) in the cell, or, where its first surface has a supersampled material,
// 2×2 rays spread over the cell.
Color PixelShader::ShadeCell(const PixelCell& cell, float x, float y, float step,
                             std::vector<float>& attenuation) {
  const CameraRay ray = inputs.camera.Ray(x, y, step);
  ViewHit hit;
  const bool found = inputs.view.Intersect(ray.origin, ray.direction, 0, hit);
  if (!found || !inputs.frame.Item(hit.item).Material().supersampled)
    return Trace(ray, step, found ? &hit : nullptr, attenuation);

  constexpr float share = 1.0f / kSupersamples;
  constexpr float weight = share * share;
  const float subStep = step * share;
  Color colour(0, 0, 0);
  std::fill(attenuation.begin(), attenuation.end(), 0.0f);
  for (int j = 0; j < kSupersamples; ++j) {
    for (int i = 0; i < kSupersamples; ++i) {
      const CameraRay sub = inputs.camera.Ray(cell.left + (i + 0.5f) * share * cell.width,
                                              cell.top + (j + 0.5f) * share * cell.height, subStep);
      colour = colour + Trace(sub, subStep, nullptr, rayAttenuation) * weight;
      AddWeighted(attenuation, rayAttenuation, weight);
    }
  }
  return colour;
}

// The surfaces along the ray, nearest first, each seen through the filters of those before.
// Where the ray meets nothing every attenuation is 1.
Color PixelShader::Trace(const CameraRay& ray, float step, const ViewHit* first,
                         std::vector<float>& attenuation) {
  std::fill(attenuation.begin(), attenuation.end(), 1.0f);
  Color colour(0, 0, 0);
  Color throughput(1, 1, 1);
  float tnear = 0;
  for (int layer = 0; layer < kMaxLayers; ++layer) {
    ViewHit hit;
    if (layer == 0 && first != nullptr) {
      hit = *first;
    } else if (!inputs.view.Intersect(ray.origin, ray.direction, tnear, hit)) {
      colour = colour + throughput * inputs.background;
      break;
    }
    const Color shaded =
        ShadeSurface(hit, Surface(hit, ray, step), layer, layer == 0 ? &attenuation : nullptr);
    colour = colour + throughput * shaded;
    const std::optional<Color>& filter = inputs.frame.Item(hit.item).Material().filter;
    if (!filter) break;
    throughput = throughput * *filter;
    tnear = hit.t + kLayerGap * std::max(1.0f, hit.t);
  }
  return colour;
}

SurfacePoint PixelShader::Surface(const ViewHit& hit, const CameraRay& ray, float step) const {
  SurfacePoint s;
  s.position = ray.origin + ray.direction * hit.t;
  Point3 geometric = Normalize(hit.ng);
  const bool back = Dot(geometric, ray.direction) > 0;
  if (back) geometric = -geometric;
  Point3 smooth;
  const bool hasSmooth = inputs.frame.Item(hit.item).SmoothNormal(hit.face, hit.u, hit.v, smooth);
  s.normal = hasSmooth ? (back ? -smooth : smooth) : geometric;
  const float limit = kFootprintLimit * step * inputs.camera.PixelSpread(hit.t);
  s.footprintRight =
      FootprintVector(s.position, geometric, ray.rightOrigin, ray.rightDirection, limit);
  s.footprintDown =
      FootprintVector(s.position, geometric, ray.downOrigin, ray.downDirection, limit);
  return s;
}

// Ambient light plus, for every light that faces the point, Lambert's term with the light's
// colour as the shadow query leaves it (rescaled by transparent shadows) and its attenuation.
Color PixelShader::ShadeSurface(const ViewHit& hit, const SurfacePoint& surface, int layer,
                                std::vector<float>* attenuation) {
  sc.instance = hit.item;
  sc.face = hit.face;
  sc.point = surface.position;
  sc.footprintRight = surface.footprintRight;
  sc.footprintDown = surface.footprintDown;
  sc.reflectionLevel = layer;
  ++stats.shadedPoints;

  const Color diffuse = inputs.frame.Item(hit.item).Material().diffuse;
  Color result = inputs.ambient * diffuse;
  bool secondPass = false;
  for (std::size_t i = 0; i < inputs.lights.size(); ++i) {
    const RenderLight& light = *inputs.lights[i];
    const float cosine = Dot(surface.normal, light.ToLight(surface.position));
    const float cone = light.Cone(surface.position);
    if (attenuation != nullptr) (*attenuation)[i] = 0;
    if (cosine <= 0 || cone <= 0) continue;
    Color colour = light.Colour();
    const std::int64_t before = ShadowRaysOnThisThread();
    const float shadow = QueryShadow(light, surface.normal, colour);
    const std::int64_t rays = ShadowRaysOnThisThread() - before;
    stats.shadowRays += rays;
    secondPass = secondPass || rays > light.SampleCount();
    if (attenuation != nullptr) (*attenuation)[i] = shadow;
    result = result + diffuse * colour * (shadow * cosine * cone);
  }
  if (secondPass) ++stats.secondPassPoints;
  return result;
}

float PixelShader::QueryShadow(const RenderLight& light, const Point3& normal, Color& colour) {
  AreaShadowGenerator& generator = light.Generator();
  if (options.directQuery) return generator.ShadowQuery(sc, normal, colour);
  AreaShadowSampler* sampler = generator.InitializeSampler(samplerMemory.data(), sc, true);
  if (sampler == nullptr) return 1;
  return sampler->SampleShadow(sc, light.SamplerPoint(), normal, colour);
}

// The workers of a frame that have not yet ended, for the progress reports to wait on.
struct RunningWorkers {
  std::mutex mutex;
  std::condition_variable ended;
  int count = 0;

  void End() {
    {
      const std::lock_guard lock(mutex);
      --count;
    }
    ended.notify_all();
  }
};

// Tells progress the share of tiles done every 200 ms until every worker has ended, whether it
// shaded all the tiles or stopped when asked, and once more then, as soon as they end.
void ReportProgress(const std::atomic<int>& done, int tiles, RunningWorkers& workers,
                    const std::function<void(double, double)>& progress) {
  const auto start = std::chrono::steady_clock::now();
  auto seconds = [&start] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  for (;;) {
    {
      std::unique_lock lock(workers.mutex);
      if (workers.ended.wait_for(lock, std::chrono::milliseconds(200),
                                 [&workers] { return workers.count == 0; }))
        break;
    }
    progress(static_cast<double>(done.load()) / tiles, seconds());
  }
  progress(static_cast<double>(done.load()) / tiles, seconds());
}

}  // namespace

TileRect RenderedRegion(const RenderOptions& options) {
  return options.region.value_or(TileRect{0, 0, options.width, options.height});
}

RenderedImage RenderFrame(const RenderInputs& inputs, const RenderOptions& options,
                          RenderStats& stats) {
  const TileRect region = RenderedRegion(options);
  RenderedImage image;
  image.width = region.x1 - region.x0;
  image.height = region.y1 - region.y0;
  image.left = region.x0;
  image.top = region.y0;
  image.frameWidth = options.width;
  image.frameHeight = options.height;
  if (options.keepImage) {
    const std::size_t pixels = static_cast<std::size_t>(image.width) * image.height;
    image.colour.resize(pixels);
    image.attenuation.resize(pixels * inputs.lights.size());
  }

  int samplerBytes = 0;
  for (const auto& light : inputs.lights)
    samplerBytes = std::max(samplerBytes, light->Generator().SamplerSize());

  // The frame's grid of tiles, whose indices seed their random sequences, and the block of them
  // that the region meets, which alone is rendered.
  const int columns = (options.width + kTileSize - 1) / kTileSize;
  const int firstColumn = region.x0 / kTileSize;
  const int firstRow = region.y0 / kTileSize;
  const int regionColumns = (region.x1 - 1) / kTileSize - firstColumn + 1;
  const int tiles = regionColumns * ((region.y1 - 1) / kTileSize - firstRow + 1);
  std::atomic<int> next{0};
  std::atomic<int> done{0};
  RunningWorkers running;
  running.count = options.threads;
  std::vector<RenderStats> counts(options.threads);
  auto work = [&](int index) {
    PixelShader shader(inputs, options, samplerBytes);
    // Without the frame's image, each of this worker's tiles in turn, in the same small buffers.
    RenderedImage tileImage;
    tileImage.frameWidth = options.width;
    tileImage.frameHeight = options.height;
    for (int taken = next++; taken < tiles; taken = next++) {
      const int column = firstColumn + taken % regionColumns;
      const int row = firstRow + taken / regionColumns;
      CrtSeedRand(TileSeed(options.seed, row * columns + column));
      const int x0 = column * kTileSize;
      const int y0 = row * kTileSize;
      const TileRect rect{x0, y0, std::min(x0 + kTileSize, options.width),
                          std::min(y0 + kTileSize, options.height)};
      // The part of the tile inside the region, from the region's top-left corner.
      const TileRect kept{
          std::max(rect.x0, region.x0) - region.x0, std::max(rect.y0, region.y0) - region.y0,
          std::min(rect.x1, region.x1) - region.x0, std::min(rect.y1, region.y1) - region.y0};
      RenderedImage& shaded = options.keepImage ? image : tileImage;
      if (!options.keepImage) {
        tileImage.width = kept.x1 - kept.x0;
        tileImage.height = kept.y1 - kept.y0;
        tileImage.left = region.x0 + kept.x0;
        tileImage.top = region.y0 + kept.y0;
        tileImage.regionX = kept.x0;
        tileImage.regionY = kept.y0;
        const std::size_t pixels = static_cast<std::size_t>(tileImage.width) * tileImage.height;
        tileImage.colour.resize(pixels);
        tileImage.attenuation.resize(pixels * inputs.lights.size());
      }
      if (!ShadeTile(shader, rect, region, shaded, options.stopRequested)) break;
      if (options.tileDone) options.tileDone(shaded, kept);
      ++done;
    }
    counts[index] = shader.stats;
    running.End();
  };
  std::vector<std::thread> workers;
  workers.reserve(options.threads);
  try {
    for (int i = 0; i < options.threads; ++i)
      workers.emplace_back(work, i);
  } catch (const std::system_error& error) {
    // The threads already started take no further tile.
    next = tiles;
    for (std::thread& worker : workers)
      worker.join();
    throw std::runtime_error("cannot start render thread " + std::to_string(workers.size() + 1) +
                             " of " + std::to_string(options.threads) + ": " + error.what());
  }
  if (options.progress) ReportProgress(done, tiles, running, options.progress);
  for (std::thread& worker : workers)
    worker.join();

  for (const RenderStats& count : counts) {
    stats.shadedPoints += count.shadedPoints;
    stats.shadowRays += count.shadowRays;
    stats.secondPassPoints += count.secondPassPoints;
  }
  return image;
}
