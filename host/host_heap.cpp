#include "host/host_heap.h"

#include <atomic>
#include <cstdlib>

namespace {

std::atomic<std::uint64_t> allocations{0};
std::atomic<std::uint64_t> releases{0};
// Successful allocations still to come before the one that fails; negative: none fails.
std::atomic<int> allocationsBeforeFailure{-1};

bool ShouldFail() {
  int remaining = allocationsBeforeFailure.load();
  while (remaining >= 0) {
    if (allocationsBeforeFailure.compare_exchange_weak(remaining, remaining - 1)) {
      return remaining == 0;
    }
  }
  return false;
}

}  // namespace

void* HostHeapAlloc(std::size_t bytes) noexcept {
  if (ShouldFail()) return nullptr;
  void* memory = std::malloc(bytes == 0 ? 1 : bytes);
  if (memory != nullptr) allocations.fetch_add(1);
  return memory;
}

void HostHeapFree(void* memory) noexcept {
  if (memory == nullptr) return;
  releases.fetch_add(1);
  std::free(memory);
}

HostHeapCounters HostHeapCount() noexcept {
  return {allocations.load(), releases.load()};
}

void HostHeapFailAllocation(int skip) noexcept {
  allocationsBeforeFailure.store(skip);
}
