// The host's calls in orders the design does not spell out: a shadow type whose block or engine
// reference the host has cleared (ReplaceReference(i, nullptr)) is still updated, queried,
// cloned and shown. Nothing may reach through the cleared reference.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "host/host_heap.h"
#include "host/host_interface.h"
#include "plugin/library_entry.h"
#include "plugin/vantor_shadow_type.h"
#include "shadowgen/area_shadow_params.h"
#include "tests/fixtures/scene_fakes.h"
#include "tests/fixtures/scripted_shade_context.h"

namespace {

std::int64_t Outstanding() {
  const HostHeapCounters counters = HostHeapCount();
  return static_cast<std::int64_t>(counters.allocations) -
         static_cast<std::int64_t>(counters.releases);
}

// The snapshot fields that each block feeds, as a generator holds them after Update.
struct MainSnapshot {
  int mode, pass1, pass2;
  float rayBias, spread, width, length, height, jitter;
  int twoSided;
  bool operator==(const MainSnapshot&) const = default;
};
struct OptimizationSnapshot {
  int transparent, suppressMat, suppressRefl, skipCoplanar;
  float coplanarThreshold;
  Color aaThreshold;
  bool operator==(const OptimizationSnapshot& o) const {
    return transparent == o.transparent && suppressMat == o.suppressMat &&
           suppressRefl == o.suppressRefl && skipCoplanar == o.skipCoplanar &&
           coplanarThreshold == o.coplanarThreshold && aaThreshold.r == o.aaThreshold.r &&
           aaThreshold.g == o.aaThreshold.g && aaThreshold.b == o.aaThreshold.b;
  }
};

MainSnapshot MainOf(const VantorShadowGen& g, const VantorShadowType& type) {
  return {g.mode,       g.pass1Density, g.pass2Density, g.rayBias,      g.spreadRadius,
          g.lightWidth, g.lightLength,  g.lightHeight,  g.jitterAmount, type.twoSided};
}
OptimizationSnapshot OptimizationOf(const VantorShadowGen& g) {
  return {g.transparentShadows, g.suppressMatAA,     g.suppressReflAA,
          g.skipCoplanar,       g.coplanarThreshold, g.aaThreshold};
}

// The snapshot of a generator of a shadow type left at its defaults.
struct DefaultSnapshot {
  MainSnapshot main;
  OptimizationSnapshot optimization;
};
DefaultSnapshot Defaults() {
  VantorShadowType* type = static_cast<VantorShadowType*>(LibClassDesc(0)->CreateShadowType(0));
  LightRenderDesc desc;
  ShadowGenerator* generator = type->CreateGenerator(nullptr, &desc, 0);
  generator->Update(0, RendContext(), nullptr, Matrix3());
  auto* g = static_cast<VantorShadowGen*>(generator);
  const DefaultSnapshot snapshot{MainOf(*g, *type), OptimizationOf(*g)};
  generator->DeleteThis();
  type->DeleteThis();
  return snapshot;
}

class ClearedReferenceTest : public testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    heldBefore = Outstanding();
    shadowType = static_cast<VantorShadowType*>(LibClassDesc(0)->CreateShadowType(0));
    ASSERT_NE(shadowType, nullptr);
    // Settings other than the defaults in both blocks, so that a block read and a default differ.
    shadowType->mainParamBlock->SetValue(kShadowModeParam, 0, static_cast<int>(BoxLight));
    shadowType->mainParamBlock->SetValue(kPass1Param, 0, 4);
    shadowType->mainParamBlock->SetValue(kBlurParam, 0, 3.0f);
    shadowType->mainParamBlock->SetValue(kTwoSidedShadowsParam, 0, 1);
    shadowType->optimizationParamBlock->SetValue(kShadowTransparentParam, 0, 1);
    shadowType->optimizationParamBlock->SetValue(kAAThresholdParam, 0, Color(0.5f, 0.5f, 0.5f));
    globals.items.push_back(&item);
    sc.point = Point3(0, 0, -10);
  }
  void TearDown() override {
    if (shadowType != nullptr) shadowType->DeleteThis();
    EXPECT_EQ(Outstanding(), heldBefore);
  }

  VantorShadowGen* MakeGenerator() {
    return static_cast<VantorShadowGen*>(shadowType->CreateGenerator(nullptr, &lightDesc, 0));
  }
  int Update(VantorShadowGen* generator) {
    return generator->Update(0, RendContext(), &globals, Matrix3());
  }
  // A shadow query straight and through a sampler; both answers must be readable values.
  void Query(VantorShadowGen* generator, float expected) {
    generator->UpdateForView(Matrix3());
    Color colour(1, 1, 1);
    EXPECT_EQ(generator->ShadowQuery(sc, Point3(0, 0, 1), colour), expected);
    alignas(16) unsigned char memory[kSamplerSize];
    AreaShadowSampler* sampler = generator->InitializeSampler(memory, sc, true);
    if (shadowType->rayEngine == nullptr) {
      EXPECT_EQ(sampler, nullptr) << "no sampler without an engine";
      return;
    }
    ASSERT_NE(sampler, nullptr);
    EXPECT_EQ(sampler->SampleShadow(sc, lightDesc.position, Point3(0, 0, 1), colour), expected);
  }

  std::int64_t heldBefore = 0;
  VantorShadowType* shadowType = nullptr;
  LightRenderDesc lightDesc;
  FakeNode node;
  FakeRenderItem item{&node, 1};
  FakeRenderGlobals globals;
  ScriptedShadeContext sc;
};

std::string ReferenceName(const testing::TestParamInfo<int>& info) {
  const char* const names[] = {"MainBlock", "OptimizationBlock", "Engine"};
  return names[info.param];
}

INSTANTIATE_TEST_SUITE_P(EachReference, ClearedReferenceTest, testing::Values(0, 1, 2),
                         ReferenceName);

// The generator made before the reference is cleared and one made after: Update says it could
// not have everything, the cleared block answers its defaults and the other block its values,
// and the queries answer (full light, with nothing to trace, when the engine is gone).
TEST_P(ClearedReferenceTest, UpdateAndQueriesAnswerWithDefaults) {
  const int cleared = GetParam();
  const DefaultSnapshot defaults = Defaults();
  VantorShadowGen* before = MakeGenerator();
  ASSERT_EQ(Update(before), 1);
  const MainSnapshot mainValues = MainOf(*before, *shadowType);
  const OptimizationSnapshot optimizationValues = OptimizationOf(*before);
  ASSERT_NE(mainValues, defaults.main);
  ASSERT_FALSE(optimizationValues == defaults.optimization);

  ASSERT_EQ(shadowType->ReplaceReference(cleared, nullptr), REF_SUCCEED);
  ASSERT_EQ(shadowType->GetReference(cleared), nullptr);
  VantorShadowGen* after = MakeGenerator();
  for (VantorShadowGen* generator : {before, after}) {
    SCOPED_TRACE(generator == before ? "made before" : "made after");
    EXPECT_EQ(Update(generator), 0);
    EXPECT_EQ(MainOf(*generator, *shadowType), cleared == 0 ? defaults.main : mainValues);
    EXPECT_EQ(OptimizationOf(*generator),
              cleared == 1 ? defaults.optimization : optimizationValues);
    EXPECT_EQ(generator->SampleCount(), generator->pass1Count);
    Query(generator, 1.0f);
    generator->FreeBuffers();
    EXPECT_EQ(Update(generator), 0) << "a second update after the buffers were freed";
    generator->DeleteThis();
  }
}

// A clone keeps the cleared block reference cleared and has an engine of its own, which its
// generators use.
TEST_P(ClearedReferenceTest, CloneKeepsTheClearedBlockCleared) {
  const int cleared = GetParam();
  shadowType->ReplaceReference(cleared, nullptr);
  RemapDir remap;
  auto* clone = static_cast<VantorShadowType*>(shadowType->Clone(remap));
  ASSERT_NE(clone, nullptr);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE("block " + std::to_string(i));
    if (i == cleared) {
      EXPECT_EQ(clone->GetReference(i), nullptr);
    } else {
      ASSERT_NE(clone->GetReference(i), nullptr);
      EXPECT_NE(clone->GetReference(i), shadowType->GetReference(i));
    }
  }
  EXPECT_NE(clone->rayEngine, nullptr);
  EXPECT_EQ(clone->twoSided, shadowType->twoSided);

  auto* generator = static_cast<VantorShadowGen*>(clone->CreateGenerator(nullptr, &lightDesc, 0));
  EXPECT_EQ(generator->Update(0, RendContext(), &globals, Matrix3()), cleared == 2 ? 1 : 0);
  generator->DeleteThis();
  clone->DeleteThis();
}

// The host's other calls on such a shadow type: the dialog opens without the cleared block's
// rollout controls answering for it, and the refresh and dimension switch touch nothing gone.
TEST_P(ClearedReferenceTest, DialogAndMessagesTouchNothingCleared) {
  shadowType->ReplaceReference(GetParam(), nullptr);
  Interface ip;
  ShadowParamDlg* dialog = shadowType->CreateParamDialog(&ip);
  shadowType->SetDimensionsEnabled(false);
  Interval changed = FOREVER;
  PartID part = 0;
  EXPECT_EQ(shadowType->OnReferenceMessage(changed, nullptr, part, REFMSG_REFRESH_UI), REF_SUCCEED);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(ip.RolloutCount(), 2);
  dialog->DeleteThis();
}

}  // namespace
