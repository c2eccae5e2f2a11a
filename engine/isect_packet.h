// The packet that travels with every shadow ray: what is being shaded, the ray itself and the
// rules the engine applies to it. The caller owns it and makes it anew for each query; the engine
// reads the caller's fields and may keep state of its own, between the rays of a query, in the
// fields marked as the engine's.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/intersection.h"
#include "host/point3.h"

class ShadeContext;

struct ISectPacket {
  ISectPacket(IntersectionInfo* info, IntersectionList* list, ShadeContext* shadeContext,
              float startDistance)
      : startDistance(startDistance), info(info), list(list), shadeContext(shadeContext) {}

  int rayKind = 0;                    // 1: a shadow ray
  float startDistance;                // hits nearer the origin than this are ignored
  IntersectionInfo* info;             // the caller's hit record
  float reserved16 = 0.0f;            // engine's own
  float limitDistance = 0.0f;         // only hits nearer than this block, scene units
  IntersectionList* list;             // the caller's hit list, or null
  ShadeContext* shadeContext;         // the context of the query
  int instanceIndex = -1;             // render item being shaded; negative: none
  int faceIndex = -1;                 // face being shaded in that item's mesh
  Point3 rayOrigin{0, 0, 0};          // camera space
  Point3 rayDirection{0, 0, 0};       // unit vector, camera space
  int reserved72 = 0;                 // engine's own
  std::uint8_t twoSidedFlag = 0;      // 1: back faces block too
  std::uint8_t reserved77[15] = {};   // engine's own
  int skipCoplanarFlag = 0;           // 1: faces coplanar with the shaded one do not block
  int castersOnly = 0;                // 1: only shadow-casting geometry may block
  float coplanarLimit = 0.0f;         // normal dot product above which a face is coplanar
  std::uint8_t reserved104[40] = {};  // engine's own
  float segmentLength = 0.0f;         // distance from the ray origin to the shaded point
  float reserved148 = 0.0f;           // engine's own
};
static_assert(sizeof(ISectPacket) == 152);
static_assert(offsetof(ISectPacket, rayKind) == 0);
static_assert(offsetof(ISectPacket, info) == 8);
static_assert(offsetof(ISectPacket, limitDistance) == 20);
static_assert(offsetof(ISectPacket, instanceIndex) == 40);
static_assert(offsetof(ISectPacket, faceIndex) == 44);
static_assert(offsetof(ISectPacket, rayOrigin) == 48);
static_assert(offsetof(ISectPacket, rayDirection) == 60);
static_assert(offsetof(ISectPacket, twoSidedFlag) == 76);
static_assert(offsetof(ISectPacket, skipCoplanarFlag) == 92);
static_assert(offsetof(ISectPacket, castersOnly) == 96);
static_assert(offsetof(ISectPacket, coplanarLimit) == 100);
static_assert(offsetof(ISectPacket, segmentLength) == 144);
