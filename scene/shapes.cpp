/*
 * Builds the triangle meshes of the built-in shapes. The flat ones go through AddQuad, which gives
 * each quad four corners of its own and stores no normals, so the order in which corners are
 * passed decides which side is the front. The sphere instead shares vertices between neighbouring
 * faces and stores a normal with each, in step with the positions.
 */
#include "scene/shapes.h"

#include <cmath>
#include <numbers>

namespace {

using Triangle = std::array<std::uint32_t, 3>;

// Appends the quad a, b, c, d (counter-clockwise from the front) as two triangles.
void AddQuad(TriangleMesh& mesh, const Point3& a, const Point3& b, const Point3& c,
             const Point3& d) {
  // Taken before the corners are appended, so that the indices fit a mesh that already holds
  // quads: the box's second face starts at 4 and adds 4 5 6 and 4 6 7.
  const auto first = static_cast<std::uint32_t>(mesh.positions.size());
  mesh.positions.insert(mesh.positions.end(), {a, b, c, d});
  mesh.triangles.push_back(Triangle{first, first + 1, first + 2});
  mesh.triangles.push_back(Triangle{first, first + 2, first + 3});
}

}  // namespace

TriangleMesh PlaneMesh(float width, float length) {
  const float x = width * 0.5f;
  const float y = length * 0.5f;
  TriangleMesh mesh;
  AddQuad(mesh, Point3(-x, -y, 0), Point3(x, -y, 0), Point3(x, y, 0), Point3(-x, y, 0));
  return mesh;
}

TriangleMesh QuadMesh(const std::array<Point3, 4>& corners) {
  TriangleMesh mesh;
  AddQuad(mesh, corners[0], corners[1], corners[2], corners[3]);
  return mesh;
}

// Each face has corners of its own, so that the box shades flat.
TriangleMesh BoxMesh(const Point3& size) {
  const Point3 h = size * 0.5f;
  auto corner = [&h](int sx, int sy, int sz) {
    return Point3(static_cast<float>(sx) * h.x, static_cast<float>(sy) * h.y,
                  static_cast<float>(sz) * h.z);
  };
  TriangleMesh mesh;
  // The faces are +z, -z, -y, +y, +x and -x in turn, each wound counter-clockwise seen from
  // outside; reversing a face's corners would turn its front inwards.
  AddQuad(mesh, corner(-1, -1, 1), corner(1, -1, 1), corner(1, 1, 1), corner(-1, 1, 1));
  AddQuad(mesh, corner(-1, 1, -1), corner(1, 1, -1), corner(1, -1, -1), corner(-1, -1, -1));
  AddQuad(mesh, corner(-1, -1, -1), corner(1, -1, -1), corner(1, -1, 1), corner(-1, -1, 1));
  AddQuad(mesh, corner(1, 1, -1), corner(-1, 1, -1), corner(-1, 1, 1), corner(1, 1, 1));
  AddQuad(mesh, corner(1, -1, -1), corner(1, 1, -1), corner(1, 1, 1), corner(1, -1, 1));
  AddQuad(mesh, corner(-1, 1, -1), corner(-1, -1, -1), corner(-1, -1, 1), corner(-1, 1, 1));
  return mesh;
}

// Rows of segments + 1 vertices from the south pole (stack 0) to the north pole; the seam
// repeats its column so that every quad indexes its own row.
TriangleMesh SphereMesh(float radius, int segments) {
  // Rounds down, so 9 segments give 4 stacks. Fewer than 4 segments give at most one stack, for
  // which the pole tests below leave out every triangle.
  const int stacks = segments / 2;
  TriangleMesh mesh;
  for (int j = 0; j <= stacks; ++j) {
    const double theta = std::numbers::pi * j / stacks - std::numbers::pi / 2;
    for (int i = 0; i <= segments; ++i) {
      const double phi = 2 * std::numbers::pi * i / segments;
      const Point3 n(static_cast<float>(std::cos(theta) * std::cos(phi)),
                     static_cast<float>(std::cos(theta) * std::sin(phi)),
                     static_cast<float>(std::sin(theta)));
      mesh.positions.push_back(n * radius);
      mesh.normals.push_back(n);
    }
  }
  const auto row = static_cast<std::uint32_t>(segments + 1);
  for (std::uint32_t j = 0; j < static_cast<std::uint32_t>(stacks); ++j) {
    for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(segments); ++i) {
      // With 8 segments a row has 9 vertices, so j = 1, i = 2 gives a = 11, b = 12, c = 21 and d =
      // 20.
      const std::uint32_t a = j * row + i;
      const std::uint32_t b = a + 1;
      const std::uint32_t c = a + row + 1;
      const std::uint32_t d = a + row;
      // At the south pole a and b coincide, and at the north pole c and d do, so the triangle
      // holding both would have no area and is left out.
      if (j > 0) mesh.triangles.push_back(Triangle{a, b, c});
      if (j + 1 < static_cast<std::uint32_t>(stacks)) mesh.triangles.push_back(Triangle{a, c, d});
    }
  }
  return mesh;
}
