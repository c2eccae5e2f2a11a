// The Embree scene of one frame, built from the render items of its render globals, with what the
// blocking rules and filtered rays read of each item while tracing.
#pragma once

#include <embree3/rtcore.h>

#include <cstdint>

#include "engine/render_objects.h"
#include "host/excl_list.h"
#include "host/host_heap.h"
#include "tracer/blocking_rules.h"
#include "tracer/item_geometry.h"

// The quality of each frame's tree. Higher quality splits large faces over several leaves; on the
// scene of bench/tracer_bench.cpp it builds over twice as slowly and traces shadow rays no faster.
inline constexpr RTCBuildQuality kSceneBuildQuality = RTC_BUILD_QUALITY_MEDIUM;

class TraceScene : public OrlaHeapOperators {
 public:
  // The scene of the render items of globals; the items whose nodes are in exclusions (which may
  // be null) cast no shadow. Null when it cannot be built.
  static TraceScene* Build(RTCDevice device, RenderGlobals* globals, const ExclList* exclusions);

  TraceScene(const TraceScene&) = delete;
  TraceScene& operator=(const TraceScene&) = delete;
  ~TraceScene();

  RenderGlobals* Globals() const { return globals; }
  RTCScene Handle() const { return handle; }
  // The render items by geometry id: geometry ids are instance indices and primitive ids face
  // indices, so a hit names the item and face that the renderer knows.
  ItemView Items() const { return ItemView(items, numItems, id); }
  std::uint32_t ItemCount() const { return numItems; }
  // The faces of the items that cast shadows.
  std::uint64_t CastingFaces() const;
  // Whether the item at an instance index casts no shadow.
  bool Excluded(std::uint32_t item) const { return excludedItems[item] != 0; }
  // Whether exclusions (which may be null) leave out the same items as the scene's did.
  bool ExcludesAsThoseOf(const ExclList* exclusions) const;

 private:
  explicit TraceScene(RenderGlobals* globals) : globals(globals) {}
  bool AddItems(RTCDevice device, const ExclList* exclusions);
  bool AddItem(RTCDevice device, std::uint32_t index, RenderItem& item, bool excluded);

  RenderGlobals* globals;
  const std::uint64_t id = NewSceneStamp();
  RTCScene handle = nullptr;
  ItemGeometry* items = nullptr;
  std::uint8_t* excludedItems = nullptr;  // 1 for each item left out, by instance index
  std::uint32_t numItems = 0;
};
