#include "image/output_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <charconv>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <set>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

// As many links as the kernel follows in one path.
constexpr int kMostLinks = 40;
constexpr int kCleanedSignals[] = {SIGINT, SIGTERM};
// A run's names for its files besides their own: the prefix, the tag of the machine and process
// namespace it runs in, '-', the process id, '-' and as many hexadecimal digits.
constexpr std::string_view kNamePrefix = ".areashadows-";
constexpr std::size_t kNameDigits = 16;

// The names a run gives its files in their folders besides their own: each output's temporary
// name, and the backup name that keeps the file it replaces until the whole set is in place. All
// of them are removed when the run ends; some may not exist yet or any more, and removing those
// does nothing.
struct RunNames {
  std::vector<std::string> temporaries;
  std::vector<std::string> backups;
};

// What SIGINT and SIGTERM do to the run.
enum CommitState : int {
  kRemovable = 0,    // remove the names and end the program
  kCommitting = -1,  // outputs are being renamed into place: note the signal for the commit
  kEnding = -2,      // a signal is already removing the names and ending the program
  kClosed = -3,      // the run is over and its names are going: end the program at once
  // Above 0: the signal that came while the outputs were being renamed; the commit puts back the
  // files it replaced and then ends the program with it.
};

std::atomic<const RunNames*> runNames{nullptr};
std::atomic<int> commitState{kRemovable};

void RemoveNames(const RunNames& names) {
  for (const std::string& name : names.temporaries)
    unlink(name.c_str());
  for (const std::string& name : names.backups)
    unlink(name.c_str());
}

// A signal that comes during the commit is left to it: removing names there could leave some
// outputs replaced and others not, and only the thread that renames knows how far it has got.
extern "C" void RemoveNamesAndEnd(int signal) {
  int state = commitState.load();
  for (;;) {
    if (state > 0) return;
    const int next = state == kCommitting ? signal : state == kClosed ? kClosed : kEnding;
    if (state == kEnding || commitState.compare_exchange_weak(state, next)) break;
  }
  if (state == kCommitting) return;
  if (state == kRemovable) {
    if (const RunNames* names = runNames.load()) RemoveNames(*names);
  }
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

// While it lives, SIGINT and SIGTERM remove the run's names before they end the program, as they
// would have ended it; a signal that the program ignores stays ignored.
class SignalCleanup {
 public:
  explicit SignalCleanup(const RunNames& names) {
    runNames.store(&names);
    struct sigaction action {};
    action.sa_handler = RemoveNamesAndEnd;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < std::size(kCleanedSignals); ++i) {
      sigaction(kCleanedSignals[i], nullptr, &previous[i]);
      if (previous[i].sa_handler != SIG_IGN) sigaction(kCleanedSignals[i], &action, nullptr);
    }
  }
  // A handler that began before this may still be removing the names, on another thread: once it
  // has them, the program ends with its signal, so the names are not given back meanwhile.
  ~SignalCleanup() {
    int state = kRemovable;
    while (!commitState.compare_exchange_weak(state, kClosed)) {
      if (state == kEnding) pause();
      state = kRemovable;
    }
    for (std::size_t i = 0; i < std::size(kCleanedSignals); ++i)
      sigaction(kCleanedSignals[i], &previous[i], nullptr);
    runNames.store(nullptr);
    commitState.store(kRemovable);
  }
  SignalCleanup(const SignalCleanup&) = delete;
  SignalCleanup& operator=(const SignalCleanup&) = delete;

 private:
  struct sigaction previous[std::size(kCleanedSignals)]{};
};

std::string ErrorText(int error) {
  return std::generic_category().message(error);
}

std::filesystem::path FolderOf(const std::filesystem::path& target) {
  const std::filesystem::path folder = target.parent_path();
  return folder.empty() ? "." : folder;
}

// A short name that no other run uses, in folder; short, so that it fits wherever the output's
// own name fits.
std::string RunName(const std::filesystem::path& folder) {
  static std::mt19937_64 random{std::random_device{}()};
  char digits[kNameDigits + 1];
  std::snprintf(digits, sizeof(digits), "%016llx", static_cast<unsigned long long>(random()));
  return (folder / (RunNamePrefix(getpid()) + digits)).string();
}

// Whether name is a run's name for a file (as RunName gives it) of a process that no longer
// exists. A process that exists may be another run writing, and keeps its names; so do the names
// of other machines' and other containers' runs, which may share the folder and whose processes
// cannot be seen from here.
bool LeftByEndedRun(std::string_view name) {
  const std::string ours = RunNamePrefix(0);
  const std::string_view tag(ours.data(), ours.size() - 2);  // without the process id "0-"
  if (!name.starts_with(tag)) return false;
  const char* first = name.data() + tag.size();
  const char* last = name.data() + name.size();
  pid_t pid = 0;
  const auto [end, error] = std::from_chars(first, last, pid);
  if (error != std::errc() || pid <= 0) return false;
  if (static_cast<std::size_t>(last - end) != 1 + kNameDigits || *end != '-') return false;
  for (const char* digit = end + 1; digit < last; ++digit) {
    if (!(*digit >= '0' && *digit <= '9') && !(*digit >= 'a' && *digit <= 'f')) return false;
  }
  return pid != getpid() && kill(pid, 0) != 0 && errno == ESRCH;
}

// Removes from folder what runs killed outright (SIGKILL, a crash) left there: their names,
// regular files only, so that a link of such a name is never followed or removed.
void RemoveLeftovers(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::directory_iterator entry(folder, error);
  for (; !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
    std::error_code statusError;
    if (LeftByEndedRun(entry->path().filename().native()) &&
        entry->symlink_status(statusError).type() == std::filesystem::file_type::regular)
      unlink(entry->path().c_str());
  }
}

// One output on its way: its stream, the name it takes before it is renamed into place, and the
// name that keeps the file it replaces until the commit is done.
struct StagedFile {
  const OutputFile* output = nullptr;
  std::filesystem::path target;
  const std::string* temporary = nullptr;
  std::string* backup = nullptr;
  std::FILE* stream = nullptr;
  bool unnamed = false;   // an O_TMPFILE, until it is linked under its temporary name
  bool backedUp = false;  // the target existed, and its file is under the backup name too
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
void Open(StagedFile& file) {
  int fd = open(FolderOf(file.target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  file.unnamed = fd >= 0;
  if (fd < 0) fd = open(file.temporary->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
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
void Link(StagedFile& file) {
  if (!file.unnamed) return;
  const int fd = fileno(file.stream);
  const std::string procPath = "/proc/self/fd/" + std::to_string(fd);
  const char* name = file.temporary->c_str();
  if (linkat(AT_FDCWD, procPath.c_str(), AT_FDCWD, name, AT_SYMLINK_FOLLOW) != 0 &&
      linkat(fd, "", AT_FDCWD, name, AT_EMPTY_PATH) != 0) {
    Fail(file, ErrorText(errno));
  }
  file.unnamed = false;
}

// Keeps the file that the output replaces under the backup name too, so that a commit that
// cannot finish can put it back: a second link to it or, where the file system has no links, a
// copy on the disk.
void KeepOld(StagedFile& file) {
  const char* backup = file.backup->c_str();
  if (link(file.target.c_str(), backup) != 0) {
    if (errno == ENOENT) return;
    std::error_code error;
    std::filesystem::copy_file(file.target, backup, error);
    if (!error) {
      const int fd = open(backup, O_RDONLY | O_CLOEXEC);
      if (fd < 0 || fsync(fd) != 0) error.assign(errno, std::generic_category());
      if (fd >= 0) close(fd);
    }
    if (error) Fail(file, "its old file cannot be kept: " + error.message());
  }
  file.backedUp = true;
}

// Puts back the files that the first `count` outputs replaced, and removes the ones that were
// new; answers what could not be undone, empty when everything was. An old file that cannot be
// put back keeps its backup name.
std::string PutBack(std::vector<StagedFile>& files, std::size_t count) {
  std::string failures;
  for (std::size_t i = count; i-- > 0;) {
    StagedFile& file = files[i];
    const char* target = file.target.c_str();
    if (file.backedUp ? std::rename(file.backup->c_str(), target) == 0 : unlink(target) == 0)
      continue;
    failures += "; " + file.output->path + " stays new (" + ErrorText(errno) + ")";
    if (file.backedUp) {
      failures += ", its old file is " + *file.backup;
      file.backup->clear();
    }
  }
  return failures;
}

// Renames every output into place, first to last. An error, or SIGINT or SIGTERM, before the
// last is in place puts back the files already replaced; the signal then ends the program.
void Commit(std::vector<StagedFile>& files, const RunNames& names, const RenameStep& afterRename) {
  int state = kRemovable;
  if (!commitState.compare_exchange_strong(state, kCommitting))
    throw std::runtime_error("the run was interrupted");
  std::size_t renamed = 0;
  std::string error;
  try {
    for (StagedFile& file : files) {
      if (commitState.load() != kCommitting) break;
      CheckTarget(file);
      if (std::rename(file.temporary->c_str(), file.target.c_str()) != 0)
        Fail(file, ErrorText(errno));
      ++renamed;
      if (afterRename) afterRename(renamed);
    }
  } catch (const std::exception& failure) {
    error = failure.what();
  }
  state = kCommitting;
  if (error.empty() && commitState.compare_exchange_strong(state, kRemovable)) return;
  // Until the state is removable again no signal reads the names, and PutBack may change them.
  error += PutBack(files, renamed);
  const int signal = commitState.exchange(kRemovable);
  if (signal > 0) {
    RemoveNames(names);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    // Here only when this thread blocks the signal, which ends the program once it can.
    if (error.empty()) error = "the run was interrupted";
  }
  throw std::runtime_error(error);
}

// The outputs of one run on their way, and what is left of them when the run ends: every stream
// closed and every name of the run removed.
class Staging {
 public:
  Staging(std::span<const OutputFile> outputs, RunNames& names)
      : files(outputs.size()), names(names) {
    for (std::size_t i = 0; i < outputs.size(); ++i) {
      files[i].output = &outputs[i];
      files[i].target = OutputTarget(outputs[i].path);
      files[i].temporary = &names.temporaries[i];
      files[i].backup = &names.backups[i];
    }
  }
  ~Staging() {
    for (const StagedFile& file : files) {
      if (file.stream != nullptr) std::fclose(file.stream);
    }
    RemoveNames(names);
  }
  Staging(const Staging&) = delete;
  Staging& operator=(const Staging&) = delete;

  std::vector<StagedFile> files;
  const RunNames& names;
};

}  // namespace

std::string RunNamePrefix(pid_t pid) {
  // The machine's name and the process namespace's inode, hashed (FNV-1a) to eight digits.
  static const std::string tag = [] {
    char host[256] = "";
    gethostname(host, sizeof(host) - 1);
    struct stat space {};
    stat("/proc/self/ns/pid", &space);
    const std::string identity =
        std::string(host) + ":" + std::to_string(static_cast<unsigned long long>(space.st_ino));
    std::uint32_t hash = 2166136261u;
    for (const char c : identity)
      hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    char digits[9];
    std::snprintf(digits, sizeof(digits), "%08x", static_cast<unsigned>(hash));
    return std::string(kNamePrefix) + digits + "-";
  }();
  return tag + std::to_string(pid) + "-";
}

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

void WriteOutputs(std::span<const OutputFile> outputs, const RenameStep& afterRename) {
  RunNames names;
  std::set<std::filesystem::path> folders;
  for (const OutputFile& output : outputs) {
    const std::filesystem::path folder = FolderOf(OutputTarget(output.path));
    folders.insert(folder);
    names.temporaries.push_back(RunName(folder));
    names.backups.push_back(RunName(folder));
  }
  for (const std::filesystem::path& folder : folders)
    RemoveLeftovers(folder);
  // The signals' cleanup outlives the staging, whose end removes the names.
  const SignalCleanup cleanup(names);
  Staging staging(outputs, names);
  std::vector<StagedFile>& files = staging.files;
  for (StagedFile& file : files) {
    CheckTarget(file);
    Open(file);
    Write(file);
  }
  for (StagedFile& file : files)
    Link(file);
  for (StagedFile& file : files) {
    CheckTarget(file);
    KeepOld(file);
  }
  Commit(files, names, afterRename);
}
