// The renderer's count of shadow rays. The module reports none, so the renderer, as the host,
// puts a counting engine in the place of each shadow type's engine (its reference 2): it forwards
// every call to the engine it wraps and counts the rays of the calling thread, with no lock and
// no atomic operation per ray.
#pragma once

#include <cstdint>

#include "engine/vantor_engine.h"
#include "host/shadow_bases.h"

// The shadow rays traced so far on this thread through every counting engine.
std::int64_t ShadowRaysOnThisThread();

class CountingEngine : public VantorEngine {
 public:
  // Wraps the engine of shadowType and takes its place; false, with nothing changed, when the
  // shadow type has no engine or the wrapper cannot be made.
  static bool Install(ShadowType& shadowType);

  int BeginShadowQuery(ShadeContext& sc) override { return inner->BeginShadowQuery(sc); }
  void SetShadowExclusions(ExclList* exclusions) override {
    inner->SetShadowExclusions(exclusions);
  }
  int ShadowQueryEnabled() override { return inner->ShadowQueryEnabled(); }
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

 protected:
  void SetReference(int i, ReferenceTarget* target) override;

 private:
  CountingEngine() = default;
  ~CountingEngine() override = default;

  VantorEngine* inner = nullptr;  // reference 0
};
