// The sample-set record that the module's export fills from one of its generators: the arrays of
// the last update as they are, the first pass then the second, in every mode; the counts alone
// when the caller's array is short; nothing at all for what is not the module's generator or a
// record of another size.
#include "plugin/sample_set.h"

#include <gtest/gtest.h>

#include <cstring>
#include <tuple>
#include <vector>

#include "host/crt_heap.h"
#include "plugin/library_entry.h"
#include "plugin/vantor_shadow_type.h"
#include "shadowgen/area_shadow_params.h"
#include "tests/fixtures/sample_set_checks.h"

namespace {

auto Fields(const AreaShadowSampleSet& s) {
  return std::tuple(s.size, s.mode, s.pass1Density, s.pass2Density, s.pass1Count, s.pass2Count,
                    s.sampleCount, s.lightWidth, s.lightLength, s.lightHeight, s.capacity,
                    s.samples);
}

class SampleSetTest : public testing::Test {
 protected:
  void SetUp() override {
    shadowType = static_cast<VantorShadowType*>(LibClassDesc(0)->CreateShadowType(0));
    ASSERT_NE(shadowType, nullptr);
    // Half-extents of their own on each axis, so that a swapped coordinate shows.
    shadowType->mainParamBlock->SetValue(kShadowWidthParam, 0, 3.0f);
    shadowType->mainParamBlock->SetValue(kShadowLengthParam, 0, 2.0f);
    shadowType->mainParamBlock->SetValue(kShadowHeightParam, 0, 1.5f);
    generator = static_cast<VantorShadowGen*>(shadowType->CreateGenerator(nullptr, &light, 0));
    ASSERT_NE(generator, nullptr);
  }
  void TearDown() override {
    if (generator != nullptr) generator->DeleteThis();
    if (shadowType != nullptr) shadowType->DeleteThis();
  }

  // Updates the generator after setting the mode and the pass densities; its answer.
  int Update(int mode, int pass1, int pass2) {
    shadowType->mainParamBlock->SetValue(kShadowModeParam, 0, mode);
    shadowType->mainParamBlock->SetValue(kPass1Param, 0, pass1);
    shadowType->mainParamBlock->SetValue(kPass2Param, 0, pass2);
    return generator->Update(0, RendContext(), nullptr, Matrix3());
  }

  // A record for the export with room for capacity samples.
  AreaShadowSampleSet Record(std::vector<AreaShadowSample>& samples, int capacity) {
    samples.assign(capacity, AreaShadowSample{-7, -7, -7, -7, -7});
    AreaShadowSampleSet set{};
    set.size = sizeof(set);
    set.capacity = capacity;
    set.samples = capacity > 0 ? samples.data() : nullptr;
    return set;
  }

  LightRenderDesc light;
  VantorShadowType* shadowType = nullptr;
  VantorShadowGen* generator = nullptr;
};

TEST_F(SampleSetTest, HoldsTheGeneratorsArraysInEveryMode) {
  struct Case {
    int mode, pass1, pass2;
  };
  // The defaults, the fixed first-pass patterns (density 1) and lattices of both passes.
  const Case cases[] = {{Simple, 2, 5},         {Simple, 1, 3},         {RectangleLight, 2, 5},
                        {RectangleLight, 1, 3}, {RectangleLight, 4, 6}, {DiscLight, 2, 5},
                        {DiscLight, 5, 9},      {BoxLight, 1, 4},       {BoxLight, 3, 5},
                        {SphereLight, 2, 5},    {SphereLight, 4, 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "mode " << c.mode << ", passes " << c.pass1 << " and " << c.pass2);
    ASSERT_EQ(Update(c.mode, c.pass1, c.pass2), 1);
    const VantorShadowGen& g = *generator;
    std::vector<AreaShadowSample> samples;
    AreaShadowSampleSet set = Record(samples, g.sampleCount + 1);
    ASSERT_EQ(AreaShadowGetSampleSet(generator, &set), 1);
    EXPECT_EQ(set.size, sizeof(set));
    EXPECT_EQ(set.mode, c.mode);
    EXPECT_EQ(set.pass1Density, g.pass1Density);
    EXPECT_EQ(set.pass2Density, g.pass2Density);
    EXPECT_EQ(set.pass1Count, g.pass1Count);
    EXPECT_EQ(set.pass2Count, g.pass2Count);
    EXPECT_EQ(set.sampleCount, g.sampleCount);
    EXPECT_GT(set.pass2Count, 0);
    EXPECT_EQ(set.lightWidth, 3.0f);
    EXPECT_EQ(set.lightLength, 2.0f);
    EXPECT_EQ(set.lightHeight, 1.5f);

    // Bit for bit the arrays' values, and the caller's last sample untouched.
    std::vector<AreaShadowSample> expected;
    for (int i = 0; i < g.pass1Count; ++i) {
      const Point3& p = g.pass1Points[i];
      expected.push_back({p.x, p.y, p.z, g.pass1SpreadU[i], g.pass1SpreadV[i]});
    }
    for (int i = 0; i < g.pass2Count; ++i) {
      const Point3& p = g.pass2Points[i];
      expected.push_back({p.x, p.y, p.z, g.pass2SpreadU[i], g.pass2SpreadV[i]});
    }
    expected.push_back({-7, -7, -7, -7, -7});
    ASSERT_EQ(samples.size(), expected.size());
    EXPECT_EQ(std::memcmp(samples.data(), expected.data(), samples.size() * sizeof(samples[0])), 0);
  }
}

TEST_F(SampleSetTest, AShortArrayGetsTheCountsAndStaysAsItWas) {
  ASSERT_EQ(Update(BoxLight, 3, 5), 1);
  const int count = generator->sampleCount;
  for (const int capacity : {0, count - 1}) {
    SCOPED_TRACE(capacity);
    std::vector<AreaShadowSample> samples;
    AreaShadowSampleSet set = Record(samples, capacity);
    EXPECT_EQ(AreaShadowGetSampleSet(generator, &set), 0);
    EXPECT_EQ(set.sampleCount, count);
    EXPECT_EQ(set.pass1Count, 27);
    for (const AreaShadowSample& s : samples)
      EXPECT_EQ(s.x, -7.0f);
  }
  // An array whose capacity is claimed but not given.
  std::vector<AreaShadowSample> samples;
  AreaShadowSampleSet set = Record(samples, count);
  set.samples = nullptr;
  EXPECT_EQ(AreaShadowGetSampleSet(generator, &set), 0);
  EXPECT_EQ(set.sampleCount, count);
}

// Not yet updated, its update short of memory for the arrays, its buffers freed: the generator's
// counts of its last pattern no longer describe arrays that it holds.
TEST_F(SampleSetTest, AGeneratorWithoutArraysHasAnEmptySet) {
  const auto answer = [this] {
    AreaShadowSampleSet set{};
    set.size = sizeof(set);
    set.pass1Count = set.pass2Count = set.sampleCount = -1;
    EXPECT_EQ(AreaShadowGetSampleSet(generator, &set), 1);
    EXPECT_EQ(set.pass1Count, 0);
    EXPECT_EQ(set.pass2Count, 0);
    EXPECT_EQ(set.sampleCount, 0);
  };
  answer();

  CrtHeapFailAllocation(0);
  EXPECT_EQ(Update(RectangleLight, 2, 5), 0);
  CrtHeapFailAllocation(-1);
  answer();

  ASSERT_EQ(Update(RectangleLight, 2, 5), 1);
  generator->FreeBuffers();
  EXPECT_GT(generator->sampleCount, 0);
  answer();
}

TEST_F(SampleSetTest, RefusesWhatIsNotItsGeneratorOrNotThisRecordLeavingTheRecordAlone) {
  ASSERT_EQ(Update(RectangleLight, 2, 5), 1);
  sample_set_checks::OtherGenerator other;
  struct Case {
    const char* what;
    const ShadowGenerator* generator;
    std::uint32_t size;
  };
  const Case cases[] = {{"no generator", nullptr, sizeof(AreaShadowSampleSet)},
                        {"another module's generator", &other, sizeof(AreaShadowSampleSet)},
                        {"an older record", generator, sizeof(AreaShadowSampleSet) - 8},
                        {"a newer record", generator, sizeof(AreaShadowSampleSet) + 8},
                        {"no size", generator, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<AreaShadowSample> samples;
    AreaShadowSampleSet set = Record(samples, 64);
    set.size = c.size;
    const auto before = Fields(set);
    EXPECT_EQ(AreaShadowGetSampleSet(c.generator, &set), 0);
    EXPECT_EQ(Fields(set), before);
    EXPECT_EQ(samples[0].x, -7.0f);
  }
  EXPECT_EQ(AreaShadowGetSampleSet(generator, nullptr), 0);
}

}  // namespace
