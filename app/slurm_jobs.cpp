#include "app/slurm_jobs.h"

#include <charconv>
#include <set>
#include <sstream>
#include <stdexcept>

#include "app/tool_run.h"

namespace {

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

// The task indexes below count of an ArrayTaskId: "3", "4-7", "1,3,5-7", with a "%N" limit after
// them.
std::vector<std::size_t> TaskIndexes(const std::string& text, std::size_t count) {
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
    for (std::size_t i = first; i <= last && i < count; ++i)
      indexes.push_back(i);
  }
  return indexes;
}

}  // namespace

std::string Submit(const std::vector<std::string>& args, const char* what) {
  const ToolRun run = RunTool(args);
  // The number, then ";CLUSTER" on a federation.
  const std::string id = run.out.substr(0, run.out.find_first_of(";\n"));
  if (run.status != 0 || id.empty() || id.find_first_not_of("0123456789") != std::string::npos)
    throw std::runtime_error(std::string("sbatch did not take the ") + what + ": " +
                             ToolComplaint(run));
  return id;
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

std::string ArrayJob::Update() {
  if (!known) return "";
  const JobRecords records = ShowJob(id);
  known = records.known;
  for (const std::string& line : records.lines) {
    for (const std::size_t index : TaskIndexes(Field(line, "ArrayTaskId"), states.size()))
      states[index] = Field(line, "JobState");
  }
  return records.error;
}
