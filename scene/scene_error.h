// A scene or a file that it names cannot be used: the message names the file and the field or
// line at fault, on one line ("scene.json: objects[2].radius: must be a positive number").
#pragma once

#include <stdexcept>
#include <string>

class SceneError : public std::runtime_error {
 public:
  // A NUL byte of a name or word that the message quotes is shown as \0, since the message is
  // printed as a C string, which would end there.
  explicit SceneError(const std::string& message) : std::runtime_error(WithoutNul(message)) {}

 private:
  static std::string WithoutNul(const std::string& text) {
    std::string shown;
    for (char c : text)
      shown += c == '\0' ? std::string("\\0") : std::string(1, c);
    return shown;
  }
};
