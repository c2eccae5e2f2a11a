// An allocator with which a vector's new elements are default-initialised instead of
// value-initialised: a vector of a trivial type, such as a frame's colours and attenuations,
// is then made without writing its memory, and each page of it is first touched by the thread
// that fills it rather than all of them by the thread that makes the vector.
#pragma once

#include <memory>
#include <new>
#include <utility>

template <typename T>
struct DefaultInitAllocator : std::allocator<T> {
  using std::allocator<T>::allocator;

  template <typename U, typename... Args>
  void construct(U* place, Args&&... args) {
    if constexpr (sizeof...(Args) == 0) {
      ::new (static_cast<void*>(place)) U;
    } else {
      ::new (static_cast<void*>(place)) U(std::forward<Args>(args)...);
    }
  }
};
