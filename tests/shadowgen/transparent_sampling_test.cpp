#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "host/crt_rand.h"
#include "tests/fixtures/point_checks.h"
#include "tests/fixtures/rand_draws.h"
#include "tests/fixtures/updated_generator.h"

namespace {

constexpr Color kWhite(1, 1, 1);
constexpr RayAnswer kClear{0};

RayAnswer Met(const Color& filter) {
  return {1, filter};
}

// The agreement rule of the first pass, pair by pair: some two different samples differ in some
// channel by more than that channel's threshold.
bool PairwiseDisagree(const std::vector<Color>& colours, const Color& threshold) {
  for (std::size_t l = 0; l < colours.size(); ++l) {
    for (std::size_t i = 0; i < colours.size(); ++i) {
      if (i == l) continue;
      if (std::fabs(colours[l].r - colours[i].r) > threshold.r ||
          std::fabs(colours[l].g - colours[i].g) > threshold.g ||
          std::fabs(colours[l].b - colours[i].b) > threshold.b) {
        return true;
      }
    }
  }
  return false;
}

class TransparentSamplingTest : public UpdatedGeneratorTest<> {
 protected:
  TransparentSamplingTest() {
    // Rectangle with 4 corners in the first pass and 12 second-pass samples.
    type.SetMain(kPass1Param, 1);
    type.SetMain(kPass2Param, 3);
    type.SetMain(kJitterAmountParam, 1.0f);
    type.SetOptimization(kShadowTransparentParam, 1);
  }

  float Sample(const VantorShadowGen& generator, Color& colour, int secondPassCount) {
    return generator.SampleTransparentArea(sc, packet, colour, secondPassCount);
  }
  IntersectionInfo info;
  ISectPacket packet{&info, nullptr, &sc, 0.0f};
};

TEST_F(TransparentSamplingTest, NothingMetIsFullyLit) {
  auto generator = Generator();
  Color colour(0.2f, 0.4f, 0.8f);
  CrtSeedRand(3);
  EXPECT_EQ(Sample(*generator, colour, generator->pass2Count), 1.0f);
  EXPECT_EQ(colour, Color(0.2f, 0.4f, 0.8f));
  ASSERT_EQ(engine().rays.size(), 4u);
  EXPECT_EQ(DrawsSince(3), 12);
  for (const TracedRay& ray : engine().rays) {
    EXPECT_TRUE(ray.filtered);
    EXPECT_EQ(ray.filterIn, kWhite);
    EXPECT_EQ(ray.flags, 1);
    EXPECT_EQ(ray.skipCoplanarFlag, 1);
    EXPECT_EQ(ray.limitDistance, ray.segmentLength - 0.5f);
  }
}

// Every first-pass ray meets the same filter: the first pass decides, and the colour takes the
// filter's hue.
TEST_F(TransparentSamplingTest, UniformFilterDecidesInTheFirstPass) {
  struct Case {
    const char* name;
    Color filter;
    float expected;
    Color colour;  // for an incoming (0.2, 0.4, 0.8)
  };
  const Case cases[] = {
      {"black", Color(0, 0, 0), 0.0f, Color(0.2f, 0.4f, 0.8f)},
      {"grey", Color(0.5f, 0.5f, 0.5f), 0.5f, Color(0.2f, 0.4f, 0.8f)},
      {"red", Color(1, 0, 0), 0.33333334f, Color(3.0f * 0.2f, 0, 0)},
  };
  auto generator = Generator();
  for (const Case& c : cases) {
    engine().rays.clear();
    engine().answerFor = [&](const TracedRay&) { return Met(c.filter); };
    Color colour(0.2f, 0.4f, 0.8f);
    EXPECT_EQ(Sample(*generator, colour, generator->pass2Count), c.expected) << c.name;
    EXPECT_EQ(colour, c.colour) << c.name;
    EXPECT_EQ(engine().rays.size(), 4u) << c.name;
  }
}

// Two filters differing in one channel by exactly its threshold agree; one float step more
// disagrees. A threshold of 0 lets no difference pass.
TEST_F(TransparentSamplingTest, ColourThresholdIsStrictPerChannel) {
  struct Case {
    const char* name;
    Color threshold;
    Color other;
    bool secondPass;
  };
  const float above = std::nextafter(0.75f, 1.0f);
  const Color tie = Color(0.25f, 0.25f, 0.25f);
  const Case cases[] = {
      {"red tie", Color(0.25f, 0, 0), Color(0.75f, 0.5f, 0.5f), false},
      {"green tie", Color(0, 0.25f, 0), Color(0.5f, 0.75f, 0.5f), false},
      {"blue tie", Color(0, 0, 0.25f), Color(0.5f, 0.5f, 0.75f), false},
      {"red above", tie, Color(above, 0.5f, 0.5f), true},
      {"green above", tie, Color(0.5f, above, 0.5f), true},
      {"blue above", tie, Color(0.5f, 0.5f, above), true},
      {"green against red threshold", Color(0.25f, 0, 0), Color(0.5f, 0.75f, 0.5f), true},
      {"zero threshold, equal", Color(0, 0, 0), Color(0.5f, 0.5f, 0.5f), false},
      {"zero threshold, one step", Color(0, 0, 0), Color(0.5f, std::nextafter(0.5f, 1.0f), 0.5f),
       true},
  };
  for (const Case& c : cases) {
    type.SetOptimization(kAAThresholdParam, c.threshold);
    auto generator = Generator();
    engine().rays.clear();
    const RayAnswer grey = Met(Color(0.5f, 0.5f, 0.5f));
    engine().script = {grey, Met(c.other), grey, grey};
    engine().answerFor = [](const TracedRay&) { return kClear; };
    Color colour(1, 1, 1);
    Sample(*generator, colour, generator->pass2Count);
    EXPECT_EQ(engine().rays.size(), c.secondPass ? 16u : 4u) << c.name;
  }
}

// 2 of 4 first-pass rays and 6 of 12 second-pass rays meet a filter: the sums of all 16 colours
// (white where nothing was met) are divided by 16. The second pass hands the engine a copy of
// the incoming colour; the engine's answer does not leak into the next ray.
TEST_F(TransparentSamplingTest, PenumbraAveragesBothPasses) {
  auto generator = Generator();
  const RayAnswer second = Met(Color(0.5f, 0.5f, 0.25f));
  engine().script = {kClear, Met(Color(0.5f, 0.25f, 0)),
                     kClear, Met(Color(0, 0, 1)),
                     second, second,
                     second, second,
                     second, second};
  engine().answerFor = [](const TracedRay&) { return kClear; };
  const Color incoming(0.2f, 0.4f, 0.8f);
  Color colour = incoming;
  CrtSeedRand(11);
  const float grey = Sample(*generator, colour, generator->pass2Count);
  ASSERT_EQ(engine().rays.size(), 16u);
  EXPECT_EQ(DrawsSince(11), 48);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(engine().rays[i].filterIn, i < 4 ? kWhite : incoming) << "ray " << i;
  }

  // Sums (11.5, 11.25, 10.5) over 16 rays, exact in binary.
  const Color mean(0.71875f, 0.703125f, 0.65625f);
  const float expectedGrey = ((mean.b + mean.g) + mean.r) * 0.33333334f;
  EXPECT_EQ(grey, expectedGrey);
  EXPECT_EQ(colour.r, ((1.0f / expectedGrey) * mean.r) * incoming.r);
  EXPECT_EQ(colour.g, ((1.0f / expectedGrey) * mean.g) * incoming.g);
  EXPECT_EQ(colour.b, ((1.0f / expectedGrey) * mean.b) * incoming.b);
}

TEST_F(TransparentSamplingTest, SuppressedSecondPassDividesByTheRaysTraced) {
  auto generator = Generator();
  for (int secondPassCount : {0, -1}) {
    engine().rays.clear();
    engine().script = {kClear, Met(Color(0, 0, 0)), kClear, kClear};
    Color colour(0.2f, 0.4f, 0.8f);
    CrtSeedRand(13);
    EXPECT_EQ(Sample(*generator, colour, secondPassCount), 0.75f) << secondPassCount;
    EXPECT_EQ(colour, Color(0.2f, 0.4f, 0.8f)) << secondPassCount;
    EXPECT_EQ(engine().rays.size(), 4u) << secondPassCount;
    EXPECT_EQ(DrawsSince(13), 12) << secondPassCount;
  }
}

// A Disc ten times longer than wide whose lattice has no centre point keeps no first-pass sample.
// It answers, and colours, as the Simple mode's ray does, unjittered, for a point light and for
// a parallel one.
TEST_F(TransparentSamplingTest, EmptyFirstPassTracesTheSimpleModeRay) {
  struct Case {
    const char* name;
    RayAnswer answer;
    float expected;
  };
  const Case cases[] = {
      {"nothing met", kClear, 1.0f},
      {"filter", Met(Color(0.5f, 1, 1)), 0.8333333f},
      {"opaque", Met(Color(0, 0, 0)), 0.0f},
  };
  type.SetMain(kShadowModeParam, static_cast<int>(DiscLight));
  type.SetMain(kPass1Param, 3);
  type.SetMain(kShadowWidthParam, 1.0f);
  type.SetMain(kShadowLengthParam, 10.0f);
  type.SetMain(kJitterAmountParam, 1.0f);
  for (const std::uint32_t flags : {0u, kParallelLightFlag}) {
    auto generator = Generator(flags);
    ASSERT_EQ(generator->pass1Count, 0);
    const Point3 lightPoint = flags != 0 ? Point3(0, 0, 0) : desc.position;
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "flags " << flags << ", " << c.name);
      engine().rays.clear();
      engine().script = {c.answer, c.answer};
      Color colour(0.2f, 0.4f, 0.8f);
      CrtSeedRand(3);
      const float area = Sample(*generator, colour, generator->pass2Count);
      EXPECT_NEAR(area, c.expected, 1e-6f);
      EXPECT_EQ(DrawsSince(3), 0);
      Color simpleColour(0.2f, 0.4f, 0.8f);
      EXPECT_EQ(area, generator->TraceSingleFiltered(sc, packet, lightPoint, simpleColour));
      EXPECT_EQ(colour, simpleColour);
      ASSERT_EQ(engine().rays.size(), 2u);
      EXPECT_EQ(engine().rays[0].filterIn, kWhite);
      ExpectNear(engine().rays[0].ray.origin, engine().rays[1].ray.origin, "origin");
      ExpectNear(engine().rays[0].ray.direction, engine().rays[1].ray.direction, "direction");
    }
  }
}

TEST_F(TransparentSamplingTest, JitterAtThresholdDrawsNothing) {
  type.SetMain(kJitterAmountParam, 0.001f);
  auto generator = Generator();
  engine().script = {kClear, Met(Color(0, 0, 0))};
  Color colour(1, 1, 1);
  CrtSeedRand(17);
  Sample(*generator, colour, generator->pass2Count);
  EXPECT_EQ(engine().rays.size(), 16u);
  EXPECT_EQ(DrawsSince(17), 0);
}

// The first pass's agreement test keeps a running per-channel range; its decisions match the
// pairwise rule on random filter sets built around the thresholds: values on a coarse grid, so
// that differences land exactly on a threshold, some nudged one float step up or down.
TEST_F(TransparentSamplingTest, RangeAgreementMatchesThePairwiseRule) {
  type.SetMain(kPass1Param, 3);  // 9 first-pass samples
  std::mt19937 random(20240607);
  const float grid[] = {0.0f, 0.125f, 0.25f, 0.375f, 0.5f, 0.625f, 0.75f, 1.0f, 0.1f, 0.3f};
  std::uniform_int_distribution<int> pick(0, 9), nudge(0, 5), size(1, 9);
  auto value = [&] {
    float v = grid[pick(random)];
    switch (nudge(random)) {
      case 0:
        return std::nextafter(v, 2.0f);
      case 1:
        return std::nextafter(v, -1.0f);
      default:
        return v;
    }
  };
  int decisions[2] = {0, 0};
  int ties = 0;
  for (int trial = 0; trial < 3000; ++trial) {
    const Color threshold(value(), value(), value());
    type.SetOptimization(kAAThresholdParam, threshold);
    auto generator = Generator();
    ASSERT_EQ(generator->pass1Count, 9);
    generator->pass1Count = size(random);
    std::vector<Color> colours;
    engine().script.clear();
    for (int i = 0; i < generator->pass1Count; ++i) {
      colours.push_back(Color(value(), value(), value()));
      engine().script.push_back(Met(colours.back()));
    }
    for (std::size_t l = 0; l < colours.size(); ++l) {
      for (std::size_t i = 0; i < colours.size(); ++i) {
        if (i != l && std::fabs(colours[l].g - colours[i].g) == threshold.g) ++ties;
      }
    }
    engine().rays.clear();
    Color colour(1, 1, 1);
    Sample(*generator, colour, generator->pass2Count);
    const bool secondPass = engine().rays.size() > colours.size();
    ASSERT_EQ(secondPass, PairwiseDisagree(colours, threshold)) << "trial " << trial;
    ++decisions[secondPass];
  }
  // Both decisions, and differences exactly at a threshold, were exercised.
  EXPECT_GT(decisions[0], 300);
  EXPECT_GT(decisions[1], 300);
  EXPECT_GT(ties, 100);
}

}  // namespace
