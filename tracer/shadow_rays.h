// Shadow rays through a frame's scene, each within [max(startDistance, 0), limitDistance] of its
// packet and under the packet's blocking rules. Neither call takes a lock or allocates.
#pragma once

#include "engine/isect_packet.h"
#include "engine/render_objects.h"
#include "engine/vantor_engine.h"
#include "host/color.h"
#include "tracer/trace_scene.h"

// A ray that crosses more transparent faces than this is taken as stopped: so many filters leave
// next to no light, and a fixed record of the faces crossed keeps the ray off the heap.
inline constexpr int kMaxTransparentCrossings = 64;

// Whether some face blocks the ray. An empty segment, a direction of zero length or a coordinate
// that is not finite blocks nothing.
bool TraceOpaque(const TraceScene& scene, const engineShadowRay& ray, const ISectPacket& packet,
                 ShadeContext& sc);

// Whether the ray meets any face. When it does, filter is set to the product of the filter
// colours of the transparent faces crossed, each face counted once, or to black when an opaque
// face is met.
bool TraceFiltered(const TraceScene& scene, const engineShadowRay& ray, const ISectPacket& packet,
                   ShadeContext& sc, Color& filter);
