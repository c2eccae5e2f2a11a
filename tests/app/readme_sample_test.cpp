// The README's sample command prints what the README shows, but for the figures that vary from
// run to run and machine to machine: the threads, the seconds and the rays per second.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>

#include "tests/fixtures/render/render_run.h"

namespace {

// The line with the figures that vary replaced by their names.
std::string Steady(const std::string& line) {
  static const std::regex threads(R"(\b\d+ threads?\b)");
  static const std::regex seconds(R"(\b\d+\.\d+ s\b)");
  static const std::regex rate(R"(\b\d+\.\d+ M shadow rays/s\b)");
  std::string steady = std::regex_replace(line, threads, "THREADS");
  steady = std::regex_replace(steady, rate, "RATE");
  return std::regex_replace(steady, seconds, "SECONDS");
}

TEST(ReadmeSampleTest, TheSampleCommandPrintsWhatTheReadmeShows) {
  const std::string program = "    build/bin/areashadows ";
  std::istringstream readme(ReadText(AREASHADOWS_README));
  std::string command, shown;
  for (std::string line; std::getline(readme, line);) {
    if (command.empty() && line.rfind(program + "render ", 0) == 0) {
      command = line.substr(program.size());
    } else if (!command.empty() && line.rfind("    areashadows: ", 0) == 0) {
      shown = line.substr(4);
      break;
    }
  }
  ASSERT_FALSE(command.empty()) << "the README shows no render command";
  ASSERT_FALSE(shown.empty()) << "the README shows no output of: " << command;

  const RenderFolder folder;
  const ProgramRun run = folder.Run(command);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Steady(run.out), Steady(shown) + "\n")
      << "the README should show what the program prints:\n"
      << run.out;
}

}  // namespace
