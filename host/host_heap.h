// The host heap. Objects handed to the host, and arrays of Point3, take their memory from it
// through OrlaHeapOperators. The heap counts what it hands out and takes back, and tests can make
// an allocation fail, so that every "null when the allocation fails" path can be exercised.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/allocation_counter.h"
#include "host/host_api.h"

// Raw allocation from the host heap; null when it cannot supply the memory.
HOST_API void* HostHeapAlloc(std::size_t bytes) noexcept;
HOST_API void HostHeapFree(void* memory) noexcept;

using HostHeapCounters = HeapCounters;
HOST_API HostHeapCounters HostHeapCount() noexcept;

// Makes one future allocation fail: the first one after `skip` further successful ones.
HOST_API void HostHeapFailAllocation(int skip = 0) noexcept;

// Base of every class whose objects (and arrays) live on the host heap. The operators do not
// throw: a new-expression answers null when the heap cannot supply the memory.
class OrlaHeapOperators {
 public:
  static void* operator new(std::size_t bytes) noexcept { return HostHeapAlloc(bytes); }
  static void* operator new[](std::size_t bytes) noexcept { return HostHeapAlloc(bytes); }
  static void* operator new(std::size_t, void* place) noexcept { return place; }
  static void operator delete(void* memory) noexcept { HostHeapFree(memory); }
  static void operator delete[](void* memory) noexcept { HostHeapFree(memory); }
  static void operator delete(void*, void*) noexcept {}
};
