// The shading context of one shaded point, as the renderer hands it to the shadow generators:
// the point, the pixel's footprint on the surface and the face it lies on.
#pragma once

#include <cstdint>

#include "engine/render_objects.h"

class PixelShadeContext : public ShadeContext {
 public:
  int InstanceIndex() override { return instance; }
  int FaceIndex() override { return face; }
  Point3 ShadedPoint() override { return point; }
  void ReceiverDirections(Point3& first, Point3& second) override {
    first = footprintRight;
    second = footprintDown;
  }
  // The renderer gives no command a meaning.
  std::intptr_t ShadeCommand(int, std::intptr_t, std::intptr_t, std::intptr_t) override {
    return 0;
  }

  int instance = -1;
  int face = 0;
  Point3 point{0, 0, 0};           // camera space
  Point3 footprintRight{0, 0, 0};  // toward where the next pixel's ray meets the surface
  Point3 footprintDown{0, 0, 0};   // toward where the next row's ray meets it
};
