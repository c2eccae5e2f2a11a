// The C runtime's ordinary heap, as the module takes its float arrays from it: new (std::nothrow)
// float[] and delete[], counted, and failable by tests as the host heap is, so that the module's
// "no memory" paths on this heap can be exercised and its leaks caught.
#pragma once

#include <cstddef>

#include "host/allocation_counter.h"
#include "host/host_api.h"

// An array of count floats from the ordinary heap; null when it cannot supply the memory.
HOST_API float* CrtNewFloatArray(std::size_t count) noexcept;
// Releases an array of CrtNewFloatArray with delete[]; null is ignored.
HOST_API void CrtDeleteFloatArray(float* array) noexcept;

HOST_API HeapCounters CrtHeapCount() noexcept;
// Makes one future allocation fail: the first one after `skip` further successful ones; a
// negative skip cancels it.
HOST_API void CrtHeapFailAllocation(int skip = 0) noexcept;
