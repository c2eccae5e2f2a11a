// Opaque area sampling in two passes. The first pass decides: all rays unblocked is fully lit,
// all blocked fully shadowed, and only a disagreement (the penumbra) costs the second pass.
#include "shadowgen/area_ray_batch.h"
#include "shadowgen/vantor_shadow_gen.h"

float VantorShadowGen::SampleOpaqueArea(ShadeContext& sc, ISectPacket& packet,
                                        int secondPassCount) const {
  VantorEngine& engine = *shadowType->rayEngine;
  packet.skipCoplanarFlag = skipCoplanar;
  const Receiver receiver = FetchReceiver(sc);
  // Without first-pass samples (trimmed away by the radius, or never built) the light is
  // answered by the one ray from its centre, as in the Simple mode.
  if (pass1Count < 1) {
    const engineShadowRay ray = BuildCentreRay(packet, receiver);
    return engine.TraceShadowRay(ray, sc, packet, 1) ? 0.0f : 1.0f;
  }

  // 1. First pass: every sample is traced. The results disagree, the penumbra, just when some but
  // not all of the rays are unblocked; counting them keeps the trace loop free of branches on the
  // engine's answers, which in the penumbra follow no pattern that a predictor learns.
  const AreaRaySetup setup = PrepareAreaRays(*this, receiver);
  int unblocked = 0;
  ForEachAreaRay(setup, areaRays.first, pass1Count, packet, [&](int, const engineShadowRay& ray) {
    unblocked += engine.TraceShadowRay(ray, sc, packet, 1) == 0 ? 1 : 0;
  });
  if (unblocked == 0 || unblocked == pass1Count) return unblocked > 0 ? 1.0f : 0.0f;

  // 2. Penumbra: the second pass, unless the caller suppressed it.
  int traced = pass1Count;
  ForEachAreaRay(setup, areaRays.second, secondPassCount, packet,
                 [&](int, const engineShadowRay& ray) {
                   unblocked += engine.TraceShadowRay(ray, sc, packet, 1) == 0 ? 1 : 0;
                   ++traced;
                 });

  // 3. The unblocked fraction of the rays actually traced: after a full second pass that is
  // sampleCount, after a suppressed one the first pass alone.
  return static_cast<float>(unblocked) / static_cast<float>(traced);
}
