// The largest image, the most threads and camera rays per pixel that a render takes, and the
// threads it takes unless told.
#pragma once

#include <algorithm>
#include <thread>

inline constexpr int kLargestSide = 16384;
inline constexpr int kMostThreads = 1024;
inline constexpr int kMostSamplesPerPixel = 1024;

// One render thread per core.
inline int DefaultThreadCount() {
  return std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, kMostThreads);
}
