// The allocator of a frame's large buffers (its colours, attenuations and 8-bit picture), which
// the render's workers fill tile by tile:
// - a vector's new elements are default-initialised instead of value-initialised, so that a
//   vector of a trivial type is made without writing its memory, and each page of it is first
//   touched by the thread that fills it rather than all of them by the thread that makes it;
// - a buffer of kLeastHugeBuffer bytes or more is asked to lie on the system's 2 MiB pages
//   (transparent huge pages, on request): the 50 MB of a 1920x1080 frame then take some 25 page
//   faults instead of 12,000, and are given back in a moment instead of in about 7 ms of the
//   last thread's time. A huge page is first touched, and so placed, by the thread that fills
//   its first tile; where the system has no such pages the advice changes nothing, and where it
//   compacts memory to make them the first touch may wait for it.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdlib>
#include <limits>
#include <memory>
#include <new>
#include <utility>

template <typename T>
struct FrameBufferAllocator {
  using value_type = T;

  static constexpr std::size_t kHugePage = std::size_t{2} << 20;
  // Smaller buffers would waste much of their last huge page.
  static constexpr std::size_t kLeastHugeBuffer = 2 * kHugePage;

  FrameBufferAllocator() = default;
  template <typename U>
  FrameBufferAllocator(const FrameBufferAllocator<U>&) {}

  // No object may be larger than the largest difference of two pointers, less the rounding up to
  // a whole huge page.
  static constexpr std::size_t kMostElements =
      (std::numeric_limits<std::ptrdiff_t>::max() - kHugePage) / sizeof(T);

  T* allocate(std::size_t n) {
    if (n > kMostElements) throw std::bad_array_new_length();
    const std::size_t bytes = n * sizeof(T);
    if (bytes < kLeastHugeBuffer) return std::allocator<T>().allocate(n);
    const std::size_t length = (bytes / kHugePage + (bytes % kHugePage != 0)) * kHugePage;
    void* buffer = std::aligned_alloc(kHugePage, length);
    if (buffer == nullptr) throw std::bad_alloc();
    madvise(buffer, length, MADV_HUGEPAGE);
    return static_cast<T*>(buffer);
  }

  void deallocate(T* buffer, std::size_t n) {
    if (n * sizeof(T) < kLeastHugeBuffer) {
      std::allocator<T>().deallocate(buffer, n);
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

  // Any one frees what another allocated.
  template <typename U>
  bool operator==(const FrameBufferAllocator<U>&) const {
    return true;
  }
};
