// The scene's camera: its world-to-camera matrix and the rays through the image's pixels, in
// camera space, where the camera sits at the origin looking along -z with y up.
#pragma once

#include "host/matrix3.h"
#include "scene/scene.h"

// A camera ray with its differentials: the rays a pixel step to the right and a step down.
struct CameraRay {
  Point3 origin, direction;  // direction: unit
  Point3 rightOrigin, rightDirection;
  Point3 downOrigin, downDirection;
};

class Camera {
 public:
  Camera(const SceneCamera& camera, int width, int height);

  const Matrix3& WorldToCam() const { return worldToCam; }
  bool Perspective() const { return perspective; }
  // Half the image plane's width and height: at z = -1 for perspective, world units for
  // orthographic.
  float HalfWidth() const { return halfWidth; }
  float HalfHeight() const { return halfHeight; }
  // The ray through image position (x, y), in pixels from the top-left corner; its
  // differentials lie step pixels away.
  CameraRay Ray(float x, float y, float step) const;
  // How far apart, at distance t, two rays a pixel apart lie.
  float PixelSpread(float t) const { return perspective ? t * pixelSize : pixelSize; }

 private:
  // The point on the image plane (z = -1 for perspective, z = 0 for orthographic).
  Point3 PlanePoint(float x, float y) const;

  Matrix3 worldToCam;
  bool perspective;
  float pixelSize;  // on the image plane
  float halfWidth, halfHeight;
  int width, height;
};
