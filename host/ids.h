// The host's class, super class and interface identifiers.
#pragma once

#include <cstdint>

using SClass_ID = std::uint32_t;

// The host's super class of shadow types.
inline constexpr SClass_ID SHADOW_TYPE_CLASS_ID = 4304;

class Class_ID {
 public:
  constexpr Class_ID(std::uint32_t a, std::uint32_t b) : a(a), b(b) {}
  constexpr std::uint32_t PartA() const { return a; }
  constexpr std::uint32_t PartB() const { return b; }
  constexpr bool operator==(const Class_ID&) const = default;

 private:
  std::uint32_t a, b;
};

class Interface_ID {
 public:
  constexpr Interface_ID(std::uint32_t a, std::uint32_t b) : a(a), b(b) {}
  constexpr std::uint32_t PartA() const { return a; }
  constexpr std::uint32_t PartB() const { return b; }
  constexpr bool operator==(const Interface_ID&) const = default;

 private:
  std::uint32_t a, b;
};
