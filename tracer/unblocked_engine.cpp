// The engine behind NewRayEngine until the Embree engine lands: it answers every shadow ray as
// unblocked, so every light reaches every point.
#include "engine/vantor_engine.h"

namespace {

class UnblockedEngine : public VantorEngine {
 public:
  int BeginShadowQuery(ShadeContext&) override { return 1; }
  void SetShadowExclusions(ExclList*) override {}
  int ShadowQueryEnabled() override { return 1; }
  int TraceShadowRay(const engineShadowRay&, ShadeContext&, ISectPacket&, int) override {
    return 0;
  }
  int TraceShadowRayFiltered(const engineShadowRay&, Color&, ShadeContext&, ISectPacket&,
                             int) override {
    return 0;
  }

  Class_ID ClassID() override { return Class_ID(0x5a1e0c2d, 0x00000001); }
  void DeleteThis() override { delete this; }
  ReferenceTarget* Clone(RemapDir&) override { return new UnblockedEngine; }
};

}  // namespace

VantorEngine* NewRayEngine() { return new UnblockedEngine; }
