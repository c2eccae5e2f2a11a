// Shadow rays through a frame's scene, each within [max(startDistance, 0), limitDistance] of its
// packet and under the packet's blocking rules. Neither call waits for a lock or allocates, but
// for the one ray of each frame and light whose culled scene is built while it is traced.
#pragma once

#include "engine/isect_packet.h"
#include "engine/render_objects.h"
#include "engine/vantor_engine.h"
#include "host/color.h"
#include "tracer/blocking_rules.h"
#include "tracer/culled_scenes.h"
#include "tracer/trace_scene.h"

// A one-sided ray takes its light's culled scene when it covers it (tracer/culled_scenes.h), with
// the same answer.
//
// Whether some face blocks the ray. An empty segment, a direction of zero length or a coordinate
// that is not finite blocks nothing.
bool TraceOpaque(const TraceScene& scene, CullingLearner& culling, const engineShadowRay& ray,
                 ISectPacket& packet, ShadeContext& sc);

// Whether the ray meets any face. When it does, filter is set to the product of the filter
// colours of the transparent faces crossed, each face counted once, or to black when an opaque
// face is met, or more than kMaxTransparentCrossings transparent ones.
bool TraceFiltered(const TraceScene& scene, CullingLearner& culling, const engineShadowRay& ray,
                   ISectPacket& packet, ShadeContext& sc, Color& filter);
