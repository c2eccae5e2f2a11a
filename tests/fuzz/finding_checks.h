// What the renderer takes for granted of what the parsers hand it. A fuzz target aborts on the
// first input that breaks it, and libFuzzer reports that input as a finding.
#pragma once

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "scene/scene.h"

inline bool IsFinite(const Point3& p) {
  return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

[[noreturn]] inline void Finding(const char* what) {
  std::fprintf(stderr, "finding: %s\n", what);
  std::abort();
}

// Corners name positions, normals are none or one per position, every coordinate is finite.
inline void CheckMesh(const TriangleMesh& mesh) {
  if (mesh.triangles.empty()) Finding("no triangles");
  for (const auto& triangle : mesh.triangles) {
    for (const std::uint32_t corner : triangle) {
      if (corner >= mesh.positions.size()) Finding("a corner names no position");
    }
  }
  if (!mesh.normals.empty() && mesh.normals.size() != mesh.positions.size())
    Finding("normals are not one per position");
  for (const Point3& p : mesh.positions) {
    if (!IsFinite(p)) Finding("a position is not finite");
  }
  for (const Point3& n : mesh.normals) {
    if (!IsFinite(n)) Finding("a normal is not finite");
  }
}
