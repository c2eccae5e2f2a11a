// The sample set that a shadow type's generator builds for one light, as the patterns command
// prints it and the lab draws it.
#pragma once

#include <string>
#include <vector>

#include "host/class_desc.h"
#include "host/shadow_bases.h"
#include "plugin/sample_set.h"
#include "render/plugin_module.h"

// A generator's sample set, copied out of the module: the record and the array of its samples.
class SampleSet {
 public:
  // The set of a generator of shadowType, one of module's, for one light at the world origin,
  // updated for frame 0 of a scene without objects. Throws std::runtime_error when the module
  // cannot supply the generator, its sample arrays or their record.
  SampleSet(const PluginModule& module, ShadowType& shadowType);
  // The record points into this object's own array.
  SampleSet(const SampleSet&) = delete;
  SampleSet& operator=(const SampleSet&) = delete;

  const AreaShadowSampleSet& Record() const { return record; }

 private:
  std::vector<AreaShadowSample> samples;
  AreaShadowSampleSet record{};
};

// The sample set drawn as SVG under a title of its mode and half-extents.
std::string SampleSetPicture(ClassDesc2& classDesc, const AreaShadowSampleSet& set);
