// An output set's commit: a fault between two renames leaves the old set, SIGINT and SIGTERM
// there end the program with the old set, and what a run killed outright there leaves is what
// the documentation says, removed by the next run while the names of live processes are kept.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "image/output_files.h"
#include "tests/fixtures/render/render_run.h"

namespace {

using Entries = std::map<std::string, std::string>;

const std::string kNewTexts[] = {"new a", "new b", "new c"};

// The old set is a.txt alone; the new one replaces it and adds b.txt and c.txt, so that undoing
// the commit both puts an old file back and removes new ones.
std::vector<OutputFile> NewSet(const RenderFolder& folder) {
  WriteText(folder / "a.txt", "old a");
  std::vector<OutputFile> outputs;
  const char* names[] = {"a.txt", "b.txt", "c.txt"};
  for (std::size_t i = 0; i < std::size(names); ++i)
    outputs.push_back(TextFile((folder / names[i]).string(), kNewTexts[i]));
  return outputs;
}

// Every entry of the folder by name: a file's text, a link's target after "-> ", or "(folder)".
Entries EntriesOf(const RenderFolder& folder) {
  Entries entries;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path)) {
    const std::string name = entry.path().filename().string();
    if (entry.is_symlink()) {
      entries[name] = "-> " + std::filesystem::read_symlink(entry.path()).string();
    } else {
      entries[name] = entry.is_directory() ? "(folder)" : ReadText(entry.path());
    }
  }
  return entries;
}

// The name a run of process pid gives a file, with the digits it ends in.
std::string RunName(pid_t pid, const std::string& digits) {
  return RunNamePrefix(pid) + digits;
}

// Runs WriteOutputs in a child process, which afterRename may end; answers its wait status.
int WriteInChild(const RenderFolder& folder, const RenameStep& afterRename, pid_t& child) {
  child = fork();
  if (child == 0) {
    try {
      WriteOutputs(NewSet(folder), afterRename);
    } catch (const std::exception&) {
      _exit(1);
    }
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return status;
}

struct Fault {
  const char* name;
  std::size_t after;  // outputs in place
  std::function<void(const RenderFolder&)> make;
  std::string message;
  Entries left;
};

TEST(OutputFilesTest, AFaultBetweenTwoRenamesLeavesTheOldSet) {
  const RenderFolder folder;
  const auto fail = [](const RenderFolder&) { throw std::runtime_error("the injected fault"); };
  const Fault faults[] = {
      {"an error once a.txt is replaced", 1, fail, "the injected fault", {{"a.txt", "old a"}}},
      {"an error once b.txt is new too", 2, fail, "the injected fault", {{"a.txt", "old a"}}},
      {"an error once all are in place", 3, fail, "the injected fault", {{"a.txt", "old a"}}},
      {"c.txt turned into a folder",
       2,
       [](const RenderFolder& folder) { std::filesystem::create_directory(folder / "c.txt"); },
       "cannot write " + (folder / "c.txt").string() + ": it is not a regular file",
       {{"a.txt", "old a"}, {"c.txt", "(folder)"}}},
  };
  for (const Fault& fault : faults) {
    std::filesystem::remove_all(folder / "c.txt");
    const std::vector<OutputFile> outputs = NewSet(folder);
    try {
      WriteOutputs(outputs, [&](std::size_t renamed) {
        if (renamed == fault.after) fault.make(folder);
      });
      ADD_FAILURE() << fault.name << ": the outputs were written";
    } catch (const std::runtime_error& error) {
      EXPECT_EQ(error.what(), fault.message) << fault.name;
    }
    EXPECT_EQ(EntriesOf(folder), fault.left) << fault.name;
  }
}

class OutputSignalTest : public testing::TestWithParam<int> {};

TEST_P(OutputSignalTest, ASignalBetweenTwoRenamesEndsTheRunWithTheOldSet) {
  const int signal = GetParam();
  const RenderFolder folder;
  pid_t child = 0;
  const int status = WriteInChild(
      folder,
      [signal](std::size_t renamed) {
        if (renamed == 2) std::raise(signal);
      },
      child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "status " << status;
  EXPECT_EQ(EntriesOf(folder), (Entries{{"a.txt", "old a"}}));
}

INSTANTIATE_TEST_SUITE_P(Signals, OutputSignalTest, testing::Values(SIGINT, SIGTERM),
                         [](const testing::TestParamInfo<int>& info) {
                           return std::string(sigabbrev_np(info.param));
                         });

TEST(OutputFilesTest, WhatARunKilledBetweenTwoRenamesLeavesTheNextRunRemoves) {
  const RenderFolder folder;
  pid_t child = 0;
  const int status = WriteInChild(
      folder,
      [](std::size_t renamed) {
        if (renamed == 1) std::raise(SIGKILL);
      },
      child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;

  // a.txt is new, b.txt and c.txt not yet there; the child's names hold the old a.txt and the
  // new b.txt and c.txt.
  Entries visible;
  std::vector<std::string> kept;
  for (const auto& [name, text] : EntriesOf(folder)) {
    if (name.starts_with(RunName(child, ""))) {
      kept.push_back(text);
    } else {
      visible[name] = text;
    }
  }
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(visible, (Entries{{"a.txt", "new a"}}));
  EXPECT_EQ(kept, (std::vector<std::string>{"new b", "new c", "old a"}));

  // Of the names left in the folder, the next run removes only the dead child's regular files.
  const std::string live = RunName(getppid(), "0123456789abcdef");
  const std::string link = RunName(child, "fedcba9876543210");
  const std::string unlike = RunName(child, "not-a-run-name");
  // The same dead process id under another machine's tag: a run into a shared folder whose
  // process cannot be seen from here.
  std::string elsewhere = RunName(child, "00112233445566aa");
  const std::size_t tagDigit = std::string(".areashadows-").size();
  elsewhere[tagDigit] = elsewhere[tagDigit] == '0' ? '1' : '0';
  WriteText(folder / elsewhere, "another machine's");
  WriteText(folder / live, "a live run's");
  WriteText(folder / unlike, "someone's");
  WriteText(folder / "linked.txt", "linked");
  std::filesystem::create_symlink("linked.txt", folder / link);
  WriteOutputs(NewSet(folder));
  EXPECT_EQ(EntriesOf(folder), (Entries{{"a.txt", "new a"},
                                        {"b.txt", "new b"},
                                        {"c.txt", "new c"},
                                        {elsewhere, "another machine's"},
                                        {live, "a live run's"},
                                        {link, "-> linked.txt"},
                                        {unlike, "someone's"},
                                        {"linked.txt", "linked"}}));
}

}  // namespace
