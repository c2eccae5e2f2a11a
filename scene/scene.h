// A scene as the renderer reads it: a camera, lights and objects in world space, z up. Objects
// carry their triangles in object space with the transform that places them. A keyed field keeps
// its keys beside its value, which is its value at the frame that the scene was last posed at
// (scene/scene_pose.h).
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "host/color.h"
#include "host/matrix3.h"
#include "host/point3.h"
#include "scene/parameter_settings.h"
#include "scene/scene_keys.h"

struct SceneCamera {
  enum class Projection { perspective, orthographic };

  Projection projection = Projection::perspective;
  Point3 position{0, -100, 50};
  Point3 target{0, 0, 0};
  Point3 up{0, 0, 1};
  float fovDegrees = 45;  // perspective: horizontal field of view
  float width = 100;      // orthographic: horizontal extent, world units

  struct KeyedFields {
    Keys<Point3> position, target, up;
    Keys<float> fovDegrees, width;

    bool Any() const {
      return !position.empty() || !target.empty() || !up.empty() || !fovDegrees.empty() ||
             !width.empty();
    }
  } keys;
};

struct SceneLight {
  enum class Kind { point, spot, directional };

  Kind kind = Kind::point;
  Point3 position{0, 0, 100};
  // The light's -z axis points at the target; its x-y plane, where the area shapes lie, takes
  // its y axis from up.
  Point3 target{0, 0, 0};
  Point3 up{0, 1, 0};
  Color color{1, 1, 1};
  float intensity = 1;
  float hotspotDegrees = 43;             // spot: full angle of the fully lit cone
  float falloffDegrees = 45;             // spot: full angle beyond which it gives no light
  std::vector<ParameterSetting> shadow;  // parameters of its shadow type, in the scene's order
  std::string field;                     // "lights[0]", for messages
  std::string name;                      // the scene's name for it, or empty

  struct KeyedFields {
    Keys<Point3> position, target, up;
    Keys<Color> color;
    Keys<float> intensity, hotspotDegrees, falloffDegrees;

    bool Any() const {
      return !position.empty() || !target.empty() || !up.empty() || !color.empty() ||
             !intensity.empty() || !hotspotDegrees.empty() || !falloffDegrees.empty();
    }
  } keys;

  // How messages of the render name it: its name, or its place in the scene without one.
  const std::string& Label() const { return name.empty() ? field : name; }
};

// Names of SceneLight::Kind, in its order, as scenes give them.
inline constexpr const char* kLightKindNames[] = {"point", "spot", "directional"};

struct SurfaceMaterial {
  Color diffuse{0.8f, 0.8f, 0.8f};
  // Present for a transparent surface: the colour of the light it lets through.
  std::optional<Color> filter;
  bool castsShadows = true;
  bool supersampled = false;
};

// Triangles whose corners run counter-clockwise seen from the front.
struct TriangleMesh {
  std::vector<Point3> positions;
  std::vector<Point3> normals;  // one per position for smooth shading, or none
  std::vector<std::array<std::uint32_t, 3>> triangles;
};

// An object's transform by its parts, when one of them is keyed: each part has no key (it is
// left out), one (it stays) or more.
struct TransformParts {
  Keys<Point3> scale, rotate, translate;
};

struct SceneObject {
  std::string field;  // "objects[2]", for messages
  TriangleMesh mesh;  // object space
  Matrix3 objToWorld;
  std::optional<TransformParts> keyedTransform;  // what objToWorld is made of at each frame
  SurfaceMaterial material;
};

struct Scene {
  // The scene file and the files it names, which a render must not overwrite.
  std::vector<std::filesystem::path> inputFiles;
  std::string shownName;  // the scene file as messages name it
  double fps = kDefaultFramesPerSecond;
  SceneCamera camera;
  Color ambient{0, 0, 0};
  Color background{0, 0, 0};
  std::vector<SceneLight> lights;
  std::vector<SceneObject> objects;
};
