/*
 * Tests the count and the forced failure of host-heap allocations, made by new expressions and by
 * direct calls. The counts and a pending failure live outside the tests, so each count is compared
 * as a difference from a reading taken first, and a failure is armed ahead of the allocations it
 * is meant for.
 */
#include "host/host_heap.h"

#include <gtest/gtest.h>

#include "host/point3.h"

namespace {

// A host-heap object that counts its constructions.
class Probe : public OrlaHeapOperators {
 public:
  Probe() { ++constructed; }
  static inline int constructed = 0;
  double payload[4] = {};
};

struct HeapDelta {
  std::uint64_t allocations, releases;
};

// The argument must be the earlier reading, as the differences are unsigned and would wrap.
HeapDelta Since(const HostHeapCounters& before) {
  const HostHeapCounters now = HostHeapCount();
  return {now.allocations - before.allocations, now.releases - before.releases};
}

}  // namespace

TEST(HostHeapTest, CountsObjectsAndPointArrays) {
  const HostHeapCounters before = HostHeapCount();

  Probe* probe = new Probe;
  Point3* points = new Point3[16];
  ASSERT_NE(probe, nullptr);
  ASSERT_NE(points, nullptr);
  points[15] = Point3(1, 2, 3);  // the whole array is usable
  EXPECT_EQ(Since(before).allocations, 2u);
  EXPECT_EQ(Since(before).releases, 0u);

  delete probe;
  delete[] points;
  Point3* none = nullptr;
  delete[] none;  // releasing null is not counted
  EXPECT_EQ(Since(before).allocations, 2u);
  EXPECT_EQ(Since(before).releases, 2u);
}

TEST(HostHeapTest, FailsExactlyTheChosenAllocation) {
  for (int skip : {0, 1, 3}) {
    const HostHeapCounters before = HostHeapCount();
    // This many allocations succeed first: with 3, blocks 0 to 2 are made, block 3 is null, and 4
    // and 5 succeed because the failure is used up.
    HostHeapFailAllocation(skip);
    void* blocks[6];
    for (int i = 0; i < 6; ++i) {
      blocks[i] = HostHeapAlloc(8);
      EXPECT_EQ(blocks[i] == nullptr, i == skip) << "skip " << skip << ", allocation " << i;
    }
    for (void* block : blocks)
      HostHeapFree(block);
    // The failed allocation is neither an allocation nor a release.
    EXPECT_EQ(Since(before).allocations, 5u) << "skip " << skip;
    EXPECT_EQ(Since(before).releases, 5u) << "skip " << skip;
  }
}

TEST(HostHeapTest, FailedNewExpressionYieldsNullWithoutConstructing) {
  Probe::constructed = 0;
  HostHeapFailAllocation();
  // A new expression skips the constructor on null only when the class's operator new is
  // non-throwing.
  EXPECT_EQ(new Probe, nullptr);
  EXPECT_EQ(Probe::constructed, 0);

  HostHeapFailAllocation(1);
  Probe* first = new Probe;
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(new Point3[8], nullptr);
  EXPECT_EQ(Probe::constructed, 1);
  delete first;
}
