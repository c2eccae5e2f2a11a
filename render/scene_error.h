// A scene or a file that it names cannot be used: the message names the file and the field or
// line at fault, on one line ("scene.json: objects[2].radius: must be a positive number").
#pragma once

#include <stdexcept>
#include <string>

class SceneError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
