/*
 * Turns a list of keys and a frame into a value, and a frame into a host time. The public
 * overloads share one template, which holds the end values outside the keys, finds the two keys
 * around a frame by binary search and blends them channel by channel. It reads the first and last
 * key unchecked, so a caller must rule out an empty list first.
 */
#include "scene/scene_keys.h"

#include <algorithm>
#include <cmath>

namespace {

float Between(float a, float b, float s) {
  return a + (b - a) * s;
}

Point3 Between(const Point3& a, const Point3& b, float s) {
  return Point3(Between(a.x, b.x, s), Between(a.y, b.y, s), Between(a.z, b.z, s));
}

Color Between(const Color& a, const Color& b, float s) {
  return Color(Between(a.r, b.r, s), Between(a.g, b.g, s), Between(a.b, b.b, s));
}

template <class T>
T Interpolated(const Keys<T>& keys, int frame) {
  if (frame <= keys.front().frame) return keys.front().value;
  if (frame >= keys.back().frame) return keys.back().value;
  // The frame now lies strictly between the first and last keys, so both after and after - 1
  // exist. With keys at 0, 10 and 20, frame 10 finds the key at 20, and before is the key at 10.
  const auto after = std::upper_bound(keys.begin(), keys.end(), frame,
                                      [](int f, const Key<T>& key) { return f < key.frame; });
  const Key<T>& before = *(after - 1);
  // A key's own value, not a + 0 × (b - a), which would turn a -0 into +0.
  if (before.frame == frame) return before.value;
  // Frames differ by at most 2 × kLargestFrame, which single precision holds exactly.
  const float s =
      static_cast<float>(frame - before.frame) / static_cast<float>(after->frame - before.frame);
  return Between(before.value, after->value, s);
}

}  // namespace

float ValueAt(const Keys<float>& keys, int frame) {
  return Interpolated(keys, frame);
}

Point3 ValueAt(const Keys<Point3>& keys, int frame) {
  return Interpolated(keys, frame);
}

Color ValueAt(const Keys<Color>& keys, int frame) {
  return Interpolated(keys, frame);
}

TimeValue FrameTime(int frame, double fps) {
  // Each time is found from frame 0, so rounding does not add up over frames: at 7 fps, frame 1 is
  // 685.71 ticks, rounded to 686.
  return static_cast<TimeValue>(std::lround(static_cast<double>(frame) * TIME_TICKSPERSEC / fps));
}
