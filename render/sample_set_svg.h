// A sample set as a picture: the light shape's outline and both passes' samples, seen from above
// (x-y) and from the side (x-z), with their counts.
#pragma once

#include <string>

#include "plugin/sample_set.h"

// An SVG document of two views side by side under a title line: the first pass's samples in one
// colour, the second's in another, over the outline of the mode's shape.
std::string SampleSetSvg(const AreaShadowSampleSet& set, const std::string& title);
