// The construction of a batch's rays (area_ray_batch.h), written once over a register of W lanes:
// SSE2's four (area_ray_batch.cpp) or AVX's eight (area_ray_batch_avx.cpp). A lane's operations
// are the same in either, and both round each lane as the scalar instructions do.
//
// Everything here has internal linkage, and it calls no template of the standard library (whose
// instances are weak symbols, one kept for all callers): each file that includes it compiles its
// own copy for its own instruction set, so that no copy compiled for AVX can stand in for one
// that is called on a processor without it.
#pragma once

#include <cstring>

#include "host/crt_rand.h"
#include "shadowgen/area_ray_setup.h"
#include "shadowgen/jitter_constants.h"

namespace {

// Four triples stored one after another (x0 y0 z0 x1 y1 ...), lane by lane.
[[gnu::always_inline]] inline void Deinterleave4(const float* triples, __m128& x, __m128& y,
                                                 __m128& z) {
  const __m128 a = _mm_loadu_ps(triples);      // x0 y0 z0 x1
  const __m128 b = _mm_loadu_ps(triples + 4);  // y1 z1 x2 y2
  const __m128 c = _mm_loadu_ps(triples + 8);  // z2 x3 y3 z3
  const __m128 bc = _mm_shuffle_ps(b, c, _MM_SHUFFLE(1, 0, 3, 2));
  const __m128 ab = _mm_shuffle_ps(a, b, _MM_SHUFFLE(0, 0, 1, 1));
  const __m128 bcy = _mm_shuffle_ps(b, c, _MM_SHUFFLE(2, 2, 3, 3));
  const __m128 abz = _mm_shuffle_ps(a, b, _MM_SHUFFLE(1, 1, 2, 2));
  const __m128 cz = _mm_shuffle_ps(c, c, _MM_SHUFFLE(3, 3, 0, 0));
  x = _mm_shuffle_ps(a, bc, _MM_SHUFFLE(3, 0, 3, 0));
  y = _mm_shuffle_ps(ab, bcy, _MM_SHUFFLE(2, 0, 2, 0));
  z = _mm_shuffle_ps(abz, cz, _MM_SHUFFLE(2, 0, 2, 0));
}

// Four lanes' rays, one after another as the engine takes them: 24 floats in six stores.
[[gnu::always_inline]] inline void StoreRays4(__m128 ox, __m128 oy, __m128 oz, __m128 dx, __m128 dy,
                                              __m128 dz, float* out) {
  // The rays' first four floats, lane by lane, by a 4 x 4 transpose.
  __m128 r0 = ox, r1 = oy, r2 = oz, r3 = dx;
  _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
  const __m128 yz01 = _mm_unpacklo_ps(dy, dz);
  const __m128 yz23 = _mm_unpackhi_ps(dy, dz);
  _mm_storeu_ps(out, r0);
  _mm_storeu_ps(out + 4, _mm_movelh_ps(yz01, r1));
  _mm_storeu_ps(out + 8, _mm_shuffle_ps(r1, yz01, _MM_SHUFFLE(3, 2, 3, 2)));
  _mm_storeu_ps(out + 12, r2);
  _mm_storeu_ps(out + 16, _mm_movelh_ps(yz23, r3));
  _mm_storeu_ps(out + 20, _mm_shuffle_ps(r3, yz23, _MM_SHUFFLE(3, 2, 3, 2)));
}

// Ops names the register type V, its width kWidth and the operations used below, each applied lane
// by lane (Sse2Ops, area_ray_batch.cpp, shows them all).
template <typename Ops>
struct Lanes3 {
  typename Ops::V x, y, z;
};

template <typename Ops>
class RayLanes {
 public:
  using V = typename Ops::V;
  using L3 = Lanes3<Ops>;
  static constexpr int kWidth = Ops::kWidth;
  static constexpr int kGroups = kAreaRayBatchSize / kWidth;
  static_assert(kAreaRayBatchSize % kWidth == 0);

  // (v.x * a + v.y * b) + v.z * c: one component of a vector transform.
  [[gnu::always_inline]] static V Combine(const L3& v, V a, V b, V c) {
    return Ops::Add(Ops::Add(Ops::Mul(v.x, a), Ops::Mul(v.y, b)), Ops::Mul(v.z, c));
  }

  // VectorTransform: component i is (v.x * r0[i] + v.y * r1[i]) + v.z * r2[i].
  [[gnu::always_inline]] static L3 TransformVector(const L3& v, const __m128 (&m)[12]) {
    return {Combine(v, Ops::Splat(m[0]), Ops::Splat(m[3]), Ops::Splat(m[6])),
            Combine(v, Ops::Splat(m[1]), Ops::Splat(m[4]), Ops::Splat(m[7])),
            Combine(v, Ops::Splat(m[2]), Ops::Splat(m[5]), Ops::Splat(m[8]))};
  }

  // A point transformed: the vector transform, then the translation added.
  [[gnu::always_inline]] static L3 TransformPoint(const L3& p, const __m128 (&m)[12]) {
    const L3 v = TransformVector(p, m);
    return {Ops::Add(v.x, Ops::Splat(m[9])), Ops::Add(v.y, Ops::Splat(m[10])),
            Ops::Add(v.z, Ops::Splat(m[11]))};
  }

  [[gnu::always_inline]] static L3 Subtract(const L3& a, const L3& b) {
    return {Ops::Sub(a.x, b.x), Ops::Sub(a.y, b.y), Ops::Sub(a.z, b.z)};
  }

  [[gnu::always_inline]] static V Length(const L3& v) {
    return Ops::Sqrt(
        Ops::Add(Ops::Add(Ops::Mul(v.x, v.x), Ops::Mul(v.y, v.y)), Ops::Mul(v.z, v.z)));
  }

  // Normalize: a lane of length zero keeps its vector. Such lanes are rare, so the blend that
  // keeps them is done only for a group that has one.
  [[gnu::always_inline]] static L3 Normalize(const L3& v) {
    const V length = Length(v);
    const L3 divided = {Ops::Div(v.x, length), Ops::Div(v.y, length), Ops::Div(v.z, length)};
    const V zero = Ops::IsZero(length);
    if (__builtin_expect(!Ops::Any(zero), 1)) return divided;
    return {Ops::Select(zero, v.x, divided.x), Ops::Select(zero, v.y, divided.y),
            Ops::Select(zero, v.z, divided.z)};
  }

  // One axis of the jitter from W draws: ((t * scale) * f) * g, t = (draw * k - 0.5) * 2.
  [[gnu::always_inline]] static V JitterAxis(V draws, const AreaPass& pass, int axis) {
    const V t =
        Ops::Mul(Ops::Sub(Ops::Mul(Ops::FromInts(draws), Ops::Set(kRandScale)), Ops::Set(0.5f)),
                 Ops::Set(2.0f));
    return Ops::Mul(Ops::Mul(Ops::Mul(t, Ops::Splat(pass.scale)), Ops::Splat(pass.f[axis])),
                    Ops::Splat(pass.g[axis]));
  }

  // The last group of a batch, fewer than W samples, copied out with zeros in the lanes past
  // them: cleared whole, a few vector stores, and then the samples copied.
  struct PartialGroup {
    float points[3 * kWidth];
    float u[kWidth], v[kWidth];

    void Fill(const AreaPass& pass, int index, int samples) {
      std::memset(points, 0, sizeof points);
      std::memset(u, 0, sizeof u);
      std::memset(v, 0, sizeof v);
      std::memcpy(points, pass.points + 3 * index, 3 * samples * sizeof(float));
      std::memcpy(u, pass.spreadU + index, samples * sizeof(float));
      std::memcpy(v, pass.spreadV + index, samples * sizeof(float));
    }
  };

  // Draws the jitter of samples first to first + count - 1 of the pass, in sample order, and
  // builds their rays, as AreaRayBatch::Build: kRayFloats floats a ray in rays, and the
  // segments' lengths and limits.
  static void Build(const AreaRaySetup& setup, const AreaPass& pass, int first, int count,
                    float* rays, float* length, float* limit) {
    const AreaRayFrame& frame = *setup.frame;
    const bool parallel = frame.parallel;
    // The rays are built in steps, each over all of the batch's groups, so that the square
    // roots and divisions of different groups overlap instead of each group waiting on its own.
    L3 origin[kGroups], target[kGroups], direction[kGroups];
    const int groups = (count + kWidth - 1) / kWidth;

    // The draws of the lanes past the last sample are zeros.
    int drawn[3 * kAreaRayBatchSize];
    if (pass.jittered) {
      CrtRandDraws(drawn, 3 * count);
      std::memset(drawn + 3 * count, 0, 3 * (kWidth * groups - count) * sizeof(int));
    }

    // 1. Sample points, origins, receiving points and the unnormalised directions, their
    // samples read straight from the pattern's arrays (Point3 is three floats with no padding),
    // the last group's from a copy.
    PartialGroup partial;
    for (int group = 0; group < groups; ++group) {
      const int k = kWidth * group;
      const int index = first + k;
      const float* points = pass.points + 3 * index;
      const float* u = pass.spreadU + index;
      const float* v = pass.spreadV + index;
      if (count - k < kWidth) {
        partial.Fill(pass, index, count - k);
        points = partial.points;
        u = partial.u;
        v = partial.v;
      }
      L3 jitter = {Ops::Zero(), Ops::Zero(), Ops::Zero()};
      if (pass.jittered) {
        L3 d;
        Ops::Deinterleave(reinterpret_cast<const float*>(drawn + 3 * k), d.x, d.y, d.z);
        jitter = {JitterAxis(d.x, pass, 0), JitterAxis(d.y, pass, 1), JitterAxis(d.z, pass, 2)};
      }
      L3 p;
      Ops::Deinterleave(points, p.x, p.y, p.z);
      // A parallel light's pattern is moved in the light's x-y plane to lie over the shaded
      // point.
      L3 sample;
      if (parallel) {
        sample = {Ops::Add(Ops::Add(Ops::Splat(setup.lightSpacePoint[0]), p.x), jitter.x),
                  Ops::Add(Ops::Add(Ops::Splat(setup.lightSpacePoint[1]), p.y), jitter.y),
                  Ops::Add(p.z, jitter.z)};
      } else {
        sample = {Ops::Add(p.x, jitter.x), Ops::Add(p.y, jitter.y), Ops::Add(p.z, jitter.z)};
      }
      origin[group] = TransformPoint(sample, frame.lightToCam);
      const V lu = Ops::Load(u);
      const V lv = Ops::Load(v);
      // R = (P + A * u) + B * v.
      auto spread = [&](int axis) {
        return Ops::Add(Ops::Add(Ops::Splat(setup.point[axis]),
                                 Ops::Mul(Ops::Splat(setup.directionU[axis]), lu)),
                        Ops::Mul(Ops::Splat(setup.directionV[axis]), lv));
      };
      target[group] = {spread(0), spread(1), spread(2)};
      // A parallel light's direction is found in camera space, any other light's in light
      // space.
      direction[group] = parallel
                             ? Subtract(target[group], origin[group])
                             : Subtract(TransformPoint(target[group], frame.camToLight), sample);
    }

    // 2. The directions normalised; a light-space one is then taken to camera space and
    // normalised again.
    for (int group = 0; group < groups; ++group)
      direction[group] = Normalize(direction[group]);
    if (!parallel) {
      for (int group = 0; group < groups; ++group)
        direction[group] = Normalize(TransformVector(direction[group], frame.lightToCam));
    }

    // 3. The segments' lengths, and the rays stored.
    for (int group = 0; group < groups; ++group) {
      const int k = kWidth * group;
      const V l = Length(Subtract(origin[group], target[group]));
      Ops::Store(length + k, l);
      Ops::Store(limit + k, Ops::Sub(l, Ops::Splat(frame.rayBias)));
      const L3& o = origin[group];
      const L3& d = direction[group];
      Ops::StoreRays(o.x, o.y, o.z, d.x, d.y, d.z, rays + kRayFloats * k);
    }
  }
};

}  // namespace

#if defined(VANTOR_AREA_RAYS_AVX)
// RayLanes::Build in AVX's eight lanes (area_ray_batch_avx.cpp); only for a processor with AVX.
void BuildAreaRaysAvx(const AreaRaySetup& setup, const AreaPass& pass, int first, int count,
                      float* rays, float* length, float* limit);
#endif
