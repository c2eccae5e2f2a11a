#include "tracer/embree_engine.h"

#include <cstring>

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
  const SharedScene* current = QueryScene(sc, packet);
  return current != nullptr && TraceOpaque(current->Scene(), current->Culling(), ray, packet, sc)
             ? 1
             : 0;
}

int EmbreeEngine::TraceShadowRayFiltered(const engineShadowRay& ray, Color& filter,
                                         ShadeContext& sc, ISectPacket& packet, int) {
  const SharedScene* current = QueryScene(sc, packet);
  return current != nullptr &&
                 TraceFiltered(current->Scene(), current->Culling(), ray, packet, sc, filter)
             ? 1
             : 0;
}

const SharedScene* EmbreeEngine::SceneFor(ShadeContext& sc) {
  if (device == nullptr) return nullptr;
  const SharedScene* shared =
      scenes.For(sc.renderGlobals, [this](RenderGlobals* globals, const ExclList* exclusions) {
        return SharedScene::Acquire(device, globals, exclusions,
                                    updateStamp.load(std::memory_order_relaxed));
      });
  return shared;
}

namespace {

// Where a packet keeps its query's scene: the engine's update stamp in reserved77 and the scene
// in the last bytes of reserved104, past the shaded face's record.
constexpr std::size_t kStampOffset = 3;
constexpr std::size_t kSceneOffset = sizeof(ISectPacket::reserved104) - sizeof(const SharedScene*);
static_assert(kStampOffset + sizeof(std::uint64_t) <= sizeof(ISectPacket::reserved77));
static_assert(sizeof(ShadedFaceRecord) <= kSceneOffset);

}  // namespace

// The scenes found since an update live until the next one, so a packet that holds this
// engine's present stamp names a live scene, of sc's globals when they are the scene's. A packet
// made anew holds stamp 0, which no update has.
const SharedScene* EmbreeEngine::QueryScene(ShadeContext& sc, ISectPacket& packet) {
  const std::uint64_t stamp = updateStamp.load(std::memory_order_relaxed);
  std::uint64_t heldStamp;
  const SharedScene* held;
  std::memcpy(&heldStamp, packet.reserved77 + kStampOffset, sizeof heldStamp);
  std::memcpy(&held, packet.reserved104 + kSceneOffset, sizeof held);
  if (heldStamp == stamp && held->Globals() == sc.renderGlobals) return held;
  const SharedScene* found = SceneFor(sc);
  if (found != nullptr) {
    std::memcpy(packet.reserved77 + kStampOffset, &stamp, sizeof stamp);
    std::memcpy(packet.reserved104 + kSceneOffset, &found, sizeof found);
  }
  return found;
}

VantorEngine* NewRayEngine() {
  return new EmbreeEngine;
}
