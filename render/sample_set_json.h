// A sample set as JSON: its mode, pass densities and counts, and for each pass one [x, y, z,
// spreadU, spreadV] array per sample (light-space position, receiver coefficients). Every float
// is given as the shortest text that reads back to it in single precision.
#pragma once

#include <nlohmann/json.hpp>

#include "plugin/sample_set.h"

// {"mode", "pass1Density", "pass2Density", "pass1Count", "pass2Count", "sampleCount", "pass1",
// "pass2"}, in this order.
nlohmann::ordered_json SampleSetJson(const AreaShadowSampleSet& set);
