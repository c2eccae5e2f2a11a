// Opaque area sampling in two passes. The first pass decides: all rays unblocked is fully lit,
// all blocked fully shadowed, and only a disagreement (the penumbra) costs the second pass.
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

  // 1. First pass: every sample is traced; the first one's result is the reference.
  int unblocked = 0;
  bool referenceBlocked = false;
  bool mixed = false;
  for (int i = 0; i < pass1Count; ++i) {
    const Point3 jitter = JitterOffset(pass1Density);
    const engineShadowRay ray =
        BuildAreaRay(packet, receiver, pass1Points[i], jitter, pass1SpreadU[i], pass1SpreadV[i]);
    const bool blocked = engine.TraceShadowRay(ray, sc, packet, 1) != 0;
    if (!blocked) ++unblocked;
    if (i == 0) {
      referenceBlocked = blocked;
    } else if (blocked != referenceBlocked) {
      mixed = true;
    }
  }
  if (!mixed) return unblocked > 0 ? 1.0f : 0.0f;

  // 2. Penumbra: the second pass, unless the caller suppressed it.
  int traced = pass1Count;
  for (int j = 0; j < secondPassCount; ++j) {
    const Point3 jitter = SecondPassJitter();
    const engineShadowRay ray =
        BuildAreaRay(packet, receiver, pass2Points[j], jitter, pass2SpreadU[j], pass2SpreadV[j]);
    if (!engine.TraceShadowRay(ray, sc, packet, 1)) ++unblocked;
    ++traced;
  }

  // 3. The unblocked fraction of the rays actually traced: after a full second pass that is
  // sampleCount, after a suppressed one the first pass alone.
  return static_cast<float>(unblocked) / static_cast<float>(traced);
}
