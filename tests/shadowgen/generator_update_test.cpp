#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "host/host_heap.h"
#include "shadowgen/area_shadow_params.h"
#include "shadowgen/vantor_shadow_gen.h"
#include "tests/fixtures/scene_fakes.h"
#include "tests/fixtures/scripted_shade_context.h"
#include "tests/fixtures/test_shadow_type.h"

namespace {

testing::AssertionResult Near(const Point3& actual, const Point3& expected, float tolerance) {
  if (std::fabs(actual.x - expected.x) <= tolerance &&
      std::fabs(actual.y - expected.y) <= tolerance &&
      std::fabs(actual.z - expected.z) <= tolerance) {
    return testing::AssertionSuccess();
  }
  return testing::AssertionFailure()
         << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not within "
         << tolerance << " of (" << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

// Rotation by angle about a unit axis, uniform scale, then translation, in the row-vector
// convention: row i is the image of the i-th axis.
Matrix3 Placement(const Point3& axis, float angle, float scale, const Point3& translation) {
  const float c = std::cos(angle), s = std::sin(angle);
  auto rotate = [&](const Point3& v) {
    const Point3 cross(axis.y * v.z - axis.z * v.y, axis.z * v.x - axis.x * v.z,
                       axis.x * v.y - axis.y * v.x);
    const float dot = axis.x * v.x + axis.y * v.y + axis.z * v.z;
    return (v * c + cross * s + axis * (dot * (1 - c))) * scale;
  };
  return Matrix3(rotate({1, 0, 0}), rotate({0, 1, 0}), rotate({0, 0, 1}), translation);
}

}  // namespace

class GeneratorUpdateTest : public testing::Test {
 protected:
  IParamBlock2& Main() { return *type.mainParamBlock; }
  IParamBlock2& Optimization() { return *type.optimizationParamBlock; }
  void SetMode(int mode) { Main().SetValue(kShadowModeParam, 0, mode); }
  void SetPasses(int pass1, int pass2) {
    Main().SetValue(kPass1Param, 0, pass1);
    Main().SetValue(kPass2Param, 0, pass2);
  }
  int Update(const Matrix3& lightToWorld = Matrix3()) {
    return generator->Update(0, rendContext, &globals, lightToWorld);
  }

  TestShadowType type;
  LightRenderDesc lightDesc;
  FakeRenderGlobals globals;
  RendContext rendContext;
  TestShadowType::GeneratorPtr generator = type.MakeGenerator(&lightDesc);
};

TEST_F(GeneratorUpdateTest, PassSettingsScaleForDiscAndSphere) {
  struct Case {
    ShadowMode mode;
    int scaled[15];
  };
  const Case cases[] = {{Simple, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
                        {RectangleLight, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
                        {DiscLight, {2, 3, 4, 5, 7, 8, 9, 11, 12, 13, 14, 16, 17, 18, 19}},
                        {BoxLight, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
                        {SphereLight, {1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 22, 24, 26, 28}}};
  for (const Case& c : cases) {
    SetMode(c.mode);
    // The other pass stays at 1, which keeps the lattices small.
    for (int setting = 1; setting <= 15; ++setting) {
      SetPasses(setting, 1);
      EXPECT_EQ(Update(), 1);
      EXPECT_EQ(generator->pass1Density, c.scaled[setting - 1])
          << "mode " << c.mode << ", setting " << setting;
      SetPasses(1, setting);
      Update();
      EXPECT_EQ(generator->pass2Density, c.scaled[setting - 1])
          << "mode " << c.mode << ", setting " << setting;
    }
  }
}

TEST_F(GeneratorUpdateTest, PassSettingsAreClampedBeforeScaling) {
  struct Case {
    ShadowMode mode;
    int stored, density;
  };
  const Case cases[] = {{RectangleLight, 0, 1}, {RectangleLight, -3, 1}, {RectangleLight, 40, 15},
                        {DiscLight, 0, 2},      {DiscLight, 40, 19},     {SphereLight, 0, 1},
                        {SphereLight, 40, 28}};
  for (const Case& c : cases) {
    SetMode(c.mode);
    SetPasses(c.stored, 1);
    Update();
    EXPECT_EQ(generator->pass1Density, c.density) << "mode " << c.mode << ", pass1 " << c.stored;
    SetPasses(1, c.stored);
    Update();
    EXPECT_EQ(generator->pass2Density, c.density) << "mode " << c.mode << ", pass2 " << c.stored;
  }
}

// The renderer's request for simple shadows overrides the block: no scaling, the volume
// builder, and one sample.
TEST_F(GeneratorUpdateTest, SimpleShadowsOnlyForcesTheSingleRayMode) {
  SetMode(DiscLight);
  globals.simpleShadowsOnly = 1;
  Update();
  EXPECT_EQ(generator->mode, Simple);
  EXPECT_EQ(generator->pass1Density, 2);
  EXPECT_EQ(generator->pass1Count, 8);
  EXPECT_EQ(generator->pass2Count, 117);
  EXPECT_EQ(generator->SampleCount(), 1);

  globals.simpleShadowsOnly = 0;
  Update();
  EXPECT_EQ(generator->mode, DiscLight);
  EXPECT_EQ(generator->SampleCount(), 5);
}

TEST_F(GeneratorUpdateTest, SampleCountIsTheFirstPassOfAreaModes) {
  struct Case {
    int mode, sampleCount;
  };
  const Case cases[] = {{-1, 1},        {Simple, 1},   {RectangleLight, 5},
                        {DiscLight, 5}, {BoxLight, 8}, {SphereLight, 7}};
  for (const Case& c : cases) {
    SetMode(c.mode);
    Update();
    EXPECT_EQ(generator->mode, c.mode);
    EXPECT_EQ(generator->SampleCount(), c.sampleCount) << "mode " << c.mode;
  }
  SetMode(RectangleLight);
  SetPasses(4, 5);
  Update();
  EXPECT_EQ(generator->SampleCount(), 16);

  // A first pass that could not be built is answered by the Simple mode's one ray.
  HostHeapFailAllocation(0);
  EXPECT_EQ(Update(), 0);
  EXPECT_EQ(generator->SampleCount(), 1);
}

// An item is excluded unless it casts shadows from this light and its node casts shadows; the
// node is asked only when the item says yes.
TEST_F(GeneratorUpdateTest, ExclusionListHoldsTheNodesThatCastNoShadow) {
  FakeNode castingNode(1), silentNode(0), unaskedNode(1);
  FakeRenderItem casting(&castingNode, 1), silent(&silentNode, 1), refusing(&unaskedNode, 0);
  globals.items = {&casting, &silent, &refusing};
  Update();

  const ExclList& list = generator->exclusionList;
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list[0], &silentNode);
  EXPECT_EQ(list[1], &unaskedNode);
  EXPECT_EQ(castingNode.castsShadowsCalls, 1);
  EXPECT_EQ(silentNode.castsShadowsCalls, 1);
  EXPECT_EQ(unaskedNode.castsShadowsCalls, 0);
  for (FakeRenderItem* item : {&casting, &silent, &refusing}) {
    EXPECT_EQ(item->askedLight, &lightDesc);
  }
  // The count is asked again after every item.
  EXPECT_EQ(globals.instanceCountCalls, 4);
  EXPECT_EQ(type.engine().exclusions, &list);
  EXPECT_EQ(type.engine().setShadowExclusionsCalls, 1);

  // The next frame refills the list.
  silentNode.castsShadows = 1;
  Update();
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list[0], &unaskedNode);
  EXPECT_EQ(type.engine().setShadowExclusionsCalls, 2);

  // A frame without items still hands its empty list to the engine.
  globals.items.clear();
  Update();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(type.engine().exclusions, &list);
  EXPECT_EQ(type.engine().setShadowExclusionsCalls, 3);
}

// Twenty excluded nodes take the list's storage from the host heap three times as it grows, then
// the update takes the two point arrays. Each of the five failing answers 0, with nothing kept.
TEST_F(GeneratorUpdateTest, AnUpdateWithoutMemoryAnswersZero) {
  std::vector<FakeNode> nodes(20, FakeNode(0));
  std::vector<FakeRenderItem> items;
  for (FakeNode& node : nodes)
    items.emplace_back(&node, 1);
  for (FakeRenderItem& item : items)
    globals.items.push_back(&item);
  for (int skip = 0; skip < 5; ++skip) {
    SCOPED_TRACE(testing::Message() << "allocation " << skip);
    generator.reset();
    const HostHeapCounters before = HostHeapCount();
    generator = type.MakeGenerator(&lightDesc);
    HostHeapFailAllocation(skip);
    EXPECT_EQ(Update(), 0);
    HostHeapFailAllocation(-1);
    EXPECT_EQ(type.engine().exclusions, &generator->exclusionList);
    generator.reset();
    const HostHeapCounters after = HostHeapCount();
    EXPECT_EQ(after.allocations - before.allocations, after.releases - before.releases);
  }
  generator = type.MakeGenerator(&lightDesc);
  EXPECT_EQ(Update(), 1);
  EXPECT_EQ(generator->exclusionList.Count(), 20);
}

// The shadow type's copy follows the block at every update, set hook or not.
TEST_F(GeneratorUpdateTest, TwoSidedFollowsTheBlockAtEveryUpdate) {
  for (int twoSided : {1, 0, 1}) {
    Main().SetValue(kTwoSidedShadowsParam, 0, twoSided);
    type.twoSided = 1 - twoSided;
    Update();
    EXPECT_EQ(type.twoSided, twoSided);
  }
}

TEST_F(GeneratorUpdateTest, SnapshotReadsEveryParameter) {
  SetMode(BoxLight);
  SetPasses(3, 4);
  Main().SetValue(kRayBiasParam, 0, 0.25f);
  Main().SetValue(kBlurParam, 0, 3.0f);
  Main().SetValue(kShadowWidthParam, 0, 2.0f);
  Main().SetValue(kShadowLengthParam, 0, 3.0f);
  Main().SetValue(kShadowHeightParam, 0, 4.0f);
  Main().SetValue(kJitterAmountParam, 0, 0.125f);
  Optimization().SetValue(kCoplanarThresholdParam, 0, 0.75f);
  Optimization().SetValue(kAAThresholdParam, 0, Color(0.2f, 0.3f, 0.4f));
  Update();

  EXPECT_EQ(generator->mode, BoxLight);
  EXPECT_EQ(generator->pass1Density, 3);
  EXPECT_EQ(generator->pass2Density, 4);
  EXPECT_EQ(generator->rayBias, 0.25f);
  EXPECT_EQ(generator->spreadRadius, 1.5f);
  EXPECT_EQ(generator->lightWidth, 2.0f);
  EXPECT_EQ(generator->lightLength, 3.0f);
  EXPECT_EQ(generator->lightHeight, 4.0f);
  EXPECT_EQ(generator->jitterAmount, 0.125f);
  EXPECT_EQ(generator->coplanarThreshold, 0.75f);
  EXPECT_EQ(generator->aaThreshold, Color(0.2f, 0.3f, 0.4f));

  // The four switches, each unlike its neighbours, then all flipped.
  struct Switches {
    int transparent, suppressMat, suppressRefl, skipCoplanar;
  };
  for (const Switches& on : {Switches{1, 0, 1, 0}, Switches{0, 1, 0, 1}}) {
    Optimization().SetValue(kShadowTransparentParam, 0, on.transparent);
    Optimization().SetValue(kSuppressMatAAParam, 0, on.suppressMat);
    Optimization().SetValue(kSuppressReflAAParam, 0, on.suppressRefl);
    Optimization().SetValue(kSkipCoplanarParam, 0, on.skipCoplanar);
    Update();
    EXPECT_EQ(generator->transparentShadows, on.transparent);
    EXPECT_EQ(generator->suppressMatAA, on.suppressMat);
    EXPECT_EQ(generator->suppressReflAA, on.suppressRefl);
    EXPECT_EQ(generator->skipCoplanar, on.skipCoplanar);
  }
}

// Checked through the forward transforms only: a camera-space point taken to light space and
// placed by the light lands where the camera places it.
TEST_F(GeneratorUpdateTest, UpdateForViewRelatesCameraAndLight) {
  const Matrix3 lightToWorld =
      Placement(Normalize(Point3(1, 2, -1)), 0.7f, 2.0f, Point3(5, -3, 12));
  const Matrix3 camToWorld = Placement(Normalize(Point3(-2, 1, 3)), -1.9f, 1.0f, Point3(-8, 4, 1));
  Update(Placement(Point3(0, 0, 1), 1.0f, 1.0f, Point3(1, 1, 1)));
  EXPECT_EQ(Update(lightToWorld), 1);
  EXPECT_EQ(generator->lightToWorld, lightToWorld);
  EXPECT_EQ(generator->UpdateForView(Inverse(camToWorld)), 1);

  constexpr float kTolerance = 2e-4f;
  for (const Point3& p : {Point3(0, 0, 0), Point3(1, -2, 3), Point3(-7, 0.5f, 4)}) {
    EXPECT_TRUE(Near(p * generator->worldToLight * lightToWorld, p, kTolerance));
    EXPECT_TRUE(Near(p * generator->camToLight * lightToWorld, p * camToWorld, kTolerance));
    EXPECT_TRUE(Near(p * generator->lightToCam * camToWorld, p * lightToWorld, kTolerance));
  }
  // The light shines down its z axis, scaled by 2 here, which the direction does not keep.
  const Point3 down = -Normalize(VectorTransform(Point3(0, 0, 1), lightToWorld));
  EXPECT_TRUE(Near(VectorTransform(generator->lightDirection, camToWorld), down, 1e-5f));
  EXPECT_NEAR(Length(generator->lightDirection), 1.0f, 1e-6f);
}

TEST_F(GeneratorUpdateTest, ParallelFlagIsBitTwoOfTheCreationFlags) {
  struct Case {
    std::uint32_t flags;
    bool parallel;
  };
  const Case cases[] = {
      {0, false}, {kParallelLightFlag, true}, {1 | 4 | 8, false}, {0xFFFFFFFFu, true}};
  for (const Case& c : cases) {
    EXPECT_EQ(type.MakeGenerator(&lightDesc, c.flags)->isParallel != 0, c.parallel)
        << "flags " << c.flags;
  }
}

// Each update takes the two point arrays from the host heap and gives back the previous two;
// queries, direct or through a sampler, opaque or transparent, take nothing.
TEST_F(GeneratorUpdateTest, HostHeapHoldsOnlyThePointArrays) {
  const HostHeapCounters created = HostHeapCount();
  Update();
  const HostHeapCounters first = HostHeapCount();
  EXPECT_EQ(first.allocations - created.allocations, 2u);
  EXPECT_EQ(first.releases, created.releases);
  Update();
  const HostHeapCounters second = HostHeapCount();
  EXPECT_EQ(second.allocations - first.allocations, 2u);
  EXPECT_EQ(second.releases - first.releases, 2u);
  generator->UpdateForView(Matrix3());

  // Every other ray blocked, so that the second pass runs too.
  int traced = 0;
  type.engine().answerFor = [&traced](const TracedRay&) {
    return RayAnswer{traced++ % 2, Color(0.5f, 0.5f, 0.5f)};
  };
  ScriptedShadeContext sc;
  sc.point = Point3(0, 0, -50);
  for (int transparent : {0, 1}) {
    Optimization().SetValue(kShadowTransparentParam, 0, transparent);
    Update();
    const HostHeapCounters before = HostHeapCount();
    const int tracedBefore = traced;
    Color colour(1, 1, 1);
    generator->ShadowQuery(sc, Point3(0, 0, 1), colour);
    alignas(VantorShadowGen::Sampler) unsigned char memory[kSamplerSize];
    AreaShadowSampler* sampler = generator->InitializeSampler(memory, sc, true);
    ASSERT_NE(sampler, nullptr);
    sampler->SampleShadow(sc, lightDesc.position, Point3(0, 0, 1), colour);
    EXPECT_GT(traced - tracedBefore, 2 * generator->pass1Count) << "transparent " << transparent;
    EXPECT_EQ(HostHeapCount().allocations, before.allocations) << "transparent " << transparent;
  }
}

namespace {

// A generator's sample set, bit for bit: counts, then each sample's position and coefficients.
std::vector<std::uint32_t> SampleBits(const VantorShadowGen& g) {
  std::vector<std::uint32_t> bits = {static_cast<std::uint32_t>(g.pass1Count),
                                     static_cast<std::uint32_t>(g.pass2Count)};
  auto add = [&bits](const Point3* points, const float* u, const float* v, int count) {
    for (int i = 0; i < count; ++i) {
      for (float f : {points[i].x, points[i].y, points[i].z, u[i], v[i]}) {
        bits.push_back(std::bit_cast<std::uint32_t>(f));
      }
    }
  };
  add(g.pass1Points, g.pass1SpreadU, g.pass1SpreadV, g.pass1Count);
  add(g.pass2Points, g.pass2SpreadU, g.pass2SpreadV, g.pass2Count);
  return bits;
}

}  // namespace

// The update reads keyed parameters at its own time: its sample set is that of a still block
// holding the values between the keys. The mode and two-sidedness take no keys.
TEST_F(GeneratorUpdateTest, UpdateReadsKeyedParametersAtItsTime) {
  const ParamKey<int> modes[] = {{0, BoxLight}, {TIME_TICKSPERSEC, DiscLight}};
  EXPECT_EQ(Main().SetKeys(kShadowModeParam, modes).status, KeysResult::NotAnimatable);
  EXPECT_EQ(Main().SetKeys(kTwoSidedShadowsParam, modes).status, KeysResult::NotAnimatable);

  SetMode(DiscLight);
  const ParamKey<float> widths[] = {{0, 4.0f}, {TIME_TICKSPERSEC, 20.0f}};
  const ParamKey<int> firstPasses[] = {{0, 2}, {TIME_TICKSPERSEC, 10}};
  ASSERT_TRUE(Main().SetKeys(kShadowWidthParam, widths));
  ASSERT_TRUE(Main().SetKeys(kPass1Param, firstPasses));
  struct Case {
    TimeValue t;
    float width;
    int pass1;
  };
  const Case cases[] = {{-TIME_TICKSPERSEC, 4.0f, 2},
                        {TIME_TICKSPERSEC / 16, 5.0f, 3},  // pass1 2.5, rounded up
                        {TIME_TICKSPERSEC / 4, 8.0f, 4},
                        {3 * TIME_TICKSPERSEC / 4, 16.0f, 8},
                        {2 * TIME_TICKSPERSEC, 20.0f, 10}};
  TestShadowType still;
  still.SetMain(kShadowModeParam, static_cast<int>(DiscLight));
  TestShadowType::GeneratorPtr stillGenerator = still.MakeGenerator(&lightDesc);
  for (const Case& c : cases) {
    still.SetMain(kShadowWidthParam, c.width);
    still.SetMain(kPass1Param, c.pass1);
    ASSERT_EQ(generator->Update(c.t, rendContext, &globals, Matrix3()), 1);
    ASSERT_EQ(stillGenerator->Update(0, rendContext, &globals, Matrix3()), 1);
    EXPECT_EQ(generator->lightWidth, c.width) << "t " << c.t;
    EXPECT_EQ(generator->pass1Density, stillGenerator->pass1Density) << "t " << c.t;
    EXPECT_EQ(SampleBits(*generator), SampleBits(*stillGenerator)) << "t " << c.t;
  }
}
