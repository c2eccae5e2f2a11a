#include "shadowgen/area_ray_batch.h"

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

// VectorTransform: (v.x * r0 + v.y * r1) + v.z * r2, per component.
[[gnu::always_inline]] inline Lanes3 TransformVector(const Lanes3& v, const __m128 (&m)[12]) {
  Lanes3 out;
  __m128* o[3] = {&out.x, &out.y, &out.z};
  for (int axis = 0; axis < 3; ++axis) {
    *o[axis] = _mm_add_ps(_mm_add_ps(_mm_mul_ps(v.x, m[axis]), _mm_mul_ps(v.y, m[3 + axis])),
                          _mm_mul_ps(v.z, m[6 + axis]));
  }
  return out;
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

// Normalize: a lane of length zero keeps its vector.
[[gnu::always_inline]] inline Lanes3 Normalize(const Lanes3& v) {
  const __m128 length = Length(v);
  const __m128 zero = _mm_cmpeq_ps(length, _mm_setzero_ps());
  auto keepOrDivide = [&](__m128 c) {
    return _mm_or_ps(_mm_and_ps(zero, c), _mm_andnot_ps(zero, _mm_div_ps(c, length)));
  };
  return {keepOrDivide(v.x), keepOrDivide(v.y), keepOrDivide(v.z)};
}

// One axis of the jitter from four draws: ((t * scale) * f) * g, t = (draw * k - 0.5) * 2.
[[gnu::always_inline]] inline __m128 JitterAxis(const int* draws, const AreaPass& pass, int axis) {
  const __m128 drawn = _mm_cvtepi32_ps(_mm_load_si128(reinterpret_cast<const __m128i*>(draws)));
  const __m128 t = _mm_mul_ps(
      _mm_sub_ps(_mm_mul_ps(drawn, _mm_set1_ps(kRandScale)), _mm_set1_ps(0.5f)), _mm_set1_ps(2.0f));
  return _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(t, pass.scale), pass.f[axis]), pass.g[axis]);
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
  // 1. The samples and their draws, lane by lane; lanes past count hold zeros.
  alignas(16) float px[kAreaRayBatchSize] = {}, py[kAreaRayBatchSize] = {},
                    pz[kAreaRayBatchSize] = {};
  alignas(16) float u[kAreaRayBatchSize] = {}, v[kAreaRayBatchSize] = {};
  alignas(16) int draws[3][kAreaRayBatchSize] = {};
  for (int k = 0; k < count; ++k) {
    const Point3& p = pass.points[first + k];
    px[k] = p.x;
    py[k] = p.y;
    pz[k] = p.z;
    u[k] = pass.spreadU[first + k];
    v[k] = pass.spreadV[first + k];
    if (pass.jittered) {
      draws[0][k] = CrtRand();
      draws[1][k] = CrtRand();
      draws[2][k] = CrtRand();
    }
  }

  // 2. Four rays at a time.
  for (int k = 0; k < count; k += 4) {
    Lanes3 jitter = {_mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps()};
    if (pass.jittered) {
      jitter = {JitterAxis(draws[0] + k, pass, 0), JitterAxis(draws[1] + k, pass, 1),
                JitterAxis(draws[2] + k, pass, 2)};
    }
    const Lanes3 p = {_mm_load_ps(px + k), _mm_load_ps(py + k), _mm_load_ps(pz + k)};
    // A parallel light's pattern is moved in the light's x-y plane to lie over the shaded point.
    Lanes3 sample;
    if (setup.parallel) {
      sample = {_mm_add_ps(_mm_add_ps(setup.lightSpacePoint[0], p.x), jitter.x),
                _mm_add_ps(_mm_add_ps(setup.lightSpacePoint[1], p.y), jitter.y),
                _mm_add_ps(p.z, jitter.z)};
    } else {
      sample = {_mm_add_ps(p.x, jitter.x), _mm_add_ps(p.y, jitter.y), _mm_add_ps(p.z, jitter.z)};
    }
    const Lanes3 origin = TransformPoint(sample, setup.lightToCam);
    const __m128 lu = _mm_load_ps(u + k);
    const __m128 lv = _mm_load_ps(v + k);
    Lanes3 target;
    __m128* t[3] = {&target.x, &target.y, &target.z};
    for (int axis = 0; axis < 3; ++axis) {
      *t[axis] = _mm_add_ps(_mm_add_ps(setup.point[axis], _mm_mul_ps(setup.directionU[axis], lu)),
                            _mm_mul_ps(setup.directionV[axis], lv));
    }
    Lanes3 direction;
    if (setup.parallel) {
      direction = Normalize(Subtract(target, origin));
    } else {
      const Lanes3 lightSpaceDirection =
          Normalize(Subtract(TransformPoint(target, setup.camToLight), sample));
      direction = Normalize(TransformVector(lightSpaceDirection, setup.lightToCam));
    }
    const __m128 l = Length(Subtract(origin, target));
    _mm_store_ps(originX + k, origin.x);
    _mm_store_ps(originY + k, origin.y);
    _mm_store_ps(originZ + k, origin.z);
    _mm_store_ps(directionX + k, direction.x);
    _mm_store_ps(directionY + k, direction.y);
    _mm_store_ps(directionZ + k, direction.z);
    _mm_store_ps(length + k, l);
    _mm_store_ps(limit + k, _mm_sub_ps(l, setup.rayBias));
  }
}
