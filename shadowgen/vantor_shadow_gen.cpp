/*
 * Prepares the state that the shadow queries read while tracing, and releases it again. Update
 * comes first: it stores the light's transforms, gathers the excluded nodes, copies the parameters
 * and has the sample arrays built from them. UpdateForView then combines the stored world-to-light
 * matrix with the camera's. Both end by refreshing the area ray frame, which depends on the
 * transforms as well as on the samples.
 */
#include "shadowgen/vantor_shadow_gen.h"

#include <algorithm>
#include <span>

#include "host/crt_heap.h"
#include "shadowgen/area_shadow_params.h"

namespace {

// One block of the snapshot. A shadow type whose block reference the host has cleared still
// renders: the block that is gone answers every parameter with its default.
class SnapshotBlock {
 public:
  SnapshotBlock(IParamBlock2* block, std::span<const ParamDef> defs) : block(block), defs(defs) {}

  template <typename T>
  void Read(ParamID id, TimeValue t, T& value, Interval& valid) const {
    if (block != nullptr) {
      block->GetValue(id, t, value, valid, 0);
      return;
    }
    // The search result is dereferenced without a check, so an id read through a block must have
    // an entry in the table given with it.
    const ParamDefault& fallback = std::ranges::find(defs, id, &ParamDef::id)->defaultValue;
    if constexpr (std::is_same_v<T, int>) {
      value = fallback.i;
    } else if constexpr (std::is_same_v<T, float>) {
      value = static_cast<float>(fallback.f);
    } else {
      value = fallback.c;
    }
  }

 private:
  IParamBlock2* block;
  std::span<const ParamDef> defs;
};

}  // namespace

VantorShadowGen::VantorShadowGen(VantorShadowTypeState* shadowType, LightObject*,
                                 LightRenderDesc* lightDesc, std::uint32_t flags)
    : shadowType(shadowType),
      isParallel(static_cast<int>(flags & kParallelLightFlag)),
      lightDesc(lightDesc) {}

// The order matters. The snapshot supplies the mode and raw densities, scaling changes those
// densities in place, and the builders and the trimming work from the results. The ray frame comes
// last because it reads the trimmed sample set.
int VantorShadowGen::Update(TimeValue t, const RendContext&, RenderGlobals* globals,
                            const Matrix3& newLightToWorld) {
  lightToWorld = newLightToWorld;
  worldToLight = Inverse(newLightToWorld);
  const bool listed = RebuildExclusionList(globals);
  if (shadowType->rayEngine != nullptr) shadowType->rayEngine->SetShadowExclusions(&exclusionList);
  TakeSnapshot(t, globals);
  ScalePassDensities();
  pass2Count = 0;
  pass1Count = 0;
  if (mode == RectangleLight || mode == DiscLight) {
    BuildPlanarSamples();
  } else {
    BuildVolumeSamples();
  }
  TrimSamplesToRadius();
  PrepareAreaRayFrame();
  const bool referencesHeld = shadowType->mainParamBlock != nullptr &&
                              shadowType->optimizationParamBlock != nullptr &&
                              shadowType->rayEngine != nullptr;
  // One pointer is enough to test, because the six sample arrays exist together or not at all.
  return listed && referencesHeld && pass1Points != nullptr ? 1 : 0;
}

// An item's node is excluded unless the item casts shadows from this light and its node casts
// shadows at all; the node is asked only when the item says yes.
bool VantorShadowGen::RebuildExclusionList(RenderGlobals* globals) {
  // Emptied before the null test, so without globals last frame's nodes are gone and an empty list
  // counts as success.
  exclusionList.SetSize(0);
  if (globals == nullptr) return true;
  for (int i = 0; i < globals->InstanceCount(); ++i) {
    RenderItem* item = globals->GetInstance(i);
    if (item->CastsShadowsFrom(lightDesc) && item->GetNode()->CastsShadows()) continue;
    if (!exclusionList.AddNode(item->GetNode())) return false;
  }
  return true;
}

void VantorShadowGen::TakeSnapshot(TimeValue t, const RenderGlobals* globals) {
  const SnapshotBlock main(shadowType->mainParamBlock, areaShadowParamDefs);
  const SnapshotBlock optimization(shadowType->optimizationParamBlock, optimizationParamDefs);
  Interval valid = FOREVER;  // narrowed by the getters, not consulted afterwards
  main.Read(kShadowModeParam, t, mode, valid);
  // Overridden before scaling and building, so the samples and the queries agree on Simple.
  if (globals != nullptr && globals->simpleShadowsOnly) mode = Simple;
  optimization.Read(kShadowTransparentParam, t, transparentShadows, valid);
  optimization.Read(kSuppressMatAAParam, t, suppressMatAA, valid);
  optimization.Read(kSuppressReflAAParam, t, suppressReflAA, valid);
  main.Read(kRayBiasParam, t, rayBias, valid);
  main.Read(kBlurParam, t, spreadRadius, valid);
  spreadRadius *= 0.5f;
  main.Read(kPass1Param, t, pass1Density, valid);
  pass1Density = std::clamp(pass1Density, 1, 15);
  main.Read(kPass2Param, t, pass2Density, valid);
  pass2Density = std::clamp(pass2Density, 1, 15);
  optimization.Read(kAAThresholdParam, t, aaThreshold, valid);
  main.Read(kShadowWidthParam, t, lightWidth, valid);
  main.Read(kShadowLengthParam, t, lightLength, valid);
  main.Read(kShadowHeightParam, t, lightHeight, valid);
  main.Read(kJitterAmountParam, t, jitterAmount, valid);
  optimization.Read(kSkipCoplanarParam, t, skipCoplanar, valid);
  optimization.Read(kCoplanarThresholdParam, t, coplanarThreshold, valid);
  // Written to the shadow type rather than the generator: PreparePacket reads it there, and
  // ShadowPBAccessor updates the same field.
  main.Read(kTwoSidedShadowsParam, t, shadowType->twoSided, valid);
}

// Disc and sphere lattices lose their corners to the radius trimming, so their densities grow.
void VantorShadowGen::ScalePassDensities() {
  constexpr float inversePi = 0.31830987f;
  auto scale = [this](int& density) {
    if (mode == DiscLight) {
      const float scaled = static_cast<float>(density) * 4.0f * inversePi;
      // Adding 0.9 before truncation rounds most fractions up: density 2 gives 2.55, then 3.45,
      // hence 3.
      density = static_cast<int>(static_cast<double>(scaled) + 0.9);
    } else if (mode == SphereLight) {
      // Plain truncation here: density 2 gives 3.82, hence 3. Scaled densities may exceed the
      // clamp's 15; 15 becomes 28.
      density = static_cast<int>(static_cast<float>(density) * 6.0f * inversePi);
    }
  };
  scale(pass1Density);
  scale(pass2Density);
}

int VantorShadowGen::UpdateForView(const Matrix3& worldToCam) {
  // Points are row vectors, so the product reads left to right: camera to world, then world to
  // light. It needs the matrix stored by Update.
  camToLight = Inverse(worldToCam) * worldToLight;
  lightToCam = Inverse(camToLight);
  lightDirection = -Normalize(lightToCam.GetRow(2));
  PrepareAreaRayFrame();
  return 1;
}

void VantorShadowGen::FreeBuffers() {
  if (pass1Points == nullptr) return;
  ReleaseSampleArrays();
}

void VantorShadowGen::ReleaseSampleArrays() {
  delete[] pass1Points;
  delete[] pass2Points;
  CrtDeleteFloatArray(pass1SpreadU);
  CrtDeleteFloatArray(pass1SpreadV);
  CrtDeleteFloatArray(pass2SpreadU);
  CrtDeleteFloatArray(pass2SpreadV);
  // Clearing the pointers makes a later FreeBuffers, such as the destructor's, return at once
  // instead of freeing twice.
  pass1Points = pass2Points = nullptr;
  pass1SpreadU = pass1SpreadV = pass2SpreadU = pass2SpreadV = nullptr;
}

void VantorShadowGen::DeleteThis() {
  // Requires an object created with new; the caller's pointer is dead afterwards.
  delete this;
}
