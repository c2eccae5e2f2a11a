// The single-node cluster of the fixture LocalSlurm (scripts/local-slurm, started by CTest before
// the tests that need it), as those tests use it: jobs submitted with sbatch from a folder of the
// test's own, and followed with scontrol until they end, since a cluster without accounting has
// no sacct.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/fixtures/render/render_run.h"

// Each test gets a fresh folder that the cluster's jobs share (they run on this machine), removed
// with the test. SLURM_CONF points sbatch, squeue and scontrol at the cluster; a test is skipped,
// with the reason, when there is no cluster to point them at.
class LocalSlurmTest : public testing::Test {
 protected:
  void SetUp() override {
    const std::filesystem::path cluster = LOCAL_SLURM_DIR;
    if (std::filesystem::exists(cluster / "unavailable"))
      GTEST_SKIP() << "no Slurm on this machine: " << ReadText(cluster / "unavailable");
    if (!std::filesystem::exists(cluster / "env.sh"))
      GTEST_SKIP() << "no cluster runs in " << cluster.string()
                   << " (CTest starts it with the test LocalSlurm.Start; by hand: "
                      "scripts/local-slurm start "
                   << cluster.string() << ")";
    setenv("SLURM_CONF", (cluster / "slurm.conf").c_str(), 1);

    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    work_ = cluster / "work" / (std::string(test->test_suite_name()) + "_" + test->name());
    std::filesystem::remove_all(work_);
    std::filesystem::create_directories(work_);
  }

  void TearDown() override {
    if (!work_.empty()) std::filesystem::remove_all(work_);
  }

  // Runs a shell command inside the work folder.
  ProgramRun Run(const std::string& command) const {
    const std::filesystem::path out = work_ / ".run.out", err = work_ / ".run.err";
    const int raw = std::system(("cd '" + work_.string() + "' && " + command + " >'" +
                                 out.string() + "' 2>'" + err.string() + "'")
                                    .c_str());
    ProgramRun run{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadText(out), ReadText(err)};
    std::filesystem::remove(out);
    std::filesystem::remove(err);
    return run;
  }

  // Writes script as NAME.sh in the work folder and submits it with the sbatch options (words
  // that need no quoting), to run in the work folder with the output of all its tasks in
  // NAME.log. Returns the job's id, or an empty string after a failure.
  std::string Submit(const std::string& name, const std::string& options,
                     const std::string& script) const {
    std::ofstream(work_ / (name + ".sh")) << "#!/bin/sh\nset -e\n" << script;
    const ProgramRun run =
        Run("sbatch --parsable --job-name=" + name + " --chdir=. --output=" + name +
            ".log --open-mode=append " + options + " " + name + ".sh");
    EXPECT_EQ(run.status, 0) << run.err;
    // --parsable prints the id, then ";CLUSTER" on a cluster of several.
    const std::string id = run.out.substr(0, run.out.find_first_of(";\n"));
    EXPECT_FALSE(id.empty()) << run.out << run.err;
    return run.status == 0 ? id : "";
  }

  // Waits until every task of the job has ended, for a minute at most, and returns their states
  // as scontrol names them ("COMPLETED", "FAILED", "CANCELLED", ...), one per task in the order
  // of their indices; empty, after a failure, when the job outlasts the wait.
  std::vector<std::string> WaitForEnd(const std::string& job) const {
    static const std::set<std::string> ended = {
        "COMPLETED", "FAILED",        "CANCELLED", "TIMEOUT",  "NODE_FAIL",
        "PREEMPTED", "OUT_OF_MEMORY", "BOOT_FAIL", "DEADLINE",
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    std::string last;
    while (std::chrono::steady_clock::now() < deadline) {
      const ProgramRun run = Run("scontrol --oneliner show job " + job);
      last = run.out + run.err;
      // One line per task, and one for the tasks of an array that still wait together, whose
      // index is a range ("1-3").
      std::vector<std::pair<int, std::string>> tasks;
      bool done = run.status == 0;
      std::istringstream lines(run.out);
      for (std::string line; std::getline(lines, line);) {
        if (line.empty()) continue;
        const std::string state = Field(line, "JobState");
        const std::string index = Field(line, "ArrayTaskId");
        if (ended.count(state) == 0 || index.find_first_not_of("0123456789") != std::string::npos) {
          done = false;
          break;
        }
        tasks.emplace_back(index.empty() ? 0 : std::stoi(index), state);
      }
      if (done && !tasks.empty()) {
        std::sort(tasks.begin(), tasks.end());
        std::vector<std::string> states;
        for (const auto& task : tasks)
          states.push_back(task.second);
        return states;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    ADD_FAILURE() << "job " << job << " has not ended after a minute:\n" << last;
    return {};
  }

  std::filesystem::path work_;

 private:
  // The value of KEY=VALUE among the words of one of scontrol's lines, or an empty string.
  static std::string Field(const std::string& line, const std::string& key) {
    std::istringstream words(line);
    for (std::string word; words >> word;)
      if (word.rfind(key + "=", 0) == 0) return word.substr(key.size() + 1);
    return "";
  }
};
