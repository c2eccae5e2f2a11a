// Transparent area sampling: the rays of the opaque sampling, traced through transparent
// surfaces. The answer is the mean grey level of the light that gets through, and the query's
// colour takes its hue.
#include <emmintrin.h>

#include <cmath>
#include <limits>

#include "shadowgen/area_ray_batch.h"
#include "shadowgen/vantor_shadow_gen.h"

namespace {

constexpr Color kWhite(1.0f, 1.0f, 1.0f);

// A colour in the first three lanes of an SSE register, the fourth lane 0. The lanes are added,
// compared and subtracted one by one with the rounding of the scalar operations, so that the
// sums and the range have the bits of three channels summed and compared in sample order.
//
// The channels are read one by one, as they were stored: one wider load of separate stores would
// wait for them to reach the cache.
__m128 Lanes(const Color& c) {
  return _mm_setr_ps(c.r, c.g, c.b, 0.0f);
}

// c when met is all ones, white when it is 0: the colour of a ray, chosen without a branch on
// the engine's answer, which in the penumbra follows no pattern that a predictor learns.
__m128 MetOrWhite(int met, __m128 c, __m128 white) {
  const __m128 keep = _mm_castsi128_ps(_mm_set1_epi32(met));
  return _mm_or_ps(_mm_and_ps(keep, c), _mm_andnot_ps(keep, white));
}

// All ones when the engine's answer says it met something, else 0.
int MetMask(int answer) {
  return -static_cast<int>(answer != 0);
}

Color Channels(__m128 lanes) {
  alignas(16) float out[4];
  _mm_store_ps(out, lanes);
  return Color(out[0], out[1], out[2]);
}

// The running sums of the traced colours.
struct ColorSums {
  __m128 sums = _mm_setzero_ps();

  void Add(__m128 c) { sums = _mm_add_ps(sums, c); }
  // The mean over count colours: the sums times 1 / count.
  Color Mean(int count) const {
    return Channels(_mm_mul_ps(sums, _mm_set1_ps(1.0f / static_cast<float>(count))));
  }
};

// The per-channel range of the first pass's colours. Rounded subtraction is monotonic, so the
// largest difference of any two colours in a channel is that channel's maximum minus minimum.
struct ColorRange {
  __m128 low = _mm_set1_ps(std::numeric_limits<float>::infinity());
  __m128 high = _mm_set1_ps(-std::numeric_limits<float>::infinity());

  // min and max take the colour only when it compares below (above) the bound, so that a channel
  // that is not a number leaves its bounds as they were.
  void Add(__m128 c) {
    low = _mm_min_ps(c, low);
    high = _mm_max_ps(c, high);
  }
  // Whether two of the colours differ in some channel by more than that channel's threshold.
  bool Exceeds(const Color& threshold) const {
    const __m128 limit = Lanes(threshold);
    return (_mm_movemask_ps(_mm_cmpgt_ps(_mm_sub_ps(high, low), limit)) & 0x7) != 0;
  }
};

// The grey level of the mean filter colour; colour takes its hue, so that the grey level times
// the new colour is the mean filter applied to the old one. A grey level of 0, or not a number,
// leaves colour as it was.
float RescaleToGrey(const Color& mean, Color& colour) {
  const float grey = ((mean.b + mean.g) + mean.r) * 0.33333334f;
  if (grey != 0.0f && !std::isnan(grey)) {
    colour.r = ((1.0f / grey) * mean.r) * colour.r;
    colour.g = ((1.0f / grey) * mean.g) * colour.g;
    colour.b = ((1.0f / grey) * mean.b) * colour.b;
  }
  return grey;
}

}  // namespace

float VantorShadowGen::SampleTransparentArea(ShadeContext& sc, ISectPacket& packet, Color& colour,
                                             int secondPassCount) const {
  VantorEngine& engine = *shadowType->rayEngine;
  packet.skipCoplanarFlag = skipCoplanar;
  const Receiver receiver = FetchReceiver(sc);
  // Without first-pass samples (trimmed away by the radius, or never built) the light is
  // answered by the one ray from its centre, as in the Simple mode.
  if (pass1Count < 1) {
    const engineShadowRay ray = BuildCentreRay(packet, receiver);
    Color filter = kWhite;
    if (!engine.TraceShadowRayFiltered(ray, filter, sc, packet, 1)) return 1.0f;
    return RescaleToGrey(filter, colour);
  }

  // 1. First pass: a ray that meets nothing counts as white.
  const __m128 white = Lanes(kWhite);
  ColorSums sums;
  ColorRange range;
  int obstructed = 0;
  const AreaRaySetup setup = PrepareAreaRays(*this, receiver);
  ForEachAreaRay(setup, areaRays.first, pass1Count, packet, [&](int, const engineShadowRay& ray) {
    Color trace = kWhite;
    const int met = MetMask(engine.TraceShadowRayFiltered(ray, trace, sc, packet, 1));
    obstructed -= met;
    const __m128 c = MetOrWhite(met, Lanes(trace), white);
    sums.Add(c);
    range.Add(c);
  });
  if (obstructed == 0) return 1.0f;

  // 2. The first pass decides when every ray met something and their colours agree within the
  // threshold; a single sample always agrees with itself.
  const bool agreed = obstructed == pass1Count && (pass1Count < 2 || !range.Exceeds(aaThreshold));
  int traced = pass1Count;
  if (!agreed) {
    ForEachAreaRay(
        setup, areaRays.second, secondPassCount, packet, [&](int, const engineShadowRay& ray) {
          Color trace = colour;
          const int met = MetMask(engine.TraceShadowRayFiltered(ray, trace, sc, packet, 1));
          sums.Add(MetOrWhite(met, Lanes(trace), white));
          ++traced;
        });
  }

  // 3. Mean over the rays actually traced, and its grey level.
  return RescaleToGrey(sums.Mean(traced), colour);
}
