/*
 * The set becomes one JSON object whose keys keep the order in which they are assigned; both
 * passes are read from the one samples array, the second starting pass1Count entries in.
 */
#include "render/sample_set_json.h"

#include "scene/float_text.h"

namespace {

nlohmann::ordered_json PassJson(const AreaShadowSample* samples, int count) {
  // Made an array from the start, so that a pass without samples is written as [] and not as null.
  nlohmann::ordered_json pass = nlohmann::ordered_json::array();
  for (int i = 0; i < count; ++i) {
    const AreaShadowSample& s = samples[i];
    pass.push_back({ShortestDouble(s.x), ShortestDouble(s.y), ShortestDouble(s.z),
                    ShortestDouble(s.spreadU), ShortestDouble(s.spreadV)});
  }
  return pass;
}

}  // namespace

nlohmann::ordered_json SampleSetJson(const AreaShadowSampleSet& set) {
  nlohmann::ordered_json json;
  json["mode"] = set.mode;
  json["pass1Density"] = set.pass1Density;
  json["pass2Density"] = set.pass2Density;
  json["pass1Count"] = set.pass1Count;
  json["pass2Count"] = set.pass2Count;
  json["sampleCount"] = set.sampleCount;
  json["pass1"] = PassJson(set.samples, set.pass1Count);
  json["pass2"] = PassJson(set.samples + set.pass1Count, set.pass2Count);
  return json;
}
