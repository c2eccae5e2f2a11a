/*
 * Exercises the module's shadow type as a host would meet it: created through the class
 * descriptor, changed through its two parameter blocks, cloned, given other references and asked
 * for generators. ShadowTypeTest creates one shadow type per test and compares the host heap's
 * balance before its creation and after its deletion, so an object left behind fails even a test
 * that does not look for it. Failure tests arm the heap with the number of allocations to let
 * through, make the call, and disarm the heap before going on. Read and AllValues turn parameters
 * into comparable values, which lets a test compare a whole shadow type with its clone or with its
 * own earlier state.
 */
#include "plugin/vantor_shadow_type.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string>
#include <variant>
#include <vector>

#include "host/host_heap.h"
#include "host/references.h"
#include "plugin/library_entry.h"
#include "plugin/module_objects.h"
#include "shadowgen/area_shadow_params.h"

namespace {

using Value = std::variant<int, float, Color>;

// Host-heap objects currently held.
std::int64_t Outstanding() {
  // One snapshot supplies both numbers. They are cast before the subtraction so that the balance
  // is a signed number.
  const HostHeapCounters counters = HostHeapCount();
  return static_cast<std::int64_t>(counters.allocations) -
         static_cast<std::int64_t>(counters.releases);
}

// A failed creation comes through as null, because static_cast keeps a null pointer null; the
// allocation tests rely on this.
VantorShadowType* CreateThroughClassDesc() {
  return static_cast<VantorShadowType*>(LibClassDesc(0)->CreateShadowType(0));
}

// Reads parameter def at time 0 into the variant alternative that matches its type. The starting
// values of -1 are not among the defaults or the values these tests store, so a read that leaves
// its output alone shows up as a mismatch.
Value Read(IParamBlock2* block, const ParamDef& def) {
  Interval valid = FOREVER;
  switch (def.type) {
    case TYPE_INT:
    case TYPE_BOOL: {
      int value = -1;
      block->GetValue(def.id, 0, value, valid);
      return value;
    }
    case TYPE_FLOAT:
    case TYPE_WORLD: {
      float value = -1.0f;
      block->GetValue(def.id, 0, value, valid);
      return value;
    }
    case TYPE_RGBA:
      // Colours leave the switch for the read below it, which also gives the function a return on
      // its last path.
      break;
  }
  Color value(-1.0f, -1.0f, -1.0f);
  block->GetValue(def.id, 0, value, valid);
  return value;
}

// Stores a value other than the default in parameter def.
void WriteNonDefault(IParamBlock2* block, const ParamDef& def) {
  switch (def.type) {
    case TYPE_INT:
    case TYPE_BOOL:
      // A default of 1 becomes 0 and any other becomes 1: suppress_mat_aa goes from 1 to 0, pass1
      // from 2 to 1, shadow_Transparent from 0 to 1. Both results are also valid for a TYPE_BOOL
      // parameter.
      block->SetValue(def.id, 0, def.defaultValue.i == 1 ? 0 : 1);
      return;
    case TYPE_FLOAT:
    case TYPE_WORLD:
      // 2.5 differs from the float defaults listed in the defaults test: 0.5, 0.9, 1 and 10. A new
      // parameter with a default of 2.5 would need another value here.
      block->SetValue(def.id, 0, 2.5f);
      return;
    case TYPE_RGBA:
      block->SetValue(def.id, 0, Color(0.25f, 0.5f, 0.75f));
      return;
  }
}

// Every parameter value of both blocks, block 0 first, in definition order.
std::vector<Value> AllValues(VantorShadowType& shadowType) {
  // The order depends on the descriptors alone, so the lists of two shadow types match position by
  // position. Comparing variants also compares which alternative they hold: an int 1 is not equal
  // to a float 1.0.
  std::vector<Value> values;
  for (int b = 0; b < 2; ++b) {
    IParamBlock2* block = shadowType.ParamBlockAt(b);
    for (const ParamDef& def : block->GetDesc()->Params())
      values.push_back(Read(block, def));
  }
  return values;
}

// Owns one shadow type for the length of a test. A test that takes anything else from the host
// heap has to delete it or hand it to an owner before it ends, or the balance in TearDown fails.
class ShadowTypeTest : public testing::Test {
 protected:
  void SetUp() override {
    // Taken before the creation, so that the balance covers the shadow type itself and not just
    // what a test adds.
    heldBefore = Outstanding();
    shadowType = CreateThroughClassDesc();
    ASSERT_NE(shadowType, nullptr);
    // These are plain copies of the pointers and hold no reference. After a test replaces a
    // reference they still name the old block, so it has to go on with the new one.
    mainBlock = shadowType->mainParamBlock;
    optimizationBlock = shadowType->optimizationParamBlock;
  }
  // Deleting the shadow type returns everything it and its references took from the host heap.
  void TearDown() override {
    // TearDown runs even when the assertion in SetUp fails, and the pointer is null then.
    if (shadowType != nullptr) shadowType->DeleteThis();
    EXPECT_EQ(Outstanding(), heldBefore);
  }

  std::int64_t heldBefore = 0;
  VantorShadowType* shadowType = nullptr;
  IParamBlock2* mainBlock = nullptr;
  IParamBlock2* optimizationBlock = nullptr;
};

TEST_F(ShadowTypeTest, StartsWithTheDefaultOfEveryParameter) {
  struct Expected {
    BlockID block;
    const char* name;
    // The initialiser's type picks the alternative, so a float parameter needs 10.0f: a plain 10
    // would be stored as an int and never equal the value read.
    Value value;
  };
  const Expected expected[] = {
      {kAreaShadowParamsBlock, "shadow_Mode", RectangleLight},
      {kAreaShadowParamsBlock, "pass1", 2},
      {kAreaShadowParamsBlock, "pass2", 5},
      {kAreaShadowParamsBlock, "ray_bias", 0.5f},
      {kAreaShadowParamsBlock, "blur", 1.0f},
      {kAreaShadowParamsBlock, "shadow_width", 10.0f},
      {kAreaShadowParamsBlock, "shadow_length", 10.0f},
      {kAreaShadowParamsBlock, "shadow_height", 10.0f},
      {kAreaShadowParamsBlock, "jitter_amt", 1.0f},
      {kAreaShadowParamsBlock, "twoSidedShadows", 0},
      {kOptimizationParamsBlock, "shadow_Transparent", 0},
      {kOptimizationParamsBlock, "aa_threshold", Color(0.1f, 0.1f, 0.1f)},
      {kOptimizationParamsBlock, "suppress_mat_aa", 1},
      {kOptimizationParamsBlock, "suppress_reflt_aa", 1},
      {kOptimizationParamsBlock, "skip_coplanar", 1},
      {kOptimizationParamsBlock, "coplanar_threshold", 0.9f},
  };
  // Ten parameters of the main block and six of the optimisation block make 16. A parameter added
  // to either descriptor fails here until the table has a row for it.
  EXPECT_EQ(std::size(expected), AllValues(*shadowType).size()) << "a parameter is not listed";
  for (const Expected& e : expected) {
    IParamBlock2* block = shadowType->ParamBlockById(e.block);
    // Looked up by name, so a renamed parameter fails as well as a changed default.
    const ParamDef* def = block->GetDesc()->FindParamDef(e.name);
    ASSERT_NE(def, nullptr) << e.name;
    EXPECT_EQ(Read(block, *def), e.value) << e.name;
  }
  EXPECT_EQ(shadowType->twoSided, 0);
  EXPECT_EQ(shadowType->dimensionsEnabled, 1);
  EXPECT_EQ(shadowType->paramDialog, nullptr);
  EXPECT_NE(shadowType->rayEngine, nullptr);
}

TEST_F(ShadowTypeTest, OnlyTwoSidedShadowsSetsTwoSided) {
  for (IParamBlock2* block : {mainBlock, optimizationBlock}) {
    for (const ParamDef& def : block->GetDesc()->Params()) {
      // The block is compared along with the id, because an id identifies a parameter only within
      // its own block.
      if (def.id == kTwoSidedShadowsParam && block == mainBlock) continue;
      shadowType->twoSided = 7;  // not a value any parameter holds
      WriteNonDefault(block, def);
      EXPECT_EQ(shadowType->twoSided, 7) << def.internalName;
    }
  }
  mainBlock->SetValue(kTwoSidedShadowsParam, 0, 1);
  EXPECT_EQ(shadowType->twoSided, 1);
  mainBlock->SetValue(kTwoSidedShadowsParam, 0, 0);
  EXPECT_EQ(shadowType->twoSided, 0);
}

TEST_F(ShadowTypeTest, CloneCopiesBlocksAndTwoSidedWithAnEngineOfItsOwn) {
  mainBlock->SetValue(kPass1Param, 0, 7);
  mainBlock->SetValue(kBlurParam, 0, 3.5f);
  mainBlock->SetValue(kTwoSidedShadowsParam, 0, 1);
  optimizationBlock->SetValue(kAAThresholdParam, 0, Color(0.2f, 0.3f, 0.4f));
  // The keys make the width run from 2 at time 0 to 6 one second later. Halfway that is 2 + (6 -
  // 2) / 2 = 4, a value neither key holds, so a clone that kept just one constant would fail the
  // check below.
  const ParamKey<float> widths[] = {{0, 2.0f}, {TIME_TICKSPERSEC, 6.0f}};
  ASSERT_TRUE(mainBlock->SetKeys(kShadowWidthParam, widths));
  // Switched off in the source so that the 1 expected of the clone shows that this state is not
  // copied.
  shadowType->SetDimensionsEnabled(false);
  ASSERT_EQ(shadowType->dimensionsEnabled, 0);

  RemapDir remap;
  auto* clone = static_cast<VantorShadowType*>(shadowType->Clone(remap));
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(AllValues(*clone), AllValues(*shadowType));
  EXPECT_NE(clone->mainParamBlock, mainBlock);
  EXPECT_NE(clone->optimizationParamBlock, optimizationBlock);
  EXPECT_EQ(clone->twoSided, 1);
  EXPECT_EQ(clone->dimensionsEnabled, 1);
  EXPECT_EQ(clone->paramDialog, nullptr);
  ASSERT_NE(clone->rayEngine, nullptr);
  EXPECT_NE(clone->rayEngine, shadowType->rayEngine);
  float width = 0;
  Interval valid = FOREVER;
  clone->mainParamBlock->GetValue(kShadowWidthParam, TIME_TICKSPERSEC / 2, width, valid);
  EXPECT_EQ(width, 4.0f) << "the clone keeps the keys";

  // The clone's blocks report to the clone, not to the source.
  clone->mainParamBlock->SetValue(kTwoSidedShadowsParam, 0, 0);
  EXPECT_EQ(clone->twoSided, 0);
  EXPECT_EQ(shadowType->twoSided, 1);
  // The fixture deletes only the source, so the clone has to go here.
  clone->DeleteThis();
}

TEST_F(ShadowTypeTest, CloneIsNullWithTheSourceUnchangedWhenAnAllocationFails) {
  mainBlock->SetValue(kPass1Param, 0, 7);
  mainBlock->SetValue(kTwoSidedShadowsParam, 0, 1);
  const std::vector<Value> values = AllValues(*shadowType);
  VantorEngine* engine = shadowType->rayEngine;

  // A successful clone counts the allocations that can fail: its object, default blocks and
  // engine, then the copies of the source's blocks.
  const std::uint64_t allocationsBefore = HostHeapCount().allocations;
  // The probe's clone is deleted at once; only the growth of the allocation counter matters. Six
  // are expected: the object, two default blocks, the engine and two block copies.
  RemapDir probe;
  shadowType->Clone(probe)->DeleteThis();
  const int allocations = static_cast<int>(HostHeapCount().allocations - allocationsBefore);
  EXPECT_EQ(allocations, 6);

  for (int skip = 0; skip < allocations; ++skip) {
    SCOPED_TRACE("allocation " + std::to_string(skip));
    const std::int64_t held = Outstanding();
    // Lets skip allocations succeed and fails the next one. With skip 0 the clone's own object
    // fails; with skip 5 everything but the last block copy exists already and has to be released
    // again.
    HostHeapFailAllocation(skip);
    RemapDir remap;
    EXPECT_EQ(shadowType->Clone(remap), nullptr);
    // Disarmed before the checks, so that no failure stays pending for a later allocation.
    HostHeapFailAllocation(-1);
    EXPECT_EQ(Outstanding(), held);
    EXPECT_EQ(shadowType->mainParamBlock, mainBlock);
    EXPECT_EQ(shadowType->optimizationParamBlock, optimizationBlock);
    EXPECT_EQ(shadowType->rayEngine, engine);
    EXPECT_EQ(shadowType->twoSided, 1);
    EXPECT_EQ(AllValues(*shadowType), values);
  }
}

// A failed clone leaves the caller's remap as it found it: the block copy it made is forgotten,
// one that was there before (a block shared with an earlier clone) stays, and the next clone
// through the same remap works.
TEST_F(ShadowTypeTest, FailedCloneLeavesTheRemapAsItFoundIt) {
  mainBlock->SetValue(kPass1Param, 0, 7);
  for (bool mainClonedBefore : {false, true}) {
    // The clone's object, default blocks and engine, then the copies that the remap lacks.
    const int allocations = mainClonedBefore ? 5 : 6;
    for (int skip = 0; skip < allocations; ++skip) {
      SCOPED_TRACE("allocation " + std::to_string(skip) +
                   (mainClonedBefore ? ", block 0 cloned before" : ""));
      RemapDir remap;
      // CloneRef records the copy in the remap, and Clone then reuses it instead of making its
      // own; that is why this round has five allocations to fail and not six.
      ReferenceTarget* earlier = mainClonedBefore ? remap.CloneRef(mainBlock) : nullptr;
      HostHeapFailAllocation(skip);
      EXPECT_EQ(shadowType->Clone(remap), nullptr);
      HostHeapFailAllocation(-1);
      // One check serves both rounds: earlier is null when the remap started empty, and otherwise
      // the copy that has to stay.
      EXPECT_EQ(remap.FindMapping(mainBlock), earlier);
      EXPECT_EQ(remap.FindMapping(optimizationBlock), nullptr);

      // The same remap again, now with a working heap. An entry left over from the failed attempt
      // would give this clone a block that is already gone.
      auto* clone = static_cast<VantorShadowType*>(shadowType->Clone(remap));
      ASSERT_NE(clone, nullptr);
      if (mainClonedBefore) {
        EXPECT_EQ(clone->mainParamBlock, earlier);
      }
      EXPECT_EQ(clone->mainParamBlock->GetInt(kPass1Param), 7);
      clone->DeleteThis();
    }
  }
}

// Maker of a block of the main descriptor that the two-sided hook must not take for what it is
// not.
class OtherMaker : public ReferenceMaker {
 public:
  int NumRefs() override { return 1; }
  ReferenceTarget* GetReference(int) override { return block; }
  Class_ID ClassID() override { return Class_ID(0x7e57, 3); }
  // The same superclass as a real shadow type, with a different class id: a hook that looked at
  // the superclass alone would mistake this maker for one.
  SClass_ID SuperClassID() override { return SHADOW_TYPE_CLASS_ID; }
  // Does nothing, because the test keeps the maker on the stack.
  void DeleteThis() override {}

  ReferenceTarget* block = nullptr;

 protected:
  void SetReference(int, ReferenceTarget* target) override { block = target; }
};

TEST_F(ShadowTypeTest, TwoSidedHookIgnoresMakersThatAreNotShadowTypesWithAMainBlock) {
  // A maker of another class holds a block of the main descriptor.
  OtherMaker other;
  other.ReplaceReference(0, IParamBlock2::Create(&areaShadowParamsDesc));
  EXPECT_TRUE(static_cast<IParamBlock2*>(other.block)->SetValue(kTwoSidedShadowsParam, 0, 1));
  // The maker is a local variable and its DeleteThis is empty, so its block has to be let go
  // explicitly for the heap to balance.
  other.DeleteAllRefs();

  // The shadow type holds such a block where its optimisation block belongs, and no main block.
  shadowType->ReplaceReference(0, nullptr);
  // Slot 1 now holds a block of the main descriptor while mainParamBlock is null. A hook that
  // judged by the descriptor alone would set twoSided, and one that read through mainParamBlock
  // would meet the null.
  IParamBlock2* misplaced = IParamBlock2::Create(&areaShadowParamsDesc);
  shadowType->ReplaceReference(1, misplaced);
  EXPECT_TRUE(misplaced->SetValue(kTwoSidedShadowsParam, 0, 1));
  EXPECT_EQ(shadowType->twoSided, 0);
}

TEST_F(ShadowTypeTest, GetInterfaceAnswersTheAreaShadowTypeIdFromEitherSubObject) {
  // The call goes through the base pointer, as a host's would. The two bases are separate
  // sub-objects, so the answer has to be the IAreaShadowType one and not merely the object's
  // address.
  ShadowType* asHostSees = shadowType;
  BaseInterface* area = asHostSees->GetInterface(AREA_SHADOW_TYPE_INTERFACE_ID);
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(area, static_cast<IAreaShadowType*>(shadowType));
  EXPECT_EQ(area->GetInterface(AREA_SHADOW_TYPE_INTERFACE_ID), area);

  // The first two ids have one part zero, the third joins their other parts, and the last is made
  // of the shadow type's own class id. Comparing only half an id, or mixing up the two kinds,
  // would let one of them through.
  const Interface_ID others[] = {
      {0x68436888, 0}, {0, 0x5b5b2ab0}, {0x5b5b2ab0, 0x68436888}, {0x1721305e, 0x689452a1}};
  for (const Interface_ID& id : others) {
    EXPECT_EQ(asHostSees->GetInterface(id), nullptr) << std::hex << id.PartA();
    EXPECT_EQ(area->GetInterface(id), nullptr) << std::hex << id.PartA();
  }
}

TEST_F(ShadowTypeTest, SubAnimsBlocksAndReferencesByIndex) {
  EXPECT_EQ(shadowType->SubAnimCount(), 2);
  EXPECT_EQ(shadowType->ParamBlockCount(), 2);
  EXPECT_EQ(shadowType->NumRefs(), 3);
  EXPECT_EQ(shadowType->SubAnimName(0), CStr("Area Shadow"));
  EXPECT_EQ(shadowType->SubAnimName(1), CStr("Optimizations"));
  // Index 2 is the ray engine's reference. It is counted by NumRefs but is no sub-animation, so it
  // has no name here.
  EXPECT_EQ(shadowType->SubAnimName(2), CStr());

  // Index -1 .. 3 of each lookup.
  IParamBlock2* const blocks[] = {nullptr, mainBlock, optimizationBlock, nullptr, nullptr};
  ReferenceTarget* const references[] = {nullptr, mainBlock, optimizationBlock,
                                         shadowType->rayEngine, nullptr};
  // The tables start at index -1, so entry i + 1 belongs to index i; the ends check that indices
  // out of range on both sides give null.
  for (int i = -1; i <= 3; ++i) {
    SCOPED_TRACE("index " + std::to_string(i));
    EXPECT_EQ(shadowType->SubAnimAt(i), blocks[i + 1]);
    EXPECT_EQ(shadowType->ParamBlockAt(i), blocks[i + 1]);
    // One table can serve lookups by index and by id only as long as each block's id equals its
    // index.
    EXPECT_EQ(shadowType->ParamBlockById(static_cast<short>(i)), blocks[i + 1]);
    EXPECT_EQ(shadowType->GetReference(i), references[i + 1]);
  }
  EXPECT_EQ(mainBlock->ID(), kAreaShadowParamsBlock);
  EXPECT_EQ(optimizationBlock->ID(), kOptimizationParamsBlock);
}

TEST_F(ShadowTypeTest, ReplaceReferenceStoresEachReference) {
  RemapDir remap;
  // Copies made through a remap are an easy source of blocks with the right descriptors.
  auto* newMain = static_cast<IParamBlock2*>(remap.CloneRef(mainBlock));
  auto* newOptimization = static_cast<IParamBlock2*>(remap.CloneRef(optimizationBlock));
  VantorEngine* newEngine = NewRayEngine();
  ReferenceTarget* const targets[] = {newMain, newOptimization, newEngine};
  for (int i = 0; i < 3; ++i) {
    // From here the shadow type holds the new object and drops the old one. Nothing is deleted by
    // hand in this test, so the balance in TearDown shows whether both happened.
    EXPECT_EQ(shadowType->ReplaceReference(i, targets[i]), REF_SUCCEED);
    EXPECT_EQ(shadowType->GetReference(i), targets[i]);
  }
  EXPECT_EQ(shadowType->mainParamBlock, newMain);
  EXPECT_EQ(shadowType->optimizationParamBlock, newOptimization);
  EXPECT_EQ(shadowType->rayEngine, newEngine);
  EXPECT_EQ(shadowType->ParamBlockById(kOptimizationParamsBlock), newOptimization);
}

TEST_F(ShadowTypeTest, IdentifiesAsTheAreaShadowsShadowType) {
  // The numbers are written out instead of taken from the module's constants, so a change of the
  // class id fails here.
  EXPECT_EQ(shadowType->ClassID(), Class_ID(0x1721305e, 0x689452a1));
  EXPECT_EQ(shadowType->SuperClassID(), 4304u);
}

TEST(VantorShadowClassDescTest, IsTheModulesOnlyClass) {
  EXPECT_EQ(LibNumberClasses(), 1);
  ClassDesc* desc = LibClassDesc(0);
  ASSERT_NE(desc, nullptr);
  // Asking twice has to give the same descriptor, not a new one for each call.
  EXPECT_EQ(LibClassDesc(0), desc);
  EXPECT_EQ(LibClassDesc(1), nullptr);
  EXPECT_EQ(LibClassDesc(-1), nullptr);
  EXPECT_EQ(desc->ClassID(), Class_ID(0x1721305e, 0x689452a1));
  EXPECT_EQ(desc->SuperClassID(), 4304u);
}

// The two generator factories of a shadow type: its own and that of its IAreaShadowType.
struct Factory {
  const char* name;
  // The lambdas below capture nothing, so they convert to this plain function pointer.
  ShadowGenerator* (*make)(VantorShadowType&, LightRenderDesc*, std::uint32_t);
};
const Factory kFactories[] = {
    {"CreateGenerator",
     [](VantorShadowType& t, LightRenderDesc* desc, std::uint32_t flags) -> ShadowGenerator* {
       return t.CreateGenerator(nullptr, desc, flags);
     }},
    {"CreateAreaGenerator",
     [](VantorShadowType& t, LightRenderDesc* desc, std::uint32_t flags) -> ShadowGenerator* {
       // Goes through GetInterface, the way a caller that knows just the interface gets there, and
       // so covers the pointer conversion between the two bases too.
       auto* area = static_cast<IAreaShadowType*>(t.GetInterface(AREA_SHADOW_TYPE_INTERFACE_ID));
       return area->CreateAreaGenerator(nullptr, desc, flags);
     }},
};

TEST_F(ShadowTypeTest, GeneratorFactoriesMakeGeneratorsOfThisShadowType) {
  // The generator keeps this pointer and does not copy the description, so the description has to
  // outlive it.
  LightRenderDesc lightDesc;
  for (const Factory& factory : kFactories) {
    SCOPED_TRACE(factory.name);
    auto* generator =
        static_cast<VantorShadowGen*>(factory.make(*shadowType, &lightDesc, kParallelLightFlag));
    ASSERT_NE(generator, nullptr);
    EXPECT_EQ(generator->SamplerSize(), 264);
    EXPECT_EQ(generator->shadowType, shadowType);
    EXPECT_EQ(generator->lightDesc, &lightDesc);
    // Follows from kParallelLightFlag in the flags given to the factory. Only non-zero is
    // required, not a particular value.
    EXPECT_NE(generator->isParallel, 0);
    generator->DeleteThis();
  }
}

TEST_F(ShadowTypeTest, GeneratorFactoriesAreNullWhenTheHeapFails) {
  LightRenderDesc lightDesc;
  for (const Factory& factory : kFactories) {
    SCOPED_TRACE(factory.name);
    // Taken anew for each factory, so that a leak is reported under the one that caused it.
    const std::int64_t held = Outstanding();
    HostHeapFailAllocation(0);
    EXPECT_EQ(factory.make(*shadowType, &lightDesc, 0), nullptr);
    HostHeapFailAllocation(-1);
    EXPECT_EQ(Outstanding(), held);
  }
}

TEST(ShadowTypeCreationTest, NullWithNothingHeldWhenAnyAllocationFails) {
  // What creation takes from the host heap, in its order.
  const char* const allocations[] = {"the shadow type", "block 0", "block 1", "the engine"};
  const std::int64_t heldBefore = Outstanding();
  const std::uint64_t allocationsBefore = HostHeapCount().allocations;
  VantorShadowType* shadowType = CreateThroughClassDesc();
  ASSERT_NE(shadowType, nullptr);
  // Ties the list to the real number of allocations. If creation takes one more, this fails until
  // the list names it, and the loop below then covers it.
  EXPECT_EQ(HostHeapCount().allocations - allocationsBefore, std::size(allocations));
  shadowType->DeleteThis();
  EXPECT_EQ(Outstanding(), heldBefore);

  for (int skip = 0; skip < static_cast<int>(std::size(allocations)); ++skip) {
    SCOPED_TRACE(allocations[skip]);
    // With skip 2, for example, the shadow type and block 0 exist when block 1 fails, and both
    // have to be released before null is returned.
    HostHeapFailAllocation(skip);
    EXPECT_EQ(CreateThroughClassDesc(), nullptr);
    HostHeapFailAllocation(-1);
    EXPECT_EQ(Outstanding(), heldBefore);
  }
}

}  // namespace
