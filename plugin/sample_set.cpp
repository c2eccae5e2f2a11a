#include "plugin/sample_set.h"

#include <type_traits>

#include "plugin/library_entry.h"
#include "shadowgen/vantor_shadow_gen.h"

namespace {

// Copies one pass's count samples to out; answers the place after them.
AreaShadowSample* CopyPass(const Point3* points, const float* spreadU, const float* spreadV,
                           int count, AreaShadowSample* out) {
  for (int i = 0; i < count; ++i)
    *out++ = {points[i].x, points[i].y, points[i].z, spreadU[i], spreadV[i]};
  return out;
}

}  // namespace

int AreaShadowGetSampleSet(const ShadowGenerator* generator, AreaShadowSampleSet* set) {
  // A host may hold generators of other modules too; only this module's own are read.
  const auto* area = dynamic_cast<const VantorShadowGen*>(generator);
  if (area == nullptr || set == nullptr || set->size != sizeof(AreaShadowSampleSet)) return 0;

  // 1. The snapshot of the last update, and the counts of the arrays that it left, if any.
  const bool held = area->pass1Points != nullptr;
  set->mode = area->mode;
  set->pass1Density = area->pass1Density;
  set->pass2Density = area->pass2Density;
  set->pass1Count = held ? area->pass1Count : 0;
  set->pass2Count = held ? area->pass2Count : 0;
  set->sampleCount = set->pass1Count + set->pass2Count;
  set->lightWidth = area->lightWidth;
  set->lightLength = area->lightLength;
  set->lightHeight = area->lightHeight;

  // 2. The samples, when the caller's array has room for all of them.
  if (set->sampleCount == 0) return 1;
  if (set->samples == nullptr || set->capacity < set->sampleCount) return 0;
  AreaShadowSample* pass2 = CopyPass(area->pass1Points, area->pass1SpreadU, area->pass1SpreadV,
                                     set->pass1Count, set->samples);
  CopyPass(area->pass2Points, area->pass2SpreadU, area->pass2SpreadV, set->pass2Count, pass2);
  return 1;
}

// The export has the type that hosts take it for.
static_assert(std::is_same_v<decltype(&AreaShadowGetSampleSet), AreaShadowGetSampleSetFunction>);
