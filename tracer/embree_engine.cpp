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
  updateStamp.store(NewSceneStamp(), std::memory_order_relaxed);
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
  const SharedScene* shared =
      scenes.For(sc.renderGlobals, [this](RenderGlobals* globals, const ExclList* exclusions) {
        return SharedScene::Acquire(device, globals, exclusions,
                                    updateStamp.load(std::memory_order_relaxed));
      });
  return shared != nullptr ? &shared->Scene() : nullptr;
}

VantorEngine* NewRayEngine() {
  return new EmbreeEngine;
}
