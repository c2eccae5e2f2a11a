#include "host/crt_rand.h"

#include <cstdint>

namespace {
// Initial-exec: the host library is loaded with the program, and every draw reads this state.
[[gnu::tls_model("initial-exec")]] thread_local std::uint32_t randState = 1;
}  // namespace

int CrtRand() {
  randState = randState * 214013u + 2531011u;
  return static_cast<int>((randState >> 16) & 0x7FFF);
}

void CrtSeedRand(unsigned seed) {
  randState = seed;
}
