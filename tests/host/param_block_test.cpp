#include "host/param_block.h"

#include <gtest/gtest.h>

#include <vector>

#include "host/class_desc.h"

namespace {

// Parameter ids of the test blocks; not consecutive, as stored blocks have them.
enum : ParamID { kCount = 3, kEnabled = 1, kSize = 5, kReach = 9, kTint = 4 };

// Records what the block hands its set hook, and what the block holds while the hook runs.
class RecordingAccessor : public PBAccessor {
 public:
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

  IParamBlock2* block = nullptr;  // the block the hook reads back
  int calls = 0;
  ReferenceMaker* lastOwner = nullptr;
  ParamID lastId = -1;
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
  ~Owner() override { DeleteAllRefs(); }

  int NumRefs() override { return 3; }
  ReferenceTarget* GetReference(int i) override { return refs[i]; }
  IParamBlock2* Block(int i) { return static_cast<IParamBlock2*>(refs[i]); }
  Class_ID ClassID() override { return Class_ID(0x7e57, 4); }
  SClass_ID SuperClassID() override { return 0; }
  void DeleteThis() override {}

  ReferenceTarget* refs[3] = {};

 protected:
  void SetReference(int i, ReferenceTarget* target) override { refs[i] = target; }
};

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
  void TearDown() override {
    HostHeapFailAllocation(-1);
    owner.DeleteAllRefs();
    const HostHeapCounters after = HostHeapCount();
    EXPECT_EQ(after.allocations - before.allocations, after.releases - before.releases)
        << "host-heap objects leaked";
  }

  // A block of mainDesc held by owner as its reference 0.
  IParamBlock2* MakeOwnedBlock() {
    owner.ReplaceReference(0, IParamBlock2::Create(&mainDesc));
    accessor.block = owner.Block(0);
    return owner.Block(0);
  }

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
  EXPECT_EQ(block->GetInt(kEnabled, 100), 1);
}

TEST_F(ParamBlockTest, GettersRefuseOtherTypesAndUnknownIds) {
  IParamBlock2* block = MakeOwnedBlock();
  Interval valid = FOREVER;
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
  for (ParamID unknown : {0, 2, 6, 100, -1}) {
    EXPECT_FALSE(block->GetValue(unknown, 0, i, valid)) << "id " << unknown;
    EXPECT_FALSE(block->GetValue(unknown, 0, f, valid)) << "id " << unknown;
    EXPECT_FALSE(block->GetValue(unknown, 0, c, valid)) << "id " << unknown;
    EXPECT_EQ(block->GetInt(unknown), 0) << "id " << unknown;
  }
  EXPECT_EQ(i, -5);
  EXPECT_EQ(f, -5);
  EXPECT_EQ(c, Color(-5, -5, -5));
  EXPECT_EQ(block->GetInt(kSize), 0);
}

TEST_F(ParamBlockTest, GettersNarrowButNeverWidenTheInterval) {
  IParamBlock2* block = MakeOwnedBlock();
  int i;
  float f;
  Color c;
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
  EXPECT_FALSE(block->SetValue(kSize, 0, 3)) << "int setter on a float";
  EXPECT_FALSE(block->SetValue(kCount, 0, 3.0f)) << "float setter on an int";
  EXPECT_FALSE(block->SetValue(kCount, 0, Color(1, 1, 1))) << "colour setter on an int";
  EXPECT_FALSE(block->SetValue(100, 0, 3));
  EXPECT_EQ(block->GetInt(kCount), 7);
  Interval valid = FOREVER;
  float size = 0;
  block->GetValue(kSize, 0, size, valid);
  EXPECT_EQ(size, 2.5f);
  EXPECT_EQ(accessor.calls, 0);
}

TEST_F(ParamBlockTest, CloneCopiesTheValues) {
  IParamBlock2* block = MakeOwnedBlock();
  block->SetValue(kCount, 0, 9);
  block->SetValue(kReach, 0, 12.5f);
  block->SetValue(kTint, 0, Color(0.9f, 0.8f, 0.7f));

  RemapDir remap;
  auto* clone = static_cast<IParamBlock2*>(remap.CloneRef(block));
  ASSERT_NE(clone, nullptr);
  ASSERT_NE(clone, block);
  EXPECT_EQ(clone->GetDesc(), &mainDesc);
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
  clone->DeleteThis();
}

TEST_F(ParamBlockTest, DescriptorsAreListedAndLookedUp) {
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
  EXPECT_EQ(mainDesc.FindParamDef("Tint"), nullptr);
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
  EXPECT_EQ(owner.Block(2)->GetDesc(), &mainDesc);
  EXPECT_EQ(owner.Block(1)->GetDesc(), &secondAutoDesc);
  EXPECT_EQ(owner.Block(2)->GetInt(kCount), 7);
  EXPECT_EQ(owner.Block(1)->GetInt(kCount), 7);
  ASSERT_EQ(owner.Block(2)->DependentCount(), 1);
  EXPECT_EQ(owner.Block(2)->Dependent(0), &owner);
}

TEST_F(ParamBlockTest, MakeAutoParamBlocksLeavesAFailedBlockNull) {
  struct Case {
    int skip;         // successful allocations before the failing one
    bool mainMade;    // reference 2, the first automatic block
    bool secondMade;  // reference 1, the second automatic block
  };
  for (const Case& c : {Case{0, false, true}, Case{1, true, false}}) {
    Owner fresh;
    HostHeapFailAllocation(c.skip);
    classDesc.MakeAutoParamBlocks(&fresh);
    EXPECT_EQ(fresh.refs[2] != nullptr, c.mainMade) << "skip " << c.skip;
    EXPECT_EQ(fresh.refs[1] != nullptr, c.secondMade) << "skip " << c.skip;
    EXPECT_EQ(fresh.refs[0], nullptr) << "skip " << c.skip;
  }
}
