#include "tracer/trace_scene.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

// The nodes of an exclusion list, sorted for lookup while the scene is built.
class ExcludedNodes {
 public:
  explicit ExcludedNodes(const ExclList* list);
  ExcludedNodes(const ExcludedNodes&) = delete;
  ExcludedNodes& operator=(const ExcludedNodes&) = delete;
  ~ExcludedNodes() { HostHeapFree(nodes); }

  // False when the host heap could not hold the copy.
  bool Valid() const { return valid; }
  bool Contains(INode* node) const {
    return node != nullptr && std::binary_search(nodes, nodes + count, node, std::less<INode*>());
  }

 private:
  INode** nodes = nullptr;
  int count = 0;
  bool valid = true;
};

ExcludedNodes::ExcludedNodes(const ExclList* list) {
  const int listed = list != nullptr ? list->Count() : 0;
  if (listed == 0) return;
  nodes = static_cast<INode**>(HostHeapAlloc(listed * sizeof(INode*)));
  valid = nodes != nullptr;
  if (!valid) return;
  for (int i = 0; i < listed; ++i) {
    if ((*list)[i] != nullptr) nodes[count++] = (*list)[i];
  }
  std::sort(nodes, nodes + count, std::less<INode*>());
}

bool HasTriangles(const Mesh* mesh) {
  return mesh != nullptr && mesh->verts != nullptr && mesh->faces != nullptr &&
         mesh->numVerts > 0 && mesh->numFaces > 0;
}

void FillVertices(const Mesh& mesh, const Matrix3& objToCam, float* vertices) {
  for (int i = 0; i < mesh.numVerts; ++i) {
    const Point3 p = mesh.verts[i] * objToCam;
    vertices[3 * i + 0] = p.x;
    vertices[3 * i + 1] = p.y;
    vertices[3 * i + 2] = p.z;
  }
}

}  // namespace

TraceScene* TraceScene::Build(RTCDevice device, RenderGlobals* globals,
                              const ExclList* exclusions) {
  // An error left on this thread by an earlier call is not this build's.
  rtcGetDeviceError(device);
  std::unique_ptr<TraceScene> scene(new TraceScene(globals));
  bool built = scene != nullptr && scene->AddItems(device, exclusions);
  if (built) {
    rtcCommitScene(scene->handle);
    built = rtcGetDeviceError(device) == RTC_ERROR_NONE;
  }
  if (!built) {
    std::fprintf(stderr,
                 "vantor: the shadow scene of this frame could not be built; this light's "
                 "shadows are answered fully lit until its next update\n");
    return nullptr;
  }
  return scene.release();
}

TraceScene::~TraceScene() {
  if (handle != nullptr) rtcReleaseScene(handle);
  delete[] items;
}

bool TraceScene::AddItems(RTCDevice device, const ExclList* exclusions) {
  handle = rtcNewScene(device);
  if (handle == nullptr) return false;
  rtcSetSceneFlags(handle, RTC_SCENE_FLAG_CONTEXT_FILTER_FUNCTION);
  rtcSetSceneBuildQuality(handle, kSceneBuildQuality);
  const ExcludedNodes excluded(exclusions);
  if (!excluded.Valid()) return false;
  const int count = globals->InstanceCount();
  if (count <= 0) return true;
  items = new ItemGeometry[count];
  if (items == nullptr) return false;
  numItems = static_cast<std::uint32_t>(count);
  for (std::uint32_t i = 0; i < numItems; ++i) {
    RenderItem* item = globals->GetInstance(static_cast<int>(i));
    if (item == nullptr || !HasTriangles(item->mesh)) continue;
    if (!AddItem(device, i, *item, excluded.Contains(item->GetNode()))) return false;
  }
  return true;
}

// An excluded item keeps its geometry, disabled, so that the coplanar rule can still read the
// faces it shades.
bool TraceScene::AddItem(RTCDevice device, std::uint32_t index, RenderItem& item, bool excluded) {
  const Mesh& mesh = *item.mesh;
  RTCGeometry geometry = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
  if (geometry == nullptr) return false;
  auto* vertices = static_cast<float*>(rtcSetNewGeometryBuffer(
      geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, 3 * sizeof(float), mesh.numVerts));
  auto* indices = static_cast<std::uint32_t*>(
      rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3,
                              3 * sizeof(std::uint32_t), mesh.numFaces));
  ItemGeometry& record = items[index];
  const bool filled = vertices != nullptr && indices != nullptr && FillFilters(item, record);
  if (filled) {
    FillVertices(mesh, item.objToCam, vertices);
    FillIndices(index, mesh, indices);
    if (excluded) rtcDisableGeometry(geometry);
    rtcCommitGeometry(geometry);
    rtcAttachGeometryByID(handle, geometry, index);
    record.vertices = vertices;
    record.indices = indices;
    record.numFaces = static_cast<std::uint32_t>(mesh.numFaces);
    record.faces = mesh.faces;
  }
  rtcReleaseGeometry(geometry);
  return filled;
}

// A face that names a vertex beyond the mesh becomes degenerate, and so blocks nothing.
void TraceScene::FillIndices(std::uint32_t index, const Mesh& mesh, std::uint32_t* indices) {
  const auto numVerts = static_cast<std::uint32_t>(mesh.numVerts);
  int outOfRange = 0;
  for (int f = 0; f < mesh.numFaces; ++f) {
    const std::uint32_t* v = mesh.faces[f].v;
    const bool inRange = v[0] < numVerts && v[1] < numVerts && v[2] < numVerts;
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

// The item is asked once for every material id up to the largest that its faces use; an item
// whose materials are all opaque keeps no table.
bool TraceScene::FillFilters(RenderItem& item, ItemGeometry& geometry) {
  const Mesh& mesh = *item.mesh;
  int largest = 0;
  for (int f = 0; f < mesh.numFaces; ++f)
    largest = std::max<int>(largest, mesh.faces[f].materialId);
  MaterialFilter* filters = new MaterialFilter[largest + 1];
  if (filters == nullptr) return false;
  bool anyTransparent = false;
  for (int id = 0; id <= largest; ++id) {
    filters[id].transparent = item.MaterialShadowFilter(id, filters[id].filter) != 0;
    anyTransparent = anyTransparent || filters[id].transparent;
  }
  if (!anyTransparent) {
    delete[] filters;
    return true;
  }
  geometry.filters = filters;
  geometry.numFilters = largest + 1;
  return true;
}
