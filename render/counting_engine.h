// The renderer's count of shadow rays. The module reports none, so the renderer, as the host,
// puts a counting engine in the place of each shadow type's engine (its reference 2): it forwards
// every call to the engine it wraps and counts the rays of the calling thread, with no lock and
// no atomic operation per ray. It also remembers whether the wrapped engine declined a query,
// which it does when it could not build the frame's shadow scene, so that the renderer can say so
// instead of showing the light unshadowed.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/vantor_engine.h"
#include "host/shadow_bases.h"

// The shadow rays traced so far on this thread through every counting engine.
std::int64_t ShadowRaysOnThisThread();

class CountingEngine : public VantorEngine {
 public:
  // Wraps the engine of shadowType and takes its place, which the shadow type then owns; null,
  // with nothing changed, when the shadow type has no engine or the wrapper cannot be made.
  static CountingEngine* Install(ShadowType& shadowType);

  int BeginShadowQuery(ShadeContext& sc) override { return Noted(inner->BeginShadowQuery(sc)); }
  void SetShadowExclusions(ExclList* exclusions) override {
    declined.store(false, std::memory_order_relaxed);
    inner->SetShadowExclusions(exclusions);
  }
  int ShadowQueryEnabled() override { return Noted(inner->ShadowQueryEnabled()); }
  int TraceShadowRay(const engineShadowRay& ray, ShadeContext& sc, ISectPacket& packet,
                     int flags) override;
  int TraceShadowRayFiltered(const engineShadowRay& ray, Color& filter, ShadeContext& sc,
                             ISectPacket& packet, int flags) override;

  Class_ID ClassID() override { return Class_ID(0x5a1e0c2d, 0x00000101); }
  void DeleteThis() override;
  int NumRefs() override { return 1; }
  ReferenceTarget* GetReference(int i) override { return i == 0 ? inner : nullptr; }
  // A counting engine around a clone of the wrapped one; null when either cannot be made.
  ReferenceTarget* Clone(RemapDir& remap) override;

  // Whether the wrapped engine declined a query since the last update of the exclusions.
  bool Declined() const { return declined.load(std::memory_order_relaxed); }

 protected:
  void SetReference(int i, ReferenceTarget* target) override;

 private:
  CountingEngine() = default;
  ~CountingEngine() override = default;

  // Keeps a refusal (0) of the wrapped engine.
  int Noted(int answer) {
    if (answer == 0) declined.store(true, std::memory_order_relaxed);
    return answer;
  }

  VantorEngine* inner = nullptr;  // reference 0
  std::atomic<bool> declined{false};
};
