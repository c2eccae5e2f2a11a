// The host's three-float vector and its geometry operations.
#pragma once

#include <cmath>

#include "host/host_heap.h"

// A point or direction. Arrays of Point3 take their memory from the host heap.
class Point3 : public OrlaHeapOperators {
 public:
  float x, y, z;

  Point3() = default;  // elements of point arrays need no initial value
  constexpr Point3(float x, float y, float z) : x(x), y(y), z(z) {}

  float& operator[](int i) { return (&x)[i]; }
  float operator[](int i) const { return (&x)[i]; }

  Point3 operator-() const { return {-x, -y, -z}; }
  Point3 operator+(const Point3& b) const { return {x + b.x, y + b.y, z + b.z}; }
  Point3 operator-(const Point3& b) const { return {x - b.x, y - b.y, z - b.z}; }
  Point3 operator*(float s) const { return {x * s, y * s, z * s}; }
  Point3& operator+=(const Point3& b) { return *this = *this + b; }
  // Spelled out: a defaulted comparison would be deleted, the heap base having none.
  bool operator==(const Point3& b) const { return x == b.x && y == b.y && z == b.z; }
};
static_assert(sizeof(Point3) == 12);

inline Point3 operator*(float s, const Point3& p) {
  return p * s;
}

// The geometry functions are inline: shadow rays call them several times each.

// Euclidean length, in single precision.
inline float Length(const Point3& p) {
  return std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
}

// The unit vector along p; a zero vector comes back unchanged.
inline Point3 Normalize(const Point3& p) {
  const float length = Length(p);
  if (length == 0.0f) return p;
  return {p.x / length, p.y / length, p.z / length};
}

// The dot and cross products, in this order of operations.
inline float Dot(const Point3& a, const Point3& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}

inline Point3 Cross(const Point3& a, const Point3& b) {
  return Point3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
