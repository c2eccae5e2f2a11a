// The default thread count: the CPUs that the process may run on, as its affinity mask and its
// cgroups' CPU quotas allow, and the program's closing line under taskset.
#include <gtest/gtest.h>
#include <sched.h>

#include <string>

#include "render/render_limits.h"
#include "tests/fixtures/render/render_run.h"

namespace {

// The text holds a quota and a period, and the answer is the first over the second: 150000 over
// 100000 gives 1.5 CPUs. The final newline may be absent. There is no quota for "max", for a lone
// number, when either number is zero, or for a negative, fractional or trailing part.
TEST(RenderLimitsTest, CpuMaxGivesTheQuotaOverThePeriod) {
  const struct {
    const char* text;
    std::optional<double> quota;
  } cases[] = {
      {"150000 100000\n", 1.5},
      {"50000 100000", 0.5},
      {"400000 100000\n", 4.0},
      {"max 100000\n", std::nullopt},
      {"", std::nullopt},
      {"100000", std::nullopt},
      {"0 100000", std::nullopt},
      {"100000 0", std::nullopt},
      {"-5 100000", std::nullopt},
      {"1.5 1", std::nullopt},
      {"100000 100000 x", std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CpuMaxQuota(c.text), c.quota) << '"' << c.text << '"';
}

// The process's cgroup list and the cgroup root are both passed in, so a made-up tree stands in
// for the machine's. The steps build on each other: a cpu.max written in one step stays for the
// next, and their order matters.
TEST(RenderLimitsTest, TheSmallestQuotaOfTheCgroupAndThoseAboveItHolds) {
  const RenderFolder folder;
  const std::filesystem::path root = folder / "cgroup";
  std::filesystem::create_directories(root / "shared.slice/job.scope");
  const std::filesystem::path self = folder / "self";
  // cgroup v1's named hierarchies come first on hybrid machines.
  WriteText(self, "4:memory:/elsewhere\n1:cpu:/elsewhere\n0::/shared.slice/job.scope\n");
  // The answer must come from the "0::" line, whose path is looked up below root; the two lines
  // before it name a folder that the tree does not have.
  EXPECT_EQ(CgroupCpuQuota(self, root), std::nullopt) << "no cpu.max files";

  WriteText(root / "cpu.max", "max 100000\n");
  WriteText(root / "shared.slice/job.scope/cpu.max", "max 100000\n");
  EXPECT_EQ(CgroupCpuQuota(self, root), std::nullopt) << "no limits";

  // 250000 over 100000 is 2.5, and it holds although the cgroup's own file still says "max".
  WriteText(root / "shared.slice/cpu.max", "250000 100000\n");
  EXPECT_EQ(CgroupCpuQuota(self, root), 2.5) << "the parent's limit";
  WriteText(root / "shared.slice/job.scope/cpu.max", "300000 100000\n");
  EXPECT_EQ(CgroupCpuQuota(self, root), 2.5) << "the parent's smaller limit";
  // Now the own 120000 over 100000, 1.2, is below the parent's 2.5 and takes its place.
  WriteText(root / "shared.slice/job.scope/cpu.max", "120000 100000\n");
  EXPECT_EQ(CgroupCpuQuota(self, root), 1.2) << "the own smaller limit";

  // A container sees its own cgroup as the root.
  WriteText(self, "0::/\n");
  // Only the root's file counts for the path "/": the 1.2 of job.scope is still in the tree and
  // would show here if the old path were used.
  WriteText(root / "cpu.max", "200000 100000\n");
  EXPECT_EQ(CgroupCpuQuota(self, root), 2.0);

  // The root still allows 2.0, so no quota here means that the lines gave no usable path: a v1
  // hierarchy alone, a path that climbs out with "..", and an empty file.
  for (const char* lines : {"1:cpu:/a\n", "0::/../outside\n", ""}) {
    WriteText(self, lines);
    EXPECT_EQ(CgroupCpuQuota(self, root), std::nullopt) << '"' << lines << '"';
  }
  EXPECT_EQ(CgroupCpuQuota(folder / "missing", root), std::nullopt);
}

// A quota is rounded down before it is compared, so 2.9 allows 2 threads on 15 CPUs. The result
// stays within 1..1024: a quota of 0.5 rounds to 0 and is raised to 1, as are 0 CPUs, and 5000
// CPUs are cut to 1024.
TEST(RenderLimitsTest, ThreadsAreTheFewerOfCpusAndQuotaRoundedDown) {
  const struct {
    int cpus;
    std::optional<double> quota;
    int threads;
  } cases[] = {
      {15, std::nullopt, 15},
      {15, 2.9, 2},
      {2, 8.0, 2},
      {4, 0.5, 1},
      {0, std::nullopt, 1},
      {1, 1.0, 1},
      {5000, std::nullopt, 1024},
  };
  for (const auto& c : cases) {
    // A quota of -1 in a failure message means that the case has none.
    EXPECT_EQ(ThreadsWithin(c.cpus, c.quota), c.threads)
        << c.cpus << " CPUs, quota " << c.quota.value_or(-1);
  }
}

// The first CPU that this process may run on.
int FirstAllowedCpu() {
  cpu_set_t set;
  CPU_ZERO(&set);
  EXPECT_EQ(sched_getaffinity(0, sizeof(set), &set), 0);
  // CPU 0 may be outside the mask, and taskset cannot pin a process to a CPU that it is not
  // allowed, so the mask is searched.
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &set)) return cpu;
  }
  return 0;
}

// Pinned to one CPU, the default must be one thread whatever quota the machine sets, since a quota
// can only lower the count and 1 is the least.
TEST(RenderLimitsTest, TheProgramRunsOnePerCpuOfItsAffinityUnlessTold) {
  if (std::system("command -v taskset >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "taskset (util-linux) is not installed";
  const RenderFolder folder;
  const std::string taskset = "taskset -c " + std::to_string(FirstAllowedCpu());
  const std::string render = "render --width 40 --height 24 --out out.png";
  const ProgramRun pinned = folder.Run(render, taskset);
  ASSERT_EQ(pinned.status, 0) << pinned.err;
  EXPECT_NE(pinned.out.find(": 40x24, 1 thread, "), std::string::npos) << pinned.out;

  // A count given with --threads is taken as it is, not cut to the single CPU of the mask.
  const ProgramRun told = folder.Run(render + " --threads 3", taskset);
  ASSERT_EQ(told.status, 0) << told.err;
  EXPECT_NE(told.out.find(": 40x24, 3 threads, "), std::string::npos) << told.out;
}

}  // namespace
