// What each heap of the stand-in keeps: the count of what it hands out and takes back, and the
// failure that a test has asked for. Safe for any number of threads.
#pragma once

#include <atomic>
#include <cstdint>

struct HeapCounters {
  std::uint64_t allocations;  // successful allocations since the library was loaded
  std::uint64_t releases;     // releases of non-null memory
};

class AllocationCounter {
 public:
  // Whether the allocation about to be made is the one that fails.
  bool ShouldFail() {
    int remaining = allocationsBeforeFailure.load();
    while (remaining >= 0) {
      if (allocationsBeforeFailure.compare_exchange_weak(remaining, remaining - 1)) {
        return remaining == 0;
      }
    }
    return false;
  }
  void CountAllocation() { allocations.fetch_add(1); }
  void CountRelease() { releases.fetch_add(1); }
  HeapCounters Count() const { return {allocations.load(), releases.load()}; }
  // The first allocation after `skip` further successful ones fails; a negative skip: none.
  void FailAllocation(int skip) { allocationsBeforeFailure.store(skip); }

 private:
  std::atomic<std::uint64_t> allocations{0};
  std::atomic<std::uint64_t> releases{0};
  // Successful allocations still to come before the one that fails; negative: none fails.
  std::atomic<int> allocationsBeforeFailure{-1};
};
