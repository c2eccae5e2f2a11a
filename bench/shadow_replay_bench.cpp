// The engine's cost per shadow ray against bare Embree, on the default scene's own rays. A
// one-thread render of the default scene (kRecordWidth x kRecordHeight) records every shadow ray
// that the module traces, with its packet's rules and its shading context; the rays are then
// replayed, in the order they were traced, through a fresh engine and through rtcOccluded1 on a
// bare scene of the same camera-space triangles, built with the engine's build quality.
//
// A packet is replayed as the module keeps it: made anew for each query (each shading context)
// and its ray fields rewritten before every ray of the query, so that whatever the engine keeps
// per packet or per shading context is exercised as in the render.
//
// - BM_ReplayBareOccluded1: rtcOccluded1 over the packet's span, no filter function;
// - BM_ReplayBareOneSided: the same with a filter function that passes the faces whose back the
//   light sees, and nothing else: what the one-sided rule costs Embree by itself, as it sends the
//   ray on through the tree after such a face;
// - BM_ReplayEngineSameRules: TraceShadowRay, two-sided, no coplanar skip: the work of bare
//   Embree, and the same answers (checked);
// - BM_ReplayEngineDefaultRules: TraceShadowRay with the recorded rules (one-sided, coplanar
//   skip), opaque;
// - BM_ReplayEngineFiltered: the rays as the render traced them, filtered, with the recorded
//   rules; the answers are checked against those of the render.
//
// The ratios of the medians are printed after the runs, and then the ratios of the paths taking
// turns at all the rays (PrintPairedRatios), which hold steadier on a busy machine. Interleaved
// repetitions on one pinned core:
//
//   taskset -c 5 build/bin/shadow_replay_bench --benchmark_repetitions=21
//       --benchmark_min_time=0.2 --benchmark_enable_random_interleaving=true
#include <benchmark/benchmark.h>
#include <embree3/rtcore.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/bare_scene.h"
#include "bench/median_reporter.h"
#include "engine/vantor_engine.h"
#include "render/camera.h"
#include "render/frame.h"
#include "render/plugin_module.h"
#include "render/render_lights.h"
#include "render/renderer.h"
#include "render/shade_context.h"
#include "render/view_scene.h"
#include "scene/default_scene.h"
#include "tracer/trace_scene.h"

namespace {

constexpr int kRecordWidth = 480;
constexpr int kRecordHeight = 270;
// The shadow type's engine is its reference 2.
constexpr int kEngineReference = 2;

// One traced shadow ray, what its packet and shading context held, and the engine's answer.
struct RecordedRay {
  engineShadowRay ray;
  bool firstOfQuery;  // the module made a new packet for this ray's query
  bool filtered;      // traced by TraceShadowRayFiltered
  // The packet.
  float startDistance, limitDistance, segmentLength, coplanarLimit;
  int instanceIndex, faceIndex, skipCoplanar;
  std::uint8_t twoSided;
  // The shading context.
  Point3 shadedPoint;
  int scInstance, scFace;
  // The answer.
  int blocked;
  Color filter;
};

// Stands between a shadow type and its engine and keeps a record of every ray. A query's first
// ray is told by its shading context or packet differing from the last ray's: the module makes a
// packet per query, and the renderer shades one point per query.
class RecordingEngine : public VantorEngine {
 public:
  RecordingEngine(VantorEngine* inner, std::vector<RecordedRay>& rays) : inner(inner), rays(rays) {}

  int BeginShadowQuery(ShadeContext& sc) override { return inner->BeginShadowQuery(sc); }
  void SetShadowExclusions(ExclList* exclusions) override {
    inner->SetShadowExclusions(exclusions);
  }
  int ShadowQueryEnabled() override { return inner->ShadowQueryEnabled(); }
  int TraceShadowRay(const engineShadowRay& ray, ShadeContext& sc, ISectPacket& packet,
                     int flags) override {
    RecordedRay& r = Record(ray, sc, packet, false);
    r.blocked = inner->TraceShadowRay(ray, sc, packet, flags);
    return r.blocked;
  }
  int TraceShadowRayFiltered(const engineShadowRay& ray, Color& filter, ShadeContext& sc,
                             ISectPacket& packet, int flags) override {
    RecordedRay& r = Record(ray, sc, packet, true);
    r.blocked = inner->TraceShadowRayFiltered(ray, filter, sc, packet, flags);
    r.filter = filter;
    return r.blocked;
  }

  Class_ID ClassID() override { return Class_ID(0x5a1e0c2d, 0x00000201); }
  void DeleteThis() override { delete this; }
  ReferenceTarget* Clone(RemapDir&) override { return nullptr; }
  int NumRefs() override { return 1; }
  ReferenceTarget* GetReference(int i) override { return i == 0 ? inner : nullptr; }

 protected:
  void SetReference(int i, ReferenceTarget* target) override {
    if (i == 0) inner = static_cast<VantorEngine*>(target);
  }

 private:
  RecordedRay& Record(const engineShadowRay& ray, ShadeContext& sc, const ISectPacket& packet,
                      bool filtered) {
    RecordedRay r{};
    r.ray = ray;
    r.filtered = filtered;
    r.startDistance = packet.startDistance;
    r.limitDistance = packet.limitDistance;
    r.segmentLength = packet.segmentLength;
    r.coplanarLimit = packet.coplanarLimit;
    r.instanceIndex = packet.instanceIndex;
    r.faceIndex = packet.faceIndex;
    r.skipCoplanar = packet.skipCoplanarFlag;
    r.twoSided = packet.twoSidedFlag;
    r.shadedPoint = sc.ShadedPoint();
    r.scInstance = sc.InstanceIndex();
    r.scFace = sc.FaceIndex();
    r.firstOfQuery = rays.empty() || &packet != lastPacket ||
                     r.scInstance != rays.back().scInstance || r.scFace != rays.back().scFace ||
                     !(r.shadedPoint == rays.back().shadedPoint);
    lastPacket = &packet;
    rays.push_back(r);
    return rays.back();
  }

  VantorEngine* inner = nullptr;  // reference 0
  std::vector<RecordedRay>& rays;
  const ISectPacket* lastPacket = nullptr;
};

ClassDesc2& AreaShadowClass(const PluginModule& module) {
  ClassDesc2* classDesc = module.AreaShadowClassDesc();
  if (classDesc == nullptr) throw std::runtime_error("the module offers no shadow type");
  return *classDesc;
}

// The default scene's frame, kept for the replay, and the shadow rays of its render.
struct Recording {
  PluginModule module{DefaultModulePath()};
  ClassDesc2& classDesc = AreaShadowClass(module);
  Scene scene = DefaultScene(classDesc);
  Frame frame{scene};
  std::vector<RecordedRay> rays;

  Recording() {
    std::vector<std::unique_ptr<RenderLight>> lights;
    for (const SceneLight& light : scene.lights) {
      lights.push_back(
          std::make_unique<RenderLight>(classDesc, light, std::span<const ParameterSetting>()));
      ShadowType& shadowType = lights.back()->Shadow();
      auto* engine = static_cast<VantorEngine*>(shadowType.GetReference(kEngineReference));
      auto* recorder = new RecordingEngine(nullptr, rays);
      recorder->ReplaceReference(0, engine);
      shadowType.ReplaceReference(kEngineReference, recorder);
    }
    const Camera camera(scene.camera, kRecordWidth, kRecordHeight);
    frame.SetView(camera.WorldToCam());
    for (const auto& light : lights)
      light->Update(frame, camera.WorldToCam(), 0);
    const EmbreeDevice device;
    const ViewScene view(device, frame);
    RenderOptions options;
    options.width = kRecordWidth;
    options.height = kRecordHeight;
    RenderStats stats;
    RenderFrame({frame, view, camera, lights, scene.ambient, scene.background}, options, stats);
  }
};

struct Replay {
  Recording recording;
  BareScene bare{recording.frame};
  VantorEngine* engine = NewRayEngine();
  ExclList exclusions;

  Replay() { engine->SetShadowExclusions(&exclusions); }
  ~Replay() { engine->DeleteThis(); }
};

Replay& TheReplay() {
  static Replay replay;
  return replay;
}

// The ways a recorded ray is replayed.
enum class Path { bare, bareOneSided, engineSameRules, engineDefaultRules, engineFiltered };
// The paths measured against bare rtcOccluded1.
constexpr Path kMeasuredPaths[] = {Path::bareOneSided, Path::engineSameRules,
                                   Path::engineDefaultRules, Path::engineFiltered};

const char* PathName(Path path) {
  switch (path) {
    case Path::bare:
      return "BM_ReplayBareOccluded1";
    case Path::bareOneSided:
      return "BM_ReplayBareOneSided";
    case Path::engineSameRules:
      return "BM_ReplayEngineSameRules";
    case Path::engineDefaultRules:
      return "BM_ReplayEngineDefaultRules";
    case Path::engineFiltered:
      return "BM_ReplayEngineFiltered";
  }
  return "";
}

// One path's replay: the module's side of it, a shading context and the packet of the current
// query. Bare Embree takes its ray's span from the packet too, so that every path pays the same
// for the module's side and the ratios are the engine's own.
class Replayer {
 public:
  Replayer(Replay& replay, Path path) : replay(replay), path(path) {
    sc.renderGlobals = &replay.recording.frame;
    if (ThroughEngine()) replay.engine->BeginShadowQuery(sc);
  }
  Replayer(const Replayer&) = delete;
  Replayer& operator=(const Replayer&) = delete;

  // Non-zero when the ray is blocked; filter as TraceShadowRayFiltered leaves it.
  int Trace(const RecordedRay& r, Color& filter) {
    Prepare(r);
    if (!ThroughEngine()) {
      const float nearest = std::max(packet.startDistance, 0.0f);
      const bool blocked = path == Path::bare
                               ? replay.bare.Occluded(r.ray, nearest, packet.limitDistance)
                               : replay.bare.OccludedOneSided(r.ray, nearest, packet.limitDistance);
      return blocked ? 1 : 0;
    }
    if (path == Path::engineFiltered && r.filtered)
      return replay.engine->TraceShadowRayFiltered(r.ray, filter, sc, packet, 1);
    return replay.engine->TraceShadowRay(r.ray, sc, packet, 1);
  }

 private:
  bool ThroughEngine() const { return path != Path::bare && path != Path::bareOneSided; }

  void Prepare(const RecordedRay& r) {
    if (r.firstOfQuery) {
      const bool sameRules = path == Path::engineSameRules;
      sc.instance = r.scInstance;
      sc.face = r.scFace;
      sc.point = r.shadedPoint;
      packet = ISectPacket(&info, nullptr, &sc, r.startDistance);
      packet.rayKind = 1;
      packet.castersOnly = 1;
      packet.instanceIndex = r.instanceIndex;
      packet.faceIndex = r.faceIndex;
      packet.coplanarLimit = r.coplanarLimit;
      packet.twoSidedFlag = sameRules ? 1 : r.twoSided;
      packet.skipCoplanarFlag = sameRules ? 0 : r.skipCoplanar;
    }
    packet.rayOrigin = r.ray.origin;
    packet.rayDirection = r.ray.direction;
    packet.segmentLength = r.segmentLength;
    packet.limitDistance = r.limitDistance;
  }

  Replay& replay;
  Path path;
  PixelShadeContext sc;
  IntersectionInfo info;
  ISectPacket packet{&info, nullptr, &sc, 0.0f};
};

// Each benchmark replays from the first ray, so that every query starts with its first ray.
void ReplayRays(benchmark::State& state, Path path) {
  Replay& replay = TheReplay();
  const std::vector<RecordedRay>& rays = replay.recording.rays;
  Replayer replayer(replay, path);
  std::size_t next = 0;
  for (auto _ : state) {
    Color filter(1, 1, 1);
    benchmark::DoNotOptimize(replayer.Trace(rays[next], filter));
    if (++next == rays.size()) next = 0;
  }
}

void BM_ReplayBareOccluded1(benchmark::State& state) {
  ReplayRays(state, Path::bare);
}
BENCHMARK(BM_ReplayBareOccluded1);

void BM_ReplayBareOneSided(benchmark::State& state) {
  ReplayRays(state, Path::bareOneSided);
}
BENCHMARK(BM_ReplayBareOneSided);

void BM_ReplayEngineSameRules(benchmark::State& state) {
  ReplayRays(state, Path::engineSameRules);
}
BENCHMARK(BM_ReplayEngineSameRules);

void BM_ReplayEngineDefaultRules(benchmark::State& state) {
  ReplayRays(state, Path::engineDefaultRules);
}
BENCHMARK(BM_ReplayEngineDefaultRules);

void BM_ReplayEngineFiltered(benchmark::State& state) {
  ReplayRays(state, Path::engineFiltered);
}
BENCHMARK(BM_ReplayEngineFiltered);

// The replayed answers must be the render's, and those of the same rules bare Embree's, before
// the times mean anything. The one rule that the same rules keep is that the shaded face never
// shadows itself, which bare Embree does not know: a ray that meets its own shaded face is
// blocked there by bare Embree alone. The default scene's rays hold one such ray; with the rule
// left out of the engine, no answer differs.
void CheckAnswers(Replay& replay) {
  Replayer bare(replay, Path::bare), same(replay, Path::engineSameRules),
      recorded(replay, Path::engineFiltered);
  long queries = 0, sameDiffer = 0, recordedDiffer = 0;
  for (const RecordedRay& r : replay.recording.rays) {
    queries += r.firstOfQuery;
    Color unused, filter(1, 1, 1);
    sameDiffer += (same.Trace(r, unused) != 0) != (bare.Trace(r, unused) != 0);
    const int blocked = recorded.Trace(r, filter);
    recordedDiffer += blocked != r.blocked || (r.filtered && blocked != 0 && !(filter == r.filter));
  }
  std::printf(
      "%zu shadow rays of %ld queries recorded at %dx%d; answers that differ: %ld from bare "
      "Embree with the same rules, %ld from the render's\n",
      replay.recording.rays.size(), queries, kRecordWidth, kRecordHeight, sameDiffer,
      recordedDiffer);
}

// The paths take turns at replaying all the rays, round after round, and each round's times are
// divided by its bare time. A neighbour that loads the machine for a while slows the paths of a
// round alike, so these ratios hold steady where the ratio of the medians of separate runs drifts
// with the load. Each path replays every ray once a round, as the render traces it once: between
// two paths' turns at a ray all the others are traced, so that no path finds in the caches the
// part of the tree that another has just read for the same rays. The order of the paths turns by
// one from round to round, so that each path takes each place in a round as often.
void PrintPairedRatios(Replay& replay) {
  constexpr int kRounds = 15;
  const std::vector<RecordedRay>& rays = replay.recording.rays;
  std::vector<std::unique_ptr<Replayer>> replayers;
  replayers.push_back(std::make_unique<Replayer>(replay, Path::bare));
  for (Path path : kMeasuredPaths)
    replayers.push_back(std::make_unique<Replayer>(replay, path));
  const std::size_t paths = replayers.size();
  auto timeTurn = [&](Replayer& replayer) {
    const auto start = std::chrono::steady_clock::now();
    for (const RecordedRay& r : rays) {
      Color filter(1, 1, 1);
      benchmark::DoNotOptimize(replayer.Trace(r, filter));
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  std::vector<std::vector<double>> ratios(paths - 1);
  std::vector<double> times(paths);
  for (std::size_t round = 0; round < kRounds; ++round) {
    for (std::size_t k = 0; k < paths; ++k) {
      const std::size_t p = (k + round) % paths;
      times[p] = timeTurn(*replayers[p]);
    }
    for (std::size_t p = 1; p < paths; ++p)
      ratios[p - 1].push_back(times[p] / times[0]);
  }
  for (std::size_t p = 1; p < paths; ++p) {
    std::printf("all rays in turn, %d rounds, median ratio to bare rtcOccluded1: %s %.3f\n",
                kRounds, PathName(kMeasuredPaths[p - 1]), Median(ratios[p - 1]));
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Replay& replay = TheReplay();
  CheckAnswers(replay);
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double bare = reporter.Median(PathName(Path::bare));
  for (Path path : kMeasuredPaths) {
    const double measured = reporter.Median(PathName(path));
    if (measured > 0.0 && bare > 0.0) {
      std::printf("median per ray: %s %.1f ns, bare rtcOccluded1 %.1f ns, ratio %.3f\n",
                  PathName(path), measured, bare, measured / bare);
    }
  }
  PrintPairedRatios(replay);
  benchmark::Shutdown();
  return 0;
}
