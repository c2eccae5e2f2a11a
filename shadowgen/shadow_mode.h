// The shadow modes: the light shapes a user can choose, the values of parameter shadow_Mode.
#pragma once

#include <array>

#include "shadowgen/resource_ids.h"

// The values of shadow_Mode; the mode list shows them in this order.
enum ShadowMode : int {
  Simple = 0,          // a single ray toward the light
  RectangleLight = 1,  // planar, width and length
  DiscLight = 2,       // planar, width is the radius
  BoxLight = 3,        // volume, width, length and height
  SphereLight = 4,     // volume, width is the radius
};

// Display string ids of the shadow modes, indexed by mode.
inline constexpr std::array<int, 5> shadowModeNames = {
    IDS_SIMPLE, IDS_RECTANGLE_LIGHT, IDS_DISC_LIGHT, IDS_BOX_LIGHT, IDS_SPHERE_LIGHT};
