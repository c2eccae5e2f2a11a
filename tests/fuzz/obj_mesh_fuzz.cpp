// The OBJ loader on any bytes: a mesh fit to render, its corners within the bounds of scene
// numbers, or a SceneError; never a crash, a hang or another exception. The loader reads files, so
// each input is an anonymous in-memory file (memfd) reached by its /proc path: nothing is written
// to disk and the loader runs unchanged.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "scene/obj_mesh.h"
#include "scene/scene_error.h"
#include "scene/scene_values.h"
#include "tests/fuzz/finding_checks.h"

namespace {

// An in-memory file holding the input, closed when it goes.
class MemoryFile {
 public:
  MemoryFile(const std::uint8_t* data, std::size_t size) : fd(memfd_create("input.obj", 0)) {
    if (fd < 0 || write(fd, data, size) != static_cast<ssize_t>(size)) {
      std::perror("obj_mesh_fuzz: memfd");
      std::abort();
    }
  }
  ~MemoryFile() { close(fd); }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  std::string Path() const { return "/proc/self/fd/" + std::to_string(fd); }

 private:
  int fd;
};

// The loader checks the coordinates of the file's lines and tinyobjloader reads them: a corner
// out of bounds is a line that the two read differently.
void CheckBounds(const TriangleMesh& mesh) {
  for (const Point3& p : mesh.positions) {
    for (int axis = 0; axis < 3; ++axis) {
      if (!SceneValueProblem(p[axis]).empty()) Finding("a corner is beyond the bounds");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const MemoryFile file(data, size);
  try {
    const TriangleMesh mesh = LoadObjMesh(file.Path(), "input.obj");
    CheckMesh(mesh);
    CheckBounds(mesh);
  } catch (const SceneError&) {
  }
  return 0;
}
