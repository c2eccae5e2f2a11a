// The engine's hit record and list of hits. The module only builds them, with their defaults.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/engine_api.h"
#include "host/point3.h"

class INode;
class RenderItem;

struct IntersectionInfo {
  ENGINE_EXPORTED_INLINE IntersectionInfo() {}

  std::uint8_t hit = 0;              // non-zero once a hit is recorded
  int instanceIndex = 0;             // render item of the hit
  INode* node = nullptr;             // node of the hit
  float hitDistance = 1e14f;         // distance along the ray, scene units
  Point3 hitPoint{0, 0, 0};          // camera space
  Point3 hitNormal{0, 0, 0};         // unit normal of the face hit, camera space
  Point3 barycentric{0, 0, 0};       // barycentric coordinates of the hit in its face
  int hitId = -1;                    // engine's id of the primitive hit; -1: none
  RenderItem* renderItem = nullptr;  // render item of the hit
  int faceIndex = 0;                 // face of the hit in the item's mesh
  int materialId = 0;                // material id of that face
  IntersectionInfo* next = nullptr;  // next record of an intersection list
};
static_assert(sizeof(IntersectionInfo) == 88);
static_assert(offsetof(IntersectionInfo, hit) == 0);
static_assert(offsetof(IntersectionInfo, instanceIndex) == 4);
static_assert(offsetof(IntersectionInfo, node) == 8);
static_assert(offsetof(IntersectionInfo, hitDistance) == 16);
static_assert(offsetof(IntersectionInfo, hitPoint) == 20);
static_assert(offsetof(IntersectionInfo, hitNormal) == 32);
static_assert(offsetof(IntersectionInfo, barycentric) == 44);
static_assert(offsetof(IntersectionInfo, hitId) == 56);
static_assert(offsetof(IntersectionInfo, renderItem) == 64);
static_assert(offsetof(IntersectionInfo, faceIndex) == 72);
static_assert(offsetof(IntersectionInfo, materialId) == 76);
static_assert(offsetof(IntersectionInfo, next) == 80);

// A chain of hit records.
struct IntersectionList {
  ENGINE_EXPORTED_INLINE IntersectionList() {}
  ENGINE_EXPORTED_INLINE bool IsEmpty() const { return head == nullptr; }

  IntersectionInfo* head = nullptr;
};
