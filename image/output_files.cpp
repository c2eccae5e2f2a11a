#include "image/output_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <random>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace {

// As many links as the kernel follows in one path.
constexpr int kMostLinks = 40;
constexpr int kCleanedSignals[] = {SIGINT, SIGTERM};

// The temporary names of the run being written. Some of them may not exist yet or any more;
// removing those does nothing.
std::atomic<const std::vector<std::string>*> temporaryNames{nullptr};

extern "C" void RemoveTemporariesAndEnd(int signal) {
  if (const std::vector<std::string>* names = temporaryNames.load()) {
    for (const std::string& name : *names)
      unlink(name.c_str());
  }
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

// While it lives, SIGINT and SIGTERM remove the temporary names before they end the program,
// as they would have ended it; a signal that the program ignores stays ignored.
class SignalCleanup {
 public:
  explicit SignalCleanup(const std::vector<std::string>& names) {
    temporaryNames.store(&names);
    struct sigaction action {};
    action.sa_handler = RemoveTemporariesAndEnd;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < std::size(kCleanedSignals); ++i) {
      sigaction(kCleanedSignals[i], nullptr, &previous[i]);
      if (previous[i].sa_handler != SIG_IGN) sigaction(kCleanedSignals[i], &action, nullptr);
    }
  }
  ~SignalCleanup() {
    for (std::size_t i = 0; i < std::size(kCleanedSignals); ++i)
      sigaction(kCleanedSignals[i], &previous[i], nullptr);
    temporaryNames.store(nullptr);
  }
  SignalCleanup(const SignalCleanup&) = delete;
  SignalCleanup& operator=(const SignalCleanup&) = delete;

 private:
  struct sigaction previous[std::size(kCleanedSignals)]{};
};

std::string ErrorText(int error) {
  return std::generic_category().message(error);
}

// A short name that no other run uses, in folder; short, so that it fits wherever the output's
// own name fits.
std::string TemporaryName(const std::filesystem::path& folder) {
  static std::mt19937_64 random{std::random_device{}()};
  char suffix[17];
  std::snprintf(suffix, sizeof(suffix), "%016llx", static_cast<unsigned long long>(random()));
  return (folder / (".areashadows-" + std::to_string(getpid()) + "-" + suffix)).string();
}

// One output on its way: its stream, and the name it takes before it is renamed into place.
struct StagedFile {
  const OutputFile* output = nullptr;
  std::filesystem::path target;
  std::FILE* stream = nullptr;
  bool unnamed = false;  // an O_TMPFILE, until it is linked under its temporary name
};

[[noreturn]] void Fail(const StagedFile& file, const std::string& message) {
  throw std::runtime_error("cannot write " + file.output->path + ": " + message);
}

// Refuses to replace what is not a regular file: a device, a pipe, a socket.
void CheckTarget(const StagedFile& file) {
  struct stat status {};
  if (stat(file.target.c_str(), &status) == 0 && !S_ISREG(status.st_mode))
    Fail(file, "it is not a regular file");
}

// Opens an unnamed file in the target's folder or, where the file system has none, the
// temporary name.
void Open(StagedFile& file, const std::string& temporary) {
  std::filesystem::path folder = file.target.parent_path();
  if (folder.empty()) folder = ".";
  int fd = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  file.unnamed = fd >= 0;
  if (fd < 0) fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) Fail(file, ErrorText(errno));
  file.stream = fdopen(fd, "wb");
  if (file.stream == nullptr) {
    const int error = errno;
    close(fd);
    Fail(file, ErrorText(error));
  }
}

// Writes the whole file and puts it on the disk, so that the rename never shows a file whose
// data the disk has not got.
void Write(const StagedFile& file) {
  std::string error = file.output->write(file.stream);
  if (error.empty() && (std::fflush(file.stream) != 0 || fsync(fileno(file.stream)) != 0))
    error = ErrorText(errno);
  if (!error.empty()) Fail(file, error);
}

// Gives an unnamed file its temporary name, through /proc when the process may not link a
// descriptor directly.
void Link(StagedFile& file, const std::string& temporary) {
  if (!file.unnamed) return;
  const int fd = fileno(file.stream);
  const std::string procPath = "/proc/self/fd/" + std::to_string(fd);
  if (linkat(AT_FDCWD, procPath.c_str(), AT_FDCWD, temporary.c_str(), AT_SYMLINK_FOLLOW) != 0 &&
      linkat(fd, "", AT_FDCWD, temporary.c_str(), AT_EMPTY_PATH) != 0) {
    Fail(file, ErrorText(errno));
  }
  file.unnamed = false;
}

// The outputs of one run on their way, and what is left of them when the run fails: every
// stream closed and every temporary name removed.
class Staging {
 public:
  Staging(std::span<const OutputFile> outputs, const std::vector<std::string>& temporaries)
      : files(outputs.size()), temporaries(temporaries) {
    for (std::size_t i = 0; i < outputs.size(); ++i) {
      files[i].output = &outputs[i];
      files[i].target = OutputTarget(outputs[i].path);
    }
  }
  ~Staging() {
    for (const StagedFile& file : files) {
      if (file.stream != nullptr) std::fclose(file.stream);
    }
    for (const std::string& name : temporaries)
      unlink(name.c_str());
  }
  Staging(const Staging&) = delete;
  Staging& operator=(const Staging&) = delete;

  std::vector<StagedFile> files;
  const std::vector<std::string>& temporaries;
};

}  // namespace

OutputFile TextFile(const std::string& path, const std::string& text) {
  return {path, [&text](std::FILE* file) -> std::string {
            const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
            return written ? "" : "the file could not be written";
          }};
}

std::filesystem::path OutputTarget(const std::string& path) {
  std::filesystem::path target = path;
  std::error_code error;
  for (int i = 0; i < kMostLinks && std::filesystem::is_symlink(target, error); ++i) {
    const std::filesystem::path link = std::filesystem::read_symlink(target, error);
    if (error) break;
    target = link.is_absolute() ? link : target.parent_path() / link;
  }
  return target;
}

void WriteOutputs(std::span<const OutputFile> outputs) {
  std::vector<std::string> temporaries;
  for (const OutputFile& output : outputs)
    temporaries.push_back(TemporaryName(OutputTarget(output.path).parent_path()));
  // The signals' cleanup outlives the staging, whose end removes the names.
  const SignalCleanup cleanup(temporaries);
  Staging staging(outputs, temporaries);
  std::vector<StagedFile>& files = staging.files;
  for (std::size_t i = 0; i < files.size(); ++i) {
    CheckTarget(files[i]);
    Open(files[i], staging.temporaries[i]);
    Write(files[i]);
  }
  for (std::size_t i = 0; i < files.size(); ++i)
    Link(files[i], staging.temporaries[i]);
  for (std::size_t i = 0; i < files.size(); ++i) {
    CheckTarget(files[i]);
    if (std::rename(staging.temporaries[i].c_str(), files[i].target.c_str()) != 0)
      Fail(files[i], ErrorText(errno));
  }
}
