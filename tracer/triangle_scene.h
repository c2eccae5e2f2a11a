// The scene of one frame for the triangle engine: every face of the frame's render items as a
// camera-space triangle in one flat table, traced by brute force. It serves the Windows build,
// for which Embree is not packaged, and the scenes of the tests, which are small. Its rays stop
// by the Embree engine's rules (tracer/blocking_rules.h), read from the same item records; the
// items of excluded nodes keep their faces for the coplanar rule but block nothing.
//
// Faces are visited in the order of the items and of their meshes, so a ray multiplies the
// filters it crosses in the same order on every platform.
#pragma once

#include <cstdint>

#include "engine/isect_packet.h"
#include "engine/render_objects.h"
#include "engine/vantor_engine.h"
#include "host/color.h"
#include "host/excl_list.h"
#include "host/host_heap.h"
#include "host/point3.h"
#include "tracer/blocking_rules.h"
#include "tracer/item_geometry.h"

// One face, ready for the ray-triangle test.
struct SceneTriangle : public OrlaHeapOperators {
  Point3 corner;       // corner 0, camera space
  Point3 edge1;        // corner 1 - corner 0
  Point3 edge2;        // corner 2 - corner 0
  Point3 normal;       // edge1 x edge2, not normalised: towards the front
  std::uint32_t item;  // its item's instance index
  std::uint32_t face;  // its index among the item's faces
  bool excluded;       // its item casts no shadow from this light
};

class TriangleScene : public OrlaHeapOperators {
 public:
  // The scene of the render items of globals; the items whose nodes are in exclusions (which may
  // be null) cast no shadow. Null when the host heap cannot hold it.
  static TriangleScene* Build(RenderGlobals* globals, const ExclList* exclusions);

  TriangleScene(const TriangleScene&) = delete;
  TriangleScene& operator=(const TriangleScene&) = delete;
  ~TriangleScene();

  RenderGlobals* Globals() const { return globals; }

  // Whether some face blocks the ray within [max(startDistance, 0), limitDistance] of packet.
  // An empty segment, a direction of zero length or a coordinate that is not finite blocks
  // nothing.
  bool TraceOpaque(const engineShadowRay& ray, ISectPacket& packet, ShadeContext& sc) const;
  // Whether the ray meets any face. When it does, filter is set to the product of the filter
  // colours of the transparent faces crossed, or to black when an opaque face is met.
  bool TraceFiltered(const engineShadowRay& ray, ISectPacket& packet, ShadeContext& sc,
                     Color& filter) const;

  // The scene that this one replaced within a frame, kept until the next update because a thread
  // may still be tracing it.
  TriangleScene* replaced = nullptr;

 private:
  explicit TriangleScene(RenderGlobals* globals) : globals(globals) {}
  bool AddItems(const ExclList* exclusions);
  // Appends the triangles of items[index], once it is filled.
  void AddTriangles(std::uint32_t index, bool excluded);
  BlockingRules RulesOf(const engineShadowRay& ray, ISectPacket& packet, ShadeContext& sc) const {
    return BlockingRules(ItemView(items, numItems, id), packet, ray.direction, sc);
  }

  RenderGlobals* globals;
  const std::uint64_t id = NewSceneStamp();
  ItemGeometry* items = nullptr;  // by instance index
  std::uint32_t numItems = 0;
  float* vertices = nullptr;         // the items' camera-space vertices, one item after another
  std::uint32_t* indices = nullptr;  // the items' faces, three vertex indices a face
  SceneTriangle* triangles = nullptr;
  int numTriangles = 0;
};
