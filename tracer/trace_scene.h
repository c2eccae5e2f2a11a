// The Embree scene of one frame, built from the render items of its render globals, with what the
// blocking rules and filtered rays read of each item while tracing.
#pragma once

#include <embree3/rtcore.h>

#include <cstdint>

#include "engine/render_objects.h"
#include "host/color.h"
#include "host/excl_list.h"
#include "host/host_heap.h"
#include "host/point3.h"

// The quality of each frame's tree. Higher quality splits large faces over several leaves; on the
// scene of bench/tracer_bench.cpp it builds over twice as slowly and traces shadow rays no faster.
inline constexpr RTCBuildQuality kSceneBuildQuality = RTC_BUILD_QUALITY_MEDIUM;

// What one material does to a shadow ray.
struct MaterialFilter : public OrlaHeapOperators {
  Color filter{0, 0, 0};     // the colour of the light it passes, when transparent
  bool transparent = false;  // false: it stops shadow rays
};

// One render item's geometry. Geometry ids are instance indices and primitive ids face indices,
// so a hit names the item and face that the renderer knows.
class ItemGeometry : public OrlaHeapOperators {
 public:
  ItemGeometry() = default;
  ItemGeometry(const ItemGeometry&) = delete;
  ItemGeometry& operator=(const ItemGeometry&) = delete;
  ~ItemGeometry() { delete[] filters; }

  std::uint32_t FaceCount() const { return numFaces; }
  // Corner 0, 1 or 2 of a face, camera space.
  Point3 Corner(std::uint32_t face, int corner) const {
    const float* v = vertices + 3 * indices[3 * face + corner];
    return Point3(v[0], v[1], v[2]);
  }
  // What the face's material does to shadow rays; null when it stops them.
  const MaterialFilter* TransparentFilter(std::uint32_t face) const {
    if (filters == nullptr) return nullptr;
    const int id = faces[face].materialId;
    return id < numFilters && filters[id].transparent ? &filters[id] : nullptr;
  }

 private:
  friend class TraceScene;

  const float* vertices = nullptr;         // camera space, three floats a vertex (Embree's buffer)
  const std::uint32_t* indices = nullptr;  // three vertex indices a face (Embree's buffer)
  std::uint32_t numFaces = 0;
  const Face* faces = nullptr;        // the host's faces, read for their material ids
  MaterialFilter* filters = nullptr;  // by material id; null when every material is opaque
  int numFilters = 0;
};

class TraceScene : public OrlaHeapOperators {
 public:
  // The scene of the render items of globals; the items whose nodes are in exclusions (which may
  // be null) cast no shadow. Null, with a message on stderr, when it cannot be built.
  static TraceScene* Build(RTCDevice device, RenderGlobals* globals, const ExclList* exclusions);

  TraceScene(const TraceScene&) = delete;
  TraceScene& operator=(const TraceScene&) = delete;
  ~TraceScene();

  RenderGlobals* Globals() const { return globals; }
  RTCScene Handle() const { return handle; }
  // The geometry of a render item, null when the item has none.
  const ItemGeometry* Item(std::uint32_t geomId) const {
    return geomId < numItems && items[geomId].numFaces > 0 ? &items[geomId] : nullptr;
  }

  // The scene that this one replaced within a frame, kept until the next update because a thread
  // may still be tracing it.
  TraceScene* replaced = nullptr;

 private:
  explicit TraceScene(RenderGlobals* globals) : globals(globals) {}
  bool AddItems(RTCDevice device, const ExclList* exclusions);
  bool AddItem(RTCDevice device, std::uint32_t index, RenderItem& item, bool excluded);
  static void FillIndices(std::uint32_t index, const Mesh& mesh, std::uint32_t* indices);
  static bool FillFilters(RenderItem& item, ItemGeometry& geometry);

  RenderGlobals* globals;
  RTCScene handle = nullptr;
  ItemGeometry* items = nullptr;
  std::uint32_t numItems = 0;
};
