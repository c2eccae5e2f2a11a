// The largest image and the most threads that a render takes.
#pragma once

inline constexpr int kLargestSide = 16384;
inline constexpr int kMostThreads = 1024;
