#include "tracer/trace_scene.h"

#include <algorithm>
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
    // After a failed build Embree's release of the scene ends the process (its pool's task group
    // was never waited for): such a scene is never released.
    if (!built) scene->handle = nullptr;
  }
  return built ? scene.release() : nullptr;
}

TraceScene::~TraceScene() {
  if (handle != nullptr) rtcReleaseScene(handle);
  delete[] items;
  HostHeapFree(excludedItems);
}

std::uint64_t TraceScene::CastingFaces() const {
  std::uint64_t faces = 0;
  for (std::uint32_t i = 0; i < numItems; ++i)
    faces += Excluded(i) ? 0 : items[i].FaceCount();
  return faces;
}

bool TraceScene::ExcludesAsThoseOf(const ExclList* exclusions) const {
  const ExcludedNodes excluded(exclusions);
  if (!excluded.Valid()) return false;
  for (std::uint32_t i = 0; i < numItems; ++i) {
    if (items[i].FaceCount() == 0) continue;
    const bool left = excluded.Contains(globals->GetInstance(static_cast<int>(i))->GetNode());
    if (left != (excludedItems[i] != 0)) return false;
  }
  return true;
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
  excludedItems = static_cast<std::uint8_t*>(HostHeapAlloc(static_cast<std::size_t>(count)));
  if (items == nullptr || excludedItems == nullptr) return false;
  numItems = static_cast<std::uint32_t>(count);
  for (std::uint32_t i = 0; i < numItems; ++i) {
    RenderItem* item = globals->GetInstance(static_cast<int>(i));
    excludedItems[i] = 0;
    if (!HasTriangles(item)) continue;
    excludedItems[i] = excluded.Contains(item->GetNode()) ? 1 : 0;
    if (!AddItem(device, i, *item, excludedItems[i] != 0)) return false;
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
  const bool filled = vertices != nullptr && indices != nullptr &&
                      items[index].Fill(item, index, vertices, indices);
  if (filled) {
    if (excluded) rtcDisableGeometry(geometry);
    rtcCommitGeometry(geometry);
    rtcAttachGeometryByID(handle, geometry, index);
  }
  rtcReleaseGeometry(geometry);
  return filled;
}
