#include "tracer/blocking_rules.h"

#include <algorithm>
#include <cmath>

namespace {

bool IsFinite(const Point3& p) {
  return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

}  // namespace

bool FindRaySpan(const engineShadowRay& ray, const ISectPacket& packet, RaySpan& span) {
  span = {std::max(packet.startDistance, 0.0f), packet.limitDistance};
  if (!(span.farthest > span.nearest)) return false;
  if (!IsFinite(ray.origin) || !IsFinite(ray.direction)) return false;
  return Dot3(ray.direction, ray.direction) != 0.0f;
}

BlockingRules::BlockingRules(const ItemView& items, const ISectPacket& packet,
                             const Point3& direction, ShadeContext& sc)
    : items(items),
      sc(&sc),
      shadedItem(packet.instanceIndex >= 0 ? static_cast<std::uint32_t>(packet.instanceIndex)
                                           : kNoItem),
      shadedFace(static_cast<std::uint32_t>(packet.faceIndex)),
      twoSided(packet.twoSidedFlag != 0),
      skipCoplanar(packet.skipCoplanarFlag != 0),
      coplanarLimit(packet.coplanarLimit),
      direction(direction) {}

bool BlockingRules::IsCoplanar(std::uint32_t item, std::uint32_t face, const Point3& ng) {
  if (!shadedPlaneSought) FindShadedPlane();
  const float length = Length(ng);
  if (!shadedPlaneFound || !(length > 0.0f)) return false;
  const Point3 normal = ng * (1.0f / length);
  if (!(Dot3(normal, shadedNormal) > coplanarLimit)) return false;
  const Point3 corner = items.Item(item)->Corner(face, 0);
  return std::fabs(Dot3(normal, shadedPoint - corner)) <= planeTolerance;
}

void BlockingRules::FindShadedPlane() {
  shadedPlaneSought = true;
  const ItemGeometry* item = items.Item(shadedItem);
  if (item == nullptr || shadedFace >= item->FaceCount()) return;
  const Point3 corner = item->Corner(shadedFace, 0);
  const Point3 normal =
      Cross3(item->Corner(shadedFace, 1) - corner, item->Corner(shadedFace, 2) - corner);
  const float length = Length(normal);
  if (!(length > 0.0f)) return;
  shadedNormal = normal * (1.0f / length);
  shadedPoint = sc->ShadedPoint();
  const float extent = std::max(
      {1.0f, std::fabs(shadedPoint.x), std::fabs(shadedPoint.y), std::fabs(shadedPoint.z)});
  planeTolerance = kCoplanarTolerance * extent;
  shadedPlaneFound = true;
}
