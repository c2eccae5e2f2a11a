// A scene at one of its frames: its keyed fields set to their values there, and the rules that tie
// fields together checked there. The reader checks still values with the same rules, below.
#pragma once

#include <optional>
#include <string>

#include "host/matrix3.h"
#include "host/point3.h"
#include "scene/scene.h"

// Sets every keyed field of scene to its value at frame and makes the transforms of objects with
// keyed parts; a scene without keys is left as it is. Throws SceneError naming the scene file,
// the field and the frame where the values there break a rule: a camera or light aimed at its
// own position or along its up vector, a spot light's hotspot beyond its falloff, a scale of 0
// along an axis, an object reaching beyond the range of a scene's numbers.
void PoseScene(Scene& scene, int frame);

// A rule broken: the field at fault, within the camera or light checked ("target"), and why.
struct FieldProblem {
  std::string field;
  std::string message;
};

// What is wrong with aiming from `from` at `to` with up: the target is the position, or up is
// zero or along the line to the target; nothing when neither is.
std::optional<FieldProblem> AimProblem(const Point3& from, const Point3& to, const Point3& up);

// The transform of its parts: scale, then rotation about x, y and z in that order (degrees),
// then translation, each left out when absent.
Matrix3 TransformMatrix(const std::optional<Point3>& scale, const std::optional<Point3>& rotate,
                        const std::optional<Point3>& translate);

// Whether every corner of mesh, placed by objToWorld, lies within the range of a scene's numbers.
bool PlacedWithinRange(const TriangleMesh& mesh, const Matrix3& objToWorld);

// Whether scale flattens what it scales along some axis.
inline bool ZeroAlongAnAxis(const Point3& scale) {
  return scale.x == 0 || scale.y == 0 || scale.z == 0;
}
