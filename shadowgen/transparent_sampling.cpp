// Transparent area sampling: the rays of the opaque sampling, traced through transparent
// surfaces. The answer is the mean grey level of the light that gets through, and the query's
// colour takes its hue.
#include <cmath>
#include <limits>

#include "shadowgen/area_ray_batch.h"
#include "shadowgen/vantor_shadow_gen.h"

namespace {

constexpr Color kWhite(1.0f, 1.0f, 1.0f);

// The per-channel range of the first pass's colours. Rounded subtraction is monotonic, so the
// largest difference of any two colours in a channel is that channel's maximum minus minimum.
struct ColorRange {
  Color low{std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
            std::numeric_limits<float>::infinity()};
  Color high{-std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
             -std::numeric_limits<float>::infinity()};

  void Add(const Color& c) {
    Widen(c.r, low.r, high.r);
    Widen(c.g, low.g, high.g);
    Widen(c.b, low.b, high.b);
  }
  // Whether two of the colours differ in some channel by more than that channel's threshold.
  bool Exceeds(const Color& threshold) const {
    return high.r - low.r > threshold.r || high.g - low.g > threshold.g ||
           high.b - low.b > threshold.b;
  }

 private:
  static void Widen(float value, float& lowest, float& highest) {
    if (value < lowest) lowest = value;
    if (value > highest) highest = value;
  }
};

void Accumulate(Color& sums, const Color& c) {
  sums.r += c.r;
  sums.g += c.g;
  sums.b += c.b;
}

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
  Color sums(0.0f, 0.0f, 0.0f);
  ColorRange range;
  int obstructed = 0;
  const AreaRaySetup setup = PrepareAreaRays(*this, receiver);
  ForEachAreaRay(setup, FirstAreaPass(*this), pass1Count, packet,
                 [&](int, const engineShadowRay& ray) {
                   Color trace = kWhite;
                   if (engine.TraceShadowRayFiltered(ray, trace, sc, packet, 1)) {
                     ++obstructed;
                   } else {
                     trace = kWhite;
                   }
                   Accumulate(sums, trace);
                   range.Add(trace);
                 });
  if (obstructed == 0) return 1.0f;

  // 2. The first pass decides when every ray met something and their colours agree within the
  // threshold; a single sample always agrees with itself.
  const bool agreed = obstructed == pass1Count && (pass1Count < 2 || !range.Exceeds(aaThreshold));
  int traced = pass1Count;
  if (!agreed) {
    ForEachAreaRay(setup, SecondAreaPass(*this), secondPassCount, packet,
                   [&](int, const engineShadowRay& ray) {
                     Color trace = colour;
                     Accumulate(sums, engine.TraceShadowRayFiltered(ray, trace, sc, packet, 1)
                                          ? trace
                                          : kWhite);
                     ++traced;
                   });
  }

  // 3. Mean over the rays actually traced, and its grey level.
  const float scale = 1.0f / static_cast<float>(traced);
  return RescaleToGrey(Color(sums.r * scale, sums.g * scale, sums.b * scale), colour);
}
