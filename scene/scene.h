// A scene as the renderer reads it: a camera, lights and objects in world space, z up. Objects
// carry their triangles in object space with the transform that places them.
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

struct SceneCamera {
  enum class Projection { perspective, orthographic };

  Projection projection = Projection::perspective;
  Point3 position{0, -100, 50};
  Point3 target{0, 0, 0};
  Point3 up{0, 0, 1};
  float fovDegrees = 45;  // perspective: horizontal field of view
  float width = 100;      // orthographic: horizontal extent, world units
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

struct SceneObject {
  std::string field;  // "objects[2]", for messages
  TriangleMesh mesh;  // object space
  Matrix3 objToWorld;
  SurfaceMaterial material;
};

struct Scene {
  // The scene file and the files it names, which a render must not overwrite.
  std::vector<std::filesystem::path> inputFiles;
  SceneCamera camera;
  Color ambient{0, 0, 0};
  Color background{0, 0, 0};
  std::vector<SceneLight> lights;
  std::vector<SceneObject> objects;
};
