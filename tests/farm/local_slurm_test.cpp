// The single-node cluster of scripts/local-slurm runs what a farm submits: a job array, and a job
// that waits for the whole array with afterok and is cancelled, not left pending, when a task
// of the array fails.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/farm/local_slurm.h"

namespace {

using Strings = std::vector<std::string>;

class LocalSlurmJobsTest : public LocalSlurmTest {
 protected:
  struct Chain {
    std::string array, join;
  };

  // Two tasks that each write a file, but for the task failingTask, which fails first, and a job
  // that joins their files once both have ended well.
  Chain SubmitChain(const std::string& failingTask) const {
    const std::string task = "test \"$SLURM_ARRAY_TASK_ID\" != " + failingTask + "\n" +
                             "echo \"task $SLURM_ARRAY_TASK_ID\" >task-$SLURM_ARRAY_TASK_ID.txt\n";
    Chain chain;
    chain.array = Submit("task", "--array=0-1", task);
    chain.join =
        Submit("join", "--dependency=afterok:" + chain.array + " --kill-on-invalid-dep=yes",
               "cat task-0.txt task-1.txt >joined.txt\n");
    return chain;
  }
};

TEST_F(LocalSlurmJobsTest, RunsAJobAfterTheArrayItWaitsFor) {
  const Chain chain = SubmitChain("none");
  ASSERT_FALSE(chain.array.empty() || chain.join.empty());

  EXPECT_EQ(WaitForEnd(chain.array), (Strings{"COMPLETED", "COMPLETED"}))
      << ReadText(work_ / "task.log");
  EXPECT_EQ(WaitForEnd(chain.join), Strings{"COMPLETED"}) << ReadText(work_ / "join.log");
  EXPECT_EQ(ReadText(work_ / "joined.txt"), "task 0\ntask 1\n");
}

TEST_F(LocalSlurmJobsTest, CancelsTheJobThatWaitsForAFailedTask) {
  const Chain chain = SubmitChain("1");
  ASSERT_FALSE(chain.array.empty() || chain.join.empty());

  EXPECT_EQ(WaitForEnd(chain.array), (Strings{"COMPLETED", "FAILED"}))
      << ReadText(work_ / "task.log");
  EXPECT_EQ(WaitForEnd(chain.join), Strings{"CANCELLED"});
  EXPECT_TRUE(std::filesystem::exists(work_ / "task-0.txt"));
  EXPECT_FALSE(std::filesystem::exists(work_ / "joined.txt"));
}

}  // namespace
