#include "host/references.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A target that logs its tag when it is deleted and counts the clones made of it.
class TagTarget : public ReferenceTarget {
 public:
  explicit TagTarget(int tag) : tag(tag) {}
  ~TagTarget() override { deletedTags.push_back(tag); }

  ReferenceTarget* Clone(RemapDir&) override {
    ++cloneCalls;
    return new TagTarget(tag + 100);
  }
  Class_ID ClassID() override { return Class_ID(0x7e57, 1); }
  SClass_ID SuperClassID() override { return 0; }
  void DeleteThis() override { delete this; }

  const int tag;
  int cloneCalls = 0;
  static inline std::vector<int> deletedTags;
};

// A maker with three references that lets go of them when it goes.
class Maker : public ReferenceMaker {
 public:
  ~Maker() override { DeleteAllRefs(); }

  int NumRefs() override { return 3; }
  ReferenceTarget* GetReference(int i) override { return refs[i]; }
  Class_ID ClassID() override { return Class_ID(0x7e57, 2); }
  SClass_ID SuperClassID() override { return 0; }
  void DeleteThis() override {}

  ReferenceTarget* refs[3] = {};

 protected:
  void SetReference(int i, ReferenceTarget* target) override { refs[i] = target; }
};

// Every test leaves the host heap as it found it.
class ReferencesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TagTarget::deletedTags.clear();
    before = HostHeapCount();
  }
  void TearDown() override {
    const HostHeapCounters after = HostHeapCount();
    EXPECT_EQ(after.allocations - before.allocations, after.releases - before.releases)
        << "host-heap objects leaked";
  }

  HostHeapCounters before{};
};

}  // namespace

TEST_F(ReferencesTest, ReplaceReferenceAttachesAndDetaches) {
  Maker maker;
  auto* a = new TagTarget(1);
  auto* b = new TagTarget(2);

  EXPECT_EQ(maker.ReplaceReference(0, a), REF_SUCCEED);
  EXPECT_EQ(maker.refs[0], a);
  ASSERT_EQ(a->DependentCount(), 1);
  EXPECT_EQ(a->Dependent(0), &maker);
  // Pointing a reference at what it holds changes nothing.
  EXPECT_EQ(maker.ReplaceReference(0, a), REF_SUCCEED);
  EXPECT_EQ(a->DependentCount(), 1);

  // Without deleteOld the old target survives with no maker.
  EXPECT_EQ(maker.ReplaceReference(0, b, 0), REF_SUCCEED);
  EXPECT_EQ(maker.refs[0], b);
  EXPECT_EQ(a->DependentCount(), 0);
  EXPECT_EQ(b->DependentCount(), 1);
  EXPECT_TRUE(TagTarget::deletedTags.empty());

  // With deleteOld the last maker's letting go deletes it.
  EXPECT_EQ(maker.ReplaceReference(0, a), REF_SUCCEED);
  EXPECT_EQ(TagTarget::deletedTags, std::vector<int>({2}));
}

TEST_F(ReferencesTest, SharedTargetLivesUntilItsLastReferenceGoes) {
  auto* shared = new TagTarget(1);
  Maker first, second;
  first.ReplaceReference(0, shared);
  first.ReplaceReference(1, shared);  // one maker, two references
  second.ReplaceReference(2, shared);
  EXPECT_EQ(shared->DependentCount(), 3);

  first.ReplaceReference(0, nullptr);
  EXPECT_EQ(shared->DependentCount(), 2);
  second.DeleteAllRefs();
  EXPECT_EQ(second.refs[2], nullptr);
  EXPECT_EQ(shared->DependentCount(), 1);
  EXPECT_TRUE(TagTarget::deletedTags.empty());

  first.ReplaceReference(1, nullptr);
  EXPECT_EQ(TagTarget::deletedTags, std::vector<int>({1}));
}

TEST_F(ReferencesTest, DeleteAllRefsDeletesWhatNothingElseHolds) {
  auto* own1 = new TagTarget(1);
  auto* own2 = new TagTarget(2);
  auto* shared = new TagTarget(3);
  Maker keeper;
  keeper.ReplaceReference(0, shared);
  {
    Maker maker;
    maker.ReplaceReference(0, own1);
    maker.ReplaceReference(1, shared);
    maker.ReplaceReference(2, own2);
    maker.DeleteAllRefs();
    EXPECT_EQ(TagTarget::deletedTags, std::vector<int>({1, 2}));
    EXPECT_EQ(maker.refs[0], nullptr);
    EXPECT_EQ(maker.refs[1], nullptr);
    EXPECT_EQ(maker.refs[2], nullptr);
  }
  ASSERT_EQ(shared->DependentCount(), 1);
  EXPECT_EQ(shared->Dependent(0), &keeper);
}

TEST_F(ReferencesTest, OutOfRangeIndexFails) {
  Maker maker;
  auto* target = new TagTarget(1);
  EXPECT_EQ(maker.ReplaceReference(-1, target), REF_FAIL);
  EXPECT_EQ(maker.ReplaceReference(3, target), REF_FAIL);
  EXPECT_EQ(target->DependentCount(), 0);
  target->DeleteThis();
}

TEST_F(ReferencesTest, RemapDirClonesEachTargetOnce) {
  auto* shared = new TagTarget(1);
  auto* other = new TagTarget(2);
  RemapDir remap;

  ReferenceTarget* clone = remap.CloneRef(shared);
  ASSERT_NE(clone, nullptr);
  EXPECT_NE(clone, shared);
  EXPECT_EQ(static_cast<TagTarget*>(clone)->tag, 101);
  EXPECT_EQ(remap.CloneRef(shared), clone);
  EXPECT_EQ(shared->cloneCalls, 1);

  ReferenceTarget* otherClone = remap.CloneRef(other);
  EXPECT_EQ(static_cast<TagTarget*>(otherClone)->tag, 102);
  EXPECT_EQ(remap.CloneRef(nullptr), nullptr);

  // A fresh clone operation clones again.
  RemapDir next;
  ReferenceTarget* secondClone = next.CloneRef(shared);
  EXPECT_NE(secondClone, clone);
  EXPECT_EQ(shared->cloneCalls, 2);

  for (ReferenceTarget* t : {clone, otherClone, secondClone, static_cast<ReferenceTarget*>(shared),
                             static_cast<ReferenceTarget*>(other)}) {
    t->DeleteThis();
  }
}
