// An Embree ray written as Embree reads it. Embree loads a ray four floats at a time: the origin
// and near end, the direction and time, the far end and the words after it. Each four is written
// here with one store, from which Embree's load takes them at once; a load that spans several
// smaller stores waits until they have all reached the cache, which on the default scene's
// shadow rays took about a third of bare Embree's time per ray.
#pragma once

#include <embree3/rtcore.h>
#include <emmintrin.h>

#include "engine/vantor_engine.h"
#include "tracer/ray_registers.h"

// The ray from ray.origin along ray.direction over [nearest, farthest], mask ~0u, time, id and
// flags 0.
inline void WriteEmbreeRay(const engineShadowRay& ray, float nearest, float farthest, RTCRay& out) {
  const auto [first, last] = LoadRayRegisters(ray);
  const __m128 zNear = _mm_shuffle_ps(first, _mm_set_ss(nearest), _MM_SHUFFLE(0, 0, 2, 2));
  _mm_store_ps(&out.org_x, _mm_shuffle_ps(first, zNear, _MM_SHUFFLE(2, 0, 1, 0)));
  const __m128 xy = _mm_shuffle_ps(first, last, _MM_SHUFFLE(0, 0, 3, 3));
  _mm_store_ps(&out.dir_x, _mm_shuffle_ps(xy, last, _MM_SHUFFLE(2, 1, 2, 0)));
  const __m128i wholeMask = _mm_set_epi32(0, 0, -1, 0);
  _mm_store_si128(reinterpret_cast<__m128i*>(&out.tfar),
                  _mm_or_si128(_mm_castps_si128(_mm_set_ss(farthest)), wholeMask));
}
