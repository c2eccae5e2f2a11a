#include "render/counting_engine.h"

namespace {

// The engine of a shadow type is its reference 2.
constexpr int kEngineReference = 2;

// Initial-exec, so that counting a ray reads the thread pointer instead of calling into the
// dynamic linker, whose call would make the forwarding save every register it passes on. The
// lab's module, which is opened at run time, holds these 8 bytes in the static TLS reserve.
__attribute__((tls_model("initial-exec"))) thread_local std::int64_t shadowRays = 0;

}  // namespace

std::int64_t ShadowRaysOnThisThread() {
  return shadowRays;
}

CountingEngine* CountingEngine::Install(ShadowType& shadowType) {
  ReferenceTarget* engine = shadowType.GetReference(kEngineReference);
  if (engine == nullptr) return nullptr;
  auto* wrapper = new CountingEngine;
  if (wrapper == nullptr) return nullptr;
  // The wrapper's reference keeps the engine alive while the shadow type lets go of it.
  wrapper->ReplaceReference(0, engine);
  shadowType.ReplaceReference(kEngineReference, wrapper);
  return wrapper;
}

int CountingEngine::TraceShadowRay(const engineShadowRay& ray, ShadeContext& sc,
                                   ISectPacket& packet, int flags) {
  ++shadowRays;
  return inner->TraceShadowRay(ray, sc, packet, flags);
}

int CountingEngine::TraceShadowRayFiltered(const engineShadowRay& ray, Color& filter,
                                           ShadeContext& sc, ISectPacket& packet, int flags) {
  ++shadowRays;
  return inner->TraceShadowRayFiltered(ray, filter, sc, packet, flags);
}

void CountingEngine::DeleteThis() {
  DeleteAllRefs();
  delete this;
}

ReferenceTarget* CountingEngine::Clone(RemapDir& remap) {
  ReferenceTarget* innerClone = remap.CloneRef(inner);
  if (innerClone == nullptr) return nullptr;
  auto* clone = new CountingEngine;
  if (clone == nullptr) {
    innerClone->DeleteThis();
    return nullptr;
  }
  clone->ReplaceReference(0, innerClone);
  return clone;
}

void CountingEngine::SetReference(int i, ReferenceTarget* target) {
  if (i == 0) inner = static_cast<VantorEngine*>(target);
}
