// The ray-trace engine (the host's VANTOR.dlu) as the module uses it: shadow rays in camera
// space, from the light toward the shaded point.
#pragma once

#include "engine/engine_api.h"
#include "engine/isect_packet.h"
#include "host/color.h"
#include "host/excl_list.h"
#include "host/point3.h"
#include "host/references.h"

class ShadeContext;

struct engineShadowRay {
  Point3 origin;     // camera space
  Point3 direction;  // unit vector, camera space
};
static_assert(sizeof(engineShadowRay) == 24);

class VANTOR_API VantorEngine : public ReferenceTarget {
 public:
  // Readies queries from a shading context; the result is not used.
  virtual int BeginShadowQuery(ShadeContext& sc) = 0;
  // The nodes that cast no shadow from the light; the list is refilled in place at each update.
  virtual void SetShadowExclusions(ExclList* exclusions) = 0;
  // 0 when no query can be answered now: the light is then taken as fully lit.
  virtual int ShadowQueryEnabled() = 0;
  // Non-zero when something blocks the ray within the packet's limitDistance.
  virtual int TraceShadowRay(const engineShadowRay& ray, ShadeContext& sc, ISectPacket& packet,
                             int flags) = 0;
  // 0 when nothing is in the way; otherwise non-zero, with filter set to the colour of the
  // light that passes what was met (0, 0, 0 behind an opaque surface).
  virtual int TraceShadowRayFiltered(const engineShadowRay& ray, Color& filter, ShadeContext& sc,
                                     ISectPacket& packet, int flags) = 0;

  SClass_ID SuperClassID() override { return 0x10b0; }
};

// A new engine, or null when the host heap cannot supply it. It traces with Embree against the
// scene of the render globals that the shading context carries, built once per frame by the first
// query that needs it.
VANTOR_API VantorEngine* NewRayEngine();
