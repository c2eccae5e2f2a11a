// One light's shadow rays without the faces that cannot stop them. A one-sided ray passes every
// face whose back the light sees, and a light's rays start on the light: a face whose plane has
// the whole region of the light's ray origins behind it is met, if at all, from behind by every
// such ray. Embree has no back-face culling of its own (not in Debian's build), so each of those
// faces costs a call of the filter and a walk on through the tree; a culled scene leaves them
// out, which takes about half the faces of a closed mesh out of the light's way.
//
// A culled face is one that no covered ray could be stopped by, whatever the rounding: its plane
// must lie behind the whole region by a margin far above the rounding of Embree's intersection
// and of the blocking rules' sign test (see culled_scenes.cpp). Every kept face is tested by the
// same arithmetic in both trees, and Embree's walk through a tree takes in every face that its
// triangle test would accept, so a covered ray gets the answer that the frame's scene gives it,
// bit for bit (the tests aim rays at faces' corners and edges too); only a filtered ray that
// crosses three or more transparent faces is traced again in the frame's scene, since the culled
// scene's tree may meet them in another order, and the product of three filters depends on it.
//
// The region is learned: the box around the origins of kLearnedRays of the first one-sided rays
// of the light's engine in a frame (a ray that finds the learner busy is passed by), with room
// for the jitter of later samples, and the farthest of their reaches, with room too. Once the
// culled scene is built (see CullingLearner), the rays inside the region take it, the others the
// frame's scene.
#pragma once

#include <embree3/rtcore.h>

#include <atomic>
#include <cstdint>
#include <mutex>

#include "engine/vantor_engine.h"
#include "host/host_heap.h"
#include "tracer/ray_registers.h"
#include "tracer/trace_scene.h"

// Where a light's rays start and how far they reach: origins in the box [lower, upper], ends
// within farthest of them along a direction whose coordinates are at most kMostDirection in size.
struct RayReach {
  float lower[3], upper[3];
  float farthest;
};

// A unit direction's coordinates are at most 1, and rounding may take one a little past it.
inline constexpr float kMostDirection = 1.001f;

// The faces of a frame's scene that rays within a reach may be stopped by, in a scene of their
// own. Geometry ids are instance indices, as in the frame's scene; a primitive id names the
// item's face through Face.
class CulledScene : public OrlaHeapOperators {
 public:
  static constexpr std::uint64_t kLeastCulledShare = 8;

  // Null when the reach culls fewer than one face in kLeastCulledShare, whose second tree would
  // save too little for its time and memory, or when the scene cannot be built.
  static CulledScene* Build(RTCDevice device, const TraceScene& scene, const RayReach& reach);

  CulledScene(const CulledScene&) = delete;
  CulledScene& operator=(const CulledScene&) = delete;
  ~CulledScene();

  // Whether the ray, which reaches farthest along it, lies within the reach.
  bool Covers(const engineShadowRay& ray, float farthest) const {
    const RayRegisters r = LoadRayRegisters(ray);
    const int inside = _mm_movemask_ps(_mm_and_ps(_mm_cmpge_ps(r.first, firstLower),
                                                  _mm_cmple_ps(r.first, firstUpper))) &
                       _mm_movemask_ps(_mm_and_ps(_mm_cmpge_ps(r.last, lastLower),
                                                  _mm_cmple_ps(r.last, lastUpper)));
    return (inside == 0b1111) & (farthest <= reachLength);
  }

  RTCScene Handle() const { return handle; }
  // The item's face that primitive prim of the item's geometry is.
  std::uint32_t Face(std::uint32_t item, std::uint32_t prim) const { return faces[item][prim]; }

 private:
  CulledScene(const RayReach& reach, std::uint32_t items);
  bool MakeScene(RTCDevice device);
  // Adds the faces of item index that keep[f] keeps.
  bool AddItem(RTCDevice device, const ItemGeometry& item, std::uint32_t index,
               const std::uint8_t* keep);

  float reachLength;  // the reach's farthest
  // Covers' bounds on the ray's registers (tracer/ray_registers.h): the reach's box, and the
  // direction's coordinates.
  __m128 firstLower, firstUpper, lastLower, lastUpper;
  std::uint32_t numItems;
  RTCScene handle = nullptr;
  std::uint32_t** faces = nullptr;  // faces[item][prim]; null for an item without faces here
};

// The culled scene of one light's engine in one frame: the box learned from its first one-sided
// rays (see the top), and the scene then built once, by the thread that finds the light's rays
// counted enough, while the others go on through the frame's scene. A build takes about a
// microsecond of one core a face, and a covered ray saves a few nanoseconds, so the scene is built
// only once the light has traced raysBeforeBuild rays, some hundred a face of the frame's scene: a
// frame that traces few rays beside its faces, such as a small preview of a heavy scene, builds
// none. Safe to call from the threads of a render at once.
class CullingLearner {
 public:
  // The rays whose origins make the box.
  static constexpr int kLearnedRays = 256;
  // The rays traced for each face of the frame's scene before the culled scene is built.
  static constexpr std::uint64_t kRaysPerFace = 128;

  CullingLearner(RTCDevice device, std::uint64_t raysBeforeBuild)
      : device(device), raysBeforeBuild(raysBeforeBuild) {}
  CullingLearner(const CullingLearner&) = delete;
  CullingLearner& operator=(const CullingLearner&) = delete;
  ~CullingLearner() { Drop(); }

  // Releases the culled scene; no thread may be tracing it.
  void Drop() { delete built.exchange(nullptr, std::memory_order_relaxed); }

  // The culled scene for a one-sided ray that reaches farthest, learning from it first while
  // it is not built; null when the ray is to go through the frame's scene.
  const CulledScene* For(const TraceScene& scene, const engineShadowRay& ray, float farthest) {
    if (learning.load(std::memory_order_acquire)) Learn(scene, ray, farthest);
    const CulledScene* culled = built.load(std::memory_order_acquire);
    return culled != nullptr && culled->Covers(ray, farthest) ? culled : nullptr;
  }

 private:
  // The rays counted, a count for each of kCounts threads on a cache line of its own, apart from
  // the flags that every ray reads, so that the threads of a render do not pass a line among
  // them on every ray: padded rather than aligned, as the host heap that the learner lives in
  // aligns to 16 bytes. Threads beyond kCounts share counts: their rays then pass that line
  // between them, as long as the learning lasts, and some go uncounted, which delays the build.
  static constexpr int kCounts = 64;
  struct RayCount {
    char before[64];
    std::atomic<std::uint64_t> rays{0};
    char after[64 - sizeof(std::atomic<std::uint64_t>)];
  };

  void Learn(const TraceScene& scene, const engineShadowRay& ray, float farthest);
  // Takes the ray's origin and reach into the box; the mutex is held.
  void LearnOrigin(const engineShadowRay& ray, float farthest);
  std::uint64_t RaysCounted() const;
  // Builds the culled scene from the box learned; the mutex is held.
  void BuildScene(const TraceScene& scene);

  RTCDevice device;
  const std::uint64_t raysBeforeBuild;
  std::atomic<bool> learning{true};
  std::atomic<bool> boxLearned{false};
  std::atomic<CulledScene*> built{nullptr};
  RayCount counts[kCounts];
  std::mutex mutex;  // guards what follows, taken only when free: a busy one is passed by
  RayReach seen{};
  int rays = 0;  // whose origins are in seen
};
