// The batches' rays in AVX's eight lanes, compiled for AVX alone (no FMA, so that no product is
// fused into an addition); AreaRayBatch::Build calls it only on a processor that has AVX. The
// inputs are gathered and the rays stored four lanes at a time, as SSE2 does, and the arithmetic
// between runs in eight.
#include <immintrin.h>

#include "shadowgen/area_ray_lanes.h"

namespace {

struct AvxOps {
  using V = __m256;
  static constexpr int kWidth = 8;

  static V Add(V a, V b) { return _mm256_add_ps(a, b); }
  static V Sub(V a, V b) { return _mm256_sub_ps(a, b); }
  static V Mul(V a, V b) { return _mm256_mul_ps(a, b); }
  static V Div(V a, V b) { return _mm256_div_ps(a, b); }
  static V Sqrt(V a) { return _mm256_sqrt_ps(a); }
  static V Zero() { return _mm256_setzero_ps(); }
  static V Set(float f) { return _mm256_set1_ps(f); }
  // A value of the set-up, read from its first lane into all eight.
  static V Splat(const __m128& broadcast) {
    return _mm256_broadcast_ss(reinterpret_cast<const float*>(&broadcast));
  }
  static V IsZero(V a) { return _mm256_cmp_ps(a, _mm256_setzero_ps(), _CMP_EQ_OQ); }
  static bool Any(V mask) { return _mm256_movemask_ps(mask) != 0; }
  static V Select(V mask, V a, V b) { return _mm256_blendv_ps(b, a, mask); }
  static V FromInts(V bits) { return _mm256_cvtepi32_ps(_mm256_castps_si256(bits)); }
  static V Load(const float* f) { return _mm256_loadu_ps(f); }
  static void Store(float* f, V a) { _mm256_storeu_ps(f, a); }
  static void Deinterleave(const float* triples, V& x, V& y, V& z) {
    __m128 x0, y0, z0, x1, y1, z1;
    Deinterleave4(triples, x0, y0, z0);
    Deinterleave4(triples + 12, x1, y1, z1);
    x = _mm256_set_m128(x1, x0);
    y = _mm256_set_m128(y1, y0);
    z = _mm256_set_m128(z1, z0);
  }
  static void StoreRays(V ox, V oy, V oz, V dx, V dy, V dz, float* rays) {
    StoreRays4(_mm256_castps256_ps128(ox), _mm256_castps256_ps128(oy), _mm256_castps256_ps128(oz),
               _mm256_castps256_ps128(dx), _mm256_castps256_ps128(dy), _mm256_castps256_ps128(dz),
               rays);
    StoreRays4(_mm256_extractf128_ps(ox, 1), _mm256_extractf128_ps(oy, 1),
               _mm256_extractf128_ps(oz, 1), _mm256_extractf128_ps(dx, 1),
               _mm256_extractf128_ps(dy, 1), _mm256_extractf128_ps(dz, 1), rays + 4 * kRayFloats);
  }
};

}  // namespace

void BuildAreaRaysAvx(const AreaRaySetup& setup, const AreaPass& pass, int first, int count,
                      float* rays, float* length, float* limit) {
  RayLanes<AvxOps>::Build(setup, pass, first, count, rays, length, limit);
}
