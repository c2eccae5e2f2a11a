#include "tracer/embree_engine.h"

#include "tracer/embree_device.h"
#include "tracer/shadow_rays.h"

EmbreeEngine::EmbreeEngine() : device(AcquireEmbreeDevice()) {}

EmbreeEngine::~EmbreeEngine() {
  ReleaseScenes();
  if (device != nullptr) ReleaseEmbreeDevice();
}

int EmbreeEngine::BeginShadowQuery(ShadeContext& sc) {
  return SceneFor(sc) != nullptr ? 1 : 0;
}

// Updates run outside queries, so no thread is tracing the scenes released here.
void EmbreeEngine::SetShadowExclusions(ExclList* list) {
  std::lock_guard<std::mutex> lock(buildMutex);
  exclusions = list;
  ReleaseScenes();
  buildFailed.store(false, std::memory_order_release);
}

int EmbreeEngine::ShadowQueryEnabled() {
  return device != nullptr && !buildFailed.load(std::memory_order_acquire) ? 1 : 0;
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

// A failed build is not retried before the next update: every ray of the frame would retry it.
const TraceScene* EmbreeEngine::BuildScene(RenderGlobals* globals) {
  if (globals == nullptr || device == nullptr) return nullptr;
  if (buildFailed.load(std::memory_order_acquire)) return nullptr;
  std::lock_guard<std::mutex> lock(buildMutex);
  TraceScene* current = scene.load(std::memory_order_relaxed);
  if (current != nullptr && current->Globals() == globals) return current;
  if (buildFailed.load(std::memory_order_relaxed)) return nullptr;
  TraceScene* built = TraceScene::Build(device, globals, exclusions);
  if (built == nullptr) {
    buildFailed.store(true, std::memory_order_release);
    return nullptr;
  }
  built->replaced = current;
  scene.store(built, std::memory_order_release);
  return built;
}

void EmbreeEngine::ReleaseScenes() {
  TraceScene* released = scene.exchange(nullptr, std::memory_order_acq_rel);
  while (released != nullptr) {
    TraceScene* older = released->replaced;
    delete released;
    released = older;
  }
}

VantorEngine* NewRayEngine() {
  return new EmbreeEngine;
}
