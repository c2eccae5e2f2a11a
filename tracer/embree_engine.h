// The ray-trace engine on Embree 3.
//
// Scenes are kept by a SceneCache (tracer/scene_cache.h), rebuilt for each frame, and shared
// with the engines of other lights that exclude the same items (tracer/shared_scenes.h).
//
// Failures: when a scene cannot be built (an Embree error, reported on stderr by the device's
// callback, or memory), ShadowQueryEnabled answers 0 until the next update, so that the module
// answers fully lit instead of trusting a scene that is not there.
#pragma once

#include <embree3/rtcore.h>

#include <atomic>
#include <cstdint>

#include "engine/vantor_engine.h"
#include "tracer/scene_cache.h"
#include "tracer/shared_scenes.h"
#include "tracer/trace_scene.h"

class EmbreeEngine : public VantorEngine {
 public:
  EmbreeEngine();
  EmbreeEngine(const EmbreeEngine&) = delete;
  EmbreeEngine& operator=(const EmbreeEngine&) = delete;
  ~EmbreeEngine() override;

  // 1 when the scene of sc's render globals is ready, 0 when there is none to be had.
  int BeginShadowQuery(ShadeContext& sc) override;
  void SetShadowExclusions(ExclList* exclusions) override;
  int ShadowQueryEnabled() override;
  // The trailing flags word is not read.
  int TraceShadowRay(const engineShadowRay& ray, ShadeContext& sc, ISectPacket& packet,
                     int flags) override;
  int TraceShadowRayFiltered(const engineShadowRay& ray, Color& filter, ShadeContext& sc,
                             ISectPacket& packet, int flags) override;

  Class_ID ClassID() override { return Class_ID(0x5a1e0c2d, 0x00000001); }
  void DeleteThis() override { delete this; }
  ReferenceTarget* Clone(RemapDir&) override { return new EmbreeEngine; }

 private:
  // The scene of sc's render globals, built now if need be; null when there is none.
  const SharedScene* SceneFor(ShadeContext& sc);
  // SceneFor(sc), kept in the packet for the rest of its query.
  const SharedScene* QueryScene(ShadeContext& sc, ISectPacket& packet);

  RTCDevice device;  // null when Embree could not start
  // When the engine was made or last updated: the scenes built since then serve it.
  std::atomic<std::uint64_t> updateStamp{NewSceneStamp()};
  SceneCache<SharedScene> scenes;
};
