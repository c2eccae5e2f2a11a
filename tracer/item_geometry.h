// What both ray-trace engines keep of each render item for the blocking rules and filtered rays:
// its camera-space faces and what its materials do to shadow rays. Nothing here depends on the
// engine that traces the faces.
#pragma once

#include <cstdint>

#include "engine/render_objects.h"
#include "host/color.h"
#include "host/host_heap.h"
#include "host/point3.h"

// What one material does to a shadow ray.
struct MaterialFilter : public OrlaHeapOperators {
  Color filter{0, 0, 0};     // the colour of the light it passes, when transparent
  bool transparent = false;  // false: it stops shadow rays
};

// Whether a render item has faces to trace.
bool HasTriangles(const RenderItem* item);

// One render item's geometry, read from buffers that the scene owns. Instance indices name the
// items and face indices their faces, as the renderer names them.
class ItemGeometry : public OrlaHeapOperators {
 public:
  ItemGeometry() = default;
  ItemGeometry(const ItemGeometry&) = delete;
  ItemGeometry& operator=(const ItemGeometry&) = delete;
  ~ItemGeometry() { delete[] filters; }

  // Fills the buffers from the mesh of item index (which HasTriangles accepts): vertices with
  // three camera-space floats a vertex, indices with three vertex indices a face, and reads the
  // item's materials. A face that names a vertex beyond the mesh becomes degenerate, with a
  // message on stderr, and so blocks nothing. False when the host heap cannot hold the materials.
  bool Fill(RenderItem& item, std::uint32_t index, float* vertices, std::uint32_t* indices);

  std::uint32_t FaceCount() const { return numFaces; }
  // The camera-space vertices, three floats each, as Embree reads them.
  const float* Vertices() const { return vertices; }
  std::uint32_t VertexCount() const { return numVertices; }
  // The vertex at corner 0, 1 or 2 of a face.
  std::uint32_t VertexIndex(std::uint32_t face, int corner) const {
    return indices[3 * face + corner];
  }
  // Corner 0, 1 or 2 of a face, camera space.
  Point3 Corner(std::uint32_t face, int corner) const {
    const float* v = vertices + 3 * VertexIndex(face, corner);
    return Point3(v[0], v[1], v[2]);
  }
  // What the face's material does to shadow rays; null when it stops them.
  const MaterialFilter* TransparentFilter(std::uint32_t face) const {
    if (filters == nullptr) return nullptr;
    const int id = faces[face].materialId;
    return id < numFilters && filters[id].transparent ? &filters[id] : nullptr;
  }

 private:
  bool FillFilters(RenderItem& item);

  const float* vertices = nullptr;
  const std::uint32_t* indices = nullptr;
  std::uint32_t numVertices = 0;
  std::uint32_t numFaces = 0;
  const Face* faces = nullptr;        // the host's faces, read for their material ids
  MaterialFilter* filters = nullptr;  // by material id; null when every material is opaque
  int numFilters = 0;
};

// A scene's items by instance index, as the blocking rules read them, and the scene's id (see
// NewSceneStamp).
class ItemView {
 public:
  ItemView(const ItemGeometry* items, std::uint32_t count, std::uint64_t sceneId)
      : items(items), count(count), sceneId(sceneId) {}

  // The geometry of a render item, null when the item has none.
  const ItemGeometry* Item(std::uint32_t index) const {
    return index < count && items[index].FaceCount() > 0 ? &items[index] : nullptr;
  }
  std::uint64_t SceneId() const { return sceneId; }

 private:
  const ItemGeometry* items;
  std::uint32_t count;
  std::uint64_t sceneId;
};
