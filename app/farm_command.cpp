/*
 * Takes the farm from its options to an exit status. RunFarm checks the options, has MakePlan turn
 * them into frames and tasks, then either prints a dry run or writes the scripts and submits a
 * render array and a merge array that depends on it. The order of the plan's vectors gives the
 * array indices, so a task's state, log and message are all found by one index. Both job ids go
 * into a jobs file, which a later run reads before it submits. Failures travel as exceptions to
 * RunFarmCommand, except those of tasks, which Follow reports itself.
 */
#include "app/farm_command.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <thread>

#include "app/farm_plan.h"
#include "app/farm_scripts.h"
#include "app/render_command.h"
#include "app/report_failure.h"
#include "app/slurm_jobs.h"
#include "app/tool_run.h"
#include "image/output_files.h"
#include "render/failure.h"
#include "render/light_settings.h"
#include "render/render_limits.h"

// The extern declaration in the header gives this constant external linkage; a const array at
// namespace scope would otherwise be visible in this file only. The text begins and ends with a
// line break.
const char kFarmRules[] = R"(
The farm renders each frame as tiles, one array task of Slurm per tile, into a work folder beside
the outputs, .areashadows-farm-NAME, which also holds the job scripts and Slurm's logs; a merge
job, started once every task has succeeded, pastes each frame's tiles into its output with
oiiotool, one task per frame, and removes them. Paths must be the same on the cluster's nodes as
here. Frames whose output exists are skipped, so the same command run again renders only the
frames still missing. sbatch (Debian's package slurm-client) and oiiotool (openimageio-tools)
must be on PATH, except for --dry-run.
)";

namespace {

using Clock = std::chrono::steady_clock;

// Throws, naming the Debian package that provides it, when tool is not on PATH.
void RequireTool(const std::string& tool, const std::string& use, const std::string& package) {
  if (!OnPath(tool)) {
    throw std::runtime_error(tool + " is not on PATH: the farm " + use + " (Debian's package " +
                             package + ")");
  }
}

// sbatch's options that the farm sets itself, and why a user may not.
struct OwnOption {
  // Written without its dashes, which CheckSbatchArg puts in front.
  const char* name;
  char letter;  // its one-letter form, or 0
  const char* why;
};

// When the farm starts to set another option of sbatch, that option needs an entry here, or a
// user's --sbatch-arg could set it a second time.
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
  // An option and its value given as two words fail here on the second: NAME has no dash. The
  // length test must come first, as the short form below reads arg[1].
  if (arg.size() < 2 || arg[0] != '-') {
    throw UsageError("--sbatch-arg: '" + arg +
                     "' is not an option of sbatch; give each as one word, such as "
                     "--sbatch-arg=--account=NAME");
  }
  for (const OwnOption& own : kOwnOptions) {
    const std::string name = std::string("--") + own.name;
    // The name must be the whole word or end at '=', so --time and --time=10 are refused while
    // --time-min=5 passes.
    const bool isLong = arg == name || arg.rfind(name + "=", 0) == 0;
    // The second character alone decides, which catches a value joined to the letter, as in -t10.
    // A long option has '-' there, which is no entry's letter, and entries with letter 0 are left
    // out.
    const bool isShort = own.letter != 0 && arg[1] == own.letter;
    if (isLong || isShort) throw UsageError("--sbatch-arg: '" + arg + "' is not taken: " + own.why);
  }
}

// Works only by throwing: the parsed settings are dropped here, and MakePlan parses them again to
// check them against the scene. Optional values are looked at only when given, but one given as an
// empty string is an error, not the same as leaving it out.
void CheckOptions(const ClassDesc2& classDesc, const FarmCommandOptions& options) {
  if (options.scene && options.scene->empty()) throw UsageError("the scene file name is empty");
  CheckShadingOptions(options.width, options.height, options.spp, options.mode, options.query);
  if (options.cpusPerTask) CheckRange("--cpus-per-task", *options.cpusPerTask, 1, kMostThreads);
  // The upper bound, 1073741824 s, is about 1.07e18 ns, so the comparison with elapsed time in
  // Follow still fits 64 bits on a clock that counts nanoseconds.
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

// The two jobs of one submission: a task per tile, and a merge task per frame.
struct FarmJobs {
  // RunFarm sets both ids from sbatch's answers and gives each job one state per task before
  // Follow starts.
  ArrayJob render, merge;
  std::string problem;  // why scontrol could not answer, while it cannot

  void Update() {
    // Both jobs are asked even when the first query reports a problem. The render job's problem is
    // the one kept, and a round without problems empties the text again.
    problem = render.Update();
    const std::string mergeProblem = merge.Update();
    if (problem.empty()) problem = mergeProblem;
  }
};

// The last line that a task wrote to its log, which says why it failed; empty when there is none.
std::string LastLine(const std::filesystem::path& log) {
  // Only the end of the log is read, however long it grew. A log of 10000 bytes is read from byte
  // 5904, one of 100 bytes from 0; a last line longer than 4096 bytes loses its beginning.
  constexpr std::streamoff kTail = 4096;
  std::ifstream in(log, std::ios::binary | std::ios::ate);
  if (!in) return "";
  const std::streamoff size = in.tellg();
  in.seekg(std::max<std::streamoff>(size - kTail, 0));
  std::string tail((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Line ends at the very end go first, or the search below would find the last of them and answer
  // an empty line.
  while (!tail.empty() && (tail.back() == '\n' || tail.back() == '\r'))
    tail.pop_back();
  // With no line break left, find_last_of gives npos, and npos + 1 wraps to 0, so the whole tail
  // is the line.
  return tail.substr(tail.find_last_of('\n') + 1);
}

// plan.outputs holds only frames whose file was missing when the plan was made, so a file found
// now has appeared since. Skipped frames are not counted.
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
  // After 2 s a twentieth is 0.1 s and is raised to 0.2 s; after 20 s the pause is 1 s; from 40 s
  // on it stays at 2 s.
  return std::clamp<Clock::duration>(followed / 20, std::chrono::milliseconds(200),
                                     std::chrono::seconds(2));
}

// Names each task of a job that did not complete, with the last line of its log; answers how
// many there were. what(i) says what task i did.
template <typename What>
std::size_t PrintUnfinished(const FarmPlan& plan, const ArrayJob& job, const char* log, What what) {
  std::size_t unfinished = 0;
  // The index is the task's number in the array, so it must match both the log's name and what
  // what(i) looks up: task 3 of job 812 has the log render-812_3.out. An empty state counts as
  // unfinished, since no state was ever seen for that task.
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
  // On a terminal each status line overwrites the one before, through a carriage return and an
  // erase to the end of the line; in a file or pipe each is a line of its own.
  const bool terminal = isatty(STDERR_FILENO) != 0;
  const std::string ids = jobs.render.id + " and " + jobs.merge.id;
  std::cout << "areashadows: following jobs " << ids << "; stopping with Ctrl-C leaves them running"
            << std::endl;
  const Clock::time_point start = Clock::now();
  // The status printed last. A round that changes nothing prints nothing, which keeps a redirected
  // log short.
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
    // Tested before the timeout, so jobs found ended in the round that passes the limit still get
    // their result reported.
    if (jobs.render.AllEnded() && jobs.merge.AllEnded()) break;
    // Giving up does not cancel anything: the exception only ends the following, and
    // RunFarmCommand turns it into the exit status.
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
  // The files alone are not enough while the merge job's states are known: every merge task must
  // also have succeeded. Without known states, the outputs on disk decide.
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
  // Merge tasks are listed only when no render task is to blame. After a failed render task the
  // merge cannot start, and naming each of its tasks would bury the cause.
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
  // No jobs file, one with fewer than two ids, or no squeue on PATH means that there is nothing to
  // ask, and the submission goes ahead.
  if (!(in >> render >> merge) || !OnPath("squeue")) return;
  const ToolRun run = RunTool({"squeue", "--noheader", "--jobs=" + render + "," + merge});
  // Without its header squeue prints only jobs it still lists, so any text besides blanks means
  // that one is alive. A failing squeue does not block the submission.
  if (run.status == 0 && run.out.find_first_not_of(" \n") != std::string::npos) {
    throw std::runtime_error("the jobs " + render + " and " + merge + " of an earlier farm into " +
                             plan.pattern.string() +
                             " are still queued or running; wait for them or scancel them");
  }
}

// The render job's id exists only once sbatch has answered, so RENDER_JOB stands in its place in
// the merge command.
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
  // Success, not an error, and decided before any tool is required: repeating a finished farm
  // works without Slurm on PATH.
  if (plan.frames.empty()) {
    std::cout << "areashadows: every frame of " << plan.pattern.string()
              << " exists; nothing to submit" << std::endl;
    return kExitOk;
  }
  // Made ahead of the dry run's branch, so that it prints the same text that a submission writes.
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

  // A folder left by an earlier run is no error and is used again. Its parent exists, as MakePlan
  // checked.
  std::filesystem::create_directory(plan.work);
  const OutputFile scripts[] = {TextFile(RenderScriptPath(plan).string(), renderScript),
                                TextFile(MergeScriptPath(plan).string(), mergeScript)};
  WriteOutputs(scripts);
  FarmJobs jobs;
  // The render job goes first because the merge's submission names its id as the dependency.
  jobs.render.id = Submit(RenderSubmission(plan, options), "render job");
  try {
    jobs.merge.id = Submit(MergeSubmission(plan, options, jobs.render.id), "merge job");
  } catch (...) {
    // Tiles that nothing would merge are not worth rendering.
    if (OnPath("scancel")) RunTool({"scancel", jobs.render.id});
    // Passes on the merge's own failure; the outcome of scancel is ignored.
    throw;
  }
  // Two words, such as "812 813", in the order in which CheckNoRunningJobs reads them. They are
  // written only after both submissions succeeded, so the file never names half a pair.
  const std::string ids = jobs.render.id + " " + jobs.merge.id + "\n";
  const OutputFile jobsFile[] = {TextFile(JobsFile(plan).string(), ids)};
  WriteOutputs(jobsFile);
  std::cout << "areashadows: submitted " << Summary(plan) << ": render job " << jobs.render.id
            << ", merge job " << jobs.merge.id << "; scripts, tiles and logs in "
            << plan.work.string() << std::endl;
  if (!options.wait) return kExitOk;
  // One empty state per task, meaning not seen yet. The sizes must equal those of the plan, as
  // PrintUnfinished uses a state's index to look up its task or frame.
  jobs.render.states.assign(plan.tasks.size(), "");
  jobs.merge.states.assign(plan.frames.size(), "");
  return Follow(plan, options, jobs);
}

}  // namespace

int RunFarmCommand(ClassDesc2& classDesc, const FarmCommandOptions& options) {
  try {
    return RunFarm(classDesc, options);
  } catch (...) {
    // ReportFailure gets no argument, so the call belongs inside the handler, while the exception
    // is still the current one.
    return ReportFailure();
  }
}
