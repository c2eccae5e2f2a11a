#include "shadowgen/vantor_shadow_gen.h"

#include <algorithm>

#include "host/crt_heap.h"
#include "shadowgen/area_shadow_params.h"

VantorShadowGen::VantorShadowGen(VantorShadowTypeState* shadowType, LightObject*,
                                 LightRenderDesc* lightDesc, std::uint32_t flags)
    : shadowType(shadowType),
      isParallel(static_cast<int>(flags & kParallelLightFlag)),
      lightDesc(lightDesc) {}

int VantorShadowGen::Update(TimeValue t, const RendContext&, RenderGlobals* globals,
                            const Matrix3& newLightToWorld) {
  lightToWorld = newLightToWorld;
  worldToLight = Inverse(newLightToWorld);
  const bool listed = RebuildExclusionList(globals);
  shadowType->rayEngine->SetShadowExclusions(&exclusionList);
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
  return listed && pass1Points != nullptr ? 1 : 0;
}

// An item's node is excluded unless the item casts shadows from this light and its node casts
// shadows at all; the node is asked only when the item says yes.
bool VantorShadowGen::RebuildExclusionList(RenderGlobals* globals) {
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
  IParamBlock2* main = shadowType->mainParamBlock;
  IParamBlock2* optimization = shadowType->optimizationParamBlock;
  Interval valid = FOREVER;  // narrowed by the getters, not consulted afterwards
  main->GetValue(kShadowModeParam, t, mode, valid, 0);
  if (globals != nullptr && globals->simpleShadowsOnly) mode = Simple;
  optimization->GetValue(kShadowTransparentParam, t, transparentShadows, valid, 0);
  optimization->GetValue(kSuppressMatAAParam, t, suppressMatAA, valid, 0);
  optimization->GetValue(kSuppressReflAAParam, t, suppressReflAA, valid, 0);
  main->GetValue(kRayBiasParam, t, rayBias, valid, 0);
  main->GetValue(kBlurParam, t, spreadRadius, valid, 0);
  spreadRadius *= 0.5f;
  main->GetValue(kPass1Param, t, pass1Density, valid, 0);
  pass1Density = std::clamp(pass1Density, 1, 15);
  main->GetValue(kPass2Param, t, pass2Density, valid, 0);
  pass2Density = std::clamp(pass2Density, 1, 15);
  optimization->GetValue(kAAThresholdParam, t, aaThreshold, valid, 0);
  main->GetValue(kShadowWidthParam, t, lightWidth, valid, 0);
  main->GetValue(kShadowLengthParam, t, lightLength, valid, 0);
  main->GetValue(kShadowHeightParam, t, lightHeight, valid, 0);
  main->GetValue(kJitterAmountParam, t, jitterAmount, valid, 0);
  optimization->GetValue(kSkipCoplanarParam, t, skipCoplanar, valid, 0);
  optimization->GetValue(kCoplanarThresholdParam, t, coplanarThreshold, valid, 0);
  main->GetValue(kTwoSidedShadowsParam, t, shadowType->twoSided, valid, 0);
}

// Disc and sphere lattices lose their corners to the radius trimming, so their densities grow.
void VantorShadowGen::ScalePassDensities() {
  constexpr float inversePi = 0.31830987f;
  auto scale = [this](int& density) {
    if (mode == DiscLight) {
      const float scaled = static_cast<float>(density) * 4.0f * inversePi;
      density = static_cast<int>(static_cast<double>(scaled) + 0.9);
    } else if (mode == SphereLight) {
      density = static_cast<int>(static_cast<float>(density) * 6.0f * inversePi);
    }
  };
  scale(pass1Density);
  scale(pass2Density);
}

int VantorShadowGen::UpdateForView(const Matrix3& worldToCam) {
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
  pass1Points = pass2Points = nullptr;
  pass1SpreadU = pass1SpreadV = pass2SpreadU = pass2SpreadV = nullptr;
}

void VantorShadowGen::DeleteThis() {
  delete this;
}
