/*
 * Measures vectors and scales them to unit length.
 */
#include "host/point3.h"

#include <cmath>

float Length(const Point3& p) {
  return std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
}

Point3 Normalize(const Point3& p) {
  const float length = Length(p);
  // Avoids dividing zero by zero.
  if (length == 0.0f) return p;
  return {p.x / length, p.y / length, p.z / length};
}
