#include "tracer/blocking_rules.h"

#include <atomic>
#include <cstring>

// 64 bits do not run out: a new stamp every nanosecond would take five centuries to pass 0.
std::uint64_t NewSceneStamp() {
  static std::atomic<std::uint64_t> last{0};
  return ++last;
}

// The exact test normalises ng, a square root and a division, which most faces that a shadow ray
// meets never need: those whose normal leans away from the shaded face's are passed over first.
bool BlockingRules::IsCoplanar(std::uint32_t item, std::uint32_t face, const Point3& ng) {
  if (stage == CoplanarStage::nothingSought) FindShadedNormal();
  if (stage == CoplanarStage::noPlane || LeansAway(ng)) return false;
  if (stage == CoplanarStage::normalFound) FindShadedPoint();
  const float length = Length(ng);
  if (!(length > 0.0f)) return false;
  const Point3 normal = ng * (1.0f / length);
  if (!(Dot(normal, shadedNormal) > coplanarLimit)) return false;
  const Point3 corner = items.Item(item)->Corner(face, 0);
  return std::fabs(Dot(normal, shadedPoint - corner)) <= planeTolerance;
}

// The largest coordinate of ng is at most its length, so ng . n <= limit / 2 * largest means a
// cosine of at most half the limit. Rounding moves the exact test's cosine by a few units in the
// last place, which half of any limit from kLeansAwayLeast up outweighs many times over; below
// that every face takes the exact test.
void BlockingRules::FindShadedNormal() {
  constexpr float kLeansAwayLeast = 1e-3f;
  const ShadedFaceRecord record = ShadedFace();
  if (record.found == 0) {
    stage = CoplanarStage::noPlane;
    return;
  }
  stage = CoplanarStage::normalFound;
  shadedNormal = Point3(record.normal[0], record.normal[1], record.normal[2]);
  coplanarLimit = packet->coplanarLimit;
  leansAwayTest = coplanarLimit >= kLeansAwayLeast;
  leansAwayScale = 0.5f * coplanarLimit;
}

void BlockingRules::FindShadedPoint() {
  stage = CoplanarStage::pointFound;
  shadedPoint = sc->ShadedPoint();
  const float extent = std::max(
      {1.0f, std::fabs(shadedPoint.x), std::fabs(shadedPoint.y), std::fabs(shadedPoint.z)});
  planeTolerance = kCoplanarTolerance * extent;
}

ShadedFaceRecord BlockingRules::ShadedFace() const {
  ShadedFaceRecord record;
  const std::uint32_t shadedItem = ShadedItem();
  const auto shadedFace = static_cast<std::uint32_t>(packet->faceIndex);
  std::memcpy(&record, packet->reserved104, sizeof record);
  if (record.sceneId == items.SceneId() && record.item == shadedItem && record.face == shadedFace)
    return record;
  record = {items.SceneId(), shadedItem, shadedFace, 0, {0, 0, 0}};
  const ItemGeometry* item = items.Item(shadedItem);
  if (item != nullptr && shadedFace < item->FaceCount()) {
    const Point3 corner = item->Corner(shadedFace, 0);
    const Point3 normal =
        Cross(item->Corner(shadedFace, 1) - corner, item->Corner(shadedFace, 2) - corner);
    const float length = Length(normal);
    if (length > 0.0f) {
      const Point3 unit = normal * (1.0f / length);
      record.found = 1;
      record.normal[0] = unit.x;
      record.normal[1] = unit.y;
      record.normal[2] = unit.z;
    }
  }
  std::memcpy(packet->reserved104, &record, sizeof record);
  return record;
}
