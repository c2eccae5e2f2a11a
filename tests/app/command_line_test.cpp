// The program's own words for mistakes on the command line (a command that does not exist, an
// option given twice, an option that a command lacks, a port in use), its short options, and the
// options that may be given many times.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "tests/fixtures/render/render_run.h"

namespace {

// Runs every bad command line through the real program and holds it to one pattern: status 2,
// nothing on standard output, one line on standard error and no file left behind.
TEST(CommandLineTest, MistakesAreNamedInOneLineWithStatus2) {
  // Repeats count by option, not by spelling: "-o a.png --out=b.png" is one option given twice and
  // is named by its long form. Equal values do not excuse a repeat, so three times "--width 8" is
  // refused with the count 3.
  const struct {
    const char* args;
    // Only the start of the error line, without the program's name; it may stop early, as "'soon'
    // is not a whole" does.
    const char* message;
  } cases[] = {
      {"rendr", "unknown command 'rendr'; did you mean 'render'?"},
      {"redner --out x.png", "unknown command 'redner'; did you mean 'render'?"},
      {"frm --frames 1", "unknown command 'frm'; did you mean 'farm'?"},
      {"help", "unknown command 'help'; did you mean '--help'?"},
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
      {"serve --port 0 --set pass1=30", "pass1: 30 is outside the range 1..15"},
      {"serve --port 0 --set key.pass1=3",
       "--set key.pass1=3: the default scene has no light 'key'"},
      {"serve --port 0 cube.gltf", "cube.gltf: the lab opens JSON scenes"},
      {"render --width 1.5", "--width: '1.5' is not a whole number (see --help)"},
      {"render --seed -1", "--seed: '-1' is not a whole number of 0 or more (see --help)"},
      {"render --exposure abc", "--exposure: 'abc' is not a number (see --help)"},
      {"farm --frames 1 -o a.exr --wait-timeout soon", "--wait-timeout: 'soon' is not a whole"},
      {"render --spp", "--spp needs a value (see --help)"},
  };
  // One folder serves all the cases, so a file written by any of them is still there for the check
  // after the loop.
  const RenderFolder folder;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    // A serve that is not refused would serve until stopped.
    const ProgramRun run = folder.Run(c.args, "timeout 60");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    // Searching backwards from position 0 can match only there, which makes this a test of how the
    // line starts.
    EXPECT_EQ(run.err.rfind(std::string("areashadows: ") + c.message, 0), 0u) << run.err;
    // The prefix leaves the rest of the text open; the line count catches help or a second message
    // printed after it.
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
  // The values begin with dashes themselves, so "=" ties each to its option.
  const ProgramRun farm = folder.Run(
      "farm --frames 1 -o shot.#.exr --dry-run --sbatch-arg=--account=a --sbatch-arg=--qos=b");
  EXPECT_EQ(farm.status, 0) << farm.err;
  // One search for both values side by side checks their order too; "--qos=b --account=a" would
  // not match.
  EXPECT_NE(farm.out.find("--account=a --qos=b"), std::string::npos) << farm.out;
}

TEST(CommandLineTest, ShortOptionsAreTheLongOnes) {
  const RenderFolder folder;
  // The statistics file is how the test sees the thread count that -j set.
  const ProgramRun run = folder.Run("render --width 8 --height 8 -q -j 2 -o x.png --stats-json s");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "") << "-q prints no closing line";
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(nlohmann::json::parse(ReadText(folder / "s"))["threads"], 2);
  // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
  EXPECT_EQ(folder.Files(), (std::vector<std::string>{"s", "x.png"}));

  const ProgramRun version = folder.Run("-v");
  EXPECT_EQ(version.status, 0);
  // Compared with the long option's output, so this test needs no change when the version does.
  EXPECT_EQ(version.out, folder.Run("--version").out);
}

// Each command's --help ends with its examples, and the program's with every command's.
TEST(CommandLineTest, HelpEndsWithExamplesOfEachCommand) {
  // The temporary folder lives until the end of this statement, by which time the text has been
  // copied out.
  const std::string all = RenderFolder().Run("--help").out;
  ASSERT_NE(all.find("\nExamples:\n"), std::string::npos) << all;
  // Held as std::string so that + can join it to literals below.
  for (const std::string command : {"patterns", "render", "farm", "serve"}) {
    SCOPED_TRACE(command);
    const std::string help = RenderFolder().Run(command + " --help").out;
    const std::size_t examples = help.find("\nExamples:\n");
    ASSERT_NE(examples, std::string::npos) << help;
    // The heading with its two line breaks is 11 characters, so reading starts at the first
    // example.
    std::istringstream lines(help.substr(examples + 11));
    int count = 0;
    // Examples are pairs of lines, a description and then its command, so each pass reads two. Two
    // more lines after the examples would be taken as another pair and fail the indent checks.
    for (std::string what, line; std::getline(lines, what) && std::getline(lines, line);) {
      EXPECT_EQ(what.rfind("  ", 0), 0u) << what;
      EXPECT_EQ(line.rfind("    areashadows " + command + " ", 0), 0u) << line;
      // Both lines must stand together in the program's own help, so an example changed in only
      // one of the two texts fails here.
      EXPECT_NE(all.find(what + "\n" + line + "\n"), std::string::npos) << line;
      ++count;
    }
    // Without this, an empty list would pass, since the loop would have checked nothing.
    EXPECT_GE(count, 1);
  }
}

// The port that another server holds is named, with the reason, and the lab is not served.
TEST(ServeCommandTest, APortInUseIsNamedWithItsReason) {
  const int held = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(held, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  // The port stays 0 from the braces above, so the system picks a free one and the test depends on
  // no fixed number.
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(held, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  ASSERT_EQ(listen(held, 1), 0);
  socklen_t length = sizeof(address);
  // Writes the port that the system picked back into address.
  ASSERT_EQ(getsockname(held, reinterpret_cast<sockaddr*>(&address), &length), 0);
  // The port is stored in network byte order; on a little-endian machine 8080 would read as 36895
  // without ntohs.
  const std::string port = std::to_string(ntohs(address.sin_port));

  const RenderFolder folder;
  const ProgramRun run = folder.Run("serve --port " + port, "timeout 60");
  // Closed only after the run, because the port must stay taken while the program tries to bind
  // it.
  close(held);
  // Status 1 rather than 2: the command line is well formed and the failure comes from the
  // machine's state.
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "areashadows: cannot serve on 127.0.0.1 port " + port +
                         ": the port is in use; give another with --port, or --port 0 for any "
                         "free one\n");
}

}  // namespace
