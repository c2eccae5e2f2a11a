#include "render/sample_sets.h"

#include <cstddef>
#include <stdexcept>

#include "engine/render_objects.h"
#include "render/empty_scene.h"
#include "render/host_objects.h"
#include "render/sample_set_svg.h"
#include "scene/float_text.h"
#include "shadowgen/shadow_mode.h"
#include "win32/win32.h"

namespace {

// "Rectangle Light, width 10, length 10, height 10": the mode's name in the rollout's list and
// the light's half-extents.
std::string PictureTitle(ClassDesc2& classDesc, const AreaShadowSampleSet& set) {
  char mode[64] = "";
  LoadStringA(classDesc.ModuleInstance(), static_cast<UINT>(shadowModeNames[set.mode]), mode,
              sizeof(mode));
  return std::string(mode) + ", half-extents: width " + ShortestText(set.lightWidth) + ", length " +
         ShortestText(set.lightLength) + ", height " + ShortestText(set.lightHeight);
}

// The module's record is used to index and to size arrays: what does not describe a sample set
// is refused.
void CheckRecord(const AreaShadowSampleSet& set) {
  const bool counted = set.pass1Count >= 0 && set.pass2Count >= 0 &&
                       set.sampleCount == set.pass1Count + set.pass2Count;
  if (set.mode < 0 || set.mode >= static_cast<int>(shadowModeNames.size()) || !counted)
    throw std::runtime_error("the module's sample set names no shadow mode or has wrong counts");
}

}  // namespace

SampleSet::SampleSet(const PluginModule& module, ShadowType& shadowType) {
  // 1. A generator for a light at the world origin, updated in a scene without objects.
  LightRenderDesc lightDesc;
  const ShadowGeneratorPtr generator(shadowType.CreateGenerator(nullptr, &lightDesc, 0));
  if (!generator) throw std::runtime_error("the module could not create a shadow generator");
  EmptyRenderGlobals scene;
  if (!generator->Update(0, RendContext(), &scene, Matrix3()))
    throw std::runtime_error("the shadow generator could not build its sample arrays");

  // 2. Its record: the first call gives the counts, the second the samples.
  record.size = sizeof(record);
  module.GetSampleSet(generator.get(), &record);
  CheckRecord(record);
  samples.resize(static_cast<std::size_t>(record.sampleCount));
  record.capacity = record.sampleCount;
  record.samples = samples.data();
  if (!module.GetSampleSet(generator.get(), &record))
    throw std::runtime_error("the module gave no sample set of its shadow generator");
}

std::string SampleSetPicture(ClassDesc2& classDesc, const AreaShadowSampleSet& set) {
  return SampleSetSvg(set, PictureTitle(classDesc, set));
}
