// The area sampling's rays built in batches, four or eight at a time in SSE2 or AVX lanes. Each
// lane performs the reference construction's operations (VantorShadowGen::BuildAreaRay and the
// two jitter formulas) in the same order, and SSE2 and AVX round addition, multiplication,
// division and square root lane by lane as the scalar instructions do, so every ray has the
// reference's bits. Nothing here may be reassociated, and no product may be fused into an
// addition.
#pragma once

#include "engine/isect_packet.h"
#include "engine/vantor_engine.h"
#include "shadowgen/area_ray_setup.h"
#include "shadowgen/vantor_shadow_gen.h"

// The instruction set that builds the batches: AVX's eight lanes where the module was built with
// them and the processor and the system offer them, else SSE2's four. Both give the same bits;
// the tests try each.
enum class AreaRayLanes { sse2, avx };
AreaRayLanes AreaRayLanesInUse();
// Builds the batches with lanes from now on; false, changing nothing, where they are not offered.
bool UseAreaRayLanes(AreaRayLanes lanes);

// The set-up of one query on the generator's frame (VantorShadowGen::areaRays).
AreaRaySetup PrepareAreaRays(const VantorShadowGen& generator,
                             const VantorShadowGen::Receiver& receiver);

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
