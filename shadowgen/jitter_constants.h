// The constants of the jitter formulas, shared by the scalar and the batched constructions.
#pragma once

// At or below this jitter amount there is no jitter.
inline constexpr float kJitterThreshold = 0.001f;
// The single-precision value nearest to 1/32767, the scale of one draw of rand.
inline constexpr float kRandScale = 3.0518509e-5f;
