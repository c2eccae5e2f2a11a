/*
 * Checks the allocation counters and the failure switch of the host heap, and the same switch on
 * the C runtime's heap. Counters are compared as differences from a snapshot, so what earlier
 * tests allocated does not matter. An armed failure strikes once, after a chosen number of
 * successful allocations, and a new expression that meets it yields null instead of throwing.
 */
#include "host/host_heap.h"

#include <gtest/gtest.h>

#include "host/crt_heap.h"
#include "host/point3.h"

namespace {

// A host-heap object that counts its constructions.
class Probe : public OrlaHeapOperators {
 public:
  // Runs only when the new expression got memory, so an unchanged count shows that a failed one
  // skipped the constructor.
  Probe() { ++constructed; }
  static inline int constructed = 0;
  double payload[4] = {};
};

struct HeapDelta {
  std::uint64_t allocations, releases;
};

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

// Both heaps of the stand-in, the host's and the C runtime's ordinary one, fail the same way.
TEST(HostHeapTest, FailsExactlyTheChosenAllocation) {
  // Plain function pointers suffice, as lambdas without captures convert to them, and one loop can
  // then drive both heaps.
  struct Heap {
    const char* name;
    void* (*allocate)();
    void (*release)(void*);
    HeapCounters (*count)();
    void (*fail)(int);
  };
  const Heap heaps[] = {
      {"host", [] { return HostHeapAlloc(8); }, HostHeapFree, HostHeapCount,
       HostHeapFailAllocation},
      {"ordinary", [] { return static_cast<void*>(CrtNewFloatArray(2)); },
       [](void* array) { CrtDeleteFloatArray(static_cast<float*>(array)); }, CrtHeapCount,
       CrtHeapFailAllocation},
  };
  for (const Heap& heap : heaps) {
    for (int skip : {0, 1, 3}) {
      SCOPED_TRACE(testing::Message() << heap.name << " heap, skip " << skip);
      const HeapCounters before = heap.count();
      heap.fail(skip);
      void* blocks[6];
      // With skip 1, block 0 is made, block 1 is null and blocks 2 to 5 are made again: five
      // allocations.
      for (int i = 0; i < 6; ++i) {
        blocks[i] = heap.allocate();
        EXPECT_EQ(blocks[i] == nullptr, i == skip) << "allocation " << i;
      }
      for (void* block : blocks)
        heap.release(block);
      // The failed allocation is neither an allocation nor a release.
      const HeapCounters after = heap.count();
      EXPECT_EQ(after.allocations - before.allocations, 5u);
      EXPECT_EQ(after.releases - before.releases, 5u);
    }
  }
}

TEST(HostHeapTest, FailedNewExpressionYieldsNullWithoutConstructing) {
  Probe::constructed = 0;
  HostHeapFailAllocation();
  EXPECT_EQ(new Probe, nullptr);
  EXPECT_EQ(Probe::constructed, 0);

  // One allocation passes and the next fails, here a point array: objects and arrays draw on one
  // count.
  HostHeapFailAllocation(1);
  Probe* first = new Probe;
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(new Point3[8], nullptr);
  EXPECT_EQ(Probe::constructed, 1);
  delete first;
}
