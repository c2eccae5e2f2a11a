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

// Embree's check of a ray's validity aborts the program for a coordinate larger than about
// 1.844e18, and the renderer's rays start and end at the scene's points.
constexpr float kLargestRayCoordinate = 1.8e18f;

inline bool WithinRayRange(const Point3& p) {
  return std::abs(p.x) <= kLargestRayCoordinate && std::abs(p.y) <= kLargestRayCoordinate &&
         std::abs(p.z) <= kLargestRayCoordinate;
}

// What the renderer builds rays and Embree's scene from: the camera, the lights and every
// mesh corner in world space, all within the range of Embree's rays.
inline void CheckScene(const Scene& scene) {
  const SceneCamera& camera = scene.camera;
  if (!WithinRayRange(camera.position) || !WithinRayRange(camera.target) ||
      !WithinRayRange(camera.up))
    Finding("the camera lies beyond the range of rays");
  for (const SceneLight& light : scene.lights) {
    if (!WithinRayRange(light.position) || !WithinRayRange(light.target) ||
        !WithinRayRange(light.up))
      Finding("a light lies beyond the range of rays");
  }
  for (const SceneObject& object : scene.objects) {
    CheckMesh(object.mesh);
    for (const Point3& p : object.mesh.positions) {
      if (!WithinRayRange(p * object.objToWorld))
        Finding("a corner in world space lies beyond the range of rays");
    }
  }
}
