// The host's colour: three single-precision channels, 1 being full transmission.
#pragma once

class Color {
 public:
  float r, g, b;

  Color() = default;
  constexpr Color(float r, float g, float b) : r(r), g(g), b(b) {}
  bool operator==(const Color&) const = default;
};
static_assert(sizeof(Color) == 12);
