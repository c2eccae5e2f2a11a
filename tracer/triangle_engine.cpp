/*
 * Each shadow query fetches the cached scene for its shading context, building it if need be, and
 * hands it the ray.
 */
#include "tracer/triangle_engine.h"

int TriangleEngine::BeginShadowQuery(ShadeContext& sc) {
  return SceneFor(sc) != nullptr ? 1 : 0;
}

void TriangleEngine::SetShadowExclusions(ExclList* list) {
  scenes.Update(list);
}

// Also 1 before any build has been tried, as only a failed one turns it to 0.
int TriangleEngine::ShadowQueryEnabled() {
  return scenes.Failed() ? 0 : 1;
}

int TriangleEngine::TraceShadowRay(const engineShadowRay& ray, ShadeContext& sc,
                                   ISectPacket& packet, int) {
  const TriangleScene* current = SceneFor(sc);
  return current != nullptr && current->TraceOpaque(ray, packet, sc) ? 1 : 0;
}

int TriangleEngine::TraceShadowRayFiltered(const engineShadowRay& ray, Color& filter,
                                           ShadeContext& sc, ISectPacket& packet, int) {
  // Without a scene the answer is 0 and filter keeps the caller's value.
  const TriangleScene* current = SceneFor(sc);
  return current != nullptr && current->TraceFiltered(ray, packet, sc, filter) ? 1 : 0;
}

VantorEngine* NewTriangleEngine() {
  return new TriangleEngine;
}
