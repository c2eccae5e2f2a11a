// The allocator of a frame's buffers: small ones as any vector's, large ones on 2 MiB bounds, and
// every size freed as it was allocated.
#include "image/frame_buffer_allocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <new>
#include <vector>

namespace {

using Allocator = FrameBufferAllocator<float>;
constexpr std::size_t kLeast = Allocator::kLeastHugeBuffer / sizeof(float);

TEST(FrameBufferAllocatorTest, BuffersFromTheLeastHugeSizeStartOnAHugePage) {
  Allocator allocator;
  for (std::size_t n : {std::size_t{1}, kLeast - 1, kLeast, kLeast + 1, 3 * kLeast + 5}) {
    float* buffer = allocator.allocate(n);
    if (n >= kLeast) {
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(buffer) % Allocator::kHugePage, 0u) << n;
    }
    buffer[0] = 1;
    buffer[n - 1] = 2;
    allocator.deallocate(buffer, n);
  }
}

TEST(FrameBufferAllocatorTest, AVectorGrowsAndShrinksAcrossTheLeastHugeSize) {
  std::vector<float, Allocator> values(kLeast - 1, 1.0f);
  values.resize(kLeast + 1, 2.0f);
  EXPECT_EQ(values[kLeast - 2], 1.0f);
  EXPECT_EQ(values[kLeast], 2.0f);
  values.resize(10);
  values.shrink_to_fit();
  EXPECT_EQ(values[9], 1.0f);
}

TEST(FrameBufferAllocatorTest, ACountWhoseBytesOverflowIsRefused) {
  Allocator allocator;
  EXPECT_THROW(allocator.allocate(std::numeric_limits<std::size_t>::max() / 2),
               std::bad_array_new_length);
}

}  // namespace
