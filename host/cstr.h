// The host's text class.
#pragma once

#include <string>

// Holds text in a std::string; a null pointer becomes empty text, which isNull() reports as null.
class CStr {
 public:
  CStr() = default;
  CStr(const char* text) : text(text ? text : "") {}

  const char* data() const { return text.c_str(); }
  bool isNull() const { return text.empty(); }
  bool operator==(const CStr&) const = default;

 private:
  std::string text;
};
