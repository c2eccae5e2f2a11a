/*
 * Reads a whole file into a string through a POSIX descriptor and holds it to the size limit
 * twice: first against the size that fstat reports, then after each chunk.
 */
#include "scene/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "scene/scene_error.h"

namespace {

// Closes the descriptor however the read ends.
struct OpenFile {
  int fd;
  ~OpenFile() {
    if (fd >= 0) close(fd);
  }
};

[[noreturn]] void CannotRead(const std::string& shownName, int error) {
  throw SceneError(shownName + ": cannot read the file: " + std::generic_category().message(error));
}

[[noreturn]] void TooLarge(const std::string& shownName, std::size_t largest) {
  // Whole MiB, rounded down: a limit of 1 << 30 bytes reads as 1024 MiB.
  throw SceneError(shownName + ": is larger than " + std::to_string(largest >> 20) + " MiB");
}

}  // namespace

std::string ReadInputFile(const std::string& path, const std::string& shownName,
                          std::size_t largest) {
  // Without O_NONBLOCK, opening a pipe would wait for a writer.
  const OpenFile file{open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
  if (file.fd < 0) CannotRead(shownName, errno);
  struct stat status {};
  // Asking the open descriptor, not the path, makes the check cover the very file that is read
  // below.
  if (fstat(file.fd, &status) != 0 || !S_ISREG(status.st_mode))
    throw SceneError(shownName + ": is not a regular file");
  if (static_cast<std::size_t>(status.st_size) > largest) TooLarge(shownName, largest);

  // The file may grow while it is read.
  std::string text;
  text.reserve(static_cast<std::size_t>(status.st_size));
  char chunk[1 << 16];
  while (true) {
    const ssize_t count = read(file.fd, chunk, sizeof(chunk));
    if (count == 0) return text;
    // A signal came before any data did; nothing is lost by reading again.
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) CannotRead(shownName, errno);
    text.append(chunk, static_cast<std::size_t>(count));
    // Checked per chunk, so text outgrows the limit by at most one chunk of 64 KiB.
    if (text.size() > largest) TooLarge(shownName, largest);
  }
}
