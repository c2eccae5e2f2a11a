#include "tracer/embree_engine.h"

#include "tracer/embree_device.h"
#include "tracer/shadow_rays.h"

EmbreeEngine::EmbreeEngine() : device(AcquireEmbreeDevice()) {}

// The scenes go before the device they were made on.
EmbreeEngine::~EmbreeEngine() {
  scenes.Clear();
  if (device != nullptr) ReleaseEmbreeDevice();
}

int EmbreeEngine::BeginShadowQuery(ShadeContext& sc) {
  return SceneFor(sc) != nullptr ? 1 : 0;
}

void EmbreeEngine::SetShadowExclusions(ExclList* list) {
  scenes.Update(list);
}

int EmbreeEngine::ShadowQueryEnabled() {
  return device != nullptr && !scenes.Failed() ? 1 : 0;
}

int EmbreeEngine::TraceShadowRay(const engineShadowRay& ray, ShadeContext& sc, ISectPacket& packet,
                                 int) {
  const TraceScene* current = SceneFor(sc);
  return current != nullptr && TraceOpaque(*current, ray, packet, sc) ? 1 : 0;
}

int EmbreeEngine::TraceShadowRayFiltered(const engineShadowRay& ray, Color& filter,
                                         ShadeContext& sc, ISectPacket& packet, int) {
  const TraceScene* current = SceneFor(sc);
  return current != nullptr && TraceFiltered(*current, ray, packet, sc, filter) ? 1 : 0;
}

const TraceScene* EmbreeEngine::SceneFor(ShadeContext& sc) {
  if (device == nullptr) return nullptr;
  return scenes.For(sc.renderGlobals, [this](RenderGlobals* globals, const ExclList* exclusions) {
    return TraceScene::Build(device, globals, exclusions);
  });
}

VantorEngine* NewRayEngine() {
  return new EmbreeEngine;
}
