// The farm's two job scripts, written into its work folder, and the sbatch command lines that
// submit them: render.sh as an array job of one task per tile, merge.sh as an array job of one
// task per frame that waits for the whole of the first.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "app/farm_command.h"
#include "app/farm_plan.h"

// The array job's script: the table from the array index to the tile and one render.
std::string RenderScript(const FarmPlan& plan, const FarmCommandOptions& options);

// The merge job's script: each frame's tiles pasted into its output, one frame per task of the
// merge's array job, side by side on as many cores as Slurm gives; run by hand, outside Slurm, it
// merges every frame in turn.
std::string MergeScript(const FarmPlan& plan);

std::filesystem::path RenderScriptPath(const FarmPlan& plan);
std::filesystem::path MergeScriptPath(const FarmPlan& plan);
// The numbers of the last submission's two jobs.
std::filesystem::path JobsFile(const FarmPlan& plan);

// sbatch's words for the render job, and for the merge job that waits for renderJob.
std::vector<std::string> RenderSubmission(const FarmPlan& plan, const FarmCommandOptions& options);
std::vector<std::string> MergeSubmission(const FarmPlan& plan, const FarmCommandOptions& options,
                                         const std::string& renderJob);
