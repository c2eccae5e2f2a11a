#include "render/sample_set_json.h"

#include "scene/float_text.h"

namespace {

nlohmann::ordered_json PassJson(const Point3* points, const float* spreadU, const float* spreadV,
                                int count) {
  nlohmann::ordered_json samples = nlohmann::ordered_json::array();
  for (int i = 0; i < count; ++i) {
    samples.push_back({ShortestDouble(points[i].x), ShortestDouble(points[i].y),
                       ShortestDouble(points[i].z), ShortestDouble(spreadU[i]),
                       ShortestDouble(spreadV[i])});
  }
  return samples;
}

}  // namespace

nlohmann::ordered_json SampleSetJson(const VantorShadowGen& generator) {
  nlohmann::ordered_json json;
  json["mode"] = generator.mode;
  json["pass1Density"] = generator.pass1Density;
  json["pass2Density"] = generator.pass2Density;
  json["pass1Count"] = generator.pass1Count;
  json["pass2Count"] = generator.pass2Count;
  json["sampleCount"] = generator.sampleCount;
  json["pass1"] = PassJson(generator.pass1Points, generator.pass1SpreadU, generator.pass1SpreadV,
                           generator.pass1Count);
  json["pass2"] = PassJson(generator.pass2Points, generator.pass2SpreadU, generator.pass2SpreadV,
                           generator.pass2Count);
  return json;
}
