#include "host/crt_rand.h"

#include <cstdint>

namespace {

// Initial-exec: the host library is loaded with the program, and every draw reads this state.
[[gnu::tls_model("initial-exec")]] thread_local std::uint32_t randState = 1;

// The generator's step, n steps at once: state * multiplier + increment.
struct Leap {
  std::uint32_t multiplier, increment;
};

constexpr Leap Compose(Leap first, Leap then) {
  return {first.multiplier * then.multiplier, first.increment * then.multiplier + then.increment};
}

constexpr Leap kStep{214013u, 2531011u};
constexpr Leap kLeaps[4] = {kStep, Compose(kStep, kStep), Compose(Compose(kStep, kStep), kStep),
                            Compose(Compose(kStep, kStep), Compose(kStep, kStep))};

int Output(std::uint32_t state) {
  return static_cast<int>((state >> 16) & 0x7FFF);
}

}  // namespace

int CrtRand() {
  randState = randState * kStep.multiplier + kStep.increment;
  return Output(randState);
}

// Four draws at a time, each leaping from the same state, so that they do not wait on one
// another; the values are those of four single steps.
void CrtRandDraws(int* values, int count) {
  std::uint32_t state = randState;
  int i = 0;
  for (; i + 4 <= count; i += 4) {
    for (int k = 0; k < 4; ++k)
      values[i + k] = Output(state * kLeaps[k].multiplier + kLeaps[k].increment);
    state = state * kLeaps[3].multiplier + kLeaps[3].increment;
  }
  for (; i < count; ++i) {
    state = state * kStep.multiplier + kStep.increment;
    values[i] = Output(state);
  }
  randState = state;
}

void CrtSeedRand(unsigned seed) {
  randState = seed;
}
