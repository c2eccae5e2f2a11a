// The host's validity interval of animated values, in ticks.
#pragma once

#include <algorithm>

using TimeValue = int;

// The host counts time in ticks, 4800 to the second: a whole number of ticks per frame at 24,
// 25, 30, 48, 50 or 60 frames per second.
inline constexpr TimeValue TIME_TICKSPERSEC = 4800;

inline constexpr TimeValue TIME_NegInfinity = static_cast<TimeValue>(0x80000000);
inline constexpr TimeValue TIME_PosInfinity = 0x7FFFFFFF;

class Interval {
 public:
  // An empty interval.
  constexpr Interval() : start(0), end(-1) {}
  constexpr Interval(TimeValue start, TimeValue end) : start(start), end(end) {}

  constexpr TimeValue Start() const { return start; }
  constexpr TimeValue End() const { return end; }
  constexpr bool Empty() const { return end < start; }

  // Narrows this interval to its overlap with other.
  Interval& operator&=(const Interval& other) {
    start = std::max(start, other.start);
    end = std::min(end, other.end);
    return *this;
  }
  constexpr bool operator==(const Interval&) const = default;

 private:
  TimeValue start, end;
};

inline constexpr Interval FOREVER(TIME_NegInfinity, TIME_PosInfinity);
