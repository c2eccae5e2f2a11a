#include "shadowgen/area_ray_batch.h"

#include <xmmintrin.h>

#include "host/crt_rand.h"
#include "shadowgen/jitter_constants.h"

namespace {

struct Lanes3 {
  __m128 x, y, z;
};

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

// (v.x * a + v.y * b) + v.z * c: one component of a vector transform.
[[gnu::always_inline]] inline __m128 Combine(const Lanes3& v, __m128 a, __m128 b, __m128 c) {
  return _mm_add_ps(_mm_add_ps(_mm_mul_ps(v.x, a), _mm_mul_ps(v.y, b)), _mm_mul_ps(v.z, c));
}

// VectorTransform: component i is (v.x * r0[i] + v.y * r1[i]) + v.z * r2[i].
[[gnu::always_inline]] inline Lanes3 TransformVector(const Lanes3& v, const __m128 (&m)[12]) {
  return {Combine(v, m[0], m[3], m[6]), Combine(v, m[1], m[4], m[7]), Combine(v, m[2], m[5], m[8])};
}

// A point transformed: the vector transform, then the translation added.
[[gnu::always_inline]] inline Lanes3 TransformPoint(const Lanes3& p, const __m128 (&m)[12]) {
  const Lanes3 v = TransformVector(p, m);
  return {_mm_add_ps(v.x, m[9]), _mm_add_ps(v.y, m[10]), _mm_add_ps(v.z, m[11])};
}

[[gnu::always_inline]] inline Lanes3 Subtract(const Lanes3& a, const Lanes3& b) {
  return {_mm_sub_ps(a.x, b.x), _mm_sub_ps(a.y, b.y), _mm_sub_ps(a.z, b.z)};
}

[[gnu::always_inline]] inline __m128 Length(const Lanes3& v) {
  return _mm_sqrt_ps(
      _mm_add_ps(_mm_add_ps(_mm_mul_ps(v.x, v.x), _mm_mul_ps(v.y, v.y)), _mm_mul_ps(v.z, v.z)));
}

// Normalize: a lane of length zero keeps its vector. Such lanes are rare, so the blend that keeps
// them is done only for a group that has one.
[[gnu::always_inline]] inline Lanes3 Normalize(const Lanes3& v) {
  const __m128 length = Length(v);
  const Lanes3 divided = {_mm_div_ps(v.x, length), _mm_div_ps(v.y, length),
                          _mm_div_ps(v.z, length)};
  const __m128 zero = _mm_cmpeq_ps(length, _mm_setzero_ps());
  if (__builtin_expect(_mm_movemask_ps(zero) == 0, 1)) return divided;
  auto keepOrDivided = [&](__m128 c, __m128 d) {
    return _mm_or_ps(_mm_and_ps(zero, c), _mm_andnot_ps(zero, d));
  };
  return {keepOrDivided(v.x, divided.x), keepOrDivided(v.y, divided.y),
          keepOrDivided(v.z, divided.z)};
}

// One axis of the jitter from four draws: ((t * scale) * f) * g, t = (draw * k - 0.5) * 2.
[[gnu::always_inline]] inline __m128 JitterAxis(__m128i draws, const AreaPass& pass, int axis) {
  const __m128 t = _mm_mul_ps(
      _mm_sub_ps(_mm_mul_ps(_mm_cvtepi32_ps(draws), _mm_set1_ps(kRandScale)), _mm_set1_ps(0.5f)),
      _mm_set1_ps(2.0f));
  return _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(t, pass.scale), pass.f[axis]), pass.g[axis]);
}

// Four triples stored one after another (x0 y0 z0 x1 y1 ...), lane by lane.
[[gnu::always_inline]] inline Lanes3 Deinterleave(const float* triples) {
  const __m128 a = _mm_loadu_ps(triples);      // x0 y0 z0 x1
  const __m128 b = _mm_loadu_ps(triples + 4);  // y1 z1 x2 y2
  const __m128 c = _mm_loadu_ps(triples + 8);  // z2 x3 y3 z3
  const __m128 bc = _mm_shuffle_ps(b, c, _MM_SHUFFLE(1, 0, 3, 2));
  const __m128 ab = _mm_shuffle_ps(a, b, _MM_SHUFFLE(0, 0, 1, 1));
  const __m128 bcy = _mm_shuffle_ps(b, c, _MM_SHUFFLE(2, 2, 3, 3));
  const __m128 abz = _mm_shuffle_ps(a, b, _MM_SHUFFLE(1, 1, 2, 2));
  const __m128 cz = _mm_shuffle_ps(c, c, _MM_SHUFFLE(3, 3, 0, 0));
  return {_mm_shuffle_ps(a, bc, _MM_SHUFFLE(3, 0, 3, 0)),
          _mm_shuffle_ps(ab, bcy, _MM_SHUFFLE(2, 0, 2, 0)),
          _mm_shuffle_ps(abz, cz, _MM_SHUFFLE(2, 0, 2, 0))};
}

// The last group of a batch, fewer than four samples, copied out with zeros in the lanes past
// them. Each lane is written once, so that no batch pays for clearing the group first: most
// batches have no partial group, and a clear of the whole group costs about as much as building
// a ray.
struct PartialGroup {
  float points[12];
  float u[4], v[4];
  int draws[12];

  // Copies the samples from index on and, when jittered, their draws.
  void Fill(const AreaPass& pass, int index, const int* sampleDraws, int samples) {
    for (int lane = 0; lane < 4; ++lane) {
      const bool inside = lane < samples;
      for (int axis = 0; axis < 3; ++axis) {
        points[3 * lane + axis] = inside ? pass.points[index + lane][axis] : 0.0f;
        if (pass.jittered) draws[3 * lane + axis] = inside ? sampleDraws[3 * lane + axis] : 0;
      }
      u[lane] = inside ? pass.spreadU[index + lane] : 0.0f;
      v[lane] = inside ? pass.spreadV[index + lane] : 0.0f;
    }
  }
};

// Four lanes' rays, one after another as the engine takes them: 24 floats in six stores.
void StoreRays(const Lanes3& origin, const Lanes3& direction, engineShadowRay* rays) {
  // The rays' first four floats, lane by lane, by a 4 x 4 transpose.
  __m128 r0 = origin.x, r1 = origin.y, r2 = origin.z, r3 = direction.x;
  _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
  const __m128 yz01 = _mm_unpacklo_ps(direction.y, direction.z);
  const __m128 yz23 = _mm_unpackhi_ps(direction.y, direction.z);
  float* out = &rays[0].origin.x;
  _mm_storeu_ps(out, r0);
  _mm_storeu_ps(out + 4, _mm_movelh_ps(yz01, r1));
  _mm_storeu_ps(out + 8, _mm_shuffle_ps(r1, yz01, _MM_SHUFFLE(3, 2, 3, 2)));
  _mm_storeu_ps(out + 12, r2);
  _mm_storeu_ps(out + 16, _mm_movelh_ps(yz23, r3));
  _mm_storeu_ps(out + 20, _mm_shuffle_ps(r3, yz23, _MM_SHUFFLE(3, 2, 3, 2)));
}

}  // namespace

AreaRaySetup PrepareAreaRays(const VantorShadowGen& generator,
                             const VantorShadowGen::Receiver& receiver) {
  AreaRaySetup setup;
  Broadcast(generator.lightToCam, setup.lightToCam);
  Broadcast(generator.camToLight, setup.camToLight);
  Broadcast(receiver.point, setup.point, 3);
  Broadcast(receiver.lightSpacePoint, setup.lightSpacePoint, 2);
  Broadcast(receiver.directionU, setup.directionU, 3);
  Broadcast(receiver.directionV, setup.directionV, 3);
  setup.rayBias = _mm_set1_ps(generator.rayBias);
  setup.parallel = generator.isParallel != 0;
  return setup;
}

namespace {

AreaPass MakePass(const VantorShadowGen& g, const Point3* points, const float* spreadU,
                  const float* spreadV, int level, bool chained) {
  AreaPass pass;
  pass.points = points;
  pass.spreadU = spreadU;
  pass.spreadV = spreadV;
  pass.jittered = g.jitterAmount > kJitterThreshold;
  pass.scale = _mm_set1_ps(1.0f / static_cast<float>(level + 1));
  const float sizes[3] = {g.lightWidth, g.lightLength, g.lightHeight};
  for (int axis = 0; axis < 3; ++axis) {
    pass.f[axis] = _mm_set1_ps(chained ? g.jitterAmount : g.jitterAmount * sizes[axis]);
    pass.g[axis] = _mm_set1_ps(chained ? sizes[axis] : 1.0f);
  }
  return pass;
}

}  // namespace

AreaPass FirstAreaPass(const VantorShadowGen& g) {
  return MakePass(g, g.pass1Points, g.pass1SpreadU, g.pass1SpreadV, g.pass1Density, false);
}

// A parallel light's second pass jitters at the first pass's level.
AreaPass SecondAreaPass(const VantorShadowGen& g) {
  return MakePass(g, g.pass2Points, g.pass2SpreadU, g.pass2SpreadV,
                  g.isParallel ? g.pass1Density : g.pass2Density, true);
}

void AreaRayBatch::Build(const AreaRaySetup& setup, const AreaPass& pass, int first, int count) {
  int drawn[3 * kAreaRayBatchSize];
  if (pass.jittered) CrtRandDraws(drawn, 3 * count);

  // The rays are built in steps, each over all of the batch's groups of four, so that the square
  // roots and divisions of different groups overlap instead of each group waiting on its own.
  constexpr int kGroups = kAreaRayBatchSize / 4;
  Lanes3 origin[kGroups], target[kGroups], direction[kGroups];
  const int groups = (count + 3) / 4;

  // 1. Sample points, origins, receiving points and the unnormalised directions, their samples
  // read straight from the pattern's arrays (Point3 is three floats with no padding), the last
  // group's from a copy.
  PartialGroup partial;
  for (int group = 0; group < groups; ++group) {
    const int k = 4 * group;
    const int index = first + k;
    const float* points = &pass.points[index].x;
    const float* u = pass.spreadU + index;
    const float* v = pass.spreadV + index;
    const int* draws = drawn + 3 * k;
    if (count - k < 4) {
      partial.Fill(pass, index, draws, count - k);
      points = partial.points;
      u = partial.u;
      v = partial.v;
      draws = partial.draws;
    }
    Lanes3 jitter = {_mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps()};
    if (pass.jittered) {
      const Lanes3 d = Deinterleave(reinterpret_cast<const float*>(draws));
      jitter = {JitterAxis(_mm_castps_si128(d.x), pass, 0),
                JitterAxis(_mm_castps_si128(d.y), pass, 1),
                JitterAxis(_mm_castps_si128(d.z), pass, 2)};
    }
    const Lanes3 p = Deinterleave(points);
    // A parallel light's pattern is moved in the light's x-y plane to lie over the shaded point.
    Lanes3 sample;
    if (setup.parallel) {
      sample = {_mm_add_ps(_mm_add_ps(setup.lightSpacePoint[0], p.x), jitter.x),
                _mm_add_ps(_mm_add_ps(setup.lightSpacePoint[1], p.y), jitter.y),
                _mm_add_ps(p.z, jitter.z)};
    } else {
      sample = {_mm_add_ps(p.x, jitter.x), _mm_add_ps(p.y, jitter.y), _mm_add_ps(p.z, jitter.z)};
    }
    origin[group] = TransformPoint(sample, setup.lightToCam);
    const __m128 lu = _mm_loadu_ps(u);
    const __m128 lv = _mm_loadu_ps(v);
    // R = (P + A * u) + B * v.
    auto spread = [&](int axis) {
      return _mm_add_ps(_mm_add_ps(setup.point[axis], _mm_mul_ps(setup.directionU[axis], lu)),
                        _mm_mul_ps(setup.directionV[axis], lv));
    };
    target[group] = {spread(0), spread(1), spread(2)};
    // A parallel light's direction is found in camera space, any other light's in light space.
    direction[group] = setup.parallel
                           ? Subtract(target[group], origin[group])
                           : Subtract(TransformPoint(target[group], setup.camToLight), sample);
  }

  // 2. The directions normalised; a light-space one is then taken to camera space and
  // normalised again.
  for (int group = 0; group < groups; ++group)
    direction[group] = Normalize(direction[group]);
  if (!setup.parallel) {
    for (int group = 0; group < groups; ++group)
      direction[group] = Normalize(TransformVector(direction[group], setup.lightToCam));
  }

  // 3. The segments' lengths, and the rays stored.
  for (int group = 0; group < groups; ++group) {
    const int k = 4 * group;
    const __m128 l = Length(Subtract(origin[group], target[group]));
    _mm_store_ps(length + k, l);
    _mm_store_ps(limit + k, _mm_sub_ps(l, setup.rayBias));
    StoreRays(origin[group], direction[group], rays + k);
  }
}
