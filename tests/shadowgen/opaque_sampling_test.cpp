/*
 * Checks the opaque area-shadow result against scripted ray answers and against the rays the fake
 * engine records. A test writes its settings to the shadow type, builds a generator from them,
 * scripts the first answers and calls SampleOpaqueArea through Sample. The result is the unblocked
 * fraction of the rays traced, and the second pass runs only when first-pass answers disagree.
 * Geometry tests rebuild the expected rays from the fixture's matrices, and jitter tests reseed
 * the random sequence to count or replay its draws. The engine's ray list and script outlive a
 * call, so loops clear or replace them before sampling again.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "host/crt_rand.h"
#include "tests/fixtures/point_checks.h"
#include "tests/fixtures/rand_draws.h"
#include "tests/fixtures/updated_generator.h"

namespace {

constexpr RayAnswer kBlocked{1};
constexpr RayAnswer kUnblocked{0};

// Holds the shade context, packet and settings that the tests share. Settings have to be written
// before Generator() is called, since each test samples with the generator built from them.
class OpaqueSamplingTest : public UpdatedGeneratorTest<> {
 protected:
  OpaqueSamplingTest() {
    // The two receiver directions differ in length and axis, so a swapped or dropped offset
    // changes a ray's target.
    sc.receiverU = Point3(0.5f, 0, 0.25f);
    sc.receiverV = Point3(0, 0.75f, 0);
    // Rectangle with 4 corners in the first pass and 12 second-pass samples, no jitter.
    type.SetMain(kPass1Param, 1);
    type.SetMain(kPass2Param, 3);
    type.SetMain(kJitterAmountParam, 0.0f);
  }

  // Returns the unblocked fraction, 0 for full shadow and 1 for full light. A secondPassCount of
  // zero or less suppresses the second pass.
  float Sample(const VantorShadowGen& generator, int secondPassCount) {
    return generator.SampleOpaqueArea(sc, packet, secondPassCount);
  }
  IntersectionInfo info;
  // The packet keeps the addresses of info and sc, so it is usable only while this fixture lives.
  // The sampling call fills in the ray fields that the engine records.
  ISectPacket packet{&info, nullptr, &sc, 0.0f};
};

// Agreement is judged over the whole first pass, so the odd answer is tried in the first, a middle
// and the last position. With one of four blocked, 3 + 12 unblocked rays give 15/16; with one of
// four unblocked, 1 + 12 give 13/16.
TEST_F(OpaqueSamplingTest, FirstPassAgreementDecidesWhetherTheSecondPassRuns) {
  struct Case {
    const char* name;
    std::vector<RayAnswer> firstPass;
    std::size_t rays;
    float expected;
  };
  // The second pass answers unblocked.
  const Case cases[] = {
      {"all unblocked", {kUnblocked, kUnblocked, kUnblocked, kUnblocked}, 4, 1.0f},
      {"all blocked", {kBlocked, kBlocked, kBlocked, kBlocked}, 4, 0.0f},
      {"first differs", {kBlocked, kUnblocked, kUnblocked, kUnblocked}, 16, 15.0f / 16},
      {"last differs", {kUnblocked, kUnblocked, kUnblocked, kBlocked}, 16, 15.0f / 16},
      {"middle differs", {kUnblocked, kBlocked, kUnblocked, kUnblocked}, 16, 15.0f / 16},
      {"one unblocked", {kUnblocked, kBlocked, kBlocked, kBlocked}, 16, 13.0f / 16},
  };
  // Jitter is on so that the draws can be counted too: three for each traced ray, hence 12 when
  // the first pass agrees and 48 when both passes run.
  type.SetMain(kJitterAmountParam, 1.0f);
  auto generator = Generator();
  ASSERT_EQ(generator->pass1Count, 4);
  ASSERT_EQ(generator->pass2Count, 12);
  for (const Case& c : cases) {
    engine().rays.clear();
    engine().script = c.firstPass;
    CrtSeedRand(77);
    EXPECT_EQ(Sample(*generator, generator->pass2Count), c.expected) << c.name;
    EXPECT_EQ(engine().rays.size(), c.rays) << c.name;
    EXPECT_EQ(DrawsSince(77), 3 * static_cast<int>(c.rays)) << c.name;
    for (const TracedRay& ray : engine().rays) {
      EXPECT_FALSE(ray.filtered) << c.name;
      EXPECT_EQ(ray.flags, 1) << c.name;
    }
  }
}

// The passes are pooled before dividing: (3 + 7) / 16 = 0.625. Averaging the two passes' own
// fractions, 3/4 and 7/12, would give about 0.667 instead.
TEST_F(OpaqueSamplingTest, PenumbraCountsBothPasses) {
  auto generator = Generator();
  ASSERT_EQ(generator->sampleCount, 16);
  // 3 of 4 first-pass rays and 7 of 12 second-pass rays unblocked.
  engine().script = {kBlocked,   kUnblocked, kUnblocked, kUnblocked, kUnblocked, kBlocked,
                     kUnblocked, kBlocked,   kUnblocked, kBlocked,   kUnblocked, kBlocked,
                     kUnblocked, kBlocked,   kUnblocked, kUnblocked};
  EXPECT_EQ(Sample(*generator, generator->pass2Count), 0.625f);
  EXPECT_EQ(engine().rays.size(), 16u);
}

// The first pass disagrees here, so only the count passed in holds back the second. Three of four
// rays are unblocked, giving 0.75; dividing by the full set of 16 would give 0.1875. Zero and a
// negative count act alike.
TEST_F(OpaqueSamplingTest, SuppressedSecondPassDividesByTheRaysTraced) {
  type.SetMain(kJitterAmountParam, 1.0f);
  auto generator = Generator();
  for (int secondPassCount : {0, -1}) {
    engine().rays.clear();
    engine().script = {kBlocked, kUnblocked, kUnblocked, kUnblocked};
    CrtSeedRand(5);
    EXPECT_EQ(Sample(*generator, secondPassCount), 0.75f) << secondPassCount;
    EXPECT_EQ(engine().rays.size(), 4u) << secondPassCount;
    EXPECT_EQ(DrawsSince(5), 12) << secondPassCount;
  }
}

// A Disc at first-pass setting 1 keeps only the centre of its five-point pattern.
TEST_F(OpaqueSamplingTest, SingleFirstPassSampleNeverStartsTheSecondPass) {
  type.SetMain(kShadowModeParam, static_cast<int>(DiscLight));
  auto generator = Generator();
  ASSERT_EQ(generator->pass1Count, 1);
  // Without second-pass samples the test would pass trivially, so their presence is checked first.
  // One answer can't disagree with itself, which leaves 0 or 1 as the result.
  ASSERT_GT(generator->pass2Count, 0);
  for (const RayAnswer& answer : {kBlocked, kUnblocked}) {
    engine().rays.clear();
    engine().script = {answer};
    EXPECT_EQ(Sample(*generator, generator->pass2Count), answer.blocked ? 0.0f : 1.0f);
    EXPECT_EQ(engine().rays.size(), 1u);
  }
}

// A Disc whose lattice has no centre point (scaled first-pass density 4), ten times longer than
// wide, loses every first-pass sample to the radius. It answers with the Simple mode's ray,
// unjittered, for a point light and for a parallel one.
TEST_F(OpaqueSamplingTest, EmptyFirstPassTracesTheSimpleModeRay) {
  type.SetMain(kShadowModeParam, static_cast<int>(DiscLight));
  type.SetMain(kPass1Param, 3);
  type.SetMain(kShadowWidthParam, 1.0f);
  type.SetMain(kShadowLengthParam, 10.0f);
  type.SetMain(kJitterAmountParam, 1.0f);
  for (const std::uint32_t flags : {0u, kParallelLightFlag}) {
    auto generator = Generator(flags);
    ASSERT_EQ(generator->pass1Density, 4);
    ASSERT_EQ(generator->pass1Count, 0);
    // The reference ray takes a light point that depends on the light: the zero point for a
    // parallel light, the light's position otherwise.
    const Point3 lightPoint = flags != 0 ? Point3(0, 0, 0) : desc.position;
    for (const RayAnswer& answer : {kBlocked, kUnblocked}) {
      SCOPED_TRACE(testing::Message() << "flags " << flags << ", blocked " << answer.blocked);
      engine().rays.clear();
      // One answer serves the area sample and the other the reference ray traced after it.
      engine().script = {answer, answer};
      CrtSeedRand(3);
      EXPECT_EQ(Sample(*generator, generator->pass2Count), answer.blocked ? 0.0f : 1.0f);
      EXPECT_EQ(DrawsSince(3), 0);
      // The list isn't cleared between the two calls, so this ray lands at index 1, beside the
      // fallback ray at index 0.
      generator->TraceSingleOpaque(sc, packet, lightPoint);
      ASSERT_EQ(engine().rays.size(), 2u);
      const TracedRay& centre = engine().rays[0];
      const TracedRay& simple = engine().rays[1];
      ExpectNear(centre.ray.origin, simple.ray.origin, "origin");
      ExpectNear(centre.ray.direction, simple.ray.direction, "direction");
      EXPECT_NEAR(centre.segmentLength, simple.segmentLength, kNearTolerance);
      EXPECT_FALSE(centre.filtered);
    }
  }
}

// The five-point pattern: the centre, then the corners, with receiver offsets that follow them.
TEST_F(OpaqueSamplingTest, RaysRunFromTheLightShapeToTheSpreadReceivingPoints) {
  struct Case {
    float rayBias;
    int skipCoplanar;
  };
  // A bias longer than every ray leaves limitDistance negative; it is not clamped.
  const Case cases[] = {{0.5f, 1}, {1000.0f, 0}};
  // These factors multiply the full width and length, so a width of 3 puts corners at x = -3 and x
  // = 3. The same factors scale the receiver directions, which ties each light corner to one
  // receiving point.
  const float unit[5][2] = {{0, 0}, {-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  // Row vectors apply the left matrix first: light to world, then world to camera. Building it
  // here keeps the expected values independent of the generator's own matrix.
  const Matrix3 lightToCam = kLightToWorld * kWorldToCam;
  type.SetMain(kPass1Param, 2);
  type.SetMain(kShadowWidthParam, 3.0f);
  type.SetMain(kShadowLengthParam, 2.0f);
  type.SetMain(kBlurParam, 2.0f);  // spread radius 1
  for (const Case& c : cases) {
    type.SetMain(kRayBiasParam, c.rayBias);
    type.SetOptimization(kSkipCoplanarParam, c.skipCoplanar);
    auto generator = Generator();
    engine().rays.clear();
    // Starts the packet with the opposite flag, so the later check passes only if the call
    // overwrites it from the generator's setting.
    packet.skipCoplanarFlag = 1 - c.skipCoplanar;
    // Unscripted rays answer unblocked, so the five agree and no second-pass rays join the list.
    EXPECT_EQ(Sample(*generator, generator->pass2Count), 1.0f);
    ASSERT_EQ(engine().rays.size(), 5u);
    for (int i = 0; i < 5; ++i) {
      SCOPED_TRACE(testing::Message() << "bias " << c.rayBias << ", sample " << i);
      const TracedRay& ray = engine().rays[i];
      const Point3 origin = Point3(unit[i][0] * 3, unit[i][1] * 2, 0) * lightToCam;
      // For the corner (1, -1) the target is the shaded point plus (0.5, -0.75, 0.25), as a spread
      // radius of 1 leaves the receiver directions unscaled.
      const Point3 target = sc.point + sc.receiverU * unit[i][0] + sc.receiverV * unit[i][1];
      ExpectNear(ray.ray.origin, origin, "origin");
      ExpectNear(ray.ray.direction, Normalize(target - origin), "direction");
      EXPECT_NEAR(Length(ray.ray.direction), 1.0f, 1e-6f);
      EXPECT_EQ(ray.packetOrigin, ray.ray.origin);
      EXPECT_EQ(ray.packetDirection, ray.ray.direction);
      EXPECT_NEAR(ray.segmentLength, Length(origin - target), kNearTolerance);
      EXPECT_EQ(ray.limitDistance, ray.segmentLength - c.rayBias);
      EXPECT_EQ(ray.skipCoplanarFlag, c.skipCoplanar);
    }
    // The centre sample starts at the light's own position and ends at the shaded point.
    ExpectNear(engine().rays[0].ray.origin, desc.position, "centre origin");
    EXPECT_NEAR(engine().rays[0].segmentLength, Length(sc.point - desc.position), kNearTolerance);
  }
  // The context is asked once per area sample, not once per ray: two cases make two calls.
  EXPECT_EQ(sc.shadedPointCalls, 2);
  EXPECT_EQ(sc.receiverDirectionsCalls, 2);
}

// A parallel light's pattern lies over the shaded point on the light's plane, so its centre ray
// runs along the light's z axis and ends at the shaded point wherever that lies.
TEST_F(OpaqueSamplingTest, ParallelLightPatternFollowsTheShadedPoint) {
  const float unit[5][2] = {{0, 0}, {-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  const Matrix3 lightToCam = kLightToWorld * kWorldToCam;
  const Matrix3 camToLight = Inverse(lightToCam);
  const Point3 down = -Normalize(VectorTransform(Point3(0, 0, 1), lightToCam));
  type.SetMain(kPass1Param, 2);
  type.SetMain(kShadowWidthParam, 3.0f);
  type.SetMain(kShadowLengthParam, 2.0f);
  // No blur means no receiver spread, so all five rays end at the shaded point itself.
  type.SetMain(kBlurParam, 0.0f);
  auto generator = Generator(kParallelLightFlag);
  for (const Point3& point : {Point3(0.5f, 20, 4.5f), Point3(-40, 13, 9), Point3(7, 60, -25)}) {
    SCOPED_TRACE(testing::Message() << "point " << point.x << ", " << point.y << ", " << point.z);
    sc.point = point;
    engine().rays.clear();
    EXPECT_EQ(Sample(*generator, generator->pass2Count), 1.0f);
    ASSERT_EQ(engine().rays.size(), 5u);
    const Point3 lightSpacePoint = point * camToLight;
    for (int i = 0; i < 5; ++i) {
      const Point3 origin =
          Point3(lightSpacePoint.x + unit[i][0] * 3, lightSpacePoint.y + unit[i][1] * 2, 0) *
          lightToCam;
      ExpectNear(engine().rays[i].ray.origin, origin, "origin");
      ExpectNear(engine().rays[i].ray.direction, Normalize(point - origin), "direction");
    }
    const TracedRay& centre = engine().rays[0];
    ExpectNear(centre.ray.direction, down, "centre direction");
    // The centre ray starts at light-space z = 0 and runs down the z axis, so its length is the
    // point's depth below that plane.
    EXPECT_NEAR(centre.segmentLength, -lightSpacePoint.z, kNearTolerance);
  }
}

// Every ray's jitter replayed from the seeded sequence: the first pass at level pass1Density,
// the second at pass2Density, except for a parallel light, whose second pass stays at
// pass1Density.
TEST_F(OpaqueSamplingTest, JitterLevelsOfBothPasses) {
  struct Case {
    std::uint32_t flags;
    int secondPassLevel;
  };
  // With a parallel light both passes scale jitter by 1/(3 + 1); otherwise the second pass uses
  // 1/(7 + 1). Along x, with jitter 0.5 and width 4, the scale factor is then 0.5 or 0.25.
  const Case cases[] = {{0, 7}, {kParallelLightFlag, 3}};
  constexpr float jitter = 0.5f, width = 4, length = 6, height = 8;
  constexpr float k = 3.0518509e-5f;
  type.SetMain(kPass1Param, 3);
  type.SetMain(kPass2Param, 7);
  type.SetMain(kJitterAmountParam, jitter);
  type.SetMain(kShadowWidthParam, width);
  type.SetMain(kShadowLengthParam, length);
  type.SetMain(kShadowHeightParam, height);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "flags " << c.flags);
    auto generator = Generator(c.flags);
    ASSERT_EQ(generator->pass1Density, 3);
    ASSERT_EQ(generator->pass2Density, 7);
    engine().rays.clear();
    // One blocked ray followed by unblocked ones makes the first pass disagree, so the rays of
    // both passes are recorded.
    engine().script = {kBlocked};
    CrtSeedRand(2024);
    Sample(*generator, generator->pass2Count);
    const int rays = generator->pass1Count + generator->pass2Count;
    ASSERT_EQ(engine().rays.size(), static_cast<std::size_t>(rays));

    // Restarting the same seed replays the draws the sampler consumed, so the loop has to take
    // exactly three per ray, in tracing order.
    CrtSeedRand(2024);
    const Point3 lightSpacePoint = sc.point * generator->camToLight;
    for (int i = 0; i < rays; ++i) {
      const bool first = i < generator->pass1Count;
      Point3 offset;
      if (first) {
        // Each draw has its own variable because the order matters: x, y, then z. Written as
        // constructor arguments, the calls could be evaluated in another order.
        const float u1 = (CrtRand() * k - 0.5f) * 2, u2 = (CrtRand() * k - 0.5f) * 2,
                    u3 = (CrtRand() * k - 0.5f) * 2;
        const float s = 1.0f / 4;
        offset = Point3((jitter * width) * (s * u1), (s * u2) * (jitter * length),
                        (s * u3) * (jitter * height));
      } else {
        const float a = CrtRand() * k, b = CrtRand() * k, cc = CrtRand() * k;
        const float w = 1.0f / static_cast<float>(c.secondPassLevel + 1);
        offset = Point3((a - 0.5f) * 2 * w * jitter * width, (b - 0.5f) * 2 * w * jitter * length,
                        (cc - 0.5f) * 2 * w * jitter * height);
      }
      const Point3 p =
          first ? generator->pass1Points[i] : generator->pass2Points[i - generator->pass1Count];
      // A parallel light's samples shift in x and y with the shaded point but keep their own z;
      // other lights use the sample point as stored.
      const Point3 sample = c.flags ? Point3(lightSpacePoint.x + p.x + offset.x,
                                             lightSpacePoint.y + p.y + offset.y, p.z + offset.z)
                                    : p + offset;
      SCOPED_TRACE(testing::Message() << "ray " << i);
      ExpectNear(engine().rays[i].ray.origin, sample * generator->lightToCam, "origin");
    }
  }
}

// The limit itself counts as no jitter: 0.001 draws nothing, while 0.0011 draws three numbers for
// each of 16 rays, 48 in all.
TEST_F(OpaqueSamplingTest, JitterAtThresholdDrawsNothing) {
  struct Case {
    float jitter;
    int draws;
  };
  const Case cases[] = {{0.001f, 0}, {0.0011f, 48}};
  for (const Case& c : cases) {
    type.SetMain(kJitterAmountParam, c.jitter);
    auto generator = Generator();
    engine().rays.clear();
    engine().script = {kBlocked};
    CrtSeedRand(9);
    Sample(*generator, generator->pass2Count);
    ASSERT_EQ(engine().rays.size(), 16u);
    EXPECT_EQ(DrawsSince(9), c.draws) << c.jitter;
    // Exact comparison is intended: without jitter the origin is the stored point transformed and
    // nothing more, while even the smallest jitter used here has to move it.
    const bool unjittered =
        engine().rays[0].ray.origin == generator->pass1Points[0] * generator->lightToCam;
    EXPECT_EQ(unjittered, c.draws == 0) << c.jitter;
  }
}

}  // namespace
