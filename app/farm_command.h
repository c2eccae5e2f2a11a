// The "farm" sub-command: renders frames of a scene on a Slurm cluster, each frame cut into
// tiles. It writes two job scripts into a work folder beside the outputs and submits them with
// sbatch: a job array of one render task per tile of each frame, and a merge job that waits for
// the whole array and then pastes each frame's tiles into its output with oiiotool, one task per
// frame. The plan is in farm_plan, the scripts and sbatch's words in farm_scripts, the jobs'
// states in slurm_jobs.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/class_desc.h"

struct FarmCommandOptions {
  std::optional<std::string> scene;  // none: the default scene
  std::string frames;                // a frame list: 12, 1-240, 1-240x4, or a comma list
  std::string tiles = "1x1";         // columns x rows
  std::string out;                   // .exr, with a run of '#' for the frame number

  // Passed on to each task's render.
  int width = 1280;
  int height = 720;
  unsigned seed = 0;
  int spp = 1;
  std::string mode;  // empty: as the scene says
  std::string query = "sampler";
  std::vector<std::string> settings;  // NAME=VALUE
  std::optional<std::string> module;  // none: the program's own

  // Passed on to sbatch.
  std::optional<std::string> partition;
  std::optional<std::string> time;
  std::optional<int> cpusPerTask;  // none: each task has a whole node
  std::vector<std::string> sbatchArgs;

  bool dryRun = false;  // print the sbatch commands and the scripts; write and submit nothing
  bool wait = false;    // follow the jobs until they end
  std::optional<int> waitTimeout;  // seconds; none: until the jobs end
};

// Submits the frames whose output is missing, as the options say; with wait, follows the jobs and
// answers 1 when a task or the merge failed. Bad input (an option, the scene, a setting, a tile
// grid finer than the image, outputs that are not .exr or that several frames would share) gets
// one line on stderr and exit status 2, with nothing written or submitted; sbatch or oiiotool
// missing from PATH, or a submission that sbatch refuses, status 1.
int RunFarmCommand(ClassDesc2& classDesc, const FarmCommandOptions& options);

// The farm's rules for --help.
extern const char kFarmRules[];
