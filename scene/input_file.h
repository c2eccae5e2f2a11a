// Reading the files that a scene is made of, within bounds: a path that names a device or a pipe
// could be read forever, and a huge file would take all memory.
#pragma once

#include <cstddef>
#include <string>

// The whole of the regular file at path, at most largest bytes. Throws SceneError naming
// shownName when the file is missing, is not a regular file, is larger or cannot be read.
std::string ReadInputFile(const std::string& path, const std::string& shownName,
                          std::size_t largest);
