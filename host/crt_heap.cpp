/*
 * Hands out and takes back float arrays through one shared counter, which can also make a chosen
 * allocation fail.
 */
#include "host/crt_heap.h"

#include <new>

namespace {

AllocationCounter counter;

}  // namespace

float* CrtNewFloatArray(std::size_t count) noexcept {
  if (counter.ShouldFail()) return nullptr;
  float* array = new (std::nothrow) float[count];
  // Failed requests stay uncounted, so allocations minus releases gives the live arrays.
  if (array != nullptr) counter.CountAllocation();
  return array;
}

void CrtDeleteFloatArray(float* array) noexcept {
  if (array == nullptr) return;
  counter.CountRelease();
  delete[] array;
}

HeapCounters CrtHeapCount() noexcept {
  return counter.Count();
}

void CrtHeapFailAllocation(int skip) noexcept {
  counter.FailAllocation(skip);
}
