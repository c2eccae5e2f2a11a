// The largest image, the most threads and camera rays per pixel that a render takes, and the
// threads it takes unless told.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

inline constexpr int kLargestSide = 16384;
inline constexpr int kMostThreads = 1024;
inline constexpr int kMostSamplesPerPixel = 1024;

// One render thread per CPU that the process may run on: those of its affinity mask, fewer
// where a cgroup's CPU quota allows less (rounded down), at least one.
int DefaultThreadCount();

// The CPUs' worth of time that a cgroup v2 cpu.max file ("QUOTA PERIOD", or "max PERIOD") allows;
// none without a limit or for text that is not of that form.
std::optional<double> CpuMaxQuota(std::string_view cpuMax);

// The smallest CPU quota on the process's cgroup and on those above it, whose limits hold for it
// too: its path is the "0::" line of selfCgroup (/proc/self/cgroup) below the cgroup v2
// hierarchy at root (/sys/fs/cgroup). None when no file there sets one.
std::optional<double> CgroupCpuQuota(const std::filesystem::path& selfCgroup,
                                     const std::filesystem::path& root);

// The threads that fit cpus CPUs and a quota: the fewer of the two, rounded down, from 1 to
// kMostThreads.
int ThreadsWithin(int cpus, std::optional<double> quota);
