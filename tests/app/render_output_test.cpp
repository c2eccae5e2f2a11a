// The render command's output files: written through links and under the longest names, never
// seen half-written, not even when the program is killed while it writes them; and the runs
// that cannot start their threads.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "tests/fixtures/render/render_run.h"

namespace {

using nlohmann::json;

// A floor under one light, seen from above: cheap to shade, so that a picture large enough to
// take a while to write is soon rendered.
std::string FloorScene() {
  const json scene = {{"camera",
                       {{"type", "orthographic"},
                        {"position", {0, 0, 10}},
                        {"target", {0, 0, 0}},
                        {"up", {0, 1, 0}},
                        {"width", 100}}},
                      {"lights",
                       {{{"type", "point"},
                         {"position", {0, 0, 50}},
                         {"target", {0, 0, 0}},
                         {"shadow", {{"shadow_Mode", 0}}}}}},
                      {"objects", {{{"type", "plane"}, {"size", {400, 400}}}}}};
  return scene.dump();
}

TEST(RenderOutputTest, WritesThroughALinkAndUnderTheLongestName) {
  const RenderFolder folder;
  WriteText(folder / "target.png", "the old picture");
  std::filesystem::create_symlink("target.png", folder / "out.png");
  // The longest name that a file may have: 255 bytes.
  const std::string longName = std::string(251, 'x') + ".pfm";

  const ProgramRun run =
      folder.Run("render --width 8 --height 8 --out out.png --attenuation " + longName);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(std::filesystem::is_symlink(folder / "out.png"));
  EXPECT_EQ(ReadPng(folder / "target.png").width, 8);
  EXPECT_EQ(ReadPfm(folder / longName).width, 8);
  EXPECT_EQ(folder.Files(), (std::vector<std::string>{"out.png", "target.png", longName}));
}

TEST(RenderOutputTest, AThreadThatCannotStartEndsTheRunWithStatusOne) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers' shadow memory does not fit a limit on the address space";
#endif
  const RenderFolder folder;
  // 3 GB of address space hold the program but not 1024 stacks of 8 MB.
  const ProgramRun run = folder.Run("render --width 64 --height 64 --threads 1024 --out out.png",
                                    "ulimit -v 3000000 &&");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(Lines(run.err), 1) << run.err;
  EXPECT_NE(run.err.find("areashadows: cannot start render thread "), std::string::npos) << run.err;
  EXPECT_EQ(folder.Files(), std::vector<std::string>{});
}

// Under a cap on the address space a 4K render to OpenEXR runs out at one of many points, as
// the caps and the runs differ: the render threads, Embree's pool starting its workers (on the
// program's thread or on a worker's own), OpenEXR's pool or the frame's buffers. Each ends the
// run with one line and status 1, never an abort, and leaves nothing behind.
TEST(RenderOutputTest, RunningOutOfAddressSpaceEndsTheRunWithStatusOne) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers' shadow memory does not fit a limit on the address space";
#endif
  const RenderFolder folder;
  for (const char* kilobytes : {"204800", "250000", "300000", "400000", "500000", "700000"}) {
    for (int attempt = 0; attempt < 3; ++attempt) {
      SCOPED_TRACE(std::string("ulimit -v ") + kilobytes + ", attempt " + std::to_string(attempt));
      const ProgramRun run = folder.Run("render --width 3840 --height 2160 --out out.exr",
                                        std::string("ulimit -v ") + kilobytes + " &&");
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(Lines(run.err), 1) << run.err;
      const bool told = run.err.starts_with("areashadows: cannot start ") ||
                        run.err == "areashadows: out of memory\n";
      EXPECT_TRUE(told) << run.err;
      EXPECT_EQ(folder.Files(), std::vector<std::string>{});
    }
  }
}

// Starts areashadows with args inside folder, its stdout and stderr thrown away.
pid_t Start(const RenderFolder& folder, std::vector<std::string> args) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  std::filesystem::current_path(folder.path);
  std::freopen("/dev/null", "w", stdout);
  std::freopen("/dev/null", "w", stderr);
  std::vector<char*> argv = {const_cast<char*>(AREASHADOWS_PROGRAM)};
  for (std::string& arg : args)
    argv.push_back(arg.data());
  argv.push_back(nullptr);
  execv(AREASHADOWS_PROGRAM, argv.data());
  _exit(127);
}

// Whether the process has a file open in folder other than its scene: an output that it is
// writing.
bool WritesInto(pid_t pid, const std::filesystem::path& folder) {
  std::error_code error;
  const std::filesystem::path fds = "/proc/" + std::to_string(pid) + "/fd";
  for (const auto& entry : std::filesystem::directory_iterator(fds, error)) {
    const std::filesystem::path target = std::filesystem::read_symlink(entry.path(), error);
    if (target.parent_path() == folder && target.filename() != "scene.json") return true;
  }
  return false;
}

class RenderSignalTest : public testing::TestWithParam<int> {};

TEST_P(RenderSignalTest, ARunKilledWhileItWritesLeavesTheOldOutputs) {
  const int signal = GetParam();
  const RenderFolder folder;
  WriteText(folder / "scene.json", FloorScene());
  WriteText(folder / "out.png", "the old picture");
  WriteText(folder / "out.pfm", "the old attenuation");

  const pid_t pid = Start(folder, {"render", "scene.json", "--width", "2048", "--height", "2048",
                                   "--out", "out.png", "--attenuation", "out.pfm"});
  ASSERT_GT(pid, 0);
  const std::filesystem::path where = std::filesystem::canonical(folder.path);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  bool writing = false;
  while (!writing && std::chrono::steady_clock::now() < deadline) {
    writing = WritesInto(pid, where);
    if (!writing) std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  kill(pid, signal);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(writing) << "the run never wrote its outputs";

  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "status " << status;
  EXPECT_EQ(folder.Files(), (std::vector<std::string>{"out.pfm", "out.png", "scene.json"}));
  EXPECT_EQ(ReadText(folder / "out.png"), "the old picture");
  EXPECT_EQ(ReadText(folder / "out.pfm"), "the old attenuation");
}

INSTANTIATE_TEST_SUITE_P(Signals, RenderSignalTest, testing::Values(SIGINT, SIGTERM, SIGKILL),
                         [](const testing::TestParamInfo<int>& info) {
                           return std::string(sigabbrev_np(info.param));
                         });

}  // namespace
