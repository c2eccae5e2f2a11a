// The glTF reader on any bytes, binary (.glb) when they start as one, else text, with the
// module's own class for the lights' shadow parameters: a scene fit to render, whose cameras and
// lights aim somewhere and whose shadow settings the module's shadow type takes, or a SceneError,
// never a crash, a hang or another exception. Its folder does not exist, so the buffers that an
// input names are never read from the disk.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "scene/gltf_scene.h"
#include "scene/parameter_settings.h"
#include "scene/scene_error.h"
#include "scene/scene_pose.h"
#include "tests/fuzz/finding_checks.h"
#include "tests/fuzz/loaded_module.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Module();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  LoadedModule& loaded = Module();
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  try {
    const Scene scene = ParseGltfScene(loaded.classDesc, bytes, bytes.starts_with("glTF"),
                                       "scene.gltf", "/nonexistent-gltf-fuzz");
    CheckScene(scene);
    const SceneCamera& camera = scene.camera;
    if (AimProblem(camera.position, camera.target, camera.up)) Finding("the camera aims nowhere");
    if (!(camera.fovDegrees > 0 && camera.fovDegrees < 180) || !(camera.width > 0))
      Finding("the camera's view is empty or beyond a half turn");
    for (const SceneLight& light : scene.lights) {
      if (AimProblem(light.position, light.target, light.up)) Finding("a light aims nowhere");
      if (!(light.hotspotDegrees >= 0 && light.hotspotDegrees <= light.falloffDegrees))
        Finding("a spot light's hotspot lies beyond its falloff");
      ApplySettings(*loaded.shadowType, light.shadow);
    }
    if (scene.inputFiles.size() != 0) Finding("a file was read");
  } catch (const SceneError&) {
  }
  return 0;
}
