// Keyed values between and beyond their keys, in the single-precision order that the scene
// format documents, and frames as the host's time.
#include "scene/scene_keys.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(SceneKeysTest, HoldsOutsideTheKeysAndMovesLinearlyBetweenThem) {
  const Keys<float> keys = {{-10, 1.0f}, {0, 0.1f}, {3, 0.7f}};
  const struct {
    int frame;
    float value;
  } cases[] = {
      {-kLargestFrame, 1.0f},
      {-11, 1.0f},
      {-10, 1.0f},
      {-5, 1.0f + (0.1f - 1.0f) * 0.5f},
      {0, 0.1f},
      // a + (b - a) × s, 0.29999998, where a × (1 - s) + b × s would give 0.30000001.
      {1, 0.29999998f},
      {3, 0.7f},
      {kLargestFrame, 0.7f},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ValueAt(keys, c.frame), c.value) << "frame " << c.frame;
  EXPECT_EQ(ValueAt(Keys<float>{{5, 2.5f}}, -3), 2.5f);
}

TEST(SceneKeysTest, AKeysFrameGivesItsValueAsItIs) {
  // -0 + 0 × (b - a) would be +0.
  const float value = ValueAt(Keys<float>{{0, 1.0f}, {4, -0.0f}, {8, 2.0f}}, 4);
  EXPECT_EQ(value, 0.0f);
  EXPECT_TRUE(std::signbit(value));
}

TEST(SceneKeysTest, VectorsAndColoursMoveChannelByChannel) {
  const Keys<Point3> points = {{0, Point3(0, 10, -4)}, {4, Point3(4, -10, 4)}};
  EXPECT_EQ(ValueAt(points, 1), Point3(1, 5, -2));
  const Keys<Color> colours = {{10, Color(1, 0, 0.5f)}, {20, Color(0, 1, 0.5f)}};
  EXPECT_EQ(ValueAt(colours, 15), Color(0.5f, 0.5f, 0.5f));
}

TEST(SceneKeysTest, FramesAreTheHostsTicksAtTheFrameRate) {
  const struct {
    int frame;
    double fps;
    TimeValue ticks;
  } cases[] = {
      {0, 24, 0},
      {1, 24, 200},
      {-3, 24, -600},
      {1, 25, 192},
      {1, 30, 160},
      {1, 29.97, 160},  // 160.16
      {2, 7, 1371},     // 1371.43
      {1, 4800, 1},
      {kLargestFrame, 1, 1920000000},
      {-kLargestFrame, 1, -1920000000},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FrameTime(c.frame, c.fps), c.ticks) << c.frame << " at " << c.fps << " fps";
}

}  // namespace
