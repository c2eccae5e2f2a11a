// A shadow module built against the installed host stand-in: one shadow type whose generators
// let half of every light through.
#include "engine/render_objects.h"
#include "host/class_desc.h"
#include "host/shadow_bases.h"

// C linkage keeps the exported names unmangled, so a host can find them with dlsym under exactly
// these spellings, and default visibility keeps them exported even when the module is built with
// hidden visibility.
#define MODULE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr Class_ID kHalfShadowClassId(0x1a2b3c4d, 0x5e6f7081);

class HalfShadowGenerator : public ShadowGenerator {
 public:
  int Update(TimeValue, const RendContext&, RenderGlobals*, const Matrix3&) override { return 1; }
  int UpdateForView(const Matrix3&) override { return 1; }
  void FreeBuffers() override {}
  // Pairs with the new in CreateGenerator, so the module that allocated the generator also frees
  // it; the pointer is dead once this returns.
  void DeleteThis() override { delete this; }
  float ShadowQuery(ShadeContext&, const Point3&, Color&) override { return 0.5f; }
};

class HalfShadowType : public ShadowType {
 public:
  Class_ID ClassID() override { return kHalfShadowClassId; }
  void DeleteThis() override { delete this; }
  ReferenceTarget* Clone(RemapDir&) override { return new HalfShadowType; }
  ShadowGenerator* CreateGenerator(LightObject*, LightRenderDesc*, std::uint32_t) override {
    return new HalfShadowGenerator;
  }
};

class HalfShadowClassDesc : public ClassDesc2 {
 public:
  int IsPublic() override { return 1; }
  // Each call makes a new object, which the caller must release through DeleteThis.
  ShadowType* CreateShadowType(int) override { return new HalfShadowType; }
  const char* ClassNameText() override { return "Half Shadow"; }
  SClass_ID SuperClassID() override { return SHADOW_TYPE_CLASS_ID; }
  Class_ID ClassID() override { return kHalfShadowClassId; }
  const char* CategoryText() override { return "Shadows"; }
};

HalfShadowClassDesc classDesc;

}  // namespace

MODULE_EXPORT const char* LibDescription() {
  return "Half Shadow (a consumer of Area Shadows)";
}
MODULE_EXPORT int LibNumberClasses() {
  return 1;
}
// Only index 0 exists, in step with the count in LibNumberClasses. The pointer is to a static
// object, so the caller must not delete it.
MODULE_EXPORT ClassDesc* LibClassDesc(int i) {
  return i == 0 ? &classDesc : nullptr;
}
MODULE_EXPORT unsigned long LibVersion() {
  return 0x23281500;
}
