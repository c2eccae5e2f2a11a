// The allocator of a frame's large buffers (its colours, attenuations and 8-bit picture), which
// the render's workers fill tile by tile:
// - a vector's new elements are default-initialised instead of value-initialised, so that a
//   vector of a trivial type is made without writing its memory, and each page of it is first
//   touched by the thread that fills it rather than all of them by the thread that makes it;
// - a buffer of several megabytes is asked to lie on the system's 2 MiB pages (transparent huge
//   pages, on request): the 50 MB of a 1920x1080 frame then take some 25 page faults instead of
//   12,000, and are given back when the program ends in a moment instead of in about 7 ms of
//   its last thread's time. Where the system has no such pages the advice changes nothing.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <utility>

template <typename T>
struct FrameBufferAllocator : std::allocator<T> {
  using std::allocator<T>::allocator;

  static constexpr std::size_t kHugePage = std::size_t{2} << 20;
  // Smaller buffers would waste much of their last huge page.
  static constexpr std::size_t kLeastHugeBuffer = 2 * kHugePage;

  T* allocate(std::size_t n) {
    const std::size_t bytes = n * sizeof(T);
    if (bytes < kLeastHugeBuffer) return std::allocator<T>::allocate(n);
    const std::size_t pages = (bytes + kHugePage - 1) / kHugePage;
    void* buffer = std::aligned_alloc(kHugePage, pages * kHugePage);
    if (buffer == nullptr) throw std::bad_alloc();
    madvise(buffer, pages * kHugePage, MADV_HUGEPAGE);
    return static_cast<T*>(buffer);
  }

  void deallocate(T* buffer, std::size_t n) {
    if (n * sizeof(T) < kLeastHugeBuffer) {
      std::allocator<T>::deallocate(buffer, n);
    } else {
      std::free(buffer);
    }
  }

  template <typename U, typename... Args>
  void construct(U* place, Args&&... args) {
    if constexpr (sizeof...(Args) == 0) {
      ::new (static_cast<void*>(place)) U;
    } else {
      ::new (static_cast<void*>(place)) U(std::forward<Args>(args)...);
    }
  }
};
