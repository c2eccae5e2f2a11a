// The JSON scene parser on any text: a scene fit to render or a SceneError, never a crash, a
// hang or another exception. The OBJ files that a scene names are never read (see
// obj_mesh_stand_in.cpp).
#include <cstddef>
#include <cstdint>
#include <string>

#include "render/scene_error.h"
#include "render/scene_json.h"
#include "tests/fuzz/finding_checks.h"

namespace {

// What the renderer builds rays and Embree's scene from: finite points, and meshes whose
// corners in world space are finite too.
void CheckScene(const Scene& scene) {
  if (!IsFinite(scene.camera.position) || !IsFinite(scene.camera.target) ||
      !IsFinite(scene.camera.up))
    Finding("the camera is not finite");
  for (const SceneLight& light : scene.lights) {
    if (!IsFinite(light.position) || !IsFinite(light.target) || !IsFinite(light.up))
      Finding("a light is not finite");
  }
  for (const SceneObject& object : scene.objects) {
    CheckMesh(object.mesh);
    for (const Point3& p : object.mesh.positions) {
      if (!IsFinite(p * object.objToWorld)) Finding("a world-space position is not finite");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    CheckScene(ParseScene(text, "scene.json", "scenes"));
  } catch (const SceneError&) {
  }
  return 0;
}
