// Slurm's jobs as the farm submits and follows them: sbatch for each job, scontrol for the states
// of an array job's tasks (sacct needs an accounting database that a cluster may not have).
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

// Submits a job with sbatch --parsable and args; answers its number. Throws std::runtime_error
// with sbatch's reason, what naming the job, when sbatch does not take it.
std::string Submit(const std::vector<std::string>& args, const char* what);

// A task's state as scontrol names it: done well, ended otherwise, either.
bool Succeeded(const std::string& state);
bool Failed(const std::string& state);
bool Ended(const std::string& state);

// An array job as --wait follows it: each task's last known state.
struct ArrayJob {
  std::string id;
  std::vector<std::string> states;  // by task index; empty until scontrol has said
  bool known = true;                // false once Slurm has forgotten the job, after it ended

  bool AllEnded() const { return !known || std::all_of(states.begin(), states.end(), Ended); }
  std::size_t Count(bool (*in)(const std::string&)) const {
    return std::count_if(states.begin(), states.end(), in);
  }

  // Reads the tasks' states with scontrol; answers why scontrol could not, or nothing.
  std::string Update();
};
