// The built-in shapes of scenes, in object space, each with its front outside.
#pragma once

#include <array>

#include "scene/scene.h"

// A rectangle of width (x) by length (y), centred on the origin, facing +z.
TriangleMesh PlaneMesh(float width, float length);
// Four corners, counter-clockwise seen from the front; two triangles.
TriangleMesh QuadMesh(const std::array<Point3, 4>& corners);
// A box of the given extents along x, y and z, centred on the origin.
TriangleMesh BoxMesh(const Point3& size);
// A sphere about the origin of segments slices around z and segments / 2 stacks, smooth.
TriangleMesh SphereMesh(float radius, int segments);
