// The platform's pseudo-random generator, `rand` of the C runtime: integers uniformly in
// 0..32767. The module draws from it and never seeds it.
//
// The Windows build uses the runtime's own. Elsewhere this is a stand-in with that runtime's
// generator (state * 214013 + 2531011; the result is bits 16 to 30 of the new state; the state
// starts at 1) and, as that runtime does, a state of its own in every thread.
#pragma once

#if defined(_WIN32)
#include <cstdlib>
inline int CrtRand() {
  return std::rand();
}
inline void CrtSeedRand(unsigned seed) {
  std::srand(seed);
}
inline void CrtRandDraws(int* values, int count) {
  for (int i = 0; i < count; ++i)
    values[i] = std::rand();
}
#else
#include "host/host_api.h"
HOST_API int CrtRand();
// count draws, one after another, into values: a batch's draws for one call.
HOST_API void CrtRandDraws(int* values, int count);
// For tests: restarts this thread's sequence.
HOST_API void CrtSeedRand(unsigned seed);
#endif
