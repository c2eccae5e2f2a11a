/*
 * Checks parameter blocks from their defaults to their keyed values. The first fixture builds
 * three descriptors on one class descriptor and puts blocks into an owner's references, to test
 * typed access, the set hook, cloning and automatic construction, and it balances host-heap
 * allocations against releases after each test. The second holds a single block without an owner
 * and gives it keys, then reads values together with the intervals over which they stay the same.
 * Both use an accessor that records what the block tells its hook, and a getter's interval is
 * narrowed in place, so each read starts from one the test has chosen.
 */
#include "host/param_block.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <span>
#include <utility>
#include <vector>

#include "host/class_desc.h"

// Intervals print as [start, end] in the tests' messages.
static void PrintTo(const Interval& interval, std::ostream* out) {
  *out << "[" << interval.Start() << ", " << interval.End() << "]";
}

namespace {

// Parameter ids of the test blocks; not consecutive, as stored blocks have them.
enum : ParamID { kCount = 3, kEnabled = 1, kSize = 5, kReach = 9, kTint = 4 };

// Records what the block hands its set hook, and what the block holds while the hook runs.
class RecordingAccessor : public PBAccessor {
 public:
  // The value arrives by reference and is copied, so that the test can look at it after the call.
  // The block is then read back through both getters without asking for the type: the getter that
  // does not fit returns false and leaves its target alone. After an integer is set, for example,
  // storedInt changes and storedFloat stays as it was.
  void Set(PB2Value& value, ReferenceMaker* owner, ParamID id, int tabIndex, TimeValue t) override {
    ++calls;
    lastOwner = owner;
    lastId = id;
    lastTabIndex = tabIndex;
    lastTime = t;
    handedValue = value;
    Interval valid = FOREVER;
    if (block != nullptr) block->GetValue(id, t, storedInt, valid, tabIndex);
    if (block != nullptr) block->GetValue(id, t, storedFloat, valid, tabIndex);
  }

  // While this is null the hook only records its arguments, as it does in the keys tests.
  IParamBlock2* block = nullptr;  // the block the hook reads back
  int calls = 0;
  ReferenceMaker* lastOwner = nullptr;
  ParamID lastId = -1;
  // Starts at -1, so that the index 0 a test expects can only have come from the hook.
  int lastTabIndex = -1;
  TimeValue lastTime = -1;
  PB2Value handedValue{};
  int storedInt = -1;
  float storedFloat = -1;
};

class TestClassDesc : public ClassDesc2 {
 public:
  int IsPublic() override { return 0; }
  ShadowType* CreateShadowType(int) override { return nullptr; }
  const char* ClassNameText() override { return "Test"; }
  SClass_ID SuperClassID() override { return 0; }
  Class_ID ClassID() override { return Class_ID(0x7e57, 3); }
  const char* CategoryText() override { return "Test"; }
};

// An owner with three references that lets go of them when it goes.
class Owner : public ReferenceMaker {
 public:
  // The references are dropped here and not left to the base class: by the time a base destructor
  // runs, refs is gone and virtual calls no longer reach the overrides below.
  ~Owner() override { DeleteAllRefs(); }

  int NumRefs() override { return 3; }
  ReferenceTarget* GetReference(int i) override { return refs[i]; }
  // The cast is unchecked, so slot i must hold a parameter block or null; null stays null.
  IParamBlock2* Block(int i) { return static_cast<IParamBlock2*>(refs[i]); }
  Class_ID ClassID() override { return Class_ID(0x7e57, 4); }
  SClass_ID SuperClassID() override { return 0; }
  // Owners live on the stack or inside the fixture, so there is nothing to free.
  void DeleteThis() override {}

  ReferenceTarget* refs[3] = {};

 protected:
  void SetReference(int i, ReferenceTarget* target) override { refs[i] = target; }
};

// The fields that matter to these tests are the id, the flags and refNumber, the slot of the owner
// that automatic construction fills; the dialog fields stay zero.
BlockDef Block(BlockID id, int flags, int refNumber) {
  return {.id = id,
          .internalName = "Test Params",
          .displayNameId = 0,
          .flags = flags,
          .refNumber = refNumber,
          .dialogTemplate = 0,
          .titleId = 0,
          .editFlagsMask = 0,
          .rolloutFlags = 0};
}

// Three descriptors on one class descriptor: the first and third construct automatically, as the
// owner's references 2 and 1; the second does not.
class ParamBlockTest : public ::testing::Test {
 protected:
  // The slots run against the order of the descriptors: the first goes to reference 2 and the
  // third to reference 1. Code that took a descriptor's position for its reference number would
  // therefore fill the wrong slot. The third descriptor sees only the first parameter, count,
  // through a shortened span.
  ParamBlockTest()
      : params{
            {.id = kCount, .internalName = "count", .type = TYPE_INT, .flags = P_ANIMATABLE,
             .displayNameId = 40, .defaultValue = {.i = 7}, .hasRange = true, .rangeLow = 1,
             .rangeHigh = 9, .control = {}, .accessor = &accessor},
            {.id = kEnabled, .internalName = "enabled", .type = TYPE_BOOL, .flags = 0,
             .displayNameId = 41, .defaultValue = {.i = 1}, .control = {}},
            {.id = kSize, .internalName = "size", .type = TYPE_FLOAT, .flags = P_ANIMATABLE,
             .displayNameId = 42, .defaultValue = {.f = 2.5}, .control = {}, .accessor = &accessor},
            {.id = kReach, .internalName = "reach", .type = TYPE_WORLD, .flags = P_ANIMATABLE,
             .displayNameId = 43, .defaultValue = {.f = 0.25}, .control = {}},
            {.id = kTint, .internalName = "tint", .type = TYPE_RGBA, .flags = P_ANIMATABLE,
             .displayNameId = 44, .defaultValue = {.c = Color(0.2f, 0.4f, 0.6f)}, .control = {}},
        },
        mainDesc(Block(0, P_AUTO_CONSTRUCT | P_AUTO_UI, 2), &classDesc, params),
        manualDesc(Block(1, 0, 0), &classDesc, params),
        secondAutoDesc(Block(2, P_AUTO_CONSTRUCT, 1), &classDesc, std::span(params).first(1)) {}

  void SetUp() override { before = HostHeapCount(); }
  // The owner lets go of its blocks before the counters are read, since a block still held would
  // show up as an allocation without its release. A test that makes a block outside the owner has
  // to delete it itself.
  void TearDown() override {
    HostHeapFailAllocation(-1);
    owner.DeleteAllRefs();
    const HostHeapCounters after = HostHeapCount();
    EXPECT_EQ(after.allocations - before.allocations, after.releases - before.releases)
        << "host-heap objects leaked";
  }

  // A block of mainDesc held by owner as its reference 0.
  IParamBlock2* MakeOwnedBlock() {
    // The accessor learns of the block only after it is made and owned, so the hook can read back
    // what was stored.
    owner.ReplaceReference(0, IParamBlock2::Create(&mainDesc));
    accessor.block = owner.Block(0);
    return owner.Block(0);
  }

  // Members are built in this order and destroyed in reverse. The parameters hold the accessor's
  // address and the descriptors are built from the parameters, so each must follow what it uses.
  // The owner comes last, so it goes first, while the descriptors of its blocks still exist.
  RecordingAccessor accessor;
  std::vector<ParamDef> params;
  TestClassDesc classDesc;
  ParamBlockDesc2 mainDesc, manualDesc, secondAutoDesc;
  HostHeapCounters before{};
  Owner owner;
};

}  // namespace

TEST_F(ParamBlockTest, NewBlockHoldsTheDefaults) {
  IParamBlock2* block = MakeOwnedBlock();
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->GetDesc(), &mainDesc);
  EXPECT_EQ(block->ID(), 0);

  Interval valid = FOREVER;
  int count = 0, enabled = 0;
  float size = 0, reach = 0;
  Color tint(0, 0, 0);
  EXPECT_TRUE(block->GetValue(kCount, 0, count, valid));
  // Booleans have no getter of their own: they are read as integers, 0 or 1.
  EXPECT_TRUE(block->GetValue(kEnabled, 0, enabled, valid));
  EXPECT_TRUE(block->GetValue(kSize, 0, size, valid));
  EXPECT_TRUE(block->GetValue(kReach, 0, reach, valid));
  EXPECT_TRUE(block->GetValue(kTint, 0, tint, valid));
  EXPECT_EQ(count, 7);
  EXPECT_EQ(enabled, 1);
  EXPECT_EQ(size, 2.5f);
  EXPECT_EQ(reach, 0.25f);
  EXPECT_EQ(tint, Color(0.2f, 0.4f, 0.6f));
  EXPECT_EQ(block->GetInt(kCount), 7);
  // The second argument is the time; a parameter without keys reads the same at 100 as at 0.
  EXPECT_EQ(block->GetInt(kEnabled, 100), 1);
}

TEST_F(ParamBlockTest, GettersRefuseOtherTypesAndUnknownIds) {
  IParamBlock2* block = MakeOwnedBlock();
  Interval valid = FOREVER;
  // The value -5 is none of the defaults, so finding it at the end shows that no refused read
  // wrote to its target.
  int i = -5;
  float f = -5;
  Color c(-5, -5, -5);

  EXPECT_FALSE(block->GetValue(kSize, 0, i, valid)) << "int getter on a float";
  EXPECT_FALSE(block->GetValue(kReach, 0, i, valid)) << "int getter on a world distance";
  EXPECT_FALSE(block->GetValue(kTint, 0, i, valid)) << "int getter on a colour";
  EXPECT_FALSE(block->GetValue(kCount, 0, f, valid)) << "float getter on an int";
  EXPECT_FALSE(block->GetValue(kEnabled, 0, f, valid)) << "float getter on a boolean";
  EXPECT_FALSE(block->GetValue(kTint, 0, f, valid)) << "float getter on a colour";
  EXPECT_FALSE(block->GetValue(kSize, 0, c, valid)) << "colour getter on a float";
  EXPECT_FALSE(block->GetValue(kCount, 0, c, valid)) << "colour getter on an int";
  // Ids 0 and 2 are valid positions in the list of five parameters but not ids of any, so a lookup
  // by position would be caught here. Of the others, 6 falls in a gap, 100 lies above the ids and
  // -1 below them.
  for (ParamID unknown : {0, 2, 6, 100, -1}) {
    EXPECT_FALSE(block->GetValue(unknown, 0, i, valid)) << "id " << unknown;
    EXPECT_FALSE(block->GetValue(unknown, 0, f, valid)) << "id " << unknown;
    EXPECT_FALSE(block->GetValue(unknown, 0, c, valid)) << "id " << unknown;
    EXPECT_EQ(block->GetInt(unknown), 0) << "id " << unknown;
  }
  EXPECT_EQ(i, -5);
  EXPECT_EQ(f, -5);
  EXPECT_EQ(c, Color(-5, -5, -5));
  // GetInt has no way to report a refusal, so a parameter of another type reads as 0, just like an
  // unknown id.
  EXPECT_EQ(block->GetInt(kSize), 0);
}

TEST_F(ParamBlockTest, GettersNarrowButNeverWidenTheInterval) {
  IParamBlock2* block = MakeOwnedBlock();
  int i;
  float f;
  Color c;
  // Values without keys hold for all time, so narrowing by them changes nothing. That must be true
  // whether the time read, 15, lies inside the caller's interval, as in [10, 20], or outside it,
  // as in [-3, -3].
  for (const Interval& start : {FOREVER, Interval(10, 20), Interval(-3, -3), Interval()}) {
    Interval valid = start;
    block->GetValue(kCount, 15, i, valid);
    block->GetValue(kSize, 15, f, valid);
    block->GetValue(kTint, 15, c, valid);
    EXPECT_EQ(valid, start) << "[" << start.Start() << ", " << start.End() << "]";
  }
}

TEST_F(ParamBlockTest, SettersStoreThenRunTheHookWithTheOwner) {
  IParamBlock2* block = MakeOwnedBlock();
  Owner later;
  // The block now has two dependents, and the hook must still be handed the first. At the end of
  // the test later drops only its own reference, and the block lives on in owner until TearDown.
  later.ReplaceReference(1, block);  // a second maker is not the owner

  EXPECT_TRUE(block->SetValue(kCount, 30, 4, 0));
  EXPECT_EQ(block->GetInt(kCount), 4);
  EXPECT_EQ(accessor.calls, 1);
  EXPECT_EQ(accessor.lastOwner, &owner);
  EXPECT_EQ(accessor.lastId, kCount);
  EXPECT_EQ(accessor.lastTabIndex, 0);
  EXPECT_EQ(accessor.lastTime, 30);
  EXPECT_EQ(accessor.handedValue.i, 4);
  EXPECT_EQ(accessor.storedInt, 4) << "the block holds the new value inside the hook";

  EXPECT_TRUE(block->SetValue(kSize, 60, 0.75f));
  // The count adds up over the whole test: one call for the integer, one for the float, and none
  // for the two parameters set after them.
  EXPECT_EQ(accessor.calls, 2);
  EXPECT_EQ(accessor.lastOwner, &owner);
  EXPECT_EQ(accessor.lastId, kSize);
  EXPECT_EQ(accessor.lastTime, 60);
  EXPECT_EQ(accessor.handedValue.f, 0.75f);
  EXPECT_EQ(accessor.storedFloat, 0.75f);

  // Parameters without the accessor store quietly.
  EXPECT_TRUE(block->SetValue(kEnabled, 0, 0));
  EXPECT_TRUE(block->SetValue(kTint, 0, Color(1, 0.5f, 0)));
  EXPECT_EQ(accessor.calls, 2);
  EXPECT_EQ(block->GetInt(kEnabled), 0);
  Color tint;
  Interval valid = FOREVER;
  block->GetValue(kTint, 0, tint, valid);
  EXPECT_EQ(tint, Color(1, 0.5f, 0));
}

TEST_F(ParamBlockTest, SettersRefuseOtherTypesAndUnknownIds) {
  IParamBlock2* block = MakeOwnedBlock();
  // The argument's type picks the setter, and no setter converts: 3 is refused for a float and
  // 3.0f for an integer, even though either could be represented exactly.
  EXPECT_FALSE(block->SetValue(kSize, 0, 3)) << "int setter on a float";
  EXPECT_FALSE(block->SetValue(kCount, 0, 3.0f)) << "float setter on an int";
  EXPECT_FALSE(block->SetValue(kCount, 0, Color(1, 1, 1))) << "colour setter on an int";
  EXPECT_FALSE(block->SetValue(100, 0, 3));
  EXPECT_EQ(block->GetInt(kCount), 7);
  Interval valid = FOREVER;
  float size = 0;
  block->GetValue(kSize, 0, size, valid);
  EXPECT_EQ(size, 2.5f);
  // A refused value must not reach the hook, which would otherwise react to a change that never
  // took place.
  EXPECT_EQ(accessor.calls, 0);
}

TEST_F(ParamBlockTest, CloneCopiesTheValues) {
  IParamBlock2* block = MakeOwnedBlock();
  // Three values are moved off their defaults and enabled is left alone, so a clone made afresh
  // from the descriptor would not pass for a copy.
  block->SetValue(kCount, 0, 9);
  block->SetValue(kReach, 0, 12.5f);
  block->SetValue(kTint, 0, Color(0.9f, 0.8f, 0.7f));

  RemapDir remap;
  auto* clone = static_cast<IParamBlock2*>(remap.CloneRef(block));
  ASSERT_NE(clone, nullptr);
  ASSERT_NE(clone, block);
  EXPECT_EQ(clone->GetDesc(), &mainDesc);
  // References to the original are not carried over: the clone starts with no dependents, so
  // nobody else will delete it and the test must.
  EXPECT_EQ(clone->DependentCount(), 0);
  EXPECT_EQ(clone->GetInt(kCount), 9);
  EXPECT_EQ(clone->GetInt(kEnabled), 1);
  Interval valid = FOREVER;
  float reach = 0;
  Color tint;
  clone->GetValue(kReach, 0, reach, valid);
  clone->GetValue(kTint, 0, tint, valid);
  EXPECT_EQ(reach, 12.5f);
  EXPECT_EQ(tint, Color(0.9f, 0.8f, 0.7f));

  // The copies are apart.
  clone->SetValue(kCount, 0, 2);
  EXPECT_EQ(block->GetInt(kCount), 9);
  // Without this the clone would be an allocation with no release, and the check in TearDown would
  // fail.
  clone->DeleteThis();
}

TEST_F(ParamBlockTest, DescriptorsAreListedAndLookedUp) {
  // Descriptors add themselves to the class descriptor as they are constructed, so the list
  // follows the order of the fixture's members.
  ASSERT_EQ(classDesc.NumParamBlockDescs(), 3);
  EXPECT_EQ(classDesc.GetParamBlockDesc(0), &mainDesc);
  EXPECT_EQ(classDesc.GetParamBlockDesc(1), &manualDesc);
  EXPECT_EQ(classDesc.GetParamBlockDesc(2), &secondAutoDesc);
  EXPECT_EQ(mainDesc.GetClassDesc(), &classDesc);
  EXPECT_EQ(mainDesc.Params().size(), 5u);

  ASSERT_NE(mainDesc.GetParamDef(kReach), nullptr);
  EXPECT_STREQ(mainDesc.GetParamDef(kReach)->internalName, "reach");
  EXPECT_EQ(mainDesc.FindParamDef("tint"), mainDesc.GetParamDef(kTint));
  EXPECT_EQ(mainDesc.GetParamDef(2), nullptr);
  // Names are matched exactly, case included.
  EXPECT_EQ(mainDesc.FindParamDef("Tint"), nullptr);
  // This descriptor was given only the first parameter, so size is unknown to it although the
  // others have it.
  EXPECT_EQ(secondAutoDesc.GetParamDef(kSize), nullptr);

  // A descriptor given no class descriptor is listed nowhere.
  ParamBlockDesc2 loose(Block(3, 0, 0), nullptr, params);
  EXPECT_EQ(classDesc.NumParamBlockDescs(), 3);
}

TEST_F(ParamBlockTest, MakeAutoParamBlocksFillsTheNamedReferences) {
  classDesc.MakeAutoParamBlocks(&owner);

  EXPECT_EQ(owner.refs[0], nullptr) << "no automatic construction for block 1";
  ASSERT_NE(owner.Block(2), nullptr);
  ASSERT_NE(owner.Block(1), nullptr);
  // The descriptor tells the blocks apart: both hold count with the default 7, so the values alone
  // could not show a swap.
  EXPECT_EQ(owner.Block(2)->GetDesc(), &mainDesc);
  EXPECT_EQ(owner.Block(1)->GetDesc(), &secondAutoDesc);
  EXPECT_EQ(owner.Block(2)->GetInt(kCount), 7);
  EXPECT_EQ(owner.Block(1)->GetInt(kCount), 7);
  // The owner is registered as a dependent, not merely handed a pointer, so dropping its reference
  // releases the block.
  ASSERT_EQ(owner.Block(2)->DependentCount(), 1);
  EXPECT_EQ(owner.Block(2)->Dependent(0), &owner);
}

TEST_F(ParamBlockTest, MakeAutoParamBlocksLeavesAFailedBlockNull) {
  struct Case {
    int skip;         // successful allocations before the failing one
    bool mainMade;    // reference 2, the first automatic block
    bool secondMade;  // reference 1, the second automatic block
  };
  // A block takes a single host-heap allocation, and blocks are made in descriptor order. With
  // skip 0 the failure hits mainDesc's block and the second is still made; with skip 1 the first
  // is made and the second fails. One failure does not stop the rest.
  for (const Case& c : {Case{0, false, true}, Case{1, true, false}}) {
    // Each case needs empty slots, and the destructor releases the block that was made before the
    // next case arms its failure.
    Owner fresh;
    HostHeapFailAllocation(c.skip);
    classDesc.MakeAutoParamBlocks(&fresh);
    EXPECT_EQ(fresh.refs[2] != nullptr, c.mainMade) << "skip " << c.skip;
    EXPECT_EQ(fresh.refs[1] != nullptr, c.secondMade) << "skip " << c.skip;
    EXPECT_EQ(fresh.refs[0], nullptr) << "skip " << c.skip;
  }
}

namespace {

// A block of every type, animatable or not, that takes keys.
class KeysTest : public ::testing::Test {
 protected:
  // These ids hide the ones above inside this fixture and its tests. Here they run from 0, in the
  // order of the parameter list.
  enum : ParamID { kCount, kLit, kMode, kFixed, kSize, kReach, kTint };

  // The value at t and the interval that a read from all time narrows to.
  template <typename T>
  std::pair<T, Interval> At(ParamID id, TimeValue t) {
    T value{};
    // Starting from all time makes the result the parameter's own interval, not one cut down by
    // the caller. T picks the getter, so booleans are read with int.
    Interval valid = FOREVER;
    EXPECT_TRUE(block->GetValue(id, t, value, valid));
    return {value, valid};
  }

  // The parameters mode and fixed lack P_ANIMATABLE and serve to test refusals. Only size has the
  // accessor, so hook calls can be counted on it alone.
  KeysTest()
      : params{
            {.id = kCount, .internalName = "count", .type = TYPE_INT, .flags = P_ANIMATABLE,
             .displayNameId = 0, .defaultValue = {.i = 7}, .control = {}},
            {.id = kLit, .internalName = "lit", .type = TYPE_BOOL, .flags = P_ANIMATABLE,
             .displayNameId = 0, .defaultValue = {.i = 1}, .control = {}},
            {.id = kMode, .internalName = "mode", .type = TYPE_INT, .flags = 0,
             .displayNameId = 0, .defaultValue = {.i = 2}, .control = {}},
            {.id = kFixed, .internalName = "fixed", .type = TYPE_BOOL, .flags = 0,
             .displayNameId = 0, .defaultValue = {.i = 0}, .control = {}},
            {.id = kSize, .internalName = "size", .type = TYPE_FLOAT, .flags = P_ANIMATABLE,
             .displayNameId = 0, .defaultValue = {.f = 2.5}, .control = {},
             .accessor = &accessor},
            {.id = kReach, .internalName = "reach", .type = TYPE_WORLD, .flags = P_ANIMATABLE,
             .displayNameId = 0, .defaultValue = {.f = 0.25}, .control = {}},
            {.id = kTint, .internalName = "tint", .type = TYPE_RGBA, .flags = P_ANIMATABLE,
             .displayNameId = 0, .defaultValue = {.c = Color(0.2f, 0.4f, 0.6f)}, .control = {}},
        },
        desc(Block(5, 0, 0), nullptr, params) {}
  // No owner holds this block, so it is deleted directly.
  void TearDown() override { block->DeleteThis(); }

  RecordingAccessor accessor;
  std::vector<ParamDef> params;
  ParamBlockDesc2 desc;
  // Declared last because its initializer needs the finished descriptor, which in turn needs the
  // parameters.
  IParamBlock2* block = IParamBlock2::Create(&desc);
};

constexpr TimeValue kBefore = TIME_NegInfinity, kAfter = TIME_PosInfinity;

}  // namespace

// Floats move as a0 + (a1 - a0) * u in single precision: 0.1f to 0.7f a third of the way is
// 0x1.333332p-2, where a0 * (1 - u) + a1 * u or double precision give 0.3f.
TEST_F(KeysTest, FloatsMoveLinearlyAndHoldOutsideTheKeys) {
  const ParamKey<float> keys[] = {{0, 0.1f}, {3, 0.7f}, {10, 0.7f}, {20, 3.0f}, {30, 0.5f}};
  ASSERT_TRUE(block->SetKeys(kSize, keys));
  struct Case {
    TimeValue t;
    float value;
    Interval valid;
  };
  // The falling case at 25 is halfway from 3.0 to 0.5: 3.0 + (0.5 - 3.0) * 0.5 = 1.75.
  const Case cases[] = {
      {-1000, 0.1f, {kBefore, 0}},   // before the first key: its value, up to it
      {0, 0.1f, {kBefore, 0}},       // at the first key
      {1, 0x1.333332p-2f, {1, 1}},   // between keys of different values: that tick only
      {2, 0x1.fffffep-2f, {2, 2}},   // two thirds of the way
      {3, 0.7f, {3, 10}},            // a run of one value is one stretch, from key to key
      {7, 0.7f, {3, 10}},            // inside the run
      {10, 0.7f, {3, 10}},           // at the run's last key
      {25, 1.75f, {25, 25}},         // falling
      {30, 0.5f, {30, kAfter}},      // at the last key: its value from it on
      {kAfter, 0.5f, {30, kAfter}},  // after the last key
  };
  for (const Case& c : cases) {
    const auto [value, valid] = At<float>(kSize, c.t);
    EXPECT_EQ(value, c.value) << "t " << c.t;
    EXPECT_EQ(valid, c.valid) << "t " << c.t;
  }
  // The getter narrows the caller's interval, never widens it.
  float value = 0;
  // At time 7 the value holds over [3, 10], which meets [5, 40] in [5, 10]. At 1000 it holds from
  // 30 on, which leaves [30, 40], even though the time read lies outside the caller's interval.
  Interval valid(5, 40);
  block->GetValue(kSize, 7, value, valid);
  EXPECT_EQ(valid, Interval(5, 10));
  valid = Interval(5, 40);
  block->GetValue(kSize, 1000, value, valid);
  EXPECT_EQ(valid, Interval(30, 40));
}

TEST_F(KeysTest, ColoursMoveChannelByChannel) {
  const ParamKey<Color> keys[] = {{-10, Color(0, 1, 0.5f)}, {10, Color(1, 1, -0.5f)}};
  ASSERT_TRUE(block->SetKeys(kTint, keys));
  // Time 0 is halfway between the keys: red goes from 0 to 0.5, green stays 1 and blue falls from
  // 0.5 to 0. At 5, three quarters of the way, blue is -0.25: channels are not clamped at zero.
  EXPECT_EQ(At<Color>(kTint, 0).first, Color(0.5f, 1, 0));
  EXPECT_EQ(At<Color>(kTint, 0).second, Interval(0, 0)) << "one channel moving moves the colour";
  EXPECT_EQ(At<Color>(kTint, 5).first, Color(0.75f, 1, -0.25f));
  EXPECT_EQ(At<Color>(kTint, -20), std::pair(Color(0, 1, 0.5f), Interval(kBefore, -10)));
}

// Integers move linearly and round half away from zero; booleans hold each key's value up to the
// tick before the next key.
TEST_F(KeysTest, IntegersRoundAndBooleansStep) {
  // At 5 the count is 1 + 3 * 0.5 = 2.5 and reads 3, where rounding half to even would give 2. At
  // 19 it is 4 - 8 * 0.9 = -3.2 and reads -3. The last two keys are equal, so -4 holds from 20 on
  // and not just from 30.
  const ParamKey<int> counts[] = {{0, 1}, {10, 4}, {20, -4}, {30, -4}};
  ASSERT_TRUE(block->SetKeys(kCount, counts));
  struct Case {
    TimeValue t;
    int value;
    Interval valid;
  };
  const Case countCases[] = {{-5, 1, {kBefore, 0}}, {1, 1, {1, 1}},     {3, 2, {3, 3}},
                             {5, 3, {5, 5}},        {10, 4, {10, 10}},  {15, 0, {15, 15}},
                             {11, 3, {11, 11}},     {19, -3, {19, 19}}, {20, -4, {20, kAfter}}};
  for (const Case& c : countCases) {
    EXPECT_EQ(At<int>(kCount, c.t), std::pair(c.value, c.valid)) << "count at " << c.t;
  }
  // A step holds between its keys, so its intervals end one tick before the next change: 0 up to
  // 9, 1 from 10 to 29, then 0 from 30. The key at 20 repeats the value and does not split the
  // stretch.
  const ParamKey<int> lit[] = {{0, 0}, {10, 1}, {20, 1}, {30, 0}};
  ASSERT_TRUE(block->SetKeys(kLit, lit));
  const Case litCases[] = {{-5, 0, {kBefore, 9}}, {9, 0, {kBefore, 9}}, {10, 1, {10, 29}},
                           {25, 1, {10, 29}},     {29, 1, {10, 29}},    {30, 0, {30, kAfter}}};
  for (const Case& c : litCases) {
    EXPECT_EQ(At<int>(kLit, c.t), std::pair(c.value, c.valid)) << "lit at " << c.t;
  }
  EXPECT_EQ(block->GetInt(kLit, 12), 1);
}

TEST_F(KeysTest, OneKeyOrOneValueHoldsForever) {
  const ParamKey<float> one[] = {{50, 3.0f}};
  ASSERT_TRUE(block->SetKeys(kReach, one));
  EXPECT_EQ(At<float>(kReach, -7), std::pair(3.0f, FOREVER));
  const ParamKey<float> same[] = {{0, 3.0f}, {50, 3.0f}};
  ASSERT_TRUE(block->SetKeys(kReach, same));
  EXPECT_EQ(At<float>(kReach, 20), std::pair(3.0f, FOREVER));
  // -0 and +0 are told apart: a track between them is not still.
  const ParamKey<float> zeros[] = {{0, -0.0f}, {10, 0.0f}};
  ASSERT_TRUE(block->SetKeys(kReach, zeros));
  // The two zeros compare equal with ==, so a test for stillness by that operator would report all
  // time here.
  EXPECT_EQ(At<float>(kReach, 5).second, Interval(5, 5));
  EXPECT_EQ(At<float>(kReach, 0).second, Interval(kBefore, 0));
}

// Keys that span more than a TimeValue reaches still interpolate.
TEST_F(KeysTest, KeysAtTheEndsOfTime) {
  const ParamKey<float> keys[] = {{kBefore, 0.0f}, {kAfter, 2.0f}};
  ASSERT_TRUE(block->SetKeys(kSize, keys));
  // Zero lies midway between the two ends, so the value is midway too. The distance between the
  // keys has to be taken in a type wider than TimeValue, or it would overflow.
  EXPECT_EQ(At<float>(kSize, 0).first, 1.0f);
  // The stretch from the last key onward is a single tick, as the key sits at the end of time.
  EXPECT_EQ(At<float>(kSize, kAfter), std::pair(2.0f, Interval(kAfter, kAfter)));
}

TEST_F(KeysTest, RefusedKeysLeaveTheParameterAsItWas) {
  const ParamKey<int> ints[] = {{0, 1}, {10, 0}};
  const ParamKey<float> floats[] = {{0, 1.0f}, {10, 2.0f}};
  const ParamKey<Color> colours[] = {{0, Color(1, 1, 1)}};
  // The first two keys are in order and the third goes back to 5, so the refusal names index 2,
  // the first key that breaks the order. The list below repeats time 4 at the same index.
  const ParamKey<float> outOfOrder[] = {{0, 1.0f}, {10, 2.0f}, {5, 3.0f}};
  const ParamKey<float> sameTime[] = {{0, 1.0f}, {4, 2.0f}, {4, 3.0f}};
  struct Case {
    const char* what;
    KeysResult result;
    KeysResult::Status status;
    std::size_t index;
    const char* message;
  };
  // Every SetKeys call runs while this table is being filled, before any check. The index is 0
  // where the parameter or the whole list is refused and not one particular key.
  const Case cases[] = {
      {"int mode", block->SetKeys(kMode, ints), KeysResult::NotAnimatable, 0, "cannot be animated"},
      {"boolean fixed", block->SetKeys(kFixed, ints), KeysResult::NotAnimatable, 0,
       "cannot be animated"},
      {"unknown id", block->SetKeys(40, floats), KeysResult::UnknownParameter, 0,
       "is not a parameter of the block"},
      {"floats on an int", block->SetKeys(kCount, floats), KeysResult::WrongType, 0,
       "takes keys of another type"},
      {"ints on a float", block->SetKeys(kSize, ints), KeysResult::WrongType, 0,
       "takes keys of another type"},
      {"colours on a world distance", block->SetKeys(kReach, colours), KeysResult::WrongType, 0,
       "takes keys of another type"},
      {"no keys", block->SetKeys(kSize, std::span<const ParamKey<float>>()), KeysResult::NoKeys, 0,
       "has an empty list of keys"},
      {"out of order", block->SetKeys(kSize, outOfOrder), KeysResult::OutOfOrder, 2,
       "has keys out of time order"},
      {"same time", block->SetKeys(kReach, sameTime), KeysResult::SameTime, 2,
       "has two keys at one time"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(c.result) << c.what;
    EXPECT_EQ(c.result.status, c.status) << c.what;
    EXPECT_EQ(c.result.index, c.index) << c.what;
    EXPECT_STREQ(c.result.Message(), c.message) << c.what;
  }
  // The defaults, still valid for all time, show that no refused list was stored even in part.
  EXPECT_EQ(At<int>(kMode, 10), std::pair(2, FOREVER));
  EXPECT_EQ(At<int>(kFixed, 10), std::pair(0, FOREVER));
  EXPECT_EQ(At<int>(kCount, 10), std::pair(7, FOREVER));
  EXPECT_EQ(At<float>(kReach, 10), std::pair(0.25f, FOREVER));

  // A refusal keeps earlier keys too.
  ASSERT_TRUE(block->SetKeys(kSize, floats));
  EXPECT_FALSE(block->SetKeys(kSize, outOfOrder));
  // Halfway along the accepted keys, 1.0 at 0 and 2.0 at 10, the value is 1.5, so the refused list
  // replaced nothing.
  EXPECT_EQ(At<float>(kSize, 5).first, 1.5f);
}

// Keys are set as a whole, without the set hook; a value set at any time makes the parameter
// still again, with the hook.
TEST_F(KeysTest, ASetValueReplacesTheKeys) {
  const ParamKey<float> keys[] = {{0, 1.0f}, {10, 2.0f}};
  ASSERT_TRUE(block->SetKeys(kSize, keys));
  EXPECT_EQ(accessor.calls, 0);
  ASSERT_TRUE(block->SetValue(kSize, 5, 9.0f));
  EXPECT_EQ(accessor.calls, 1);
  // The value was set at time 5 but reads 9.0 at both former key times: the time given does not
  // add a key.
  EXPECT_EQ(At<float>(kSize, 0), std::pair(9.0f, FOREVER));
  EXPECT_EQ(At<float>(kSize, 10), std::pair(9.0f, FOREVER));
}

TEST_F(KeysTest, CloneCopiesTheKeys) {
  const ParamKey<float> keys[] = {{0, 1.0f}, {10, 2.0f}};
  ASSERT_TRUE(block->SetKeys(kSize, keys));
  RemapDir remap;
  auto* clone = static_cast<IParamBlock2*>(remap.CloneRef(block));
  ASSERT_NE(clone, nullptr);
  // This clears the original's keys after the copy was made. The clone still reads 1.5 at time 5,
  // valid for that tick only, so it holds keys of its own.
  block->SetValue(kSize, 0, 4.0f);
  float value = 0;
  Interval valid = FOREVER;
  clone->GetValue(kSize, 5, value, valid);
  EXPECT_EQ(value, 1.5f);
  EXPECT_EQ(valid, Interval(5, 5));
  clone->DeleteThis();
}
