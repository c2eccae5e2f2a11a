/*
 * Works out how many render threads to start by taking the CPUs of the affinity mask and lowering
 * that number to the tightest CPU quota of the process's cgroups. The cgroup path comes from the
 * process's own cgroup list, and each cpu.max from there up to the hierarchy's root is parsed. A
 * file that cannot be read or parsed counts as no limit, so the result falls back to the CPU
 * count.
 */
#include "render/render_limits.h"

#include <sched.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

std::optional<std::string> FileText(const std::filesystem::path& path) {
  std::ifstream in(path);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The number must fill the whole text: "max", an empty string or "100 " gives none.
std::optional<long long> Whole(std::string_view text) {
  long long value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || ptr != end) return std::nullopt;
  return value;
}

// The CPUs of the process's affinity mask; without one, those of the machine.
int AffinityCpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) == 0) return CPU_COUNT(&set);
  return static_cast<int>(std::thread::hardware_concurrency());
}

}  // namespace

// "150000 100000\n" gives 1.5; "max 100000" gives none, since "max" is not a number.
std::optional<double> CpuMaxQuota(std::string_view cpuMax) {
  while (!cpuMax.empty() && (cpuMax.back() == '\n' || cpuMax.back() == ' '))
    cpuMax.remove_suffix(1);
  const std::size_t space = cpuMax.find(' ');
  if (space == std::string_view::npos) return std::nullopt;
  const std::optional<long long> quota = Whole(cpuMax.substr(0, space));
  const std::optional<long long> period = Whole(cpuMax.substr(space + 1));
  if (!quota || !period || *quota <= 0 || *period <= 0) return std::nullopt;
  return static_cast<double>(*quota) / static_cast<double>(*period);
}

std::optional<double> CgroupCpuQuota(const std::filesystem::path& selfCgroup,
                                     const std::filesystem::path& root) {
  const std::optional<std::string> lines = FileText(selfCgroup);
  if (!lines) return std::nullopt;
  // The one hierarchy of cgroup v2 has the line "0::/its/path"; v1's lines are of named ones.
  std::istringstream in(*lines);
  std::string line;
  bool found = false;
  while (!found && std::getline(in, line))
    found = line.rfind("0::/", 0) == 0;
  if (!found) return std::nullopt;
  // Dropping all four characters of "0::/" leaves a relative path; an absolute one would replace
  // root when joined to it below.
  std::filesystem::path group = std::filesystem::path(line.substr(4)).lexically_normal();
  // A cgroup outside the namespace's root is not under root.
  if (!group.empty() && *group.begin() == "..") return std::nullopt;
  std::optional<double> smallest;
  while (true) {
    if (const std::optional<std::string> cpuMax = FileText(root / group / "cpu.max")) {
      const std::optional<double> quota = CpuMaxQuota(*cpuMax);
      if (quota && (!smallest || *quota < *smallest)) smallest = quota;
    }
    // From "a/b" the loop reads a/b, a and then root itself, where group is empty.
    if (group.empty() || group == group.parent_path()) break;
    group = group.parent_path();
  }
  return smallest;
}

// With 8 CPUs, a quota of 2.5 gives 2 and one of 0.5 gives 1. The lower bound also covers a CPU
// count of 0, which hardware_concurrency may return.
int ThreadsWithin(int cpus, std::optional<double> quota) {
  double allowed = cpus;
  if (quota) allowed = std::min(allowed, std::floor(*quota));
  return static_cast<int>(std::clamp(allowed, 1.0, static_cast<double>(kMostThreads)));
}

int DefaultThreadCount() {
  return ThreadsWithin(AffinityCpus(), CgroupCpuQuota("/proc/self/cgroup", "/sys/fs/cgroup"));
}
