// A shadow ray's six coordinates in two SSE registers, for the tests and copies that every ray
// takes: the origin and direction.x in the first, direction.y and direction.z in the low half of
// the last, whose high half is zero.
#pragma once

#include <emmintrin.h>

#include "engine/vantor_engine.h"

struct RayRegisters {
  __m128 first, last;
};

inline RayRegisters LoadRayRegisters(const engineShadowRay& ray) {
  const auto* coordinates = reinterpret_cast<const float*>(&ray);
  return {_mm_loadu_ps(coordinates),
          _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(coordinates + 4)))};
}
