/*
 * Turns a farm plan into the text of two bash scripts and the sbatch argument lists that submit
 * them; it only builds strings and paths, and writes or runs nothing. The array index links the
 * two halves: a submission's --array range and its script's case table are counted from the same
 * vector, tasks for the render and frames for the merge. The render submission comes first, since
 * the merge's needs its job number. The plan must list the tasks frame by frame, in the order of
 * its frames and with equally many tiles each, because the merge finds a frame's tiles by position
 * alone.
 */
#include "app/farm_scripts.h"

#include <algorithm>
#include <sstream>

#include "app/tool_run.h"

namespace {

// Where the farm's --partition, --time and --sbatch-arg go, for both jobs.
void AddSiteOptions(const FarmCommandOptions& options, std::vector<std::string>& args) {
  if (options.partition) args.push_back("--partition=" + *options.partition);
  if (options.time) args.push_back("--time=" + *options.time);
  args.insert(args.end(), options.sbatchArgs.begin(), options.sbatchArgs.end());
}

}  // namespace

std::string RenderScript(const FarmPlan& plan, const FarmCommandOptions& options) {
  std::ostringstream script;
  // The script's "${SLURM_ARRAY_TASK_ID-}" expands to nothing when the variable is unset, so that
  // under set -u a run outside an array job reaches the *) branch and its message instead of
  // stopping at an unbound variable.
  script << "#!/bin/bash\n"
         << "# One tile of one frame of " << plan.pattern.string() << "\n"
         << "# per task of this array job, as the table says; written by areashadows farm.\n"
         << "set -eu\n"
         << "work=" << ShellQuote(plan.work.string()) << "\n"
         << "case \"${SLURM_ARRAY_TASK_ID-}\" in\n";
  for (std::size_t i = 0; i < plan.tasks.size(); ++i) {
    const Task& task = plan.tasks[i];
    // The tile's name goes in unquoted, here and in the merge script, so it must be a single plain
    // word to the shell.
    script << "  " << i << ") frame=" << task.frame << " region=" << task.x0 << ',' << task.y0
           << ',' << task.x1 << ',' << task.y1 << " tile=" << task.tile << " ;;\n";
  }
  // exec replaces the shell with the renderer, whose exit status thus becomes the task's own; the
  // merge's afterok dependency rests on that status.
  script
      << R"sh(  *) echo "render.sh: no task '${SLURM_ARRAY_TASK_ID-}' in the table" >&2; exit 2 ;;
esac
)sh"
      << "exec " << ShellQuote(plan.program.string()) << " render";
  if (plan.scene) script << ' ' << ShellQuote(plan.scene->string());
  // Frame, region and tile are shell variables that the table set, expanded when the task runs;
  // the other values are fixed as the script is written.
  script << " \\\n  --frames \"$frame\" --region \"$region\" --out \"$work/$tile\""
         << " \\\n  --width " << options.width << " --height " << options.height << " --seed "
         << options.seed << " --spp " << options.spp << " --query " << options.query;
  // Without a count the renderer falls back on one thread per usable CPU, which fits the
  // --exclusive node that RenderSubmission then asks for.
  if (options.cpusPerTask) script << " --threads " << *options.cpusPerTask;
  if (!options.mode.empty()) script << " --mode " << ShellQuote(options.mode);
  if (plan.module) script << " --module " << ShellQuote(plan.module->string());
  for (const std::string& setting : options.settings)
    script << " \\\n  --set " << ShellQuote(setting);
  script << "\n";
  return script.str();
}

std::string MergeScript(const FarmPlan& plan) {
  std::ostringstream script;
  // There is no set -e here: a frame that fails sets failed and the others still get their turn,
  // and the last line exits with it. The temporary name ends in the output's own name, which keeps
  // the extension that tells oiiotool the format.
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
  // Tiles per frame: 12 tasks for 3 frames give 4. The max avoids a division by zero when the plan
  // has no frames.
  const std::size_t perFrame = plan.tasks.size() / std::max<std::size_t>(plan.frames.size(), 1);
  for (std::size_t f = 0; f < plan.frames.size(); ++f) {
    const int frame = plan.frames[f];
    script << "  " << f << ") merge " << frame << ' ' << ShellQuote(plan.outputs.at(frame));
    // Counts down, as merge takes its background from the last argument: with 4 tiles per frame,
    // frame index 1 lists tasks 7, 6, 5 and 4, so task 4 is the background. Testing before the
    // decrement lets the unsigned counter stop after 0.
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

std::vector<std::string> RenderSubmission(const FarmPlan& plan, const FarmCommandOptions& options) {
  // The range is inclusive, so 12 tasks give 0-11, the rows of the script's table. The plan needs
  // at least one task, as size() - 1 would wrap round at zero.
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
  // The script goes last: sbatch hands whatever follows it to the script as arguments, so every
  // option must come before.
  args.push_back(RenderScriptPath(plan).string());
  return args;
}

// Without --kill-on-invalid-dep, a failed task would leave the merge waiting for ever.
std::vector<std::string> MergeSubmission(const FarmPlan& plan, const FarmCommandOptions& options,
                                         const std::string& renderJob) {
  // One array task per frame, so 3 frames give 0-2. The dependency names the whole render array,
  // and afterok holds every merge task back until all the render tasks have ended with status 0.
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
