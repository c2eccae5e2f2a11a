// The span over which both engines trace a shadow ray, and the directions that give it none.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <utility>

#include "tracer/blocking_rules.h"

namespace {

bool HasSpan(const Point3& direction) {
  ISectPacket packet(nullptr, nullptr, nullptr, 0.0f);
  packet.limitDistance = 10.0f;
  RaySpan span;
  return FindRaySpan({{0.3f, 10, 0.1f}, direction}, packet, span);
}

}  // namespace

// A component below about 2.6e-23 squares to 0, one of 1e-20 to a denormal, one of 1e20 to
// infinity; the origin's coordinates, which share the direction's registers, count for nothing.
TEST(RaySpanTest, ADirectionHasLengthWhenTheSquareOfAnyComponentIsNotZero) {
  const std::pair<float, bool> cases[] = {
      {1.0f, true}, {-1e-20f, true}, {1e20f, true}, {1e-30f, false}, {-0.0f, false}};
  for (int axis = 0; axis < 3; ++axis) {
    for (const auto& [component, hasLength] : cases) {
      Point3 direction(0, 0, 0);
      direction[axis] = component;
      EXPECT_EQ(HasSpan(direction), hasLength) << "axis " << axis << ", component " << component;
    }
  }
}

// Directions whose squares lie about the least float, some components 0: the span is found just
// when d . d, summed as the coplanar rule sums it, is not 0.
TEST(RaySpanTest, ADirectionHasLengthJustWhenItsDotProductWithItselfIsNotZero) {
  std::mt19937 random(20261231);
  std::uniform_real_distribution<float> exponent(-26.0f, -20.0f);
  std::bernoulli_distribution zero(0.3), negative(0.5);
  int withLength = 0;
  for (int i = 0; i < 20000; ++i) {
    Point3 d;
    for (int axis = 0; axis < 3; ++axis) {
      const float magnitude = zero(random) ? 0.0f : std::pow(10.0f, exponent(random));
      d[axis] = negative(random) ? -magnitude : magnitude;
    }
    const bool expected = Dot(d, d) != 0.0f;
    withLength += expected;
    ASSERT_EQ(HasSpan(d), expected) << d.x << " " << d.y << " " << d.z;
  }
  EXPECT_GT(withLength, 2000);
  EXPECT_LT(withLength, 18000);
}
