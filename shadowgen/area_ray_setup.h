// What the batches of area rays (area_ray_batch.h) are built from: a query's set-up and a pass's
// samples, in plain floats and registers. The AVX lanes' file includes this and nothing that
// defines a function of the module's or the host's: its copy of such a function, compiled for
// AVX, could be the one that the linker keeps for every caller.
#pragma once

#include <emmintrin.h>

// The floats of one engine ray: its origin, then its direction.
inline constexpr int kRayFloats = 6;

// Rays built ahead of their traces; a batch lives on the query's stack.
inline constexpr int kAreaRayBatchSize = 64;

// One pass's samples and its jitter. Both jitter formulas reduce to J = ((t * scale) * f) * g per
// axis, with t = (rand() * k - 0.5) * 2: the first pass's (jitterAmount * size) * (scale * t) has
// f = jitterAmount * size and g = 1, which multiplies exactly; the second pass's chain has
// f = jitterAmount and g = size.
struct AreaPass {
  const float* points;  // three floats a sample
  const float* spreadU;
  const float* spreadV;
  bool jittered;  // three draws of rand per sample
  __m128 scale;   // 1 / (level + 1)
  __m128 f[3];
  __m128 g[3];
};

// What stays the same for every area ray of one frame of a light, found by the generator's
// updates rather than by each query: its transforms and its passes. Each value is in all four
// lanes; AVX reads the first.
struct AreaRayFrame {
  __m128 lightToCam[12];  // rows 0 to 2, then the translation, component by component
  __m128 camToLight[12];
  __m128 rayBias;
  bool parallel;
  AreaPass first, second;
};

// What stays the same for every area ray of one query.
struct AreaRaySetup {
  const AreaRayFrame* frame;
  __m128 point[3];            // the shaded point P, camera space
  __m128 lightSpacePoint[2];  // x and y of P in light space, for a parallel light
  __m128 directionU[3];       // the receiver directions A and B, camera space
  __m128 directionV[3];
};
