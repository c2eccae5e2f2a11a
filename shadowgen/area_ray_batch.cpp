/*
 * Prepares the area sampling's rays in SSE registers and chooses the lanes that build them.
 * PrepareAreaRayFrame spreads what holds for a whole frame over four lanes, and PrepareAreaRays
 * does so for one receiver. The receiver's set-up points to the generator's frame without copying
 * it, so the generator must outlive it and its frame must be prepared before a batch is built.
 * Build then passes set-up and pass to RayLanes, in the width that one process-wide setting
 * selects.
 */
#include "shadowgen/area_ray_batch.h"

#include <xmmintrin.h>

#include <atomic>

#include "shadowgen/area_ray_lanes.h"
#include "shadowgen/jitter_constants.h"

// The pattern's points are read as three floats a sample.
static_assert(sizeof(Point3) == 3 * sizeof(float));

namespace {

// Three registers a row, so the translation, row 3, lands in 9 to 11, where TransformPoint reads
// it.
void Broadcast(const Matrix3& m, __m128 (&out)[12]) {
  for (int row = 0; row < 4; ++row) {
    for (int axis = 0; axis < 3; ++axis)
      out[row * 3 + axis] = _mm_set1_ps(m.GetRow(row)[axis]);
  }
}

void Broadcast(const Point3& p, __m128* out, int axes) {
  for (int axis = 0; axis < axes; ++axis)
    out[axis] = _mm_set1_ps(p[axis]);
}

struct Sse2Ops {
  using V = __m128;
  static constexpr int kWidth = 4;

  static V Add(V a, V b) { return _mm_add_ps(a, b); }
  static V Sub(V a, V b) { return _mm_sub_ps(a, b); }
  static V Mul(V a, V b) { return _mm_mul_ps(a, b); }
  static V Div(V a, V b) { return _mm_div_ps(a, b); }
  static V Sqrt(V a) { return _mm_sqrt_ps(a); }
  static V Zero() { return _mm_setzero_ps(); }
  static V Set(float f) { return _mm_set1_ps(f); }
  // A value of the set-up, already in every lane.
  static V Splat(const __m128& broadcast) { return broadcast; }
  // All ones in the lanes that hold zero.
  static V IsZero(V a) { return _mm_cmpeq_ps(a, _mm_setzero_ps()); }
  static bool Any(V mask) { return _mm_movemask_ps(mask) != 0; }
  // a in the lanes of mask, b in the others.
  static V Select(V mask, V a, V b) {
    // A bitwise blend, as SSE2 has no blend instruction; each lane of mask must therefore be all
    // ones or all zeros, as IsZero makes it.
    return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
  }
  // The lanes' bits read as integers, converted.
  static V FromInts(V bits) { return _mm_cvtepi32_ps(_mm_castps_si128(bits)); }
  static V Load(const float* f) { return _mm_loadu_ps(f); }
  static void Store(float* f, V a) { _mm_storeu_ps(f, a); }
  static void Deinterleave(const float* triples, V& x, V& y, V& z) {
    Deinterleave4(triples, x, y, z);
  }
  static void StoreRays(V ox, V oy, V oz, V dx, V dy, V dz, float* rays) {
    StoreRays4(ox, oy, oz, dx, dy, dz, rays);
  }
};

}  // namespace

AreaRaySetup PrepareAreaRays(const VantorShadowGen& generator,
                             const VantorShadowGen::Receiver& receiver) {
  AreaRaySetup setup;
  setup.frame = &generator.areaRays;
  Broadcast(receiver.point, setup.point, 3);
  // Only x and y are needed, since a parallel light's pattern is moved in that plane alone.
  Broadcast(receiver.lightSpacePoint, setup.lightSpacePoint, 2);
  Broadcast(receiver.directionU, setup.directionU, 3);
  Broadcast(receiver.directionV, setup.directionV, 3);
  return setup;
}

namespace {

AreaPass MakePass(const VantorShadowGen& g, const Point3* points, const float* spreadU,
                  const float* spreadV, int level, bool chained) {
  AreaPass pass;
  pass.points = reinterpret_cast<const float*>(points);
  pass.spreadU = spreadU;
  pass.spreadV = spreadV;
  // A pass that is not jittered draws no random numbers, so this flag also decides whether
  // building it advances the random sequence.
  pass.jittered = g.jitterAmount > kJitterThreshold;
  // Jitter shrinks as the level grows: level 0 gives 1, level 3 gives 0.25.
  pass.scale = _mm_set1_ps(1.0f / static_cast<float>(level + 1));
  const float sizes[3] = {g.lightWidth, g.lightLength, g.lightHeight};
  for (int axis = 0; axis < 3; ++axis) {
    // The jitter is ((t * scale) * f) * g. Chained, it is multiplied by the amount and then by the
    // size, rounding after each; otherwise by their product, rounded once, and then by 1. The two
    // can differ in the last bit, so they must not be merged.
    pass.f[axis] = _mm_set1_ps(chained ? g.jitterAmount : g.jitterAmount * sizes[axis]);
    pass.g[axis] = _mm_set1_ps(chained ? sizes[axis] : 1.0f);
  }
  return pass;
}

}  // namespace

// A parallel light's second pass jitters at the first pass's level.
void VantorShadowGen::PrepareAreaRayFrame() {
  Broadcast(lightToCam, areaRays.lightToCam);
  Broadcast(camToLight, areaRays.camToLight);
  areaRays.rayBias = _mm_set1_ps(rayBias);
  areaRays.parallel = isParallel != 0;
  areaRays.first = MakePass(*this, pass1Points, pass1SpreadU, pass1SpreadV, pass1Density, false);
  areaRays.second = MakePass(*this, pass2Points, pass2SpreadU, pass2SpreadV,
                             isParallel ? pass1Density : pass2Density, true);
}

namespace {

AreaRayLanes OfferedLanes() {
#if defined(VANTOR_AREA_RAYS_AVX)
  // The processor's features may be asked for before the runtime's own constructors have run.
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx")) return AreaRayLanes::avx;
#endif
  return AreaRayLanes::sse2;
}

std::atomic<AreaRayLanes> lanesInUse{OfferedLanes()};

}  // namespace

AreaRayLanes AreaRayLanesInUse() {
  // Relaxed order is enough: no other data is published with the choice, and a thread that still
  // sees the old one gets the same rays.
  return lanesInUse.load(std::memory_order_relaxed);
}

bool UseAreaRayLanes(AreaRayLanes lanes) {
  // Refusing here keeps Build from reaching AVX instructions on a processor without them.
  if (lanes == AreaRayLanes::avx && OfferedLanes() != AreaRayLanes::avx) return false;
  lanesInUse.store(lanes, std::memory_order_relaxed);
  return true;
}

// Whole groups are written: 5 samples in four lanes fill 8 entries, and the last 3 belong to no
// sample, so only the first count rays may be loaded.
void AreaRayBatch::Build(const AreaRaySetup& setup, const AreaPass& pass, int first, int count) {
#if defined(VANTOR_AREA_RAYS_AVX)
  if (AreaRayLanesInUse() == AreaRayLanes::avx) {
    BuildAreaRaysAvx(setup, pass, first, count, &rays[0].origin.x, length, limit);
    return;
  }
#endif
  RayLanes<Sse2Ops>::Build(setup, pass, first, count, &rays[0].origin.x, length, limit);
}
