// The program's own words for mistakes on the command line (a command that does not exist, an
// option given twice, an option that a command lacks), its short options, and the options that
// may be given many times.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/fixtures/render/render_run.h"

namespace {

TEST(CommandLineTest, MistakesAreNamedInOneLineWithStatus2) {
  const struct {
    const char* args;
    const char* message;
  } cases[] = {
      {"rendr", "unknown command 'rendr'; did you mean 'render'?"},
      {"redner --out x.png", "unknown command 'redner'; did you mean 'render'?"},
      {"frm --frames 1", "unknown command 'frm'; did you mean 'farm'?"},
      {"lab", "unknown command 'lab'; the commands are patterns, render, farm or serve"},
      {"", "a command is needed: patterns, render, farm or serve"},
      {"render --out a.png --out b.png", "--out is given twice"},
      {"render -o a.png --out=b.png", "--out is given twice"},
      {"render --width 8 --width 8 --width 8", "--width is given 3 times"},
      {"render -q --quiet", "--quiet is given twice"},
      {"render --contact-sheet a.png --contact-sheet b.png", "--contact-sheet is given twice"},
      {"farm --frames 1 --frames 2 -o shot.#.exr", "--frames is given twice"},
      {"farm --frames 1 -o shot.#.exr --dry-run --dry-run", "--dry-run is given twice"},
      {"serve -j 2 --threads 3", "--threads is given twice"},
      {"patterns --mode disc --mode box", "--mode is given twice"},
      {"render --wdth 8", "render: unknown option '--wdth'; did you mean '--width'?"},
      {"render --hieght=8", "render: unknown option '--hieght'; did you mean '--height'?"},
      {"render --colour 1", "render: unknown option '--colour'"},
      {"render a.json b.json", "render: unexpected argument 'b.json'; a command takes one scene"},
      {"--verbose", "unknown option '--verbose'"},
  };
  const RenderFolder folder;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const ProgramRun run = folder.Run(c.args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind(std::string("areashadows: ") + c.message, 0), 0u) << run.err;
    EXPECT_EQ(Lines(run.err), 1) << run.err;
  }
  EXPECT_EQ(folder.Files(), std::vector<std::string>{});
}

// --set and --sbatch-arg are lists: each one given is taken, in order.
TEST(CommandLineTest, ListOptionsTakeEachTimeTheyAreGiven) {
  const RenderFolder folder;
  const ProgramRun render =
      folder.Run("render --width 8 --height 8 -o x.png --set pass1=3 --set pass1=4");
  EXPECT_EQ(render.status, 0) << render.err;
  const ProgramRun farm = folder.Run(
      "farm --frames 1 -o shot.#.exr --dry-run --sbatch-arg=--account=a --sbatch-arg=--qos=b");
  EXPECT_EQ(farm.status, 0) << farm.err;
  EXPECT_NE(farm.out.find("--account=a --qos=b"), std::string::npos) << farm.out;
}

TEST(CommandLineTest, ShortOptionsAreTheLongOnes) {
  const RenderFolder folder;
  const ProgramRun run = folder.Run("render --width 8 --height 8 -q -j 2 -o x.png --stats-json s");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "") << "-q prints no closing line";
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(nlohmann::json::parse(ReadText(folder / "s"))["threads"], 2);
  EXPECT_EQ(folder.Files(), (std::vector<std::string>{"s", "x.png"}));

  const ProgramRun version = folder.Run("-v");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, folder.Run("--version").out);
}

}  // namespace
