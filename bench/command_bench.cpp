// The whole `areashadows render` command on the default scene at 1920x1080, from the program's
// start to its exit, as a user runs it (the areashadows beside this program):
//
// - BM_CommandOneThread: --threads 1;
// - BM_CommandAllCores: one thread per core, the command's default;
// - BM_CommandSideBySide: as many one-thread commands at once as there are cores, timed until the
//   last ends: what the machine itself loses when every core is busy (shared caches, memory,
//   clock, neighbours), which no threading of the renderer can win back;
// - BM_ContactSheet: `render --contact-sheet` at the same size, the five modes on one thread per
//   core and their sheet;
// - BM_FramesInOneCommand: the 48 frames of examples/softening.json at 1280x720 as one
//   `render --frames 1-48`, which reads the scene and opens the module once;
// - BM_FramesOneCommandEach: the same 48 frames as 48 commands `render --frames N`, one after
//   another, each reading the scene and opening the module for itself.
//
// The two frame cases count, beside their wall time, the sum of their frames' render times as
// the frames' --stats-json files give them (render_s).
//
// After the runs it prints the speed-up from one thread to all cores, against the core count,
// the speed-up that the side-by-side runs leave possible, and the 48 frames of one command
// against those of 48, in render time and in wall time. Each figure is the median of interleaved
// repetitions:
//
//   build/bin/command_bench --benchmark_repetitions=7 --benchmark_enable_random_interleaving=true
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/median_reporter.h"
#include "render/render_limits.h"

extern char** environ;

namespace {

// The cores this process may run on, as taskset or a container's quota allows.
int Cores() {
  return DefaultThreadCount();
}

std::filesystem::path Program() {
  return std::filesystem::canonical("/proc/self/exe").parent_path() / "areashadows";
}

// Starts areashadows with the given words after its name and its standard output discarded;
// answers its process id.
pid_t Spawn(const std::vector<std::string>& after) {
  const std::string program = Program().string();
  std::vector<std::string> words = {program};
  words.insert(words.end(), after.begin(), after.end());
  std::vector<char*> argv;
  for (std::string& word : words)
    argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int failed = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) throw std::runtime_error("cannot start " + program);
  return pid;
}

// Starts `areashadows render --width 1920 --height 1080` with the given further words.
pid_t Start(const std::vector<std::string>& options) {
  std::vector<std::string> words = {"render", "--width", "1920", "--height", "1080"};
  words.insert(words.end(), options.begin(), options.end());
  return Spawn(words);
}

void Wait(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error("areashadows render failed");
}

std::string OutputPath(int index) {
  return (std::filesystem::temp_directory_path() /
          ("command_bench_" + std::to_string(getpid()) + "_" + std::to_string(index) + ".png"))
      .string();
}

// `commands` commands of `threads` threads each, at once.
void RunCommands(benchmark::State& state, int commands, int threads) {
  for (auto _ : state) {
    std::vector<pid_t> running;
    for (int i = 0; i < commands; ++i)
      running.push_back(Start({"--threads", std::to_string(threads), "--out", OutputPath(i)}));
    for (pid_t pid : running)
      Wait(pid);
  }
  for (int i = 0; i < commands; ++i)
    std::filesystem::remove(OutputPath(i));
  // For bench/figures, whose own count of the cores could differ from Cores() under a quota.
  state.counters["commands"] = commands;
  state.counters["renderThreads"] = threads;
}

void BM_CommandOneThread(benchmark::State& state) {
  RunCommands(state, 1, 1);
}
BENCHMARK(BM_CommandOneThread)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

void BM_CommandAllCores(benchmark::State& state) {
  RunCommands(state, 1, Cores());
}
BENCHMARK(BM_CommandAllCores)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

void BM_CommandSideBySide(benchmark::State& state) {
  RunCommands(state, Cores(), 1);
}
BENCHMARK(BM_CommandSideBySide)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

void BM_ContactSheet(benchmark::State& state) {
  for (auto _ : state)
    Wait(Start({"--contact-sheet", OutputPath(0)}));
  std::filesystem::remove(OutputPath(0));
}
BENCHMARK(BM_ContactSheet)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

constexpr int kFrames = 48;

// A folder of this process's own for a frame case's files, empty.
std::filesystem::path FramesFolder() {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("command_bench_frames_" + std::to_string(getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directory(folder);
  return folder;
}

// The words of `render` on the animated example at 1280x720, its frames' pictures and figures
// into folder.
std::vector<std::string> FramesCommand(const std::filesystem::path& folder,
                                       const std::string& frames) {
  return {"render",       SOFTENING_SCENE,
          "--width",      "1280",
          "--height",     "720",
          "--frames",     frames,
          "--out",        (folder / "frame.####.png").string(),
          "--stats-json", (folder / "frame.####.json").string()};
}

// A frame's render time, the "seconds" of its --stats-json file.
double RenderSeconds(const std::filesystem::path& folder, int frame) {
  char name[32];
  std::snprintf(name, sizeof name, "frame.%04d.json", frame);
  std::ifstream in(folder / name);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string key = "\"seconds\":";
  const std::size_t at = text.find(key);
  if (at == std::string::npos) throw std::runtime_error("no seconds in " + std::string(name));
  return std::stod(text.substr(at + key.size()));
}

// Runs frames, and counts the sum of the 48 frames' render times.
template <typename Frames>
void RunFrames(benchmark::State& state, Frames frames) {
  const std::filesystem::path folder = FramesFolder();
  for (auto _ : state)
    frames(folder);
  double seconds = 0.0;
  for (int frame = 1; frame <= kFrames; ++frame)
    seconds += RenderSeconds(folder, frame);
  state.counters["render_s"] = seconds;
  std::filesystem::remove_all(folder);
}

void BM_FramesInOneCommand(benchmark::State& state) {
  RunFrames(state, [](const std::filesystem::path& folder) {
    Wait(Spawn(FramesCommand(folder, "1-" + std::to_string(kFrames))));
  });
}
BENCHMARK(BM_FramesInOneCommand)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

void BM_FramesOneCommandEach(benchmark::State& state) {
  RunFrames(state, [](const std::filesystem::path& folder) {
    for (int frame = 1; frame <= kFrames; ++frame)
      Wait(Spawn(FramesCommand(folder, std::to_string(frame))));
  });
}
BENCHMARK(BM_FramesOneCommandEach)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double one = reporter.Median("BM_CommandOneThread");
  const double all = reporter.Median("BM_CommandAllCores");
  const double sideBySide = reporter.Median("BM_CommandSideBySide");
  const int cores = Cores();
  if (one > 0.0 && all > 0.0) {
    std::printf("%d cores: one thread %.3f s, all cores %.3f s, speed-up %.2f (%.2f x the cores)\n",
                cores, one, all, one / all, one / all / cores);
  }
  if (one > 0.0 && sideBySide > 0.0) {
    std::printf(
        "%d one-thread commands side by side: %.3f s, each %.2f x as long as alone; the "
        "speed-up they leave possible %.2f (%.2f x the cores)\n",
        cores, sideBySide, sideBySide / one, cores * one / sideBySide, one / sideBySide);
  }
  const double rangeWall = reporter.Median("BM_FramesInOneCommand");
  const double eachWall = reporter.Median("BM_FramesOneCommandEach");
  const double rangeRender = reporter.MedianCounter("BM_FramesInOneCommand", "render_s");
  const double eachRender = reporter.MedianCounter("BM_FramesOneCommandEach", "render_s");
  if (rangeWall > 0.0 && eachWall > 0.0 && eachRender > 0.0) {
    std::printf(
        "%d frames at 1280x720, one command against %d: rendering %.3f s / %.3f s = %.3f, in all "
        "%.3f s / %.3f s = %.3f; outside rendering %.3f s against %.3f s (%.4f s a command)\n",
        kFrames, kFrames, rangeRender, eachRender, rangeRender / eachRender, rangeWall, eachWall,
        rangeWall / eachWall, rangeWall - rangeRender, eachWall - eachRender,
        (eachWall - eachRender) / kFrames);
  }
  benchmark::Shutdown();
  return 0;
}
