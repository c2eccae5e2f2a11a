/*
 * Starts a program with its output on two pipes, reads both until they end, then waits for it and
 * folds its exit or signal into one status. ToolComplaint picks a one-line message from that
 * result. OnPath and CommandLine start nothing.
 */
#include "app/tool_run.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string_view>

extern char** environ;

ToolRun RunTool(const std::vector<std::string>& args) {
  int outPipe[2], errPipe[2];
  // Close-on-exec keeps the pipe ends out of the new program; the copies that dup2 puts on its
  // stdout and stderr stay open.
  if (pipe2(outPipe, O_CLOEXEC) != 0) throw std::runtime_error("cannot make a pipe");
  if (pipe2(errPipe, O_CLOEXEC) != 0) {
    close(outPipe[0]);
    close(outPipe[1]);
    throw std::runtime_error("cannot make a pipe");
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
  std::vector<char*> argv;
  for (const std::string& arg : args)
    argv.push_back(const_cast<char*>(arg.c_str()));
  // args must hold at least the program's name, or argv[0] is this null.
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's write ends must close before the reading, or read would never report the end and
  // the loop would not finish.
  close(outPipe[1]);
  close(errPipe[1]);
  ToolRun run;
  if (spawned == 0) {
    // Both pipes are watched together: a program blocked on a full stderr would never end its
    // stdout if they were read in turn.
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* texts[2] = {&run.out, &run.err};
    for (int open = 2; open > 0;) {
      if (poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        break;
      }
      for (int i = 0; i < 2; ++i) {
        if (fds[i].fd < 0 || fds[i].revents == 0) continue;
        char buffer[4096];
        const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
        if (got > 0) {
          texts[i]->append(buffer, static_cast<std::size_t>(got));
        } else if (got == 0 || errno != EINTR) {
          // poll skips a negative descriptor; outPipe and errPipe keep the real number for the
          // close below.
          fds[i].fd = -1;
          --open;
        }
      }
    }
  }
  close(outPipe[0]);
  close(errPipe[0]);
  if (spawned != 0)
    throw std::runtime_error(args[0] + ": cannot be run: " + std::strerror(spawned));
  int raw = 0;
  while (waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
  }
  // A program killed by signal 9 gives 137, as in a shell.
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  return run;
}

std::string ToolComplaint(const ToolRun& run) {
  const std::string line = run.err.substr(0, run.err.find('\n'));
  return line.empty() ? "exit status " + std::to_string(run.status) : line;
}

bool OnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string_view folders = path != nullptr ? path : "";
  // With <= an empty last entry counts too: in "/bin:" the second start is 5, the size, and the
  // empty folder is searched as the current one.
  for (std::size_t start = 0; start <= folders.size();) {
    std::size_t end = std::min(folders.find(':', start), folders.size());
    const std::filesystem::path folder(folders.substr(start, end - start));
    const std::filesystem::path file = (folder.empty() ? "." : folder) / name;
    std::error_code error;
    if (std::filesystem::is_regular_file(file, error) && access(file.c_str(), X_OK) == 0)
      return true;
    start = end + 1;
  }
  return false;
}

std::string CommandLine(const std::vector<std::string>& args) {
  std::string line;
  for (const std::string& arg : args)
    line += (line.empty() ? "" : " ") + ShellWord(arg);
  return line;
}
