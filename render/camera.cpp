/*
 * Fixes the camera's axes and plane size once, then turns pixel positions into camera-space rays.
 * Ray asks PlanePoint for a position and its two neighbours: in perspective they give three
 * directions from one origin, in orthographic projection three origins with one direction.
 */
#include "render/camera.h"

#include <cmath>
#include <numbers>

#include "host/point3.h"

Camera::Camera(const SceneCamera& camera, int width, int height)
    : perspective(camera.projection == SceneCamera::Projection::perspective),
      width(width),
      height(height) {
  // The target must differ from the position, and up must not be parallel to forward, or there is
  // no direction to normalise.
  const Point3 forward = Normalize(camera.target - camera.position);
  const Point3 right = Normalize(Cross(forward, camera.up));
  const Point3 up = Cross(right, forward);
  worldToCam = Inverse(Matrix3(right, up, -forward, camera.position));
  // fovDegrees is the full horizontal angle, and pi / 360 halves it while converting to radians:
  // 90 degrees gives tan(45 degrees), a half width of 1.
  halfWidth = perspective ? static_cast<float>(std::tan(camera.fovDegrees * std::numbers::pi / 360))
                          : camera.width * 0.5f;
  halfHeight = halfWidth * static_cast<float>(height) / static_cast<float>(width);
  pixelSize = 2 * halfWidth / static_cast<float>(width);
}

Point3 Camera::PlanePoint(float x, float y) const {
  // With a width of 200, x = 0 gives -halfWidth and x = 100 gives 0. y is flipped, because pixel
  // rows count downwards.
  return Point3((2 * x / static_cast<float>(width) - 1) * halfWidth,
                (1 - 2 * y / static_cast<float>(height)) * halfHeight, perspective ? -1.0f : 0.0f);
}

CameraRay Camera::Ray(float x, float y, float step) const {
  CameraRay ray;
  const Point3 p = PlanePoint(x, y);
  const Point3 right = PlanePoint(x + step, y);
  const Point3 down = PlanePoint(x, y + step);
  if (perspective) {
    ray.origin = ray.rightOrigin = ray.downOrigin = Point3(0, 0, 0);
    ray.direction = Normalize(p);
    ray.rightDirection = Normalize(right);
    ray.downDirection = Normalize(down);
  } else {
    ray.origin = p;
    ray.rightOrigin = right;
    ray.downOrigin = down;
    ray.direction = ray.rightDirection = ray.downDirection = Point3(0, 0, -1);
  }
  return ray;
}
