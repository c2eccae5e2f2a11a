/*
 * Formats numbers through std::to_chars, and widens a float by reparsing its decimal text.
 */
#include "scene/float_text.h"

#include <charconv>
#include <cstdlib>

namespace {

template <typename T>
std::string ToChars(T value) {
  // The longest shortest-form double, such as -2.2250738585072014e-308, takes 24 characters.
  char text[64];
  const std::to_chars_result result = std::to_chars(text, text + sizeof(text), value);
  return std::string(text, result.ptr);
}

}  // namespace

std::string ShortestText(float f) {
  return ToChars(f);
}

std::string ShortestText(double d) {
  return ToChars(d);
}

double ShortestDouble(float f) {
  return std::strtod(ShortestText(f).c_str(), nullptr);
}
