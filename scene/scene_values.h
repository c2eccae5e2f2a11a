// The one rule for the numbers of scene files and OBJ files alike: finite in single precision and
// no larger than kLargestSceneValue, so that every ray and every length formed from them stays
// far within the range that the ray-trace engine takes (about 1.8e18) and that float products
// reach without overflow.
#pragma once

#include <cmath>
#include <string>

inline constexpr double kLargestSceneValue = 1e9;
inline constexpr char kSceneValueRange[] = "-1e9..1e9";

// What is wrong with value as a scene number; empty when nothing is.
inline std::string SceneValueProblem(double value) {
  return std::abs(value) <= kLargestSceneValue ? ""
                                               : std::string("must lie within ") + kSceneValueRange;
}
