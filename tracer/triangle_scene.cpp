/*
 * Flattens a frame's render items into one triangle table and tests shadow rays against it by
 * linear search. Build creates a scene and has AddItems size the shared buffers, fill one geometry
 * record per item and append its triangles; a failure at any step discards the whole scene. The
 * two traces then only read these tables: each clips the ray to a span, tests every candidate for
 * a crossing and lets the blocking rules decide whether that crossing counts.
 */
#include "tracer/triangle_scene.h"

#include <algorithm>
#include <cstddef>

namespace {

bool IsExcluded(const ExclList* exclusions, INode* node) {
  // A null node never matches, even if the list holds a null entry.
  if (exclusions == nullptr || node == nullptr) return false;
  for (int i = 0; i < exclusions->Count(); ++i) {
    if ((*exclusions)[i] == node) return true;
  }
  return false;
}

// The Möller-Trumbore test: whether the ray crosses the triangle, edges included, within its
// span. A degenerate triangle, or one the ray runs parallel to, is never crossed.
bool Crosses(const SceneTriangle& triangle, const engineShadowRay& ray, const RaySpan& span) {
  const Point3 p = Cross(ray.direction, triangle.edge2);
  const float det = Dot(triangle.edge1, p);
  // Only an exact zero is rejected; a negative determinant passes, so triangles are hit from
  // either side.
  if (det == 0.0f) return false;
  const float inverse = 1.0f / det;
  const Point3 s = ray.origin - triangle.corner;
  const float u = Dot(s, p) * inverse;
  // Written as a negated range test so that a NaN, which fails every comparison, counts as a miss.
  if (!(u >= 0.0f && u <= 1.0f)) return false;
  const Point3 q = Cross(s, triangle.edge1);
  const float v = Dot(ray.direction, q) * inverse;
  if (!(v >= 0.0f && u + v <= 1.0f)) return false;
  // In units of the direction's length. With corner (0,0,0), edges (1,0,0) and (0,1,0), origin
  // (0.25,0.25,1) and direction (0,0,-1), u and v are 0.25 and the distance is 1.
  const float distance = Dot(triangle.edge2, q) * inverse;
  return distance >= span.nearest && distance <= span.farthest;
}

}  // namespace

TriangleScene* TriangleScene::Build(RenderGlobals* globals, const ExclList* exclusions) {
  TriangleScene* scene = new TriangleScene(globals);
  if (scene == nullptr || !scene->AddItems(exclusions)) {
    // The destructor releases whatever AddItems had allocated before it failed.
    delete scene;
    return nullptr;
  }
  return scene;
}

TriangleScene::~TriangleScene() {
  delete[] items;
  HostHeapFree(vertices);
  HostHeapFree(indices);
  delete[] triangles;
}

// Sizes the buffers for every item's vertices and faces, then fills them.
bool TriangleScene::AddItems(const ExclList* exclusions) {
  const int count = std::max(globals->InstanceCount(), 0);
  std::size_t numVertices = 0;
  for (int i = 0; i < count; ++i) {
    RenderItem* item = globals->GetInstance(i);
    if (!HasTriangles(item)) continue;
    numVertices += static_cast<std::size_t>(item->mesh->numVerts);
    numTriangles += item->mesh->numFaces;
  }
  if (count == 0) return true;
  // Items without triangles get a slot too, so that a slot's number stays the instance index.
  items = new ItemGeometry[count];
  if (items == nullptr) return false;
  numItems = static_cast<std::uint32_t>(count);
  if (numTriangles > 0) {
    vertices = static_cast<float*>(HostHeapAlloc(3 * numVertices * sizeof(float)));
    indices = static_cast<std::uint32_t*>(
        HostHeapAlloc(3 * static_cast<std::size_t>(numTriangles) * sizeof(std::uint32_t)));
    triangles = new SceneTriangle[numTriangles];
    if (vertices == nullptr || indices == nullptr || triangles == nullptr) return false;
  }
  // The total has served its purpose; from here the member counts the triangles written so far,
  // and AddTriangles advances it.
  numTriangles = 0;
  std::size_t firstVertex = 0;
  for (std::uint32_t i = 0; i < numItems; ++i) {
    RenderItem* item = globals->GetInstance(static_cast<int>(i));
    if (!HasTriangles(item)) continue;
    // After an item of 4 vertices and 2 faces, the next starts 12 floats and 6 indices in. Fill
    // must precede AddTriangles, which reads the corners back from the record.
    if (!items[i].Fill(*item, i, vertices + 3 * firstVertex, indices + 3 * numTriangles)) {
      return false;
    }
    AddTriangles(i, IsExcluded(exclusions, item->GetNode()));
    firstVertex += static_cast<std::size_t>(item->mesh->numVerts);
  }
  return true;
}

void TriangleScene::AddTriangles(std::uint32_t index, bool excluded) {
  const ItemGeometry& item = items[index];
  for (std::uint32_t f = 0; f < item.FaceCount(); ++f) {
    SceneTriangle& triangle = triangles[numTriangles++];
    triangle.corner = item.Corner(f, 0);
    triangle.edge1 = item.Corner(f, 1) - triangle.corner;
    triangle.edge2 = item.Corner(f, 2) - triangle.corner;
    triangle.normal = Cross(triangle.edge1, triangle.edge2);
    triangle.item = index;
    triangle.face = f;
    triangle.excluded = excluded;
  }
}

bool TriangleScene::TraceOpaque(const engineShadowRay& ray, ISectPacket& packet,
                                ShadeContext& sc) const {
  RaySpan span;
  if (!FindRaySpan(ray, packet, span)) return false;
  BlockingRules rules = RulesOf(ray, packet, sc);
  for (int i = 0; i < numTriangles; ++i) {
    const SceneTriangle& triangle = triangles[i];
    if (!triangle.excluded && Crosses(triangle, ray, span) &&
        rules.MayBlock(triangle.item, triangle.face, triangle.normal))
      return true;
  }
  return false;
}

bool TriangleScene::TraceFiltered(const engineShadowRay& ray, ISectPacket& packet, ShadeContext& sc,
                                  Color& filter) const {
  RaySpan span;
  if (!FindRaySpan(ray, packet, span)) return false;
  BlockingRules rules = RulesOf(ray, packet, sc);
  Color product(1, 1, 1);
  int crossings = 0;
  for (int i = 0; i < numTriangles; ++i) {
    const SceneTriangle& triangle = triangles[i];
    if (triangle.excluded || !Crosses(triangle, ray, span) ||
        !rules.MayBlock(triangle.item, triangle.face, triangle.normal))
      continue;
    const MaterialFilter* material = items[triangle.item].TransparentFilter(triangle.face);
    // A null material means an opaque face. One accepted crossing beyond the limit also ends the
    // search as black.
    if (material == nullptr || crossings == kMaxTransparentCrossings) {
      filter = Color(0, 0, 0);
      return true;
    }
    ++crossings;
    product = Color(product.r * material->filter.r, product.g * material->filter.g,
                    product.b * material->filter.b);
  }
  // The caller's filter is left untouched when nothing is met.
  if (crossings == 0) return false;
  filter = product;
  return true;
}
