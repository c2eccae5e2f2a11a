// The order of every operation of the sampling's arithmetic, pinned: the expected bits are worked
// out in double with each result rounded to float (tests/fixtures/rounded_single.h), and every
// case holds inputs on which the tempting reorderings round otherwise, which each case checks too.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "host/crt_rand.h"
#include "shadowgen/area_shadow_params.h"
#include "tests/fixtures/rounded_single.h"
#include "tests/fixtures/updated_generator.h"

namespace {

constexpr unsigned kSeed = 1234;
const Single kRandScale = Exact(3.0518509e-5f);
const Single kThird = Exact(0.33333334f);

// A light turned about two axes and a camera turned and moved, so that no transform is exact.
class PinnedArithmeticTest : public UpdatedGeneratorTest<> {
 protected:
  static inline const Matrix3 kTurnedLight{Point3(0.8f, 0.36f, -0.48f),
                                           Point3(-0.6f, 0.48f, -0.64f), Point3(0, 0.8f, 0.6f),
                                           Point3(3.7f, 11.3f, -2.9f)};
  static inline const Matrix3 kTurnedCamera{Point3(0.28f, 0.96f, 0), Point3(-0.96f, 0.28f, 0),
                                            Point3(0, 0, 1), Point3(-1.3f, 0.7f, 17.1f)};

  TestShadowType::GeneratorPtr TurnedGenerator(std::uint32_t flags = 0) {
    return Generator(flags, kTurnedLight, kTurnedCamera);
  }
};

// UpdateForView: camToLight = Inverse(worldToCam) * worldToLight, lightToCam its inverse. Going
// through lightToWorld * worldToCam first rounds otherwise.
TEST_F(PinnedArithmeticTest, ViewTransformsComeThroughTheCameraInverse) {
  auto generator = TurnedGenerator();
  const Transform worldToLight = Inverse(Exact(kTurnedLight));
  const Transform camToLight = Product(Inverse(Exact(kTurnedCamera)), worldToLight);
  EXPECT_TRUE(SameBits(camToLight, generator->camToLight));
  EXPECT_TRUE(SameBits(Inverse(camToLight), generator->lightToCam));

  const Transform lightToCam = Product(Exact(kTurnedLight), Exact(kTurnedCamera));
  EXPECT_FALSE(SameBits(Inverse(lightToCam), generator->camToLight));
  EXPECT_FALSE(SameBits(lightToCam, generator->lightToCam));
}

// The area rays' construction, with the ways of writing it that round otherwise.
enum class RayOrder {
  kPinned,
  kDirectionInCameraSpace,   // D = Normalize(R - O) for a light that is not parallel
  kSpreadSummedFirst,        // R = P + (u * A + v * B)
  kSampleOffsetFirst,        // a parallel light's S = Pl + (p + J)
  kSecondJitterSizeFirst,    // ((t * w) * (jitterAmount * size))
  kSecondJitterScaleFolded,  // (t * ((w * jitterAmount) * size))
};

struct ModelRay {
  Vector origin, direction;
  Single length, limit;
};

struct RayInputs {
  Transform camToLight, lightToCam;
  Vector point, directionU, directionV;
  Single rayBias;
  bool parallel;
};

ModelRay BuildRay(const RayInputs& in, const Vector& p, const Vector& j, Single u, Single v,
                  RayOrder order) {
  const Vector pl = TransformPoint(in.point, in.camToLight);
  Vector sample = p + j;
  if (in.parallel) {
    sample = order == RayOrder::kSampleOffsetFirst
                 ? Vector{pl.x + (p.x + j.x), pl.y + (p.y + j.y), p.z + j.z}
                 : Vector{(pl.x + p.x) + j.x, (pl.y + p.y) + j.y, p.z + j.z};
  }
  const Vector origin = TransformPoint(sample, in.lightToCam);
  const Vector target = order == RayOrder::kSpreadSummedFirst
                            ? in.point + (in.directionU * u + in.directionV * v)
                            : (in.point + in.directionU * u) + in.directionV * v;
  Vector direction;
  if (in.parallel || order == RayOrder::kDirectionInCameraSpace) {
    direction = Normalize(target - origin);
  } else {
    const Vector n = Normalize(TransformPoint(target, in.camToLight) - sample);
    direction = Normalize(TransformVector(n, in.lightToCam));
  }
  const Single length = Length(origin - target);
  return {origin, direction, length, length - in.rayBias};
}

// One axis of the jitter from a draw: t = (draw * k - 0.5) * 2, then the first pass's
// (jitterAmount * size) * (s * t) or the second pass's (((t * w) * jitterAmount) * size).
Single JitterAxis(int draw, Single scale, Single amount, Single size, bool second, RayOrder order) {
  const Single t = (Exact(static_cast<float>(draw)) * kRandScale - Exact(0.5f)) * Exact(2.0f);
  if (!second) return (amount * size) * (scale * t);
  if (order == RayOrder::kSecondJitterSizeFirst) return (t * scale) * (amount * size);
  if (order == RayOrder::kSecondJitterScaleFolded) return t * ((scale * amount) * size);
  return ((t * scale) * amount) * size;
}

// Every traced ray of a query with a second pass, rebuilt in the model from the same draws.
std::vector<ModelRay> ModelQuery(const VantorShadowGen& g, const ScriptedShadeContext& sc,
                                 std::size_t rays, RayOrder order) {
  const RayInputs in{Exact(g.camToLight), Exact(g.lightToCam), Exact(sc.point),
                     Exact(sc.receiverU), Exact(sc.receiverV), Exact(g.rayBias),
                     g.isParallel != 0};
  const Single amount = Exact(g.jitterAmount);
  const Single sizes[3] = {Exact(g.lightWidth), Exact(g.lightLength), Exact(g.lightHeight)};
  CrtSeedRand(kSeed);
  std::vector<ModelRay> model;
  for (std::size_t i = 0; i < rays; ++i) {
    const bool second = i >= static_cast<std::size_t>(g.pass1Count);
    const int j = second ? static_cast<int>(i) - g.pass1Count : static_cast<int>(i);
    const int level = second && !g.isParallel ? g.pass2Density : g.pass1Density;
    const Single scale = Exact(1.0f) / Exact(static_cast<float>(level + 1));
    Single jitter[3];
    for (int axis = 0; axis < 3; ++axis)
      jitter[axis] = JitterAxis(CrtRand(), scale, amount, sizes[axis], second, order);
    const Point3* points = second ? g.pass2Points : g.pass1Points;
    const float* spreadU = second ? g.pass2SpreadU : g.pass1SpreadU;
    const float* spreadV = second ? g.pass2SpreadV : g.pass1SpreadV;
    model.push_back(BuildRay(in, Exact(points[j]), {jitter[0], jitter[1], jitter[2]},
                             Exact(spreadU[j]), Exact(spreadV[j]), order));
  }
  return model;
}

bool SameBits(const ModelRay& model, const TracedRay& traced) {
  return SameBits(model.origin, traced.ray.origin) &&
         SameBits(model.direction, traced.ray.direction) &&
         SameBits(model.origin, traced.packetOrigin) &&
         SameBits(model.direction, traced.packetDirection) &&
         Bits(model.length) == Bits(traced.segmentLength) &&
         Bits(model.limit) == Bits(traced.limitDistance);
}

bool SameRays(const std::vector<ModelRay>& model, const std::vector<TracedRay>& traced) {
  if (model.size() != traced.size()) return false;
  for (std::size_t i = 0; i < model.size(); ++i) {
    if (!SameBits(model[i], traced[i])) return false;
  }
  return true;
}

TEST_F(PinnedArithmeticTest, AreaRaysKeepTheirOrderOfOperations) {
  type.SetMain(kPass1Param, 1);
  type.SetMain(kPass2Param, 3);
  type.SetMain(kShadowWidthParam, 10.3f);
  type.SetMain(kShadowLengthParam, 7.7f);
  type.SetMain(kBlurParam, 1.3f);
  type.SetMain(kJitterAmountParam, 0.9f);
  sc.point = Point3(0.37f, 19.3f, 4.1f);
  sc.receiverU = Point3(0.6f, 0.1f, 0.3f);
  sc.receiverV = Point3(-0.2f, 0.7f, 0.45f);
  for (std::uint32_t flags : {0u, kParallelLightFlag}) {
    const bool parallel = flags != 0;
    auto generator = TurnedGenerator(flags);
    // The first ray blocked, the rest not: a penumbra, so that both passes are traced.
    engine().rays.clear();
    engine().script = {{1}};
    IntersectionInfo info;
    ISectPacket packet(&info, nullptr, &sc, 0.0f);
    CrtSeedRand(kSeed);
    generator->SampleOpaqueArea(sc, packet, generator->pass2Count);
    const std::vector<TracedRay>& traced = engine().rays;
    ASSERT_EQ(traced.size(), static_cast<std::size_t>(generator->sampleCount));

    EXPECT_TRUE(SameRays(ModelQuery(*generator, sc, traced.size(), RayOrder::kPinned), traced))
        << "parallel " << parallel;
    std::vector<RayOrder> others = {RayOrder::kSpreadSummedFirst, RayOrder::kSecondJitterSizeFirst,
                                    RayOrder::kSecondJitterScaleFolded};
    others.push_back(parallel ? RayOrder::kSampleOffsetFirst : RayOrder::kDirectionInCameraSpace);
    for (RayOrder order : others) {
      EXPECT_FALSE(SameRays(ModelQuery(*generator, sc, traced.size(), order), traced))
          << "parallel " << parallel << ", order " << static_cast<int>(order);
    }
  }
}

// The transparent result: m = sums * (1 / n), g = ((m.b + m.g) + m.r) * 0.33333334 and
// colour.c = ((1 / g) * m.c) * colour.c.
enum class MeanOrder { kPinned, kGreyRedFirst, kDividedSums, kDividedMean };

struct ModelColour {
  Single grey;
  Vector colour;
};

ModelColour MeanAndColour(const std::vector<Color>& filters, const Color& incoming,
                          MeanOrder order) {
  Vector sums{Exact(0.0f), Exact(0.0f), Exact(0.0f)};
  for (const Color& f : filters)
    sums = sums + Vector{Exact(f.r), Exact(f.g), Exact(f.b)};
  const Single n = Exact(static_cast<float>(filters.size()));
  const Vector m = order == MeanOrder::kDividedSums ? Vector{sums.x / n, sums.y / n, sums.z / n}
                                                    : sums * (Exact(1.0f) / n);
  const Single grey = order == MeanOrder::kGreyRedFirst ? ((m.x + m.y) + m.z) * kThird
                                                        : ((m.z + m.y) + m.x) * kThird;
  const Vector c{Exact(incoming.r), Exact(incoming.g), Exact(incoming.b)};
  if (order == MeanOrder::kDividedMean)
    return {grey, {(m.x / grey) * c.x, (m.y / grey) * c.y, (m.z / grey) * c.z}};
  const Single inv = Exact(1.0f) / grey;
  return {grey, {(inv * m.x) * c.x, (inv * m.y) * c.y, (inv * m.z) * c.z}};
}

bool SameBits(const ModelColour& model, float grey, const Color& colour) {
  return Bits(model.grey) == Bits(grey) && Bits(model.colour.x) == Bits(colour.r) &&
         Bits(model.colour.y) == Bits(colour.g) && Bits(model.colour.z) == Bits(colour.b);
}

TEST_F(PinnedArithmeticTest, TransparentMeanAndColourKeepTheirOrderOfOperations) {
  type.SetMain(kPass1Param, 1);
  type.SetMain(kPass2Param, 4);
  type.SetOptimization(kShadowTransparentParam, 1);
  auto generator = TurnedGenerator();
  // 4 + 21 rays: a divisor that is no power of two, whose reciprocal rounds.
  ASSERT_EQ(generator->sampleCount, 25);
  std::mt19937 random(99);
  std::uniform_real_distribution<float> channel(0.05f, 0.95f);
  const Color incoming(0.7f, 0.55f, 0.9f);
  const MeanOrder others[] = {MeanOrder::kGreyRedFirst, MeanOrder::kDividedSums,
                              MeanOrder::kDividedMean};
  bool differs[3] = {};
  for (int query = 0; query < 16; ++query) {
    std::vector<RayAnswer> script;
    std::vector<Color> filters;
    for (int i = 0; i < generator->sampleCount; ++i) {
      // Every fifth ray meets nothing and counts as white.
      const Color filter(channel(random), channel(random), channel(random));
      script.push_back({i % 5 == 2 ? 0 : 1, filter});
      filters.push_back(i % 5 == 2 ? Color(1, 1, 1) : filter);
    }
    engine().script = script;
    engine().rays.clear();
    Color colour = incoming;
    IntersectionInfo info;
    ISectPacket packet(&info, nullptr, &sc, 0.0f);
    const float grey = generator->SampleTransparentArea(sc, packet, colour, generator->pass2Count);
    ASSERT_EQ(engine().rays.size(), 25u);
    EXPECT_TRUE(SameBits(MeanAndColour(filters, incoming, MeanOrder::kPinned), grey, colour))
        << query;
    for (int k = 0; k < 3; ++k)
      differs[k] =
          differs[k] || !SameBits(MeanAndColour(filters, incoming, others[k]), grey, colour);
  }
  for (int k = 0; k < 3; ++k)
    EXPECT_TRUE(differs[k]) << static_cast<int>(others[k]);
}

// The single filtered ray: mean = ((f.g + f.b) + f.r) * 0.33333334 and
// colour.c = ((1 / mean) * f.c) * colour.c.
enum class SingleOrder { kPinned, kMeanRedFirst, kDividedFilter };

ModelColour SingleRayColour(const Color& f, const Color& incoming, SingleOrder order) {
  const Single r = Exact(f.r), g = Exact(f.g), b = Exact(f.b);
  const Single mean =
      order == SingleOrder::kMeanRedFirst ? ((r + g) + b) * kThird : ((g + b) + r) * kThird;
  const Vector c{Exact(incoming.r), Exact(incoming.g), Exact(incoming.b)};
  if (order == SingleOrder::kDividedFilter)
    return {mean, {(r / mean) * c.x, (g / mean) * c.y, (b / mean) * c.z}};
  const Single inv = Exact(1.0f) / mean;
  return {mean, {(inv * r) * c.x, (inv * g) * c.y, (inv * b) * c.z}};
}

TEST_F(PinnedArithmeticTest, SingleFilteredRayKeepsItsOrderOfOperations) {
  type.SetMain(kShadowModeParam, Simple);
  type.SetOptimization(kShadowTransparentParam, 1);
  auto generator = TurnedGenerator();
  std::mt19937 random(7);
  std::uniform_real_distribution<float> channel(0.05f, 0.95f);
  const Color incoming(0.7f, 0.55f, 0.9f);
  bool redFirstDiffers = false, dividedDiffers = false;
  for (int i = 0; i < 16; ++i) {
    const Color filter(channel(random), channel(random), channel(random));
    engine().script = {{1, filter}};
    engine().rays.clear();
    Color colour = incoming;
    const float mean = generator->ShadowQuery(sc, Point3(0, 0, 1), colour);
    EXPECT_TRUE(SameBits(SingleRayColour(filter, incoming, SingleOrder::kPinned), mean, colour))
        << i;
    redFirstDiffers =
        redFirstDiffers ||
        !SameBits(SingleRayColour(filter, incoming, SingleOrder::kMeanRedFirst), mean, colour);
    dividedDiffers =
        dividedDiffers ||
        !SameBits(SingleRayColour(filter, incoming, SingleOrder::kDividedFilter), mean, colour);
  }
  EXPECT_TRUE(redFirstDiffers);
  EXPECT_TRUE(dividedDiffers);
}

// A lattice's coordinates: u = -1, then u + step each time, while below 1.01.
std::vector<Single> Lattice(Single step, bool fromIndex) {
  std::vector<Single> coordinates;
  Single u = Exact(-1.0f);
  for (int k = 0; u.value < 1.01f; ++k) {
    coordinates.push_back(u);
    u = fromIndex ? Exact(-1.0f) + Exact(static_cast<float>(k + 1)) * step : u + step;
  }
  return coordinates;
}

TEST_F(PinnedArithmeticTest, LatticeCoordinatesAccumulateTheirStep) {
  type.SetMain(kPass1Param, 15);
  type.SetMain(kShadowWidthParam, 1.0f);
  auto generator = TurnedGenerator();
  const Single step = Exact(2.0f) * (Exact(1.0f) / Exact(14.0f));
  const std::vector<Single> accumulated = Lattice(step, false);
  ASSERT_EQ(generator->pass1Count, static_cast<int>(accumulated.size() * accumulated.size()));
  // With a width of 1 a position's x is the coordinate itself; x is the outer loop.
  bool indexDiffers = false;
  const std::vector<Single> fromIndex = Lattice(step, true);
  for (std::size_t i = 0; i < accumulated.size(); ++i) {
    const float x = generator->pass1Points[i * accumulated.size()].x;
    EXPECT_EQ(Bits(accumulated[i]), Bits(x)) << i;
    indexDiffers = indexDiffers || i >= fromIndex.size() || Bits(fromIndex[i]) != Bits(x);
  }
  EXPECT_TRUE(indexDiffers);
}

// A volume's first-pass spread coefficients: (k * spreadRadius) * x, k growing by half a step
// along each z column.
TEST_F(PinnedArithmeticTest, VolumeSpreadCoefficientsKeepTheirOrder) {
  type.SetMain(kShadowModeParam, BoxLight);
  type.SetMain(kPass1Param, 7);
  type.SetMain(kBlurParam, 2.6f);
  type.SetMain(kShadowWidthParam, 1.0f);
  auto generator = TurnedGenerator();
  const Single step = Exact(2.0f) / Exact(6.0f);
  const Single half = step * Exact(0.5f);
  const Single radius = Exact(generator->spreadRadius);
  const std::vector<Single> lattice = Lattice(step, false);
  int i = 0;
  bool regroupedDiffers = false;
  for (const Single& x : lattice) {
    for (const Single& y : lattice) {
      Single k = half;
      for (std::size_t z = 0; z < lattice.size(); ++z, ++i) {
        ASSERT_LT(i, generator->pass1Count);
        EXPECT_EQ(Bits((k * radius) * x), Bits(generator->pass1SpreadU[i])) << i;
        EXPECT_EQ(Bits((k * radius) * y), Bits(generator->pass1SpreadV[i])) << i;
        regroupedDiffers =
            regroupedDiffers || Bits(k * (radius * x)) != Bits(generator->pass1SpreadU[i]);
        k = k + half;
      }
    }
  }
  EXPECT_EQ(i, generator->pass1Count);
  EXPECT_TRUE(regroupedDiffers);
}

// A second-pass candidate duplicates a corner only when it lies strictly within 0.005 of it on
// every axis. With a width of 0.02 the candidates at x = +-0.75 * width lie exactly 0.005 (in
// single precision) from the corners' x, on the corners' rows.
TEST_F(PinnedArithmeticTest, DuplicatesLieStrictlyWithinTheTolerance) {
  type.SetMain(kPass1Param, 1);
  type.SetMain(kPass2Param, 8);
  type.SetMain(kShadowWidthParam, 0.02f);
  type.SetMain(kShadowLengthParam, 0.03f);
  auto generator = TurnedGenerator();
  const Single tolerance = Exact(0.005f);
  const Single width = Exact(0.02f), length = Exact(0.03f);
  const std::vector<Single> lattice = Lattice(Exact(2.0f) * (Exact(1.0f) / Exact(8.0f)), false);
  int strict = 0, inclusive = 0;
  for (const Single& u : lattice) {
    for (const Single& v : lattice) {
      bool within = false, atOrWithin = false;
      for (float cu : {-1.0f, 1.0f}) {
        for (float cv : {-1.0f, 1.0f}) {
          const double dx = std::fabs((u * width - Exact(cu) * width).value);
          const double dy = std::fabs((v * length - Exact(cv) * length).value);
          within = within || (dx < tolerance.value && dy < tolerance.value);
          atOrWithin = atOrWithin || (dx <= tolerance.value && dy <= tolerance.value);
        }
      }
      strict += within ? 0 : 1;
      inclusive += atOrWithin ? 0 : 1;
    }
  }
  EXPECT_EQ(generator->pass2Count, strict);
  EXPECT_NE(strict, inclusive);
}

}  // namespace
