// The JSON scene parser on any text, with the module's own class for the lights' shadow
// parameters: a scene fit to render, posed at frames of its keys too, whose shadow settings the
// module's shadow type takes, or a SceneError, never a crash, a hang or another exception.
// The OBJ files that a scene names are never read (see obj_mesh_stand_in.cpp).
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
