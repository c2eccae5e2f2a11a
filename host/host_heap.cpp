#include "host/host_heap.h"

#include <cstdlib>

#include "host/allocation_counter.h"

namespace {

AllocationCounter counter;

}  // namespace

void* HostHeapAlloc(std::size_t bytes) noexcept {
  if (counter.ShouldFail()) return nullptr;
  void* memory = std::malloc(bytes == 0 ? 1 : bytes);
  if (memory != nullptr) counter.CountAllocation();
  return memory;
}

void HostHeapFree(void* memory) noexcept {
  if (memory == nullptr) return;
  counter.CountRelease();
  std::free(memory);
}

HostHeapCounters HostHeapCount() noexcept {
  return counter.Count();
}

void HostHeapFailAllocation(int skip) noexcept {
  counter.FailAllocation(skip);
}
