#include "host/crt_rand.h"

#include <cstdint>

namespace {
thread_local std::uint32_t randState = 1;
}

int CrtRand() {
  randState = randState * 214013u + 2531011u;
  return static_cast<int>((randState >> 16) & 0x7FFF);
}

void CrtSeedRand(unsigned seed) {
  randState = seed;
}
