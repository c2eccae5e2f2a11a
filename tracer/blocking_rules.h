// What may stop a shadow ray, as its packet says:
// - the face being shaded (instanceIndex, faceIndex) never shadows itself;
// - without twoSidedFlag a face blocks only when the light sees its front, with it both sides do;
// - with skipCoplanarFlag a face whose unit normal has a dot product above coplanarLimit with the
//   shaded face's normal, and whose plane passes through the shaded point, does not block.
//
// A face's front is the side from which its corners v[0], v[1], v[2] run counter-clockwise, the
// side that (v1 - v0) x (v2 - v0) points to; Embree's geometric normal of a hit is that vector.
// Both ray-trace engines stop their rays by these rules.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/isect_packet.h"
#include "engine/render_objects.h"
#include "engine/vantor_engine.h"
#include "host/point3.h"
#include "tracer/item_geometry.h"
#include "tracer/ray_registers.h"

// The plane of a face passes through the shaded point when their distance is at most
// kCoplanarTolerance times the larger of 1 and the point's largest camera-space coordinate.
// Camera-space floats carry a relative rounding error near 1e-7 and the renderer's interpolated
// shaded point somewhat more, so 1e-4 leaves a wide margin over rounding, while faces that lie a
// visible distance off the receiver's plane still cast their shadows.
inline constexpr float kCoplanarTolerance = 1e-4f;

// A ray that crosses more transparent faces than this is taken as stopped: so many filters leave
// next to no light, and a fixed record of the faces crossed keeps the ray off the heap.
inline constexpr int kMaxTransparentCrossings = 64;

// The item index of no item: the shaded item when no face is shaded.
inline constexpr std::uint32_t kNoItem = ~std::uint32_t{0};

// The distances along a ray within which faces may stop it: [max(startDistance, 0),
// limitDistance] of its packet.
struct RaySpan {
  float nearest, farthest;
};

// The span of the ray; false when it is empty, when the direction has zero length or when a
// coordinate is not finite, for such a ray meets nothing. x - x is 0 for a finite x and NaN for
// any other, so one unordered comparison of the six coordinates, four and two to a register,
// weighs them all. A finite direction's d . d, a sum of rounded squares none below 0, is 0 just
// when each of its squares is, so the squares are weighed in the same registers rather than
// summed. The three tests are joined without branches, as every ray takes them.
inline bool FindRaySpan(const engineShadowRay& ray, const ISectPacket& packet, RaySpan& span) {
  span = {std::max(packet.startDistance, 0.0f), packet.limitDistance};
  const RayRegisters r = LoadRayRegisters(ray);
  const bool finite = _mm_movemask_ps(_mm_cmpunord_ps(_mm_sub_ps(r.first, r.first),
                                                      _mm_sub_ps(r.last, r.last))) == 0;
  const __m128 zero = _mm_setzero_ps();
  const int xSquared = _mm_movemask_ps(_mm_cmpneq_ps(_mm_mul_ps(r.first, r.first), zero)) & 0b1000;
  const int yzSquared = _mm_movemask_ps(_mm_cmpneq_ps(_mm_mul_ps(r.last, r.last), zero));
  return (span.farthest > span.nearest) & finite & ((xSquared | yzSquared) != 0);
}

// A number above every one that came before it in the process, never 0: a scene's id, and the
// moment of an engine's update or of a scene's build, which tells the scenes that an engine may
// share (tracer/shared_scenes.h).
std::uint64_t NewSceneStamp();

// What the engine keeps in a packet's own bytes between the rays of a query: the shaded face's
// unit normal, so that the coplanar rule finds it once per query rather than once per ray. It
// names the scene, item and face it was found for, so that a packet reused for another face or
// in a later frame finds the normal afresh; a packet made anew holds zeros, and scene id 0 names
// no scene.
struct ShadedFaceRecord {
  std::uint64_t sceneId;
  std::uint32_t item, face;
  std::uint32_t found;  // 1 when the face has a plane
  float normal[3];
};
static_assert(sizeof(ShadedFaceRecord) <= sizeof(ISectPacket::reserved104));

// The rules are read from the packet as faces are met, not when a ray starts: most shadow rays
// meet no face at all, and a ray's set-up is paid by every one of them.
class BlockingRules {
 public:
  // The rules of one ray with the given direction, which must outlive them; sc is asked for the
  // shaded point only when the coplanar rule first needs it, and packet's own bytes keep the
  // shaded face's normal.
  BlockingRules(const ItemView& items, ISectPacket& packet, const Point3& direction,
                ShadeContext& sc)
      : items(items), packet(&packet), sc(&sc), direction(&direction) {}
  // The stages' members are indeterminate until their stage is reached.
  BlockingRules(const BlockingRules&) = delete;
  BlockingRules& operator=(const BlockingRules&) = delete;

  const ItemView& Items() const { return items; }

  // Whether face `face` of item `item`, met with the unnormalised geometric normal ng, blocks.
  bool MayBlock(std::uint32_t item, std::uint32_t face, const Point3& ng) {
    if (item == ShadedItem() && face == static_cast<std::uint32_t>(packet->faceIndex)) return false;
    if (packet->twoSidedFlag == 0 && Dot(ng, *direction) >= 0.0f) return false;
    return packet->skipCoplanarFlag == 0 || !IsCoplanar(item, face, ng);
  }

 private:
  // kNoItem when no face is shaded.
  std::uint32_t ShadedItem() const {
    return packet->instanceIndex >= 0 ? static_cast<std::uint32_t>(packet->instanceIndex) : kNoItem;
  }
  bool IsCoplanar(std::uint32_t item, std::uint32_t face, const Point3& ng);
  // Whether ng leans so far from the shaded face's normal that the exact test must fail.
  bool LeansAway(const Point3& ng) const {
    const float largest = std::max({std::fabs(ng.x), std::fabs(ng.y), std::fabs(ng.z)});
    return leansAwayTest && Dot(ng, shadedNormal) <= leansAwayScale * largest;
  }
  void FindShadedNormal();
  void FindShadedPoint();
  // The shaded face's record in the packet, found now unless the packet holds it already.
  ShadedFaceRecord ShadedFace() const;

  ItemView items;
  ISectPacket* packet;
  ShadeContext* sc;
  const Point3* direction;
  // What the coplanar rule has found of the shaded face: its normal at the first face that the
  // rule weighs, and the shaded point at the first face that does not lean away from the normal.
  // The members after this are written as their stage is reached, and read only after it.
  enum class CoplanarStage : std::uint8_t { nothingSought, noPlane, normalFound, pointFound };
  CoplanarStage stage = CoplanarStage::nothingSought;
  bool leansAwayTest;
  float coplanarLimit;
  float leansAwayScale;
  Point3 shadedNormal;  // unit
  Point3 shadedPoint;
  float planeTolerance;
};
