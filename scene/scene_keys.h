// Keyed values of a scene: a field may hold keys (frame, value) instead of one value. Between two
// keys the value moves linearly; before the first key and after the last it holds theirs.
#pragma once

#include <vector>

#include "host/color.h"
#include "host/interval.h"
#include "host/point3.h"

// Keys lie at frames -kLargestFrame..kLargestFrame and renders at 0..kLargestFrame: at any frame
// rate a scene may have, every such frame's time fits the host's clock.
inline constexpr int kLargestFrame = 400000;

// A scene's frames per second: from one a second to one a tick.
inline constexpr double kDefaultFramesPerSecond = 24;
inline constexpr double kFewestFramesPerSecond = 1;
inline constexpr double kMostFramesPerSecond = TIME_TICKSPERSEC;

template <class T>
struct Key {
  int frame;
  T value;
};

// In increasing frame order, no two at one frame; an empty list keys nothing.
template <class T>
using Keys = std::vector<Key<T>>;

// The value that keys, at least one, give at frame: at a key's frame its value as it is; between
// keys a and b, a + (b - a) × s per channel with s = (frame - a's frame) / (b's frame - a's
// frame), every step in single precision; before the first key its value, after the last its.
float ValueAt(const Keys<float>& keys, int frame);
Point3 ValueAt(const Keys<Point3>& keys, int frame);
Color ValueAt(const Keys<Color>& keys, int frame);

// The host's time of frame at fps frames per second: frame × 4800 / fps ticks, to the nearest
// tick, which is exact wherever fps divides 4800. The one place where frames become time.
TimeValue FrameTime(int frame, double fps);
