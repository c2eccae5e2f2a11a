// The ray-trace engine on Embree 3.
//
// Scenes: a frame's scene is built from the render globals that the shading context carries, by
// the first query that needs it, once, while other threads that need it wait; every later query
// of the frame reads it without a lock. An update (SetShadowExclusions, once per frame and outside
// queries) drops it, so that the next query builds the new frame's scene with that update's
// exclusions. Render globals other than the scene's also bring a new scene.
//
// Failures: when a scene cannot be built (an Embree error, reported on stderr by the device's
// callback, or memory), ShadowQueryEnabled answers 0 until the next update, so that the module
// answers fully lit instead of trusting a scene that is not there.
#pragma once

#include <embree3/rtcore.h>

#include <atomic>
#include <mutex>

#include "engine/vantor_engine.h"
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
  const TraceScene* SceneFor(ShadeContext& sc) {
    const TraceScene* current = scene.load(std::memory_order_acquire);
    if (current != nullptr && current->Globals() == sc.renderGlobals) return current;
    return BuildScene(sc.renderGlobals);
  }
  const TraceScene* BuildScene(RenderGlobals* globals);
  void ReleaseScenes();

  RTCDevice device;                      // null when Embree could not start
  std::mutex buildMutex;                 // guards building, exclusions and releasing scenes
  const ExclList* exclusions = nullptr;  // the list of the last update, read at each build
  std::atomic<TraceScene*> scene{nullptr};
  std::atomic<bool> buildFailed{false};  // until the next update
};
