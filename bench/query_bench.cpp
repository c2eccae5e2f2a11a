// The module's own cost of a shadow query, per query and per traced ray, for every mode, opaque
// and transparent, through the direct query and through a sampler. The engine answers at once,
// from where the ray crosses a half-plane occluder, so that some points lie in the penumbra; its
// own cost per ray is measured beside them, on the same rays.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "render/empty_scene.h"
#include "render/shade_context.h"
#include "shadowgen/area_shadow_params.h"
#include "shadowgen/vantor_shadow_gen.h"
#include "tests/fixtures/test_shadow_type.h"

namespace {

// An occluder filling the half-plane x > 0 at height z = 5 of camera space; it passes half of
// the light in each channel, less in blue. It answers without a branch on the ray: in the
// penumbra the answers follow no pattern that a predictor learns, and a stub that branched on
// them would mispredict more between the module's work than in a loop of its own, so that the
// figures net of it would hold its mispredictions. It writes its filter colour whatever it
// answers, which the module reads only when it is told of something in the way.
class InstantEngine : public VantorEngine {
 public:
  int BeginShadowQuery(ShadeContext&) override { return 1; }
  void SetShadowExclusions(ExclList*) override {}
  int ShadowQueryEnabled() override { return 1; }
  int TraceShadowRay(const engineShadowRay& ray, ShadeContext&, ISectPacket&, int) override {
    Count(ray);
    return Blocked(ray);
  }
  int TraceShadowRayFiltered(const engineShadowRay& ray, Color& filter, ShadeContext&, ISectPacket&,
                             int) override {
    Count(ray);
    filter = Color(0.5f, 0.5f, 0.25f);
    return Blocked(ray);
  }

  Class_ID ClassID() override { return Class_ID(0x7e57e461, 4); }
  void DeleteThis() override { delete this; }
  ReferenceTarget* Clone(RemapDir&) override { return new InstantEngine; }

  std::int64_t rays = 0;
  std::vector<engineShadowRay>* recorded = nullptr;  // when set, every ray traced

 private:
  void Count(const engineShadowRay& ray) {
    ++rays;
    if (recorded != nullptr) recorded->push_back(ray);
  }

  static int Blocked(const engineShadowRay& ray) {
    if (ray.direction.z == 0.0f) return 0;
    const float t = (5.0f - ray.origin.z) / ray.direction.z;
    return static_cast<int>(t > 0.0f) & static_cast<int>(ray.origin.x + t * ray.direction.x > 0.0f);
  }
};

// A light 10 units above the ground plane z = 0, looking down, with the default parameters and
// the instant engine; the shaded points run across the occluder's edge, on no item, their receiver
// spanned by x and y.
struct Scene {
  explicit Scene(int mode, int transparent) {
    sc.footprintRight = Point3(1, 0, 0);
    sc.footprintDown = Point3(0, 1, 0);
    type.SetMain(kShadowModeParam, mode);
    type.SetOptimization(kShadowTransparentParam, transparent);
    desc.position = Point3(0, 0, 10);
    Matrix3 lightToWorld;
    lightToWorld.SetTrans(desc.position);
    generator = type.MakeGenerator(&desc);
    generator->Update(0, RendContext(), &globals, lightToWorld);
    generator->UpdateForView(Matrix3());
    for (int i = 0; i < 256; ++i)
      points.push_back(Point3(-20.0f + 40.0f * i / 256, 1, 0));
  }

  TestShadowType type{new InstantEngine};
  LightRenderDesc desc;
  EmptyRenderGlobals globals;
  TestShadowType::GeneratorPtr generator;
  std::vector<Point3> points;
  PixelShadeContext sc;
};

void ReportRays(benchmark::State& state, const InstantEngine& engine) {
  const double rays = static_cast<double>(engine.rays);
  state.counters["rays/query"] = benchmark::Counter(rays, benchmark::Counter::kAvgIterations);
  state.counters["time/ray"] =
      benchmark::Counter(rays, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_ShadowQuery(benchmark::State& state) {
  Scene scene(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  std::size_t i = 0;
  for (auto _ : state) {
    scene.sc.point = scene.points[i++ % scene.points.size()];
    Color colour(1, 1, 1);
    benchmark::DoNotOptimize(scene.generator->ShadowQuery(scene.sc, Point3(0, 0, 1), colour));
    benchmark::DoNotOptimize(colour);
  }
  ReportRays(state, scene.type.engine<InstantEngine>());
}

void BM_SamplerQuery(benchmark::State& state) {
  Scene scene(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  alignas(8) unsigned char memory[kSamplerSize];
  AreaShadowSampler* sampler = scene.generator->InitializeSampler(memory, scene.sc, true);
  std::size_t i = 0;
  for (auto _ : state) {
    scene.sc.point = scene.points[i++ % scene.points.size()];
    Color colour(1, 1, 1);
    benchmark::DoNotOptimize(
        sampler->SampleShadow(scene.sc, scene.desc.position, Point3(0, 0, 1), colour));
    benchmark::DoNotOptimize(colour);
  }
  ReportRays(state, scene.type.engine<InstantEngine>());
}

// The instant engine alone, through the same virtual calls, on the rays that the sampler traces
// in the same mode: its share of the figures above, which the module's own work is net of.
void BM_InstantEngineAlone(benchmark::State& state) {
  const int transparent = static_cast<int>(state.range(1));
  Scene scene(static_cast<int>(state.range(0)), transparent);
  InstantEngine& instant = scene.type.engine<InstantEngine>();
  std::vector<engineShadowRay> rays;
  instant.recorded = &rays;
  alignas(8) unsigned char memory[kSamplerSize];
  AreaShadowSampler* sampler = scene.generator->InitializeSampler(memory, scene.sc, true);
  for (const Point3& point : scene.points) {
    scene.sc.point = point;
    Color colour(1, 1, 1);
    sampler->SampleShadow(scene.sc, scene.desc.position, Point3(0, 0, 1), colour);
  }
  instant.recorded = nullptr;
  instant.rays = 0;
  VantorEngine& engine = instant;
  IntersectionInfo info;
  ISectPacket packet(&info, nullptr, &scene.sc, 0.0f);
  for (auto _ : state) {
    for (const engineShadowRay& ray : rays) {
      Color filter(1, 1, 1);
      benchmark::DoNotOptimize(transparent
                                   ? engine.TraceShadowRayFiltered(ray, filter, scene.sc, packet, 1)
                                   : engine.TraceShadowRay(ray, scene.sc, packet, 1));
      benchmark::DoNotOptimize(filter);
    }
  }
  ReportRays(state, instant);
}

BENCHMARK(BM_ShadowQuery)->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1}})->ArgNames({"mode", "transp"});
BENCHMARK(BM_SamplerQuery)->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1}})->ArgNames({"mode", "transp"});
BENCHMARK(BM_InstantEngineAlone)->ArgsProduct({{1, 2, 3, 4}, {0, 1}})->ArgNames({"mode", "transp"});

}  // namespace
