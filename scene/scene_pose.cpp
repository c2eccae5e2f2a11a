/*
 * Sets a scene to one frame: keyed fields are overwritten in place, and the rules that tie them
 * together are checked on the results. The camera comes first, then the lights, then the objects;
 * the first broken rule throws and leaves what was already posed as it is. The keys are only read,
 * so the same scene can be posed again at other frames in any order. Transforms are composed for
 * row vectors: the point stands left of the matrix, so the leftmost factor acts first.
 */
#include "scene/scene_pose.h"

#include <cmath>
#include <numbers>

#include "scene/scene_error.h"
#include "scene/scene_values.h"

namespace {

// On unit vectors, so that no product of lengths overflows.
bool Parallel(const Point3& a, const Point3& b) {
  // The cross product of unit vectors is as long as the sine of their angle, so opposite
  // directions count as parallel too, as do angles within about 1e-6 radians.
  return Length(Cross(Normalize(a), Normalize(b))) <= 1e-6f;
}

template <class T>
void Pose(T& value, const Keys<T>& keys, int frame) {
  // Without keys the field keeps its still value, and ValueAt is not called with an empty list.
  if (!keys.empty()) value = ValueAt(keys, frame);
}

std::optional<Point3> PartAt(const Keys<Point3>& keys, int frame) {
  if (keys.empty()) return std::nullopt;
  return ValueAt(keys, frame);
}

}  // namespace

std::optional<FieldProblem> AimProblem(const Point3& from, const Point3& to, const Point3& up) {
  if (Length(to - from) == 0) return FieldProblem{"target", "must differ from the position"};
  // The length of up is tested first so that Parallel does not normalise a zero vector; the return
  // above has done the same for the line to the target.
  if (Length(up) == 0 || Parallel(to - from, up))
    return FieldProblem{"up", "must not be zero nor along the line to the target"};
  return std::nullopt;
}

Matrix3 TransformMatrix(const std::optional<Point3>& scale, const std::optional<Point3>& rotate,
                        const std::optional<Point3>& translate) {
  Matrix3 m;
  if (scale) {
    const Point3& s = *scale;
    m = Matrix3(Point3(s.x, 0, 0), Point3(0, s.y, 0), Point3(0, 0, s.z), Point3(0, 0, 0));
  }
  if (rotate) {
    for (int axis = 0; axis < 3; ++axis) {
      const double radians = (*rotate)[axis] * std::numbers::pi / 180;
      const auto c = static_cast<float>(std::cos(radians));
      const auto s = static_cast<float>(std::sin(radians));
      // The axes follow in a cycle: x gives i = 1 and j = 2, y gives 2 and 0, z gives 0 and 1. All
      // three rotations thus turn in the same sense; 90 degrees about z makes row 0 (0, 1, 0),
      // taking +x to +y.
      const int i = (axis + 1) % 3;
      const int j = (axis + 2) % 3;
      Point3 rows[3] = {Point3(1, 0, 0), Point3(0, 1, 0), Point3(0, 0, 1)};
      rows[i][i] = c;
      rows[i][j] = s;
      rows[j][i] = -s;
      rows[j][j] = c;
      m = m * Matrix3(rows[0], rows[1], rows[2], Point3(0, 0, 0));
    }
  }
  if (translate) m = m * Matrix3(Point3(1, 0, 0), Point3(0, 1, 0), Point3(0, 0, 1), *translate);
  return m;
}

bool PlacedWithinRange(const TriangleMesh& mesh, const Matrix3& objToWorld) {
  for (const Point3& position : mesh.positions) {
    const Point3 world = position * objToWorld;
    for (int axis = 0; axis < 3; ++axis) {
      // NaN and infinity are refused as well, since the comparison in SceneValueProblem fails for
      // them.
      if (!SceneValueProblem(world[axis]).empty()) return false;
    }
  }
  return true;
}

void PoseScene(Scene& scene, int frame) {
  const auto fail = [&](const std::string& field, const std::string& message) {
    throw SceneError(scene.shownName + ": " + field + ": at frame " + std::to_string(frame) + ": " +
                     message);
  };
  SceneCamera& camera = scene.camera;
  if (camera.keys.Any()) {
    Pose(camera.position, camera.keys.position, frame);
    Pose(camera.target, camera.keys.target, frame);
    Pose(camera.up, camera.keys.up, frame);
    Pose(camera.fovDegrees, camera.keys.fovDegrees, frame);
    Pose(camera.width, camera.keys.width, frame);
    // Checked only after all the fields are set; a check in between could mix this frame's values
    // with those of the frame posed before.
    if (auto problem = AimProblem(camera.position, camera.target, camera.up))
      fail("camera." + problem->field, problem->message);
  }
  for (SceneLight& light : scene.lights) {
    if (!light.keys.Any()) continue;
    Pose(light.position, light.keys.position, frame);
    Pose(light.target, light.keys.target, frame);
    Pose(light.up, light.keys.up, frame);
    Pose(light.color, light.keys.color, frame);
    Pose(light.intensity, light.keys.intensity, frame);
    Pose(light.hotspotDegrees, light.keys.hotspotDegrees, frame);
    Pose(light.falloffDegrees, light.keys.falloffDegrees, frame);
    if (auto problem = AimProblem(light.position, light.target, light.up))
      fail(light.field + "." + problem->field, problem->message);
    if (light.hotspotDegrees > light.falloffDegrees)
      fail(light.field + ".hotspot", "must not exceed the falloff");
  }
  for (SceneObject& object : scene.objects) {
    if (!object.keyedTransform) continue;
    const TransformParts& parts = *object.keyedTransform;
    const std::optional<Point3> scale = PartAt(parts.scale, frame);
    // Keys that are not 0 can still pass through it: a scale of 1 at frame 0 and -1 at frame 10
    // gives 0 at frame 5.
    if (scale && ZeroAlongAnAxis(*scale))
      fail(object.field + ".transform.scale", "must not be 0 along any axis");
    // Built afresh from the parts, not multiplied onto the old matrix, so posing repeatedly does
    // not accumulate.
    object.objToWorld =
        TransformMatrix(scale, PartAt(parts.rotate, frame), PartAt(parts.translate, frame));
    if (!PlacedWithinRange(object.mesh, object.objToWorld))
      fail(object.field, std::string("reaches beyond ") + kSceneValueRange + " once transformed");
  }
}
