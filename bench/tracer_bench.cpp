// The engine's cost per shadow ray against bare Embree. The same incoherent shadow rays, from
// random points of a large area light to random points of a bumpy ground under a canopy of small
// leaves (over 160,000 triangles), go through TraceShadowRay and through rtcOccluded1 on a scene
// of the same triangles built with the engine's build quality. The rules of the engine's rays are
// those that change no answer (two-sided, no coplanar skip), so that both do the same work; the
// program checks that they agree, and after the runs prints the ratio of the median times.
// Interleaved repetitions on one pinned core keep the two figures comparable on a busy machine:
//
//   taskset -c 5 tracer_bench --benchmark_filter='BM_EngineTraceShadowRay$|BM_BareOccluded1'
//       --benchmark_repetitions=31 --benchmark_min_time=0.1
//       --benchmark_enable_random_interleaving=true
#include <benchmark/benchmark.h>
#include <embree3/rtcore.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/bare_scene.h"
#include "bench/median_reporter.h"
#include "engine/vantor_engine.h"
#include "tests/fixtures/tracer_scene.h"
#include "tracer/trace_scene.h"

namespace {

constexpr int kGridCells = 256;    // the ground: 256 x 256 cells of two triangles
constexpr int kLeaves = 30000;     // small triangles floating above it
constexpr int kRays = 1 << 16;     // traced in turn, over and over
constexpr float kRayBias = 0.01f;  // rays stop this short of the ground

struct BenchRay {
  engineShadowRay ray;
  float segmentLength;
  int face;  // the ground face shaded
  Point3 point;
};

float GroundHeight(float x, float z) {
  return 0.6f * std::sin(0.31f * x) * std::cos(0.23f * z) + 0.2f * std::sin(1.7f * x + z);
}

struct Bench {
  TracerItem ground, leaves;  // the leaves' material 1 is tinted
  TracerGlobals globals;
  std::vector<BenchRay> rays;
  VantorEngine* engine = nullptr;
  std::unique_ptr<BareScene> bare;

  Bench() {
    BuildGround();
    BuildLeaves();
    globals.items = {&ground, &leaves};
    BuildRays();
    engine = NewRayEngine();
    bare = std::make_unique<BareScene>(globals);
  }
  ~Bench() { engine->DeleteThis(); }

  void BuildGround() {
    const float cell = 100.0f / kGridCells;
    auto at = [&](int i, int j) {
      const float x = -50.0f + cell * i, z = -50.0f + cell * j;
      return Point3(x, GroundHeight(x, z), z);
    };
    for (int i = 0; i < kGridCells; ++i) {
      for (int j = 0; j < kGridCells; ++j) {
        ground.AddQuad(at(i, j), at(i, j + 1), at(i + 1, j + 1), at(i + 1, j));
      }
    }
  }

  void BuildLeaves() {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> across(-50, 50), height(2, 8), offset(-0.5f, 0.5f);
    for (int i = 0; i < kLeaves; ++i) {
      const Point3 c(across(rng), height(rng), across(rng));
      auto corner = [&] { return c + Point3(offset(rng), offset(rng), offset(rng)); };
      const Point3 a = corner(), b = corner(), d = corner();
      leaves.AddTriangle(a, b, d, 1);
    }
    leaves.filters[1] = Color(0.8f, 0.9f, 0.7f);
  }

  // Random ground points, each seen from a random point of a 60 x 60 light 30 units up.
  void BuildRays() {
    std::mt19937 rng(11);
    const Mesh& mesh = *ground.mesh;
    std::uniform_int_distribution<int> face(0, mesh.numFaces - 1);
    std::uniform_real_distribution<float> unit(0, 1), light(-30, 30);
    for (int r = 0; r < kRays; ++r) {
      const int f = face(rng);
      float u = unit(rng), v = unit(rng);
      if (u + v > 1) u = 1 - u, v = 1 - v;
      const Face& tri = mesh.faces[f];
      const Point3 &a = mesh.verts[tri.v[0]], &b = mesh.verts[tri.v[1]], &c = mesh.verts[tri.v[2]];
      const Point3 point = a + (b - a) * u + (c - a) * v;
      const Point3 origin(light(rng), 30, light(rng));
      rays.push_back({{origin, Normalize(point - origin)}, Length(point - origin), f, point});
    }
  }
};

Bench& TheBench() {
  static Bench bench;
  return bench;
}

// The packet as the module keeps it for one shading context, rewritten per ray.
struct EngineRays {
  explicit EngineRays(Bench& bench, std::uint8_t twoSided, int skipCoplanar)
      : packet(&info, nullptr, &sc, 0.0f) {
    sc.renderGlobals = &bench.globals;
    packet.rayKind = 1;
    packet.castersOnly = 1;
    packet.instanceIndex = 0;
    packet.twoSidedFlag = twoSided;
    packet.skipCoplanarFlag = skipCoplanar;
    packet.coplanarLimit = 0.9f;
    bench.engine->BeginShadowQuery(sc);
  }
  const engineShadowRay& Prepare(const BenchRay& r) {
    sc.faceIndex = r.face;
    sc.point = r.point;
    packet.faceIndex = r.face;
    packet.rayOrigin = r.ray.origin;
    packet.rayDirection = r.ray.direction;
    packet.segmentLength = r.segmentLength;
    packet.limitDistance = r.segmentLength - kRayBias;
    ray = r.ray;
    return ray;
  }

  ScriptedShadeContext sc;
  IntersectionInfo info;
  ISectPacket packet;
  engineShadowRay ray;
};

bool BareOccluded(const BareScene& bare, const BenchRay& r) {
  return bare.Occluded(r.ray, 0.0f, r.segmentLength - kRayBias);
}

void TraceThroughEngine(benchmark::State& state, std::uint8_t twoSided, int skipCoplanar) {
  Bench& bench = TheBench();
  EngineRays engineRays(bench, twoSided, skipCoplanar);
  std::size_t next = 0;
  for (auto _ : state) {
    const engineShadowRay& ray = engineRays.Prepare(bench.rays[next]);
    next = (next + 1) % kRays;
    benchmark::DoNotOptimize(
        bench.engine->TraceShadowRay(ray, engineRays.sc, engineRays.packet, 1));
  }
}

void BM_EngineTraceShadowRay(benchmark::State& state) {
  TraceThroughEngine(state, 1, 0);
}
BENCHMARK(BM_EngineTraceShadowRay);

void BM_BareOccluded1(benchmark::State& state) {
  Bench& bench = TheBench();
  std::size_t next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(BareOccluded(*bench.bare, bench.rays[next]));
    next = (next + 1) % kRays;
  }
}
BENCHMARK(BM_BareOccluded1);

// For information: the module's default rules, one-sided with the coplanar skip. The engine
// builds its culled scene for one-sided rays once it has traced 128 rays for each face, here
// some 20.6 million rays into this benchmark's runs (the other paths' rays are two-sided): the
// repetitions before and after that measure two engines, and their median depends on how long
// the run is.
void BM_EngineTraceShadowRayDefaultRules(benchmark::State& state) {
  TraceThroughEngine(state, 0, 1);
}
BENCHMARK(BM_EngineTraceShadowRayDefaultRules);

// For information: filtered rays, which pass every leaf (all tinted) on their way.
void BM_EngineTraceShadowRayFiltered(benchmark::State& state) {
  Bench& bench = TheBench();
  EngineRays engineRays(bench, 1, 0);
  std::size_t next = 0;
  for (auto _ : state) {
    const engineShadowRay& ray = engineRays.Prepare(bench.rays[next]);
    next = (next + 1) % kRays;
    Color filter(1, 1, 1);
    benchmark::DoNotOptimize(
        bench.engine->TraceShadowRayFiltered(ray, filter, engineRays.sc, engineRays.packet, 1));
  }
}
BENCHMARK(BM_EngineTraceShadowRayFiltered);

// For information: a new frame's scene, from the update to the first query.
void BM_EngineSceneBuild(benchmark::State& state) {
  Bench& bench = TheBench();
  ScriptedShadeContext sc;
  sc.renderGlobals = &bench.globals;
  ExclList exclusions;
  for (auto _ : state) {
    bench.engine->SetShadowExclusions(&exclusions);
    benchmark::DoNotOptimize(bench.engine->BeginShadowQuery(sc));
  }
}
BENCHMARK(BM_EngineSceneBuild)->Unit(benchmark::kMillisecond);

// Both paths must give the same answers before their times mean anything.
void CheckAgreement(Bench& bench) {
  EngineRays engineRays(bench, 1, 0);
  int engineBlocked = 0, bareBlocked = 0, disagree = 0;
  for (const BenchRay& r : bench.rays) {
    const engineShadowRay& ray = engineRays.Prepare(r);
    const bool e = bench.engine->TraceShadowRay(ray, engineRays.sc, engineRays.packet, 1) != 0;
    const bool b = BareOccluded(*bench.bare, r);
    engineBlocked += e;
    bareBlocked += b;
    disagree += e != b;
  }
  std::printf("%d triangles; of %d rays the engine blocks %d, bare Embree %d; %d disagree\n",
              bench.ground.mesh->numFaces + bench.leaves.mesh->numFaces, kRays, engineBlocked,
              bareBlocked, disagree);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  CheckAgreement(TheBench());
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double engine = reporter.Median("BM_EngineTraceShadowRay");
  const double bare = reporter.Median("BM_BareOccluded1");
  if (engine > 0.0 && bare > 0.0) {
    std::printf("median per ray: engine %.1f ns, bare rtcOccluded1 %.1f ns, ratio %.3f\n", engine,
                bare, engine / bare);
  }
  benchmark::Shutdown();
  return 0;
}
