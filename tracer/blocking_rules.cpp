#include "tracer/blocking_rules.h"

#include <algorithm>
#include <cmath>

#include <embree3/rtcore.h>

BlockingRules::BlockingRules(const TraceScene& scene, const ISectPacket& packet,
                             const Point3& direction, ShadeContext& sc)
    : scene(&scene),
      sc(&sc),
      shadedItem(packet.instanceIndex >= 0 ? static_cast<std::uint32_t>(packet.instanceIndex)
                                           : RTC_INVALID_GEOMETRY_ID),
      shadedFace(static_cast<std::uint32_t>(packet.faceIndex)),
      twoSided(packet.twoSidedFlag != 0),
      skipCoplanar(packet.skipCoplanarFlag != 0),
      coplanarLimit(packet.coplanarLimit),
      direction(direction) {}

bool BlockingRules::IsCoplanar(std::uint32_t geomId, std::uint32_t primId, const Point3& ng) {
  if (!shadedPlaneSought) FindShadedPlane();
  const float length = Length(ng);
  if (!shadedPlaneFound || !(length > 0.0f)) return false;
  const Point3 normal = ng * (1.0f / length);
  if (!(Dot3(normal, shadedNormal) > coplanarLimit)) return false;
  const Point3 corner = scene->Item(geomId)->Corner(primId, 0);
  return std::fabs(Dot3(normal, shadedPoint - corner)) <= planeTolerance;
}

void BlockingRules::FindShadedPlane() {
  shadedPlaneSought = true;
  const ItemGeometry* item = scene->Item(shadedItem);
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
