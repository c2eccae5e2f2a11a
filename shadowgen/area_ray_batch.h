// The area sampling's rays built in batches, four at a time in SSE2 lanes. Each lane performs the
// reference construction's operations (VantorShadowGen::BuildAreaRay and the two jitter
// formulas) in the same order, and SSE2 rounds addition, multiplication, division and square root
// lane by lane as the scalar instructions do, so every ray has the reference's bits. Nothing here
// may be reassociated, and no product may be fused into an addition.
#pragma once

#include <emmintrin.h>

#include "engine/isect_packet.h"
#include "engine/vantor_engine.h"
#include "shadowgen/vantor_shadow_gen.h"

// Rays built ahead of their traces; a batch lives on the query's stack.
inline constexpr int kAreaRayBatchSize = 16;

// What stays the same for every area ray of one query, each value in all four lanes.
struct AreaRaySetup {
  __m128 lightToCam[12];  // rows 0 to 2, then the translation, component by component
  __m128 camToLight[12];
  __m128 point[3];            // the shaded point P, camera space
  __m128 lightSpacePoint[2];  // x and y of P in light space, for a parallel light
  __m128 directionU[3];       // the receiver directions A and B, camera space
  __m128 directionV[3];
  __m128 rayBias;
  bool parallel;
};

// One pass's samples and its jitter. Both jitter formulas reduce to J = ((t * scale) * f) * g per
// axis, with t = (rand() * k - 0.5) * 2: the first pass's (jitterAmount * size) * (scale * t) has
// f = jitterAmount * size and g = 1, which multiplies exactly; the second pass's chain has
// f = jitterAmount and g = size.
struct AreaPass {
  const Point3* points;
  const float* spreadU;
  const float* spreadV;
  bool jittered;  // three draws of rand per sample
  __m128 scale;   // 1 / (level + 1)
  __m128 f[3];
  __m128 g[3];
};

AreaRaySetup PrepareAreaRays(const VantorShadowGen& generator,
                             const VantorShadowGen::Receiver& receiver);
AreaPass FirstAreaPass(const VantorShadowGen& generator);
AreaPass SecondAreaPass(const VantorShadowGen& generator);

class AreaRayBatch {
 public:
  // Draws the jitter of samples first to first + count - 1 of the pass, in sample order, and
  // builds their rays; count is at most kAreaRayBatchSize.
  void Build(const AreaRaySetup& setup, const AreaPass& pass, int first, int count);

  // Ray k of the batch, its fields written into the packet just before it is traced.
  const engineShadowRay& Load(int k, ISectPacket& packet) const {
    packet.rayOrigin = rays[k].origin;
    packet.rayDirection = rays[k].direction;
    packet.segmentLength = length[k];
    packet.limitDistance = limit[k];
    return rays[k];
  }

 private:
  // Filled four at a time, 24 floats with no gap between rays.
  engineShadowRay rays[kAreaRayBatchSize];
  alignas(16) float length[kAreaRayBatchSize];
  alignas(16) float limit[kAreaRayBatchSize];
};

// Builds and traces the pass's first count rays in sample order: trace(i, ray) for each sample
// i, with the packet already holding that ray's fields.
template <typename Trace>
void ForEachAreaRay(const AreaRaySetup& setup, const AreaPass& pass, int count, ISectPacket& packet,
                    Trace trace) {
  AreaRayBatch batch;
  for (int first = 0; first < count; first += kAreaRayBatchSize) {
    const int n = count - first < kAreaRayBatchSize ? count - first : kAreaRayBatchSize;
    batch.Build(setup, pass, first, n);
    for (int k = 0; k < n; ++k)
      trace(first + k, batch.Load(k, packet));
  }
}
