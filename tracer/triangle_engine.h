// The triangle engine: the ray-trace engine over the triangles of the render items, traced by
// brute force (tracer/triangle_scene.h). It is the engine DLL of the Windows build, for which
// Embree is not packaged, and on Linux it traces the scenes that both platforms answer alike.
//
// Scenes are kept as the Embree engine keeps them, by a SceneCache (tracer/scene_cache.h). When a
// scene cannot be built, ShadowQueryEnabled answers 0 until the next update.
#pragma once

#include "engine/engine_api.h"
#include "engine/vantor_engine.h"
#include "tracer/scene_cache.h"
#include "tracer/triangle_scene.h"

class TriangleEngine : public VantorEngine {
 public:
  TriangleEngine() = default;
  TriangleEngine(const TriangleEngine&) = delete;
  TriangleEngine& operator=(const TriangleEngine&) = delete;
  ~TriangleEngine() override = default;

  // 1 when the scene of sc's render globals is ready, 0 when there is none to be had.
  int BeginShadowQuery(ShadeContext& sc) override;
  void SetShadowExclusions(ExclList* exclusions) override;
  int ShadowQueryEnabled() override;
  // The trailing flags word is not read.
  int TraceShadowRay(const engineShadowRay& ray, ShadeContext& sc, ISectPacket& packet,
                     int flags) override;
  int TraceShadowRayFiltered(const engineShadowRay& ray, Color& filter, ShadeContext& sc,
                             ISectPacket& packet, int flags) override;

  Class_ID ClassID() override { return Class_ID(0x5a1e0c2d, 0x00000002); }
  void DeleteThis() override { delete this; }
  ReferenceTarget* Clone(RemapDir&) override { return new TriangleEngine; }

 private:
  // The scene of sc's render globals, built now if need be; null when there is none.
  const TriangleScene* SceneFor(ShadeContext& sc) {
    return scenes.For(sc.renderGlobals, TriangleScene::Build);
  }

  SceneCache<TriangleScene> scenes;
};

// A new triangle engine, or null when the host heap cannot supply it.
VANTOR_API VantorEngine* NewTriangleEngine();
