#include "app/farm_command.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "app/render_command.h"
#include "app/report_failure.h"
#include "image/image_files.h"
#include "image/output_files.h"
#include "render/failure.h"
#include "render/frame_list.h"
#include "render/light_settings.h"
#include "render/render_limits.h"
#include "scene/default_scene.h"
#include "scene/gltf_scene.h"

extern char** environ;

const char kFarmRules[] = R"(
The farm renders each frame as tiles, one array task of Slurm per tile, into a work folder beside
the outputs, .areashadows-farm-NAME, which also holds the job scripts and Slurm's logs; a merge
job, started once every task has succeeded, pastes each frame's tiles into its output with
oiiotool, one task per frame, and removes them. Paths must be the same on the cluster's nodes as here. Frames whose
output exists are skipped, so the same command run again renders only the frames still missing.
sbatch (Debian's package slurm-client) and oiiotool (openimageio-tools) must be on PATH, except
for --dry-run.
)";

namespace {

using Clock = std::chrono::steady_clock;

// Tile names number frames with at least this many digits when the output's name has no run of
// '#' to say how many.
constexpr int kFrameDigits = 4;

// One process of a tool, run with an argument vector, and what it printed.
struct ToolRun {
  int status = 0;
  std::string out;
  std::string err;
};

// Runs args[0], found on PATH, with no shell in between and no standard input, and waits for it.
ToolRun RunTool(const std::vector<std::string>& args) {
  int outPipe[2], errPipe[2];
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
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(outPipe[1]);
  close(errPipe[1]);
  ToolRun run;
  if (spawned == 0) {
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
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  return run;
}

// The first line that a tool printed on stderr, or its status when it printed nothing.
std::string ToolComplaint(const ToolRun& run) {
  const std::string line = run.err.substr(0, run.err.find('\n'));
  return line.empty() ? "exit status " + std::to_string(run.status) : line;
}

bool OnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string_view folders = path != nullptr ? path : "";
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

// Throws, naming the Debian package that provides it, when tool is not on PATH.
void RequireTool(const std::string& tool, const std::string& use, const std::string& package) {
  if (!OnPath(tool)) {
    throw std::runtime_error(tool + " is not on PATH: the farm " + use + " (Debian's package " +
                             package + ")");
  }
}

// text as one word of a POSIX shell: in single quotes, each ' closed, escaped and reopened.
std::string ShellQuote(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

// text as a word of a command line that a user reads: quoted only when the shell would change it.
std::string ShellWord(const std::string& text) {
  const bool plain = !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 ||
           std::strchr("%+,-./:=@_", c) != nullptr;
  });
  return plain ? text : ShellQuote(text);
}

std::string CommandLine(const std::vector<std::string>& args) {
  std::string line;
  for (const std::string& arg : args)
    line += (line.empty() ? "" : " ") + ShellWord(arg);
  return line;
}

struct TileGrid {
  int columns = 1;
  int rows = 1;
};

TileGrid ParseTiles(const std::string& text, int width, int height) {
  const std::size_t x = text.find('x');
  TileGrid grid;
  const auto number = [&text](std::size_t begin, std::size_t end, int& value) {
    const char* first = text.data() + begin;
    const char* last = text.data() + end;
    return begin < end && std::from_chars(first, last, value).ptr == last &&
           std::isdigit(static_cast<unsigned char>(*first)) != 0;
  };
  if (x == std::string::npos || !number(0, x, grid.columns) ||
      !number(x + 1, text.size(), grid.rows)) {
    throw UsageError("--tiles: '" + text + "' is not COLUMNSxROWS, such as 2x2");
  }
  if (grid.columns < 1 || grid.rows < 1)
    throw UsageError("--tiles: '" + text + "': the columns and the rows must be 1 or more");
  if (grid.columns > width) {
    throw UsageError("--tiles: " + std::to_string(grid.columns) + " columns are more than the " +
                     std::to_string(width) + " pixels of the image's width");
  }
  if (grid.rows > height) {
    throw UsageError("--tiles: " + std::to_string(grid.rows) + " rows are more than the " +
                     std::to_string(height) + " pixels of the image's height");
  }
  return grid;
}

// sbatch's options that the farm sets itself, and why a user may not.
struct OwnOption {
  const char* name;
  char letter;  // its one-letter form, or 0
  const char* why;
};

constexpr OwnOption kOwnOptions[] = {
    {"array", 'a', "the farm makes the array"},
    {"dependency", 'd', "the farm chains the merge to the render job"},
    {"kill-on-invalid-dep", 0, "the farm chains the merge to the render job"},
    {"chdir", 'D', "the jobs run in the work folder"},
    {"output", 'o', "the logs go into the work folder"},
    {"error", 'e', "the logs go into the work folder"},
    {"wrap", 0, "the farm submits its own scripts"},
    {"cpus-per-task", 'c', "use the farm's --cpus-per-task"},
    {"partition", 'p', "use the farm's --partition"},
    {"time", 't', "use the farm's --time"},
};

void CheckSbatchArg(const std::string& arg) {
  if (arg.size() < 2 || arg[0] != '-') {
    throw UsageError("--sbatch-arg: '" + arg +
                     "' is not an option of sbatch; give each as one word, such as "
                     "--sbatch-arg=--account=NAME");
  }
  for (const OwnOption& own : kOwnOptions) {
    const std::string name = std::string("--") + own.name;
    const bool isLong = arg == name || arg.rfind(name + "=", 0) == 0;
    const bool isShort = own.letter != 0 && arg[1] == own.letter;
    if (isLong || isShort) throw UsageError("--sbatch-arg: '" + arg + "' is not taken: " + own.why);
  }
}

void CheckOptions(const ClassDesc2& classDesc, const FarmCommandOptions& options) {
  if (options.scene && options.scene->empty()) throw UsageError("the scene file name is empty");
  CheckShadingOptions(options.width, options.height, options.spp, options.mode, options.query);
  if (options.cpusPerTask) CheckRange("--cpus-per-task", *options.cpusPerTask, 1, kMostThreads);
  if (options.waitTimeout) CheckRange("--wait-timeout", *options.waitTimeout, 1, 1 << 30);
  // Refused as the tasks' renders would refuse them.
  for (const std::string& setting : options.settings)
    ParseLightSetting(classDesc, setting);
  if (options.partition && options.partition->empty())
    throw UsageError("--partition: the name is empty");
  if (options.time && options.time->empty()) throw UsageError("--time: the time is empty");
  for (const std::string& arg : options.sbatchArgs)
    CheckSbatchArg(arg);
}

// One task of the array: a tile of a frame.
struct Task {
  int frame;
  int column, row;
  int x0, y0, x1, y1;  // the region, half-open, from the top left
  std::string tile;    // its file in the work folder
};

std::string TileName(const Task& task) {
  return std::to_string(task.column) + "x" + std::to_string(task.row);
}

// Everything the farm submits, made from the options before anything is written.
struct FarmPlan {
  std::filesystem::path program;
  std::optional<std::filesystem::path> module;  // absolute; none: the program's own
  std::optional<std::filesystem::path> scene;
  std::filesystem::path pattern;  // absolute
  std::filesystem::path work;     // the work folder
  std::string jobName;
  TileGrid grid;
  std::vector<int> frames;             // those to render, in the list's order
  std::vector<int> existing;           // those skipped, as their output exists
  std::map<int, std::string> outputs;  // each frame's file, its links followed
  std::vector<Task> tasks;             // by array index
};

// The output's name without its extension and its run of '#', for names of jobs, which Slurm's
// listings show in few columns: letters, digits and ._- only.
std::string JobName(const std::string& stem) {
  std::string name;
  for (const char c : stem) {
    if (c == '#') continue;
    name += std::isalnum(static_cast<unsigned char>(c)) != 0 || std::strchr("._-", c) ? c : '_';
  }
  while (!name.empty() && std::strchr("._-", name.back()) != nullptr)
    name.pop_back();
  return name.empty() ? "frames" : name;
}

FarmPlan MakePlan(const ClassDesc2& classDesc, const FarmCommandOptions& options) {
  FarmPlan plan;
  const std::vector<int> frames = ParseFrames(options.frames);
  if (options.out.empty()) throw UsageError("--out: the file name is empty");
  if (FormatOf(options.out) != ImageFormat::exr) {
    throw UsageError("--out: " + options.out +
                     ": the file name must end in .exr, as only EXR tiles merge into their frame "
                     "bit for bit");
  }
  CheckFrameNumberRuns("--out", options.out, frames.size());
  // One folder holds every frame, and the work folder beside them.
  const std::string name = std::filesystem::path(options.out).filename().string();
  if (options.out.substr(0, options.out.size() - name.size()).find('#') != std::string::npos) {
    throw UsageError("--out: " + options.out +
                     ": the run of # that numbers the frames must be in the file name");
  }
  plan.grid = ParseTiles(options.tiles, options.width, options.height);
  const Scene scene =
      options.scene ? LoadSceneFile(classDesc, *options.scene) : DefaultScene(classDesc);
  if (options.scene) plan.scene = std::filesystem::absolute(*options.scene).lexically_normal();
  // A setting for one light must find it in the scene, as the tasks' renders would.
  std::vector<LightSetting> settings;
  for (const std::string& setting : options.settings)
    settings.push_back(ParseLightSetting(classDesc, setting));
  SettingsByLight(scene, options.scene.value_or("the default scene"), settings);
  plan.program = std::filesystem::read_symlink("/proc/self/exe");
  if (options.module) plan.module = std::filesystem::absolute(*options.module).lexically_normal();
  CheckNameFits("--out", options.out);
  plan.pattern = std::filesystem::absolute(options.out).lexically_normal();
  const std::filesystem::path folder = plan.pattern.parent_path();
  if (!std::filesystem::is_directory(folder))
    throw UsageError("--out: there is no folder " + folder.string());
  // The work folder's name has no '#', which would number the tiles' frames a second time.
  const std::string stem = plan.pattern.stem().string();
  std::string workName = stem;
  if (const std::size_t run = stem.find('#'); run != std::string::npos)
    workName.replace(run, stem.find_first_not_of('#', run) - run, "frames");
  plan.work = folder / (".areashadows-farm-" + workName);
  if (std::filesystem::exists(plan.work) && !std::filesystem::is_directory(plan.work))
    throw UsageError("--out: the farm's work folder " + plan.work.string() + " is not a folder");
  plan.jobName = JobName(stem);

  for (const int frame : frames) {
    const std::string path = FrameFileName(plan.pattern.string(), frame);
    const std::filesystem::path target = OutputTarget(path);
    if (std::filesystem::is_regular_file(target)) {
      plan.existing.push_back(frame);
    } else if (std::filesystem::exists(target)) {
      throw UsageError("--out: " + path + " is not a regular file");
    } else {
      plan.frames.push_back(frame);
      plan.outputs[frame] = target.string();
    }
  }

  const std::size_t run = name.find('#');
  const std::size_t digits =
      run == std::string::npos ? kFrameDigits : name.find_first_not_of('#', run) - run;
  const std::string tilePattern = "frame." + std::string(digits, '#') + ".tile.";
  const long long width = options.width, height = options.height;
  for (const int frame : plan.frames) {
    for (int row = 0; row < plan.grid.rows; ++row) {
      for (int column = 0; column < plan.grid.columns; ++column) {
        Task task{frame, column, row, 0, 0, 0, 0, ""};
        task.x0 = static_cast<int>(width * column / plan.grid.columns);
        task.x1 = static_cast<int>(width * (column + 1) / plan.grid.columns);
        task.y0 = static_cast<int>(height * row / plan.grid.rows);
        task.y1 = static_cast<int>(height * (row + 1) / plan.grid.rows);
        task.tile = FrameFileName(tilePattern, frame) + TileName(task) + ".exr";
        plan.tasks.push_back(task);
      }
    }
  }
  return plan;
}

// The array job's script: the table from the array index to the tile and one render.
std::string RenderScript(const FarmPlan& plan, const FarmCommandOptions& options) {
  std::ostringstream script;
  script << "#!/bin/bash\n"
         << "# One tile of one frame of " << plan.pattern.string() << "\n"
         << "# per task of this array job, as the table says; written by areashadows farm.\n"
         << "set -eu\n"
         << "work=" << ShellQuote(plan.work.string()) << "\n"
         << "case \"${SLURM_ARRAY_TASK_ID-}\" in\n";
  for (std::size_t i = 0; i < plan.tasks.size(); ++i) {
    const Task& task = plan.tasks[i];
    script << "  " << i << ") frame=" << task.frame << " region=" << task.x0 << ',' << task.y0
           << ',' << task.x1 << ',' << task.y1 << " tile=" << task.tile << " ;;\n";
  }
  script
      << R"sh(  *) echo "render.sh: no task '${SLURM_ARRAY_TASK_ID-}' in the table" >&2; exit 2 ;;
esac
)sh"
      << "exec " << ShellQuote(plan.program.string()) << " render";
  if (plan.scene) script << ' ' << ShellQuote(plan.scene->string());
  script << " \\\n  --frames \"$frame\" --region \"$region\" --out \"$work/$tile\""
         << " \\\n  --width " << options.width << " --height " << options.height << " --seed "
         << options.seed << " --spp " << options.spp << " --query " << options.query;
  if (options.cpusPerTask) script << " --threads " << *options.cpusPerTask;
  if (!options.mode.empty()) script << " --mode " << ShellQuote(options.mode);
  if (plan.module) script << " --module " << ShellQuote(plan.module->string());
  for (const std::string& setting : options.settings)
    script << " \\\n  --set " << ShellQuote(setting);
  script << "\n";
  return script.str();
}

// The merge job's script: each frame's tiles pasted into its output, one frame per task of the
// merge's array job, side by side on as many cores as Slurm gives; run by hand, outside Slurm, it
// merges every frame in turn.
std::string MergeScript(const FarmPlan& plan) {
  std::ostringstream script;
  script << R"sh(#!/bin/bash
# Pastes a frame's tiles into its output once the array job has rendered them all, one frame
# per task of this array job as the table says, or every frame when run outside Slurm;
# written by areashadows farm. oiiotool writes each output under a temporary name in its
# folder, which is then renamed, so that an output is whole or missing; the tiles are
# removed only then. A task fails when its frame does.
set -u
)sh"
         << "work=" << ShellQuote(plan.work.string()) << "\n"
         << R"sh(cd -- "$work" || exit 1
failed=0

# merge FRAME OUTPUT TILE...: the tiles, foreground first. The last, cropped to the full
# frame, is the background that each of the others in turn is pasted onto at its own
# place; the output keeps its header and channel names. Wildcards and {expressions} are
# off, so that oiiotool takes every name as it is.
merge() {
  local frame=$1 output=$2 temp i pastes=()
  shift 2
  temp="$(dirname -- "$output")/.areashadows-merge-${SLURM_JOB_ID:-$$}-$(basename -- "$output")"
  for ((i = 1; i < $#; ++i)); do pastes+=(--paste -); done
  if oiiotool --wildcardoff --evaloff --nosoftwareattrib "$@" --croptofull "${pastes[@]}" \
      -o "$temp" && mv -f -- "$temp" "$output"; then
    rm -f -- "$@"
    echo "merge.sh: frame $frame: $output"
  else
    rm -f -- "$temp"
    echo "merge.sh: frame $frame: its tiles could not be merged into $output" >&2
    failed=1
  fi
}

merge_task() {
  case $1 in
)sh";
  const std::size_t perFrame = plan.tasks.size() / std::max<std::size_t>(plan.frames.size(), 1);
  for (std::size_t f = 0; f < plan.frames.size(); ++f) {
    const int frame = plan.frames[f];
    script << "  " << f << ") merge " << frame << ' ' << ShellQuote(plan.outputs.at(frame));
    for (std::size_t t = perFrame; t-- > 0;)
      script << " \\\n    " << plan.tasks[f * perFrame + t].tile;
    script << " ;;\n";
  }
  script << R"sh(  *) echo "merge.sh: no task '$1' in the table" >&2; failed=1 ;;
  esac
}

if [[ -n ${SLURM_ARRAY_TASK_ID-} ]]; then
  merge_task "$SLURM_ARRAY_TASK_ID"
else
)sh"
         << "  for ((task = 0; task < " << plan.frames.size()
         << "; ++task)); do merge_task \"$task\"; done\nfi\nexit \"$failed\"\n";
  return script.str();
}

std::filesystem::path RenderScriptPath(const FarmPlan& plan) {
  return plan.work / "render.sh";
}
std::filesystem::path MergeScriptPath(const FarmPlan& plan) {
  return plan.work / "merge.sh";
}
std::filesystem::path JobsFile(const FarmPlan& plan) {
  return plan.work / "jobs";
}

// Where the farm's --partition, --time and --sbatch-arg go, for both jobs.
void AddSiteOptions(const FarmCommandOptions& options, std::vector<std::string>& args) {
  if (options.partition) args.push_back("--partition=" + *options.partition);
  if (options.time) args.push_back("--time=" + *options.time);
  args.insert(args.end(), options.sbatchArgs.begin(), options.sbatchArgs.end());
}

std::vector<std::string> RenderSubmission(const FarmPlan& plan, const FarmCommandOptions& options) {
  std::vector<std::string> args = {"sbatch",
                                   "--parsable",
                                   "--job-name=" + plan.jobName + ".render",
                                   "--array=0-" + std::to_string(plan.tasks.size() - 1),
                                   "--chdir=" + plan.work.string(),
                                   "--output=render-%A_%a.out"};
  // Without a count, each task has a whole node and renders on all of its cores.
  args.push_back(options.cpusPerTask ? "--cpus-per-task=" + std::to_string(*options.cpusPerTask)
                                     : "--exclusive");
  AddSiteOptions(options, args);
  args.push_back(RenderScriptPath(plan).string());
  return args;
}

// Without --kill-on-invalid-dep, a failed task would leave the merge waiting for ever.
std::vector<std::string> MergeSubmission(const FarmPlan& plan, const FarmCommandOptions& options,
                                         const std::string& renderJob) {
  std::vector<std::string> args = {"sbatch",
                                   "--parsable",
                                   "--job-name=" + plan.jobName + ".merge",
                                   "--array=0-" + std::to_string(plan.frames.size() - 1),
                                   "--dependency=afterok:" + renderJob,
                                   "--kill-on-invalid-dep=yes",
                                   "--chdir=" + plan.work.string(),
                                   "--output=merge-%A_%a.out"};
  AddSiteOptions(options, args);
  args.push_back(MergeScriptPath(plan).string());
  return args;
}

// Frames as a user writes them: runs of consecutive frames as ranges ("1-3,7").
std::string FrameListText(const std::vector<int>& frames) {
  std::string text;
  for (std::size_t i = 0; i < frames.size();) {
    std::size_t end = i + 1;
    while (end < frames.size() && frames[end] == frames[end - 1] + 1)
      ++end;
    if (!text.empty()) text += ',';
    text += std::to_string(frames[i]);
    if (end - i > 1) text += "-" + std::to_string(frames[end - 1]);
    i = end;
  }
  return text;
}

std::string Summary(const FarmPlan& plan) {
  return std::to_string(plan.frames.size()) + (plan.frames.size() == 1 ? " frame" : " frames") +
         " (" + FrameListText(plan.frames) + ") of " + std::to_string(plan.grid.columns) + "x" +
         std::to_string(plan.grid.rows) + " tiles, " + std::to_string(plan.tasks.size()) +
         " render tasks, into " + plan.pattern.string();
}

// sbatch --parsable prints the job's number, then ";CLUSTER" on a federation.
std::string Submit(const std::vector<std::string>& args, const char* what) {
  const ToolRun run = RunTool(args);
  const std::string id = run.out.substr(0, run.out.find_first_of(";\n"));
  if (run.status != 0 || id.empty() || id.find_first_not_of("0123456789") != std::string::npos)
    throw std::runtime_error(std::string("sbatch did not take the ") + what + ": " +
                             ToolComplaint(run));
  return id;
}

// A job's fields as scontrol show job --oneliner prints them, one record per line; the values
// that the farm reads hold no spaces.
std::string Field(const std::string& record, const std::string& key) {
  std::size_t at = 0;
  while ((at = record.find(key + "=", at)) != std::string::npos) {
    if (at == 0 || record[at - 1] == ' ') {
      const std::size_t begin = at + key.size() + 1;
      return record.substr(begin, record.find(' ', begin) - begin);
    }
    at += key.size();
  }
  return "";
}

bool Succeeded(const std::string& state) {
  return state == "COMPLETED";
}

bool Failed(const std::string& state) {
  static const std::set<std::string> failures = {"FAILED",    "CANCELLED",     "TIMEOUT",
                                                 "NODE_FAIL", "OUT_OF_MEMORY", "BOOT_FAIL",
                                                 "DEADLINE",  "PREEMPTED",     "SPECIAL_EXIT"};
  return failures.count(state) != 0;
}

bool Ended(const std::string& state) {
  return Succeeded(state) || Failed(state);
}

// A job's records from scontrol, or none when Slurm no longer knows the job.
struct JobRecords {
  bool known = true;
  std::vector<std::string> lines;
  std::string error;  // scontrol could not answer, for now
};

JobRecords ShowJob(const std::string& job) {
  const ToolRun run = RunTool({"scontrol", "--oneliner", "show", "job", job});
  JobRecords records;
  if (run.status != 0) {
    records.known = run.err.find("Invalid job id") == std::string::npos;
    records.error = ToolComplaint(run);
    return records;
  }
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty()) records.lines.push_back(line);
  }
  return records;
}

// The task indexes of an ArrayTaskId: "3", "4-7", "1,3,5-7", with a "%N" limit after them.
std::vector<std::size_t> TaskIndexes(const std::string& text) {
  std::vector<std::size_t> indexes;
  std::istringstream items(text.substr(0, text.find('%')));
  for (std::string item; std::getline(items, item, ',');) {
    std::size_t first = 0, last = 0;
    const std::size_t dash = item.find('-');
    const char* begin = item.data();
    const char* end = item.data() + item.size();
    if (dash == std::string::npos) {
      if (std::from_chars(begin, end, first).ptr != end) continue;
      last = first;
    } else if (std::from_chars(begin, begin + dash, first).ptr != begin + dash ||
               std::from_chars(begin + dash + 1, end, last).ptr != end) {
      continue;
    }
    for (std::size_t i = first; i <= last; ++i)
      indexes.push_back(i);
  }
  return indexes;
}

// An array job as --wait follows it: each task's last known state.
struct ArrayJob {
  std::string id;
  std::vector<std::string> states;
  bool known = true;  // false once Slurm has forgotten the job, after it ended

  bool AllEnded() const { return !known || std::all_of(states.begin(), states.end(), Ended); }
  std::size_t Count(bool (*in)(const std::string&)) const {
    return std::count_if(states.begin(), states.end(), in);
  }

  // Reads the tasks' states; answers why scontrol could not, or nothing.
  std::string Update() {
    if (!known) return "";
    const JobRecords records = ShowJob(id);
    known = records.known;
    for (const std::string& line : records.lines) {
      for (const std::size_t index : TaskIndexes(Field(line, "ArrayTaskId"))) {
        if (index < states.size()) states[index] = Field(line, "JobState");
      }
    }
    return records.error;
  }
};

// The two jobs of one submission: a task per tile, and a merge task per frame.
struct FarmJobs {
  ArrayJob render, merge;
  std::string problem;  // why scontrol could not answer, while it cannot

  void Update() {
    problem = render.Update();
    const std::string mergeProblem = merge.Update();
    if (problem.empty()) problem = mergeProblem;
  }
};

// The last line that a task wrote to its log, which says why it failed; empty when there is none.
std::string LastLine(const std::filesystem::path& log) {
  constexpr std::streamoff kTail = 4096;
  std::ifstream in(log, std::ios::binary | std::ios::ate);
  if (!in) return "";
  const std::streamoff size = in.tellg();
  in.seekg(std::max<std::streamoff>(size - kTail, 0));
  std::string tail((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  while (!tail.empty() && (tail.back() == '\n' || tail.back() == '\r'))
    tail.pop_back();
  return tail.substr(tail.find_last_of('\n') + 1);
}

std::size_t MergedFrames(const FarmPlan& plan) {
  std::size_t merged = 0;
  for (const auto& [frame, output] : plan.outputs)
    merged += std::filesystem::is_regular_file(output) ? 1 : 0;
  return merged;
}

// How long --wait sleeps between looks at the jobs, after following them for a while: a twentieth
// of that, from a fifth of a second up to two seconds, so that a short farm's end is seen at
// once and a long one's costs the controller little, within 5 % of its time.
Clock::duration PollInterval(Clock::duration followed) {
  return std::clamp<Clock::duration>(followed / 20, std::chrono::milliseconds(200),
                                     std::chrono::seconds(2));
}

// Names each task of a job that did not complete, with the last line of its log; answers how
// many there were. what(i) says what task i did.
template <typename What>
std::size_t PrintUnfinished(const FarmPlan& plan, const ArrayJob& job, const char* log, What what) {
  std::size_t unfinished = 0;
  for (std::size_t i = 0; i < job.states.size(); ++i) {
    const std::string& state = job.states[i];
    if (Succeeded(state)) continue;
    ++unfinished;
    const std::filesystem::path path =
        plan.work / (log + ("-" + job.id + "_" + std::to_string(i) + ".out"));
    const std::string why = LastLine(path);
    std::cerr << "areashadows: " << what(i) << ": " << (state.empty() ? "ended unseen" : state)
              << (why.empty() ? "" : ": " + why) << "; log " << path.string() << std::endl;
  }
  return unfinished;
}

// Follows the jobs until they end, or until the timeout; answers the command's exit status.
int Follow(const FarmPlan& plan, const FarmCommandOptions& options, FarmJobs& jobs) {
  const bool terminal = isatty(STDERR_FILENO) != 0;
  const std::string ids = jobs.render.id + " and " + jobs.merge.id;
  std::cout << "areashadows: following jobs " << ids << "; stopping with Ctrl-C leaves them running"
            << std::endl;
  const Clock::time_point start = Clock::now();
  std::string shown;
  for (;;) {
    jobs.Update();
    const std::size_t failed = jobs.render.Count(Failed);
    std::string line = "areashadows: frames merged " + std::to_string(MergedFrames(plan)) + "/" +
                       std::to_string(plan.frames.size()) + ", tasks done " +
                       std::to_string(jobs.render.Count(Succeeded)) + "/" +
                       std::to_string(plan.tasks.size());
    if (failed > 0) line += ", " + std::to_string(failed) + " failed";
    if (!jobs.problem.empty()) line += " (scontrol: " + jobs.problem + ")";
    if (line != shown) {
      std::cerr << (terminal ? "\r\033[K" : "") << line << (terminal ? "" : "\n") << std::flush;
      shown = line;
    }
    if (jobs.render.AllEnded() && jobs.merge.AllEnded()) break;
    if (options.waitTimeout && Clock::now() - start >= std::chrono::seconds(*options.waitTimeout)) {
      if (terminal) std::cerr << "\n";
      throw std::runtime_error("the jobs " + ids + " are still running after " +
                               std::to_string(*options.waitTimeout) + " s; they go on (squeue -j " +
                               jobs.render.id + "," + jobs.merge.id + ")");
    }
    std::this_thread::sleep_for(PollInterval(Clock::now() - start));
  }
  if (terminal) std::cerr << "\n";

  // The merge starts only once every task has succeeded.
  const std::size_t merged = MergedFrames(plan);
  if (merged == plan.frames.size() &&
      (!jobs.merge.known || jobs.merge.Count(Succeeded) == plan.frames.size())) {
    std::cout << "areashadows: merged " << merged << (merged == 1 ? " frame" : " frames")
              << " into " << plan.pattern.string() << std::endl;
    return kExitOk;
  }
  const std::size_t failed = PrintUnfinished(plan, jobs.render, "render", [&](std::size_t i) {
    const Task& task = plan.tasks[i];
    return "task " + std::to_string(i) + " (frame " + std::to_string(task.frame) + ", tile " +
           TileName(task) + ")";
  });
  std::string why =
      std::to_string(failed) + " of " + std::to_string(plan.tasks.size()) + " tasks failed";
  if (failed == 0) {
    const std::size_t unmerged = PrintUnfinished(plan, jobs.merge, "merge", [&](std::size_t i) {
      return "the merge of frame " + std::to_string(plan.frames[i]) + " (task " +
             std::to_string(i) + " of merge job " + jobs.merge.id + ")";
    });
    why = "the merge of " + std::to_string(unmerged) + " of " + std::to_string(plan.frames.size()) +
          " frames failed";
  }
  PrintFailure(why + "; " + std::to_string(merged) + " of " + std::to_string(plan.frames.size()) +
               " frames merged; the same command renders the missing ones again");
  return kExitFailure;
}

// Refuses to submit while a submission for the same outputs is queued or running, which would
// render its frames twice and race its merge.
void CheckNoRunningJobs(const FarmPlan& plan) {
  std::ifstream in(JobsFile(plan));
  std::string render, merge;
  if (!(in >> render >> merge) || !OnPath("squeue")) return;
  const ToolRun run = RunTool({"squeue", "--noheader", "--jobs=" + render + "," + merge});
  if (run.status == 0 && run.out.find_first_not_of(" \n") != std::string::npos) {
    throw std::runtime_error("the jobs " + render + " and " + merge + " of an earlier farm into " +
                             plan.pattern.string() +
                             " are still queued or running; wait for them or scancel them");
  }
}

void PrintDryRun(const FarmPlan& plan, const FarmCommandOptions& options,
                 const std::string& renderScript, const std::string& mergeScript) {
  std::cout << "areashadows: a dry run, which writes and submits nothing: " << Summary(plan) << "\n"
            << CommandLine(RenderSubmission(plan, options)) << "\n"
            << CommandLine(MergeSubmission(plan, options, "RENDER_JOB")) << "\n"
            << "==> " << RenderScriptPath(plan).string() << " <==\n"
            << renderScript << "==> " << MergeScriptPath(plan).string() << " <==\n"
            << mergeScript << std::flush;
}

int RunFarm(ClassDesc2& classDesc, const FarmCommandOptions& options) {
  CheckOptions(classDesc, options);
  const FarmPlan plan = MakePlan(classDesc, options);
  if (!plan.existing.empty()) {
    std::cout << "areashadows: skipping " << plan.existing.size()
              << (plan.existing.size() == 1 ? " frame" : " frames")
              << " whose output exists: " << FrameListText(plan.existing) << std::endl;
  }
  if (plan.frames.empty()) {
    std::cout << "areashadows: every frame of " << plan.pattern.string()
              << " exists; nothing to submit" << std::endl;
    return kExitOk;
  }
  const std::string renderScript = RenderScript(plan, options);
  const std::string mergeScript = MergeScript(plan);
  if (options.dryRun) {
    PrintDryRun(plan, options, renderScript, mergeScript);
    return kExitOk;
  }

  RequireTool("sbatch", "submits its jobs with Slurm's sbatch", "slurm-client");
  RequireTool("oiiotool", "merges the tiles with OpenImageIO's oiiotool", "openimageio-tools");
  if (options.wait) RequireTool("scontrol", "follows its jobs with scontrol", "slurm-client");
  CheckNoRunningJobs(plan);

  std::filesystem::create_directory(plan.work);
  const OutputFile scripts[] = {TextFile(RenderScriptPath(plan).string(), renderScript),
                                TextFile(MergeScriptPath(plan).string(), mergeScript)};
  WriteOutputs(scripts);
  FarmJobs jobs;
  jobs.render.id = Submit(RenderSubmission(plan, options), "render job");
  try {
    jobs.merge.id = Submit(MergeSubmission(plan, options, jobs.render.id), "merge job");
  } catch (...) {
    // Tiles that nothing would merge are not worth rendering.
    if (OnPath("scancel")) RunTool({"scancel", jobs.render.id});
    throw;
  }
  const std::string ids = jobs.render.id + " " + jobs.merge.id + "\n";
  const OutputFile jobsFile[] = {TextFile(JobsFile(plan).string(), ids)};
  WriteOutputs(jobsFile);
  std::cout << "areashadows: submitted " << Summary(plan) << ": render job " << jobs.render.id
            << ", merge job " << jobs.merge.id << "; scripts, tiles and logs in "
            << plan.work.string() << std::endl;
  if (!options.wait) return kExitOk;
  jobs.render.states.assign(plan.tasks.size(), "");
  jobs.merge.states.assign(plan.frames.size(), "");
  return Follow(plan, options, jobs);
}

}  // namespace

int RunFarmCommand(ClassDesc2& classDesc, const FarmCommandOptions& options) {
  try {
    return RunFarm(classDesc, options);
  } catch (...) {
    return ReportFailure();
  }
}
