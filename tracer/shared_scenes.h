// The frame's Embree scenes, shared by the engines of every light. Engines whose lights leave
// the same items out of their shadows trace one scene of a frame's render globals instead of
// building one each.
//
// A scene serves an engine when it was built from the same render globals, with the same items
// excluded, after the engine's last update: the items of a frame stay as they are from the
// updates to the end of its queries, so a scene built since an engine's update holds what a
// build of the engine's own would.
#pragma once

#include <embree3/rtcore.h>

#include <algorithm>
#include <cstdint>

#include "engine/render_objects.h"
#include "host/excl_list.h"
#include "host/host_heap.h"
#include "tracer/blocking_rules.h"
#include "tracer/culled_scenes.h"
#include "tracer/trace_scene.h"

// One engine's hold on a shared scene, as its SceneCache keeps it.
class SharedScene : public OrlaHeapOperators {
 public:
  // A scene of globals for an engine last updated at updateStamp, with the items of exclusions
  // (which may be null) casting no shadow: one built since that update if there is one, else a
  // new one. Null when it cannot be built or held.
  static SharedScene* Acquire(RTCDevice device, RenderGlobals* globals, const ExclList* exclusions,
                              std::uint64_t updateStamp);

  SharedScene(const SharedScene&) = delete;
  SharedScene& operator=(const SharedScene&) = delete;
  // Lets go of the scene, which is released with its last hold.
  ~SharedScene();

  RenderGlobals* Globals() const { return scene->Globals(); }
  const TraceScene& Scene() const { return *scene; }
  // The engine's culled scene of this scene, learned from its rays as they are traced.
  CullingLearner& Culling() const { return culling; }

  // The hold that this one replaced within a frame (see SceneCache).
  SharedScene* replaced = nullptr;

 private:
  SharedScene(RTCDevice device, TraceScene* scene)
      : scene(scene),
        culling(device,
                std::max<std::uint64_t>(CullingLearner::kRaysPerFace * scene->CastingFaces(),
                                        CullingLearner::kLearnedRays)) {}

  TraceScene* scene;
  mutable CullingLearner culling;
};
