/*
 * Turns a render item's mesh into flat vertex and index arrays, which the caller supplies, and a
 * table of shadow filters by material id. Fill makes the table first, then writes the arrays and
 * keeps pointers to them and to the mesh's own faces, so all of these must outlive their use
 * through the geometry.
 */
#include "tracer/item_geometry.h"

#include <algorithm>
#include <cstdio>

namespace {

void FillVertices(const Mesh& mesh, const Matrix3& objToCam, float* vertices) {
  for (int i = 0; i < mesh.numVerts; ++i) {
    const Point3 p = mesh.verts[i] * objToCam;
    vertices[3 * i + 0] = p.x;
    vertices[3 * i + 1] = p.y;
    vertices[3 * i + 2] = p.z;
  }
}

void FillIndices(std::uint32_t index, const Mesh& mesh, std::uint32_t* indices) {
  const auto numVerts = static_cast<std::uint32_t>(mesh.numVerts);
  int outOfRange = 0;
  for (int f = 0; f < mesh.numFaces; ++f) {
    const std::uint32_t* v = mesh.faces[f].v;
    const bool inRange = v[0] < numVerts && v[1] < numVerts && v[2] < numVerts;
    // One bad index zeroes all three: with 4 vertices, face 1, 2, 4 becomes 0, 0, 0, a triangle
    // without area. The face keeps its slot, so later faces keep their numbers.
    for (int c = 0; c < 3; ++c)
      indices[3 * f + c] = inRange ? v[c] : 0;
    outOfRange += inRange ? 0 : 1;
  }
  if (outOfRange > 0) {
    std::fprintf(stderr,
                 "vantor: render item %u: %d of its %d faces name vertices beyond its %d and "
                 "cast no shadow\n",
                 index, outOfRange, mesh.numFaces, mesh.numVerts);
  }
}

}  // namespace

// Fill reads the mesh without checking it, so an item must pass this test first.
bool HasTriangles(const RenderItem* item) {
  const Mesh* mesh = item != nullptr ? item->mesh : nullptr;
  return mesh != nullptr && mesh->verts != nullptr && mesh->faces != nullptr &&
         mesh->numVerts > 0 && mesh->numFaces > 0;
}

bool ItemGeometry::Fill(RenderItem& item, std::uint32_t index, float* vertices,
                        std::uint32_t* indices) {
  // Goes first so that a failure leaves the arrays and the fields below untouched.
  if (!FillFilters(item)) return false;
  const Mesh& mesh = *item.mesh;
  FillVertices(mesh, item.objToCam, vertices);
  FillIndices(index, mesh, indices);
  this->vertices = vertices;
  this->indices = indices;
  numVertices = static_cast<std::uint32_t>(mesh.numVerts);
  numFaces = static_cast<std::uint32_t>(mesh.numFaces);
  faces = mesh.faces;
  return true;
}

// The item is asked once for every material id up to the largest that its faces use; an item
// whose materials are all opaque keeps no table.
bool ItemGeometry::FillFilters(RenderItem& item) {
  const Mesh& mesh = *item.mesh;
  int largest = 0;
  for (int f = 0; f < mesh.numFaces; ++f)
    largest = std::max<int>(largest, mesh.faces[f].materialId);
  // Indexed directly by id: faces using only ids 0 and 5 still need 6 entries.
  MaterialFilter* table = new MaterialFilter[largest + 1];
  if (table == nullptr) return false;
  bool anyTransparent = false;
  for (int id = 0; id <= largest; ++id) {
    table[id].transparent = item.MaterialShadowFilter(id, table[id].filter) != 0;
    anyTransparent = anyTransparent || table[id].transparent;
  }
  if (!anyTransparent) {
    delete[] table;
    // Still a success, since false would make Fill give up the item.
    return true;
  }
  filters = table;
  numFilters = largest + 1;
  return true;
}
