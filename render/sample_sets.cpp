#include "render/sample_sets.h"

#include <stdexcept>

#include "render/empty_scene.h"
#include "render/sample_set_svg.h"
#include "scene/float_text.h"
#include "shadowgen/shadow_mode.h"
#include "win32/win32.h"

namespace {

// "Rectangle Light, width 10, length 10, height 10": the mode's name in the rollout's list and
// the light's half-extents.
std::string PictureTitle(ClassDesc2& classDesc, const VantorShadowGen& generator) {
  char mode[64] = "";
  LoadStringA(classDesc.ModuleInstance(), static_cast<UINT>(shadowModeNames[generator.mode]), mode,
              sizeof(mode));
  return std::string(mode) + ", half-extents: width " + ShortestText(generator.lightWidth) +
         ", length " + ShortestText(generator.lightLength) + ", height " +
         ShortestText(generator.lightHeight);
}

}  // namespace

ShadowGeneratorPtr PatternGenerator(ShadowType& shadowType, LightRenderDesc& lightDesc) {
  ShadowGeneratorPtr generator(shadowType.CreateGenerator(nullptr, &lightDesc, 0));
  if (!generator) throw std::runtime_error("the module could not create a shadow generator");
  EmptyRenderGlobals scene;
  if (!generator->Update(0, RendContext(), &scene, Matrix3()))
    throw std::runtime_error("the shadow generator could not build its sample arrays");
  return generator;
}

std::string SampleSetPicture(ClassDesc2& classDesc, const VantorShadowGen& generator) {
  return SampleSetSvg(generator, PictureTitle(classDesc, generator));
}
