// The JSON scene parser on any text, with the module's own class for the lights' shadow
// parameters: a scene fit to render, posed at frames of its keys too, whose shadow settings the
// module's shadow type takes, or a SceneError, never a crash, a hang or another exception.
// The OBJ files that a scene names are never read (see obj_mesh_stand_in.cpp).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "scene/parameter_settings.h"
#include "scene/scene_error.h"
#include "scene/scene_json.h"
#include "scene/scene_keys.h"
#include "scene/scene_pose.h"
#include "tests/fuzz/finding_checks.h"
#include "tests/fuzz/loaded_module.h"

namespace {

// Embree's check of a ray's validity aborts the program for a coordinate larger than about
// 1.844e18, and the renderer's rays start and end at the scene's points.
constexpr float kLargestRayCoordinate = 1.8e18f;

bool WithinRayRange(const Point3& p) {
  return std::abs(p.x) <= kLargestRayCoordinate && std::abs(p.y) <= kLargestRayCoordinate &&
         std::abs(p.z) <= kLargestRayCoordinate;
}

// What the renderer builds rays and Embree's scene from: the camera, the lights and every
// mesh corner in world space, all within the range of Embree's rays.
void CheckScene(const Scene& scene) {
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

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Module();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  LoadedModule& loaded = Module();
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    Scene scene = ParseScene(loaded.classDesc, text, "scene.json", "scenes");
    CheckScene(scene);
    // The shadow type takes every value and every list of keys that the reader took, or
    // ApplySettings throws.
    for (const SceneLight& light : scene.lights)
      ApplySettings(*loaded.shadowType, light.shadow);
    // Keyed fields at their keys, between them and beyond them.
    for (int frame : {1, 7, 100, kLargestFrame}) {
      PoseScene(scene, frame);
      CheckScene(scene);
    }
  } catch (const SceneError&) {
  }
  return 0;
}
