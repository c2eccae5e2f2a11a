#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <span>

#include "host/crt_heap.h"
#include "host/crt_rand.h"
#include "host/host_heap.h"
#include "shadowgen/area_shadow_params.h"
#include "shadowgen/vantor_shadow_gen.h"
#include "tests/fixtures/scene_fakes.h"
#include "tests/fixtures/test_shadow_type.h"

namespace {

constexpr float kPlanarTolerance = 0.005f;
constexpr float kVolumeTolerance = 0.01f;

testing::AssertionResult SamePoint(const Point3& actual, const Point3& expected) {
  if (actual == expected) return testing::AssertionSuccess();
  return testing::AssertionFailure()
         << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") differs from ("
         << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

bool Contains(std::span<const Point3> points, const Point3& p) {
  for (const Point3& q : points) {
    if (q == p) return true;
  }
  return false;
}

// Fails with the first second-pass position within tolerance of a first-pass one on every axis.
testing::AssertionResult NoSharedPositions(std::span<const Point3> pass1,
                                           std::span<const Point3> pass2, float tolerance) {
  for (const Point3& c : pass2) {
    for (const Point3& p : pass1) {
      if (std::fabs(c.x - p.x) < tolerance && std::fabs(c.y - p.y) < tolerance &&
          std::fabs(c.z - p.z) < tolerance) {
        return testing::AssertionFailure()
               << "second-pass (" << c.x << ", " << c.y << ", " << c.z << ") repeats (" << p.x
               << ", " << p.y << ", " << p.z << ")";
      }
    }
  }
  return testing::AssertionSuccess();
}

// Closed-form counts on lattices whose points lie farther apart than the duplicate tolerance.
int RectanglePass1Count(int p) {
  return p == 1 ? 4 : p == 2 ? 5 : p * p;
}
int RectanglePass2Count(int p, int q) {
  int shared;
  if (p == 1) {
    shared = 4;
  } else if (p == 2) {
    shared = q % 2 == 0 ? 5 : 4;
  } else {
    const int side = std::gcd(p - 1, q) + 1;
    shared = side * side;
  }
  return (q + 1) * (q + 1) - shared;
}
int BoxPass1Count(int p) {
  return p == 1 ? 9 : p * p * p;
}
int BoxPass2Count(int p, int q) {
  if (q == 1) return 0;
  int shared;
  if (p == 1) {
    shared = q % 2 == 1 ? 9 : 8;
  } else {
    const int side = std::gcd(p - 1, q - 1) + 1;
    shared = side * side * side;
  }
  return q * q * q - shared;
}

}  // namespace

class SamplePatternsTest : public testing::Test {
 protected:
  void SetMode(int mode) { type.mainParamBlock->SetValue(kShadowModeParam, 0, mode); }
  void SetPasses(int pass1, int pass2) {
    type.mainParamBlock->SetValue(kPass1Param, 0, pass1);
    type.mainParamBlock->SetValue(kPass2Param, 0, pass2);
  }
  void SetDimensions(float width, float length, float height) {
    type.mainParamBlock->SetValue(kShadowWidthParam, 0, width);
    type.mainParamBlock->SetValue(kShadowLengthParam, 0, length);
    type.mainParamBlock->SetValue(kShadowHeightParam, 0, height);
  }
  void SetFloat(ParamID id, float value) { type.mainParamBlock->SetValue(id, 0, value); }
  int Update() { return generator->Update(0, rendContext, &globals, Matrix3()); }

  std::span<const Point3> Pass1() const {
    return {generator->pass1Points, static_cast<std::size_t>(generator->pass1Count)};
  }
  std::span<const Point3> Pass2() const {
    return {generator->pass2Points, static_cast<std::size_t>(generator->pass2Count)};
  }
  // The counts of mode at every pair of pass settings 1 to 15 against their closed forms; no
  // second-pass position comes within tolerance of a first-pass one.
  void ExpectLatticeCounts(int mode, int (*pass1Count)(int), int (*pass2Count)(int, int),
                           float tolerance) {
    SetMode(mode);
    SetDimensions(1.0f, 2.0f, 3.0f);
    for (int p = 1; p <= 15; ++p) {
      for (int q = 1; q <= 15; ++q) {
        SetPasses(p, q);
        Update();
        EXPECT_EQ(generator->pass1Count, pass1Count(p)) << "p " << p << ", q " << q;
        EXPECT_EQ(generator->pass2Count, pass2Count(p, q)) << "p " << p << ", q " << q;
        EXPECT_EQ(generator->sampleCount, generator->pass1Count + generator->pass2Count);
        EXPECT_TRUE(NoSharedPositions(Pass1(), Pass2(), tolerance)) << "p " << p << ", q " << q;
      }
    }
  }
  // The first-pass counts of a round mode at settings 1 up against kept. Of the five-point
  // pattern (setting 1) only the centre is inside; at setting 2 the lattice points on the
  // boundary, among them a and b, stay.
  void ExpectFirstPassInside(int mode, std::span<const int> kept, const Point3& a,
                             const Point3& b) {
    SetMode(mode);
    for (int setting = 1; setting <= static_cast<int>(kept.size()); ++setting) {
      SetPasses(setting, 5);
      Update();
      EXPECT_EQ(generator->pass1Count, kept[setting - 1]) << "setting " << setting;
    }
    SetPasses(1, 5);
    Update();
    EXPECT_TRUE(SamePoint(Pass1()[0], Point3(0, 0, 0)));
    SetPasses(2, 5);
    Update();
    EXPECT_TRUE(Contains(Pass1(), a));
    EXPECT_TRUE(Contains(Pass1(), b));
  }
  void ExpectNoSampleArrays() const {
    EXPECT_EQ(generator->pass1Points, nullptr);
    EXPECT_EQ(generator->pass2Points, nullptr);
    EXPECT_EQ(generator->pass1SpreadU, nullptr);
    EXPECT_EQ(generator->pass1SpreadV, nullptr);
    EXPECT_EQ(generator->pass2SpreadU, nullptr);
    EXPECT_EQ(generator->pass2SpreadV, nullptr);
  }

  TestShadowType type;
  LightRenderDesc lightDesc;
  FakeRenderGlobals globals;
  RendContext rendContext;
  TestShadowType::GeneratorPtr generator = type.MakeGenerator(&lightDesc);
};

TEST_F(SamplePatternsTest, RectangleCountsFollowTheLatticeOverlap) {
  ExpectLatticeCounts(RectangleLight, RectanglePass1Count, RectanglePass2Count, kPlanarTolerance);
}

TEST_F(SamplePatternsTest, BoxCountsFollowTheLatticeOverlap) {
  ExpectLatticeCounts(BoxLight, BoxPass1Count, BoxPass2Count, kVolumeTolerance);
}

// First pass 2, second pass 5, every dimension 10.
TEST_F(SamplePatternsTest, DefaultSettingsOfEveryMode) {
  struct Case {
    ShadowMode mode;
    int pass1Density, pass2Density, pass1Count, pass2Count;
  };
  const Case cases[] = {{Simple, 2, 5, 8, 117},
                        {RectangleLight, 2, 5, 5, 32},
                        {DiscLight, 3, 7, 5, 32},
                        {BoxLight, 2, 5, 8, 117},
                        {SphereLight, 3, 9, 7, 250}};
  for (const Case& c : cases) {
    SetMode(c.mode);
    Update();
    EXPECT_EQ(generator->pass1Density, c.pass1Density) << "mode " << c.mode;
    EXPECT_EQ(generator->pass2Density, c.pass2Density) << "mode " << c.mode;
    EXPECT_EQ(generator->pass1Count, c.pass1Count) << "mode " << c.mode;
    EXPECT_EQ(generator->pass2Count, c.pass2Count) << "mode " << c.mode;
    EXPECT_EQ(generator->sampleCount, c.pass1Count + c.pass2Count) << "mode " << c.mode;
  }
}

TEST_F(SamplePatternsTest, DiscKeepsTheFirstPassInsideTheCircle) {
  const int kept[] = {1, 5, 4, 13};
  ExpectFirstPassInside(DiscLight, kept, Point3(10, 0, 0), Point3(0, -10, 0));

  // Flattened to a line, the corners of the five-point pattern lie on the circle.
  SetDimensions(10.0f, 0.0f, 10.0f);
  SetPasses(1, 5);
  Update();
  ASSERT_EQ(generator->pass1Count, 5);
  EXPECT_TRUE(Contains(Pass1(), Point3(-10, 0, 0)));
  EXPECT_TRUE(Contains(Pass1(), Point3(10, 0, 0)));
}

TEST_F(SamplePatternsTest, SphereKeepsTheFirstPassInsideTheBall) {
  const int kept[] = {1, 7, 33};
  ExpectFirstPassInside(SphereLight, kept, Point3(10, 0, 0), Point3(0, 0, -10));
}

// Scaled density 4 puts no lattice line through the centre, and a length of ten times the
// radius pushes every other row out of the circle: nothing is left to sample.
TEST_F(SamplePatternsTest, NarrowDiscCanLoseEverySample) {
  SetMode(DiscLight);
  SetDimensions(1.0f, 10.0f, 1.0f);
  SetPasses(3, 5);
  Update();
  EXPECT_EQ(generator->pass1Density, 4);
  EXPECT_EQ(generator->pass1Count, 0);
  EXPECT_EQ(generator->pass2Count, 0);
  EXPECT_EQ(generator->sampleCount, 0);
  // The queries trace the Simple mode's one ray instead.
  EXPECT_EQ(generator->SampleCount(), 1);
}

// Along each column the spread coefficient grows with z: half a step at the bottom, one full
// spread radius per unit more at the top.
TEST_F(SamplePatternsTest, BoxFirstPassSpreadGrowsUpTheColumn) {
  struct Sample {
    Point3 position;
    float u, v;
  };
  SetMode(BoxLight);
  SetDimensions(1.0f, 2.0f, 3.0f);
  SetFloat(kBlurParam, 2.0f);

  const Sample corners[] = {{{-1, -2, -3}, -1, -1}, {{-1, -2, 3}, -2, -2}, {{-1, 2, -3}, -1, 1},
                            {{-1, 2, 3}, -2, 2},    {{1, -2, -3}, 1, -1},  {{1, -2, 3}, 2, -2},
                            {{1, 2, -3}, 1, 1},     {{1, 2, 3}, 2, 2}};
  SetPasses(2, 5);
  Update();
  ASSERT_EQ(generator->pass1Count, 8);
  for (int i = 0; i < 8; ++i) {
    EXPECT_TRUE(SamePoint(generator->pass1Points[i], corners[i].position)) << "sample " << i;
    EXPECT_EQ(generator->pass1SpreadU[i], corners[i].u) << "sample " << i;
    EXPECT_EQ(generator->pass1SpreadV[i], corners[i].v) << "sample " << i;
  }

  // The nine-point pattern spreads its upper corners half as far.
  const Sample nine[] = {
      {{0, 0, 0}, 0, 0},         {{-1, -2, -3}, -1, -1},  {{1, -2, -3}, 1, -1},
      {{1, 2, -3}, 1, 1},        {{-1, 2, -3}, -1, 1},    {{-1, -2, 3}, -0.5f, -0.5f},
      {{1, -2, 3}, 0.5f, -0.5f}, {{1, 2, 3}, 0.5f, 0.5f}, {{-1, 2, 3}, -0.5f, 0.5f}};
  SetPasses(1, 5);
  Update();
  ASSERT_EQ(generator->pass1Count, 9);
  for (int i = 0; i < 9; ++i) {
    EXPECT_TRUE(SamePoint(generator->pass1Points[i], nine[i].position)) << "sample " << i;
    EXPECT_EQ(generator->pass1SpreadU[i], nine[i].u) << "sample " << i;
    EXPECT_EQ(generator->pass1SpreadV[i], nine[i].v) << "sample " << i;
  }
}

// In the second pass the coefficient advances only with the samples a column keeps.
TEST_F(SamplePatternsTest, BoxSecondPassSpreadCountsTheKeptSamples) {
  SetMode(BoxLight);
  SetDimensions(1.0f, 1.0f, 1.0f);
  SetFloat(kBlurParam, 2.0f);
  SetPasses(2, 3);
  Update();
  ASSERT_GE(generator->pass2Count, 4);
  // Column (-1, -1) keeps only its middle sample, column (-1, 0) all three.
  const Point3 positions[] = {{-1, -1, 0}, {-1, 0, -1}, {-1, 0, 0}, {-1, 0, 1}};
  const float spreadU[] = {-0.5f, -0.5f, -1.0f, -1.5f};
  const float spreadV[] = {-0.5f, 0, 0, 0};
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(SamePoint(generator->pass2Points[i], positions[i])) << "sample " << i;
    EXPECT_EQ(generator->pass2SpreadU[i], spreadU[i]) << "sample " << i;
    EXPECT_EQ(generator->pass2SpreadV[i], spreadV[i]) << "sample " << i;
  }
}

// Below the duplicate tolerance, neighbouring positions of the two passes merge.
TEST_F(SamplePatternsTest, TinyLightsMergeSecondPassCandidates) {
  struct Case {
    ShadowMode mode;
    float width, length, height;
    int pass1, pass1Count, pass2Count;
  };
  // At 0.02 the second pass of Rectangle 3/5 keeps only the candidates 0.012 from the first
  // pass's coordinates on some axis: 20 of the 32 a large light keeps. At 0.008 every
  // candidate of Box 2/5 lies within the volume tolerance of a corner: none of 117 is kept.
  // A Disc of radius 0 keeps its whole first pass, every point at the centre.
  const Case cases[] = {{RectangleLight, 0.02f, 0.02f, 1, 3, 9, 20},
                        {BoxLight, 0.008f, 0.008f, 0.008f, 2, 8, 0},
                        {RectangleLight, 0, 0, 1, 3, 9, 0},
                        {RectangleLight, 0, 0, 1, 1, 4, 0},
                        {DiscLight, 0, 0, 1, 2, 9, 0},
                        {BoxLight, 0, 0, 0, 2, 8, 0}};
  for (const Case& c : cases) {
    SetMode(c.mode);
    SetDimensions(c.width, c.length, c.height);
    SetPasses(c.pass1, 5);
    Update();
    EXPECT_EQ(generator->pass1Count, c.pass1Count) << "mode " << c.mode << ", width " << c.width;
    EXPECT_EQ(generator->pass2Count, c.pass2Count) << "mode " << c.mode << ", width " << c.width;
  }
}

TEST_F(SamplePatternsTest, JitterOffIsZeroAndDrawsNothing) {
  for (float jitter : {0.0f, 0.001f}) {
    SetFloat(kJitterAmountParam, jitter);
    Update();
    CrtSeedRand(99);
    const int firstDraw = CrtRand();
    CrtSeedRand(99);
    EXPECT_TRUE(SamePoint(generator->JitterOffset(2), Point3(0, 0, 0))) << "jitter " << jitter;
    EXPECT_EQ(CrtRand(), firstDraw) << "jitter " << jitter;
  }
}

TEST_F(SamplePatternsTest, JitterDrawsThreeNumbersPerCall) {
  for (float jitter : {0.0011f, 0.5f}) {
    SetFloat(kJitterAmountParam, jitter);
    Update();
    CrtSeedRand(7);
    for (int i = 0; i < 6; ++i)
      CrtRand();
    const int seventhDraw = CrtRand();
    CrtSeedRand(7);
    generator->JitterOffset(0);
    generator->JitterOffset(3);
    EXPECT_EQ(CrtRand(), seventhDraw) << "jitter " << jitter;
  }
}

// The draws go to x, y and z in turn, each as ((r / 32767 - 0.5) * 2) scaled by the jitter,
// the dimension of its axis and 1 / (level + 1), in single precision.
TEST_F(SamplePatternsTest, JitterMatchesItsSinglePrecisionFormula) {
  const float jitter = 0.3f, width = 1.5f, length = 2.5f, height = 4.0f;
  SetFloat(kJitterAmountParam, jitter);
  SetDimensions(width, length, height);
  Update();
  const auto unit = [](int r) { return (static_cast<float>(r) * 3.0518509e-5f - 0.5f) * 2.0f; };

  CrtSeedRand(2024);
  int draws[12];
  for (int& r : draws)
    r = CrtRand();
  CrtSeedRand(2024);
  for (int level = 0; level < 4; ++level) {
    const float s = 1.0f / static_cast<float>(level + 1);
    const Point3 expected((jitter * width) * (s * unit(draws[3 * level])),
                          (s * unit(draws[3 * level + 1])) * (jitter * length),
                          (s * unit(draws[3 * level + 2])) * (jitter * height));
    EXPECT_TRUE(SamePoint(generator->JitterOffset(level), expected)) << "level " << level;
  }
}

TEST_F(SamplePatternsTest, JitterStaysWithinItsShrinkingBox) {
  const float jitter = 0.5f;
  const Point3 dimensions(1.0f, 2.0f, 4.0f);
  SetFloat(kJitterAmountParam, jitter);
  SetDimensions(dimensions.x, dimensions.y, dimensions.z);
  Update();
  CrtSeedRand(5);
  for (int level : {0, 2, 7}) {
    Point3 largest(0, 0, 0);
    for (int i = 0; i < 2000; ++i) {
      const Point3 offset = generator->JitterOffset(level);
      for (int axis = 0; axis < 3; ++axis) {
        largest[axis] = std::max(largest[axis], std::fabs(offset[axis]));
      }
    }
    for (int axis = 0; axis < 3; ++axis) {
      const float bound = jitter * dimensions[axis] / static_cast<float>(level + 1);
      EXPECT_LE(largest[axis], bound * (1.0f + 1e-6f)) << "level " << level << ", axis " << axis;
      EXPECT_GT(largest[axis], bound * 0.99f) << "level " << level << ", axis " << axis;
    }
  }
}

// Each of the six arrays fails in turn, the point arrays on the host heap and the coefficient
// arrays on the ordinary heap, each time after a set of samples existed, which must be gone too.
TEST_F(SamplePatternsTest, FailedAllocationLeavesNoSamples) {
  struct Case {
    const char* array;
    bool hostHeap;
    int skip;
  };
  const Case cases[] = {{"pass1Points", true, 0},   {"pass2Points", true, 1},
                        {"pass1SpreadU", false, 0}, {"pass1SpreadV", false, 1},
                        {"pass2SpreadU", false, 2}, {"pass2SpreadV", false, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.array);
    ASSERT_EQ(Update(), 1);
    const HostHeapCounters hostBefore = HostHeapCount();
    const HeapCounters crtBefore = CrtHeapCount();
    (c.hostHeap ? HostHeapFailAllocation : CrtHeapFailAllocation)(c.skip);
    EXPECT_EQ(Update(), 0);
    const HostHeapCounters hostAfter = HostHeapCount();
    const HeapCounters crtAfter = CrtHeapCount();
    ExpectNoSampleArrays();
    EXPECT_EQ(generator->pass1Count, 0);
    EXPECT_EQ(generator->pass2Count, 0);
    EXPECT_EQ(generator->sampleCount, 0);
    // The old set's arrays (two of points, four of coefficients) and whatever the failed
    // attempt had.
    EXPECT_EQ(hostAfter.releases - hostBefore.releases,
              hostAfter.allocations - hostBefore.allocations + 2);
    EXPECT_EQ(crtAfter.releases - crtBefore.releases,
              crtAfter.allocations - crtBefore.allocations + 4);
  }
  // A volume shape and a trimmed one fail the same way.
  for (ShadowMode mode : {BoxLight, SphereLight}) {
    SetMode(mode);
    CrtHeapFailAllocation(3);
    EXPECT_EQ(Update(), 0) << "mode " << mode;
    ExpectNoSampleArrays();
    EXPECT_EQ(generator->sampleCount, 0) << "mode " << mode;
  }
  // The next frame has its samples again.
  SetMode(RectangleLight);
  EXPECT_EQ(Update(), 1);
  EXPECT_EQ(generator->pass1Count, 5);
  EXPECT_EQ(generator->pass2Count, 32);
}

TEST_F(SamplePatternsTest, FreeBuffersReleasesOnceAndKeepsTheCounts) {
  const HostHeapCounters start = HostHeapCount();
  generator->FreeBuffers();
  EXPECT_EQ(HostHeapCount().releases, start.releases);

  Update();
  generator->FreeBuffers();
  ExpectNoSampleArrays();
  EXPECT_EQ(HostHeapCount().releases, start.releases + 2);
  EXPECT_EQ(generator->pass1Count, 5);
  EXPECT_EQ(generator->pass2Count, 32);
  EXPECT_EQ(generator->sampleCount, 37);

  generator->FreeBuffers();
  EXPECT_EQ(HostHeapCount().releases, start.releases + 2);
}
