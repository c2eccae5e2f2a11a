// The sampling's batched rays against the one-at-a-time construction, on a large seeded set of
// queries: every ray's fields, the draws of rand, the answers and colours, bit for bit.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "host/crt_rand.h"
#include "shadowgen/area_ray_batch.h"
#include "shadowgen/area_shadow_params.h"
#include "tests/fixtures/scene_fakes.h"
#include "tests/fixtures/scripted_shade_context.h"
#include "tests/fixtures/test_shadow_type.h"

namespace {

// The colour of light that nothing has tinted. In the transparent reference a ray that gets
// through adds 1 to each channel's sum.
constexpr Color kWhite(1, 1, 1);
constexpr unsigned kRandSeed = 4242;

// Comparing bits is stricter than comparing floats: +0 and -0 count as different, and a NaN equals
// a NaN with the same bits, where == would say the opposite in both cases.
std::uint32_t Bits(float f) {
  return std::bit_cast<std::uint32_t>(f);
}

// The engine's answer is a function of the ray's bits, so that a ray off by one bit is likely
// answered otherwise; a third of the rays get through.
RayAnswer AnswerFromBits(const TracedRay& ray) {
  // Each value is mixed in before the multiplication, so the order of the seven floats matters as
  // well as their bits. The unsigned arithmetic wraps on overflow, which is well defined.
  std::uint32_t h = 2166136261u;
  for (float f : {ray.ray.origin.x, ray.ray.origin.y, ray.ray.origin.z, ray.ray.direction.x,
                  ray.ray.direction.y, ray.ray.direction.z, ray.limitDistance})
    h = (h ^ Bits(f)) * 16777619u;
  // The top eight bits become a shade from 0 to 1. For example, 51 gives 0.2 and the colour (0.2,
  // 0.8, 0.1), whose unequal channels would show a mix-up.
  const float shade = static_cast<float>(h >> 24) / 255.0f;
  return {h % 3 != 0 ? 1 : 0, Color(shade, 1.0f - shade, 0.5f * shade)};
}

// The area sampling as it was first built, one ray at a time from FetchReceiver, JitterOffset,
// SecondPassJitter and BuildAreaRay, tracing through the same engine. The empty first pass is
// left out: it traces no pattern ray.
float ReferenceOpaque(const VantorShadowGen& g, ShadeContext& sc, ISectPacket& packet) {
  // Counts the rays that get through. The first ray's answer is the yardstick, and one later
  // answer that differs from it makes the first pass mixed and brings on the second.
  VantorEngine& engine = *g.shadowType->rayEngine;
  packet.skipCoplanarFlag = g.skipCoplanar;
  const VantorShadowGen::Receiver receiver = g.FetchReceiver(sc);
  int unblocked = 0;
  bool mixed = false, reference = false;
  for (int i = 0; i < g.pass1Count; ++i) {
    // The jitter is drawn while the ray is being built, so the draws of rand follow the order of
    // the rays. The batched code has to use the same order, even though it prepares several rays
    // together.
    const engineShadowRay ray =
        g.BuildAreaRay(packet, receiver, g.pass1Points[i], g.JitterOffset(g.pass1Density),
                       g.pass1SpreadU[i], g.pass1SpreadV[i]);
    const bool blocked = engine.TraceShadowRay(ray, sc, packet, 1) != 0;
    unblocked += blocked ? 0 : 1;
    if (i == 0) reference = blocked;
    mixed = mixed || blocked != reference;
  }
  // When the first pass agrees, the answer is exactly 1 or 0 and the second pass neither traces
  // nor draws. Four rays out of four unblocked give 1, and none out of four gives 0.
  if (!mixed) return unblocked > 0 ? 1.0f : 0.0f;
  for (int j = 0; j < g.pass2Count; ++j) {
    const engineShadowRay ray =
        g.BuildAreaRay(packet, receiver, g.pass2Points[j], g.SecondPassJitter(), g.pass2SpreadU[j],
                       g.pass2SpreadV[j]);
    unblocked += engine.TraceShadowRay(ray, sc, packet, 1) ? 0 : 1;
  }
  // Here the divisor is the generator's own sampleCount, whereas the transparent reference divides
  // by the number of rays it has traced.
  return static_cast<float>(unblocked) / static_cast<float>(g.sampleCount);
}

// The colour goes in and out: second-pass traces start from it, and at the end it is scaled by the
// tint of the mean. The return value is the grey level of that mean, or 1 if the first pass met
// nothing.
float ReferenceTransparent(const VantorShadowGen& g, ShadeContext& sc, ISectPacket& packet,
                           Color& colour) {
  VantorEngine& engine = *g.shadowType->rayEngine;
  packet.skipCoplanarFlag = g.skipCoplanar;
  const VantorShadowGen::Receiver receiver = g.FetchReceiver(sc);
  Color sums(0, 0, 0);
  std::vector<Color> first;
  int obstructed = 0;
  for (int i = 0; i < g.pass1Count; ++i) {
    const engineShadowRay ray =
        g.BuildAreaRay(packet, receiver, g.pass1Points[i], g.JitterOffset(g.pass1Density),
                       g.pass1SpreadU[i], g.pass1SpreadV[i]);
    Color trace = kWhite;
    if (engine.TraceShadowRayFiltered(ray, trace, sc, packet, 1)) {
      ++obstructed;
    } else {
      trace = kWhite;
    }
    sums = Color(sums.r + trace.r, sums.g + trace.g, sums.b + trace.b);
    first.push_back(trace);
  }
  // Every ordered pair is visited, so a one-sided comparison catches differences of either sign.
  // With a threshold of 0.2, reds of 0.3 and 0.6 disagree, since 0.6 - 0.3 exceeds it, although
  // the reverse pair does not. One channel is enough.
  bool disagree = false;
  for (const Color& c : first) {
    for (const Color& d : first) {
      disagree = disagree || d.r - c.r > g.aaThreshold.r || d.g - c.g > g.aaThreshold.g ||
                 d.b - c.b > g.aaThreshold.b;
    }
  }
  // With nothing in the way, the caller's colour stays untouched and no second-pass ray is traced.
  if (obstructed == 0) return 1.0f;
  int traced = g.pass1Count;
  // The second pass runs when only part of the first was obstructed, or when the colours lie too
  // far apart. If all four of four rays are obstructed with similar colours, traced stays 4 and
  // the mean covers the first pass alone.
  if (obstructed < g.pass1Count || disagree) {
    for (int j = 0; j < g.pass2Count; ++j, ++traced) {
      const engineShadowRay ray =
          g.BuildAreaRay(packet, receiver, g.pass2Points[j], g.SecondPassJitter(),
                         g.pass2SpreadU[j], g.pass2SpreadV[j]);
      // Unlike the first pass, this trace starts from the caller's colour instead of white. A ray
      // that gets through is still counted as white.
      Color trace = colour;
      if (!engine.TraceShadowRayFiltered(ray, trace, sc, packet, 1)) trace = kWhite;
      sums = Color(sums.r + trace.r, sums.g + trace.g, sums.b + trace.b);
    }
  }
  // Multiplying by the reciprocal can round differently from dividing, and so can another order of
  // the additions below. Since results are compared bit for bit, this arithmetic must keep its
  // form.
  const float scale = 1.0f / static_cast<float>(traced);
  const Color m(sums.r * scale, sums.g * scale, sums.b * scale);
  const float grey = ((m.b + m.g) + m.r) * 0.33333334f;
  // A grey of zero or NaN leaves the colour alone and avoids dividing by it. Otherwise a mean of
  // (0.6, 0.3, 0.3) has a grey of about 0.4, so the channels are scaled by about 1.5, 0.75 and
  // 0.75, and (0.75, 0.5, 1.25) becomes (1.125, 0.375, 0.9375).
  if (grey != 0.0f && !std::isnan(grey)) {
    colour = Color(((1.0f / grey) * m.r) * colour.r, ((1.0f / grey) * m.g) * colour.g,
                   ((1.0f / grey) * m.b) * colour.b);
  }
  return grey;
}

// A rotation from three angles, rounded to single precision, with a translation.
Matrix3 RandomTransform(std::mt19937& random) {
  std::uniform_real_distribution<float> angle(-3.1f, 3.1f), offset(-30, 30);
  const float x = angle(random), y = angle(random), z = angle(random);
  const float cx = std::cos(x), sx = std::sin(x), cy = std::cos(y), sy = std::sin(y);
  const float cz = std::cos(z), sz = std::sin(z);
  return Matrix3(Point3(cy * cz, cy * sz, -sy),
                 Point3(sx * sy * cz - cx * sz, sx * sy * sz + cx * cz, sx * cy),
                 Point3(cx * sy * cz + sx * sz, cx * sy * sz - sx * cz, cx * cy),
                 Point3(offset(random), offset(random), offset(random)));
}

// The next values of rand: where a query left the sequence.
struct RandPosition {
  // Four values in a row make it unlikely that two different places in the sequence look alike.
  int next[4];
  bool operator==(const RandPosition&) const = default;
};

// Reading the position moves it on by four draws, so this comes after the query, and the sequence
// must be seeded again before the next one.
RandPosition NextDraws() {
  RandPosition position;
  for (int& value : position.next)
    value = CrtRand();
  return position;
}

// Where the sequence stands count draws after kRandSeed.
RandPosition PositionAfter(int count) {
  // This reseeds the shared sequence, so a query's own position has to be recorded before the
  // call.
  CrtSeedRand(kRandSeed);
  for (int i = 0; i < count; ++i)
    CrtRand();
  return NextDraws();
}

struct Query {
  std::string name;
  float answer;
  Color colour;
  RandPosition rand;
  std::vector<TracedRay> rays;
};

void ExpectSameBits(const Query& batched, const Query& reference) {
  const std::string& name = batched.name;
  EXPECT_EQ(Bits(batched.answer), Bits(reference.answer)) << name;
  EXPECT_EQ(Bits(batched.colour.r), Bits(reference.colour.r)) << name;
  EXPECT_EQ(Bits(batched.colour.g), Bits(reference.colour.g)) << name;
  EXPECT_EQ(Bits(batched.colour.b), Bits(reference.colour.b)) << name;
  EXPECT_TRUE(batched.rand == reference.rand) << name;
  // The sizes must agree before the loop indexes both logs. A fatal failure leaves only this
  // helper, not the test that called it.
  ASSERT_EQ(batched.rays.size(), reference.rays.size()) << name;
  for (std::size_t i = 0; i < batched.rays.size(); ++i) {
    const TracedRay& a = batched.rays[i];
    const TracedRay& b = reference.rays[i];
    const float fieldsA[] = {a.ray.origin.x,      a.ray.origin.y,      a.ray.origin.z,
                             a.ray.direction.x,   a.ray.direction.y,   a.ray.direction.z,
                             a.packetOrigin.x,    a.packetOrigin.y,    a.packetOrigin.z,
                             a.packetDirection.x, a.packetDirection.y, a.packetDirection.z,
                             a.segmentLength,     a.limitDistance};
    const float fieldsB[] = {b.ray.origin.x,      b.ray.origin.y,      b.ray.origin.z,
                             b.ray.direction.x,   b.ray.direction.y,   b.ray.direction.z,
                             b.packetOrigin.x,    b.packetOrigin.y,    b.packetOrigin.z,
                             b.packetDirection.x, b.packetDirection.y, b.packetDirection.z,
                             b.segmentLength,     b.limitDistance};
    for (std::size_t f = 0; f < std::size(fieldsA); ++f)
      ASSERT_EQ(Bits(fieldsA[f]), Bits(fieldsB[f])) << name << ", ray " << i << ", field " << f;
    ASSERT_EQ(a.skipCoplanarFlag, b.skipCoplanarFlag) << name;
  }
}

// Each instruction set that builds the batches, where this processor offers it.
class AreaRayBatchTest : public ::testing::TestWithParam<AreaRayLanes> {
 protected:
  AreaRayBatchTest() { type.engine().answerFor = AnswerFromBits; }
  // The choice of lanes outlives the fixture, so it is put back for the tests that follow.
  ~AreaRayBatchTest() override { UseAreaRayLanes(offered); }

  void SetUp() override {
    if (!UseAreaRayLanes(GetParam())) GTEST_SKIP() << "this processor lacks the lanes";
  }

  // One query, batched or by the reference, from the same rand state and an empty ray log.
  template <typename Run>
  Query Ask(const std::string& name, Run run) {
    // The log is emptied here and copied after the run, so each Query keeps its own rays when the
    // next call clears the log again.
    type.engine().rays.clear();
    CrtSeedRand(kRandSeed);
    Query query{name, 0, Color(0.75f, 0.5f, 1.25f), {}, {}};
    query.answer = run(query.colour);
    query.rand = NextDraws();
    query.rays = type.engine().rays;
    return query;
  }

  // One query of the generator's area sampling, batched and by the reference, expected to have
  // the same bits; the batched one is returned.
  Query ExpectReferenceBits(const std::string& name, const VantorShadowGen& g, bool transparent) {
    IntersectionInfo info;
    ISectPacket packet(&info, nullptr, &sc, 0.0f);
    const Query batched = Ask(name, [&](Color& colour) {
      return transparent ? g.SampleTransparentArea(sc, packet, colour, g.pass2Count)
                         : g.SampleOpaqueArea(sc, packet, g.pass2Count);
    });
    const Query reference = Ask(name, [&](Color& colour) {
      return transparent ? ReferenceTransparent(g, sc, packet, colour)
                         : ReferenceOpaque(g, sc, packet);
    });
    ExpectSameBits(batched, reference);
    return batched;
  }

  TestShadowType type;
  LightRenderDesc desc;
  FakeRenderGlobals globals;
  ScriptedShadeContext sc;
  // Initialised while the fixture is constructed, before SetUp switches the lanes, so it holds the
  // choice to restore.
  const AreaRayLanes offered = AreaRayLanesInUse();
};

INSTANTIATE_TEST_SUITE_P(Lanes, AreaRayBatchTest,
                         ::testing::Values(AreaRayLanes::sse2, AreaRayLanes::avx),
                         [](const ::testing::TestParamInfo<AreaRayLanes>& info) {
                           return info.param == AreaRayLanes::avx ? "Avx" : "Sse2";
                         });

TEST_P(AreaRayBatchTest, BatchedRaysAndAnswersHaveTheReferenceBits) {
  std::mt19937 random(20261231);
  std::uniform_real_distribution<float> coordinate(-40, 40), unit(-1, 1), size(0.5f, 12);
  const float jitters[] = {0.0f, 0.001f, 0.37f, 1.0f, 2.5f};
  int penumbrae = 0, shortRays = 0;
  for (int c = 0; c < 400; ++c) {
    // Mode, light kind, transparency and jitter change at strides of 1, 4, 8 and 16, so their 80
    // combinations each occur five times in 400 cases. Case 77 gives mode 2, a parallel light,
    // transparency on and a jitter of 2.5.
    const int mode = 1 + c % 4;
    const bool parallel = (c / 4) % 2 == 1;
    const bool transparent = (c / 8) % 2 == 1;
    const float jitter = jitters[(c / 16) % 5];
    type.SetMain(kShadowModeParam, mode);
    type.SetMain(kPass1Param, 1 + static_cast<int>(random() % 6));
    type.SetMain(kPass2Param, 1 + static_cast<int>(random() % 9));
    type.SetMain(kJitterAmountParam, jitter);
    type.SetMain(kBlurParam, c % 3 == 0 ? 0.0f : size(random) / 4);
    // A bias as long as the rays now and then: their limit goes negative.
    type.SetMain(kRayBiasParam, c % 5 == 0 ? 200.0f : size(random) / 10);
    type.SetMain(kShadowWidthParam, size(random));
    type.SetMain(kShadowLengthParam, size(random));
    type.SetMain(kShadowHeightParam, size(random));
    type.SetOptimization(kShadowTransparentParam, transparent ? 1 : 0);
    type.SetOptimization(kAAThresholdParam, Color(0.2f, 0.2f, 0.2f));
    TestShadowType::GeneratorPtr generator =
        type.MakeGenerator(&desc, parallel ? kParallelLightFlag : 0);
    generator->Update(0, RendContext(), &globals, RandomTransform(random));
    generator->UpdateForView(RandomTransform(random));
    if (generator->pass1Count < 1) continue;
    sc.point = Point3(coordinate(random), coordinate(random), coordinate(random));
    sc.receiverU = Point3(unit(random), unit(random), unit(random));
    sc.receiverV = Point3(unit(random), unit(random), unit(random));

    const std::string name = "case " + std::to_string(c);
    const VantorShadowGen& g = *generator;
    const Query batched = ExpectReferenceBits(name, g, transparent);
    // The comparison is strict, so jitters of 0 and 0.001 expect no draws. The larger ones expect
    // three per ray: seven rays leave the sequence 21 draws after the seed.
    const bool jittered = jitter > 0.001f;
    EXPECT_TRUE(batched.rand ==
                PositionAfter(jittered ? 3 * static_cast<int>(batched.rays.size()) : 0))
        << name;
    // More rays than the first pass holds means that the second pass ran. This counts cases, while
    // shortRays counts single rays.
    penumbrae += batched.rays.size() > static_cast<std::size_t>(g.pass1Count) ? 1 : 0;
    for (const TracedRay& ray : batched.rays)
      shortRays += ray.limitDistance < 0 ? 1 : 0;
  }
  // The set reaches the second pass and rays shorter than the bias.
  EXPECT_GT(penumbrae, 100);
  EXPECT_GT(shortRays, 100);
}

// A shaded point at the light's centre, without jitter or spread: the centre sample's ray has no
// length and keeps its zero direction beside rays that have one, batched as in the reference.
TEST_P(AreaRayBatchTest, ARayWithoutLengthKeepsItsZeroDirection) {
  type.SetMain(kShadowModeParam, RectangleLight);
  type.SetMain(kJitterAmountParam, 0.0f);
  type.SetMain(kBlurParam, 0.0f);
  for (const bool parallel : {false, true}) {
    for (const bool transparent : {false, true}) {
      type.SetOptimization(kShadowTransparentParam, transparent ? 1 : 0);
      TestShadowType::GeneratorPtr generator =
          type.MakeGenerator(&desc, parallel ? kParallelLightFlag : 0);
      generator->Update(0, RendContext(), &globals, Matrix3());
      generator->UpdateForView(Matrix3());
      sc.point = Point3(0, 0, 0);
      const std::string name = std::string(parallel ? "parallel" : "point") +
                               (transparent ? ", transparent" : ", opaque");
      const Query batched = ExpectReferenceBits(name, *generator, transparent);
      // The second ray is read below, so the log must hold at least two.
      ASSERT_GT(batched.rays.size(), 1u) << name;
      EXPECT_EQ(batched.rays[0].ray.direction, Point3(0, 0, 0)) << name;
      EXPECT_NE(batched.rays[1].ray.direction, Point3(0, 0, 0)) << name;
    }
  }
}

}  // namespace
