// The manual page and the bash completion that the build writes and installs: each command's
// section and completion hold every option that its --help lists, the page every parameter, and
// groff reads the page without a warning.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "host/class_desc.h"
#include "render/plugin_module.h"
#include "tests/fixtures/render/render_run.h"

namespace {

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

// The top-level options, then each command's.
const char* const kCommands[] = {"", "patterns", "render", "farm", "serve"};

// The names in the option column of a --help: "-h,--help", "--width INT=1280".
std::set<std::string> HelpOptions(const std::string& command) {
  const ProgramRun run = RenderFolder().Run(command + " --help");
  EXPECT_EQ(run.status, 0) << run.err;
  static const std::regex option(R"(^  (?:(-\w),)?(--[\w-]+))");
  std::set<std::string> names;
  for (const std::string& line : LinesOf(run.out)) {
    std::smatch match;
    if (!std::regex_search(line, match, option)) continue;
    if (match[1].matched) names.insert(match[1]);
    names.insert(match[2]);
  }
  EXPECT_GE(names.size(), 3u) << run.out;
  return names;
}

// The page's text about a command: its section, or the top-level options'.
std::string Section(const std::string& page, const std::string& command) {
  const std::string start = command.empty() ? ".SH OPTIONS\n" : ".SS " + command + "\n";
  const std::size_t begin = page.find(start);
  if (begin == std::string::npos) return "";
  return page.substr(begin, page.find("\n.S", begin + start.size()) - begin);
}

// An option's name as the page prints it, in bold with minus signs.
std::string InBold(const std::string& name) {
  std::string roff = "\\fB";
  for (const char c : name)
    roff += c == '-' ? std::string("\\-") : std::string(1, c);
  return roff + "\\fR";
}

// What bash completes for the words, the last one being completed.
std::set<std::string> Completions(const std::string& words) {
  const RenderFolder folder;
  WriteText(folder / "complete.sh", "source '" + std::string(AREASHADOWS_COMPLETION) +
                                        "'\nCOMP_WORDS=(" + words +
                                        ")\nCOMP_CWORD=$((${#COMP_WORDS[@]} - 1))\n"
                                        "_areashadows\nprintf '%s\\n' \"${COMPREPLY[@]}\"\n");
  const std::string command =
      "bash '" + (folder / "complete.sh").string() + "' >'" + (folder / "out").string() + "'";
  EXPECT_EQ(std::system(command.c_str()), 0) << words;
  std::set<std::string> completed;
  for (const std::string& line : LinesOf(ReadText(folder / "out")))
    if (!line.empty()) completed.insert(line);
  return completed;
}

TEST(ManualPageTest, EachCommandsSectionHoldsTheOptionsOfItsHelpAndThePageEveryParameter) {
  const std::string page = ReadText(AREASHADOWS_MANUAL_PAGE);
  ASSERT_EQ(page.rfind(".TH AREASHADOWS 1 ", 0), 0u) << page.substr(0, 80);
  for (const char* command : kCommands) {
    SCOPED_TRACE(command);
    const std::string section = Section(page, command);
    for (const std::string& option : HelpOptions(command))
      EXPECT_NE(section.find(InBold(option)), std::string::npos) << option << " in\n" << section;
  }
  const PluginModule module(AREASHADOWS_MODULE);
  const ClassDesc2* classDesc = module.AreaShadowClassDesc();
  ASSERT_NE(classDesc, nullptr);
  for (int i = 0; i < classDesc->NumParamBlockDescs(); ++i) {
    for (const ParamDef& def : classDesc->GetParamBlockDesc(i)->Params())
      EXPECT_NE(page.find(InBold(def.internalName) + " \\fI"), std::string::npos)
          << def.internalName;
  }
}

TEST(ManualPageTest, GroffReadsItWithoutAWarning) {
  if (std::system("command -v groff >/dev/null") != 0) GTEST_SKIP() << "groff is not installed";
  const RenderFolder folder;
  const std::string command = "groff -man -Tutf8 -ww -z '" + std::string(AREASHADOWS_MANUAL_PAGE) +
                              "' 2>'" + (folder / "warnings").string() + "'";
  EXPECT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(ReadText(folder / "warnings"), "");
}

TEST(BashCompletionTest, CompletesCommandsTheOptionsOfEachCommandsHelpAndParameters) {
  EXPECT_EQ(Completions("areashadows re"), std::set<std::string>{"render"});
  for (const char* command : kCommands) {
    SCOPED_TRACE(command);
    const std::string words = std::string("areashadows ") + command + " -";
    EXPECT_EQ(Completions(words), HelpOptions(command));
  }
  EXPECT_EQ(Completions("areashadows render --set pass"),
            (std::set<std::string>{"pass1=", "pass2="}));
  // A file name, as bash completes it when the script offers nothing.
  EXPECT_EQ(Completions("areashadows render --out sh"), std::set<std::string>{});
}

}  // namespace
