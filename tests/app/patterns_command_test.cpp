// The areashadows program's "patterns" sub-command, run as a user runs it.
#include <embree3/rtcore_config.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <bit>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "host/class_desc.h"
#include "render/plugin_module.h"
#include "tests/fixtures/render/render_run.h"

namespace {

// Runs the program with args, words that need no quoting, in a fresh folder of the test's own.
ProgramRun RunAreashadows(const std::string& args) {
  return RenderFolder().Run(args);
}

// The sample set printed for the settings, checked to be one line and well formed; discarded
// when it does not parse.
nlohmann::ordered_json Patterns(const std::string& settings) {
  const ProgramRun run = RunAreashadows("patterns " + settings);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(Lines(run.out), 1);
  return nlohmann::ordered_json::parse(run.out, nullptr, false);
}

float Float(const nlohmann::ordered_json& number) {
  return static_cast<float>(number.get<double>());
}

TEST(PatternsCommandTest, PrintsTheFieldsInOrderWithCountsMatchingTheArrays) {
  const nlohmann::ordered_json set = Patterns("");
  ASSERT_FALSE(set.is_discarded());
  std::vector<std::string> keys;
  for (const auto& item : set.items())
    keys.push_back(item.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"mode", "pass1Density", "pass2Density", "pass1Count",
                                            "pass2Count", "sampleCount", "pass1", "pass2"}));
  EXPECT_EQ(set["pass1Count"], set["pass1"].size());
  EXPECT_EQ(set["pass2Count"], set["pass2"].size());
  EXPECT_EQ(set["sampleCount"], set["pass1"].size() + set["pass2"].size());
  for (const char* pass : {"pass1", "pass2"}) {
    for (const auto& sample : set[pass]) {
      ASSERT_EQ(sample.size(), 5u) << pass;
      for (const auto& number : sample)
        EXPECT_TRUE(number.is_number_float()) << pass;
    }
  }
}

TEST(PatternsCommandTest, SettingsReachTheGenerator) {
  struct Case {
    const char* settings;
    int mode, pass1Density, pass2Density, pass1Count, pass2Count;
  };
  const Case cases[] = {
      // Rectangle: the five-point pattern, then a 6 x 6 lattice less its four corners.
      {"", 1, 2, 5, 5, 32},
      // Box: a 3 x 3 x 3 lattice, then 5 x 5 x 5 less the 27 it shares.
      {"--set pass1=3 --set shadow_Mode=3", 3, 3, 5, 27, 98},
      // Disc: densities 2 and 5 become 3 and 7; the unit circle keeps 5 of 3 x 3 and 32 of 8 x 8.
      {"--set shadow_Mode=2", 2, 3, 7, 5, 32},
      // The mode by name, in --set and --mode, and --mode before the settings.
      {"--set shadow_Mode=disc", 2, 3, 7, 5, 32},
      {"--mode box --set pass1=3", 3, 3, 5, 27, 98},
      {"--mode 3 --set pass1=3", 3, 3, 5, 27, 98},
      {"--mode disc --set shadow_Mode=rectangle", 1, 2, 5, 5, 32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings);
    const nlohmann::ordered_json set = Patterns(c.settings);
    ASSERT_FALSE(set.is_discarded());
    EXPECT_EQ(set["mode"], c.mode);
    EXPECT_EQ(set["pass1Density"], c.pass1Density);
    EXPECT_EQ(set["pass2Density"], c.pass2Density);
    EXPECT_EQ(set["pass1Count"], c.pass1Count);
    EXPECT_EQ(set["pass2Count"], c.pass2Count);
    EXPECT_EQ(set["pass1"].size(), static_cast<std::size_t>(c.pass1Count));
    EXPECT_EQ(set["pass2"].size(), static_cast<std::size_t>(c.pass2Count));
  }
}

// The picture has one dot per sample in each of its two views, in its pass's colour, over the
// shape's outline; the printed set stays the same.
TEST(PatternsCommandTest, SvgDrawsBothPassesInBothViews) {
  // The outline's element and how many there are: a planar shape is a line seen from the side,
  // and the page and each view have a white rectangle behind them.
  struct Case {
    const char* mode;
    const char* outline;
    std::size_t outlines;
  };
  for (const Case& c :
       {Case{"rectangle", "<rect", 4}, Case{"rectangle", "<line", 1}, Case{"disc", "<ellipse", 1},
        Case{"disc", "<line", 1}, Case{"sphere", "<ellipse", 2}, Case{"box", "<rect", 5}}) {
    SCOPED_TRACE(c.mode);
    const std::string svgPath =
        testing::TempDir() + "patterns_" + std::to_string(getpid()) + "_" + c.mode + ".svg";
    const ProgramRun run =
        RunAreashadows(std::string("patterns --mode ") + c.mode + " --svg " + svgPath);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, Patterns(std::string("--mode ") + c.mode).dump() + "\n");
    const nlohmann::ordered_json set = nlohmann::ordered_json::parse(run.out);
    const std::string svg = ReadText(svgPath);
    std::filesystem::remove(svgPath);
    ASSERT_EQ(svg.rfind("<svg xmlns=\"http://www.w3.org/2000/svg\"", 0), 0u);
    EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
    const auto count = [&svg](const std::string& text) {
      std::size_t n = 0;
      for (std::size_t at = svg.find(text); at != std::string::npos; at = svg.find(text, at + 1))
        ++n;
      return n;
    };
    EXPECT_EQ(count("fill=\"#d95f02\" fill-opacity"), 2 * set["pass1Count"].get<std::size_t>());
    EXPECT_EQ(count("fill=\"#1b9e77\" fill-opacity"), 2 * set["pass2Count"].get<std::size_t>());
    EXPECT_EQ(count(c.outline), c.outlines);
    EXPECT_NE(svg.find("first pass: " + std::to_string(set["pass1Count"].get<int>()) + " samples"),
              std::string::npos);
  }
  const ProgramRun missing = RunAreashadows("patterns --svg nowhere/p.svg");
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("--svg: there is no folder nowhere"), std::string::npos)
      << missing.err;
}

TEST(PatternsCommandTest, FloatsReadBackBitExactFromTheirShortestText) {
  const ProgramRun run = RunAreashadows("patterns --set shadow_width=0.7 --set blur=0.3");
  ASSERT_EQ(run.status, 0) << run.err;
  // The corner (-1, -1) of the five-point pattern, its spread half the blur.
  EXPECT_NE(run.out.find("[-0.7,-10.0,0.0,-0.15,-0.15]"), std::string::npos) << run.out;

  const nlohmann::ordered_json set = nlohmann::ordered_json::parse(run.out, nullptr, false);
  ASSERT_FALSE(set.is_discarded());
  EXPECT_EQ(std::bit_cast<std::uint32_t>(Float(set["pass1"][1][0])),
            std::bit_cast<std::uint32_t>(-0.7f));
  EXPECT_EQ(std::bit_cast<std::uint32_t>(Float(set["pass1"][1][3])),
            std::bit_cast<std::uint32_t>(-(0.3f * 0.5f)));
  // Every number is the double nearest to the shortest text of its float.
  for (const char* pass : {"pass1", "pass2"}) {
    for (const auto& sample : set[pass]) {
      for (const auto& number : sample) {
        char text[32];
        const auto end = std::to_chars(text, text + sizeof(text), Float(number)).ptr;
        EXPECT_EQ(number.get<double>(), std::strtod(std::string(text, end).c_str(), nullptr));
      }
    }
  }
}

TEST(PatternsCommandTest, AcceptsAColourAsThreeChannelsAndBooleansAsWords) {
  for (const char* settings : {"--set aa_threshold=0.2,0.3,0.4", "--set twoSidedShadows=true",
                               "--set skip_coplanar=false --set shadow_Transparent=1"}) {
    EXPECT_FALSE(Patterns(settings).is_discarded()) << settings;
  }
}

TEST(PatternsCommandTest, RefusesBadSettingsWithOneLineNamingTheParameter) {
  struct Case {
    const char* settings;
    std::vector<const char*> mentions;
  };
  const Case cases[] = {
      {"--set nosuch=1", {"nosuch", "shadow_Mode", "coplanar_threshold"}},
      {"--set pass1", {"pass1", "shadow_Mode", "coplanar_threshold"}},
      {"--set pass1=abc", {"pass1", "1..15"}},
      {"--set pass2=3.5", {"pass2", "1..15"}},
      {"--set pass1=16", {"pass1", "1..15"}},
      {"--set pass1=3 --set pass2=0", {"pass2", "1..15"}},
      {"--set ray_bias=-1", {"ray_bias", "0..9999999"}},
      {"--set blur=nan", {"blur", "0..9999999"}},
      {"--set twoSidedShadows=2", {"twoSidedShadows", "0..1"}},
      {"--set shadow_Mode=5", {"shadow_Mode", "0..4"}},
      {"--set shadow_Mode=Disc", {"shadow_Mode", "simple, rectangle, disc, box, sphere"}},
      {"--mode lamp", {"shadow_Mode", "'lamp'", "simple, rectangle"}},
      {"--set twoSidedShadows=yes", {"twoSidedShadows", "0, 1, true or false"}},
      {"--set pass1=true", {"pass1", "1..15"}},
      {"--set aa_threshold=0.2,0.3", {"aa_threshold", "r,g,b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings);
    const ProgramRun run = RunAreashadows(std::string("patterns ") + c.settings);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(Lines(run.err), 1) << run.err;
    for (const char* mention : c.mentions) {
      EXPECT_NE(run.err.find(mention), std::string::npos) << run.err;
    }
  }
}

TEST(PatternsCommandTest, HelpListsEveryParameterOfTheBlockDescriptors) {
  const PluginModule module(AREASHADOWS_MODULE);
  const ClassDesc2* classDesc = module.AreaShadowClassDesc();
  ASSERT_NE(classDesc, nullptr);
  for (const char* args : {"--help", "patterns --help"}) {
    SCOPED_TRACE(args);
    const ProgramRun run = RunAreashadows(args);
    EXPECT_EQ(run.status, 0);
    for (int i = 0; i < classDesc->NumParamBlockDescs(); ++i) {
      for (const ParamDef& def : classDesc->GetParamBlockDesc(i)->Params()) {
        EXPECT_NE(run.out.find(std::string("  ") + def.internalName + " "), std::string::npos)
            << def.internalName;
      }
    }
  }
}

// Every option's description starts in one column, apart from the option and its value's name.
TEST(PatternsCommandTest, HelpKeepsEveryOptionApartFromItsDescription) {
  for (const char* args : {"--help", "render --help", "patterns --help"}) {
    const ProgramRun run = RunAreashadows(args);
    std::istringstream lines(run.out);
    int options = 0;
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("  -", 0) != 0) continue;
      ++options;
      const std::size_t description = line.find_first_not_of(' ', line.find("  ", 2));
      EXPECT_EQ(description, 34u) << args << ": " << line;
    }
    EXPECT_GE(options, 2) << args;
  }
}

TEST(ProgramVersionTest, NamesTheProgramTheModuleAndEmbree) {
  const PluginModule module(AREASHADOWS_MODULE);
  char libVersion[32];
  std::snprintf(libVersion, sizeof(libVersion), "LibVersion 0x%lx (9000.21.0)",
                module.LibVersion());
  const ProgramRun run = RunAreashadows("--version");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(Lines(run.out), 3) << run.out;
  for (const std::string& part :
       {std::string("areashadows ") + AREASHADOWS_VERSION, std::string(module.LibDescription()),
        std::string(libVersion), std::string("Embree ") + RTC_VERSION_STRING}) {
    EXPECT_NE(run.out.find(part), std::string::npos) << part << " in\n" << run.out;
  }
}

// docs/parameters.md shows the table that --help prints, so that its copy cannot drift from the
// descriptors.
TEST(PatternsCommandTest, ParametersDocShowsTheParameterTableOfHelp) {
  const ProgramRun run = RunAreashadows("--help");
  const std::size_t start = run.out.find("  Name ");
  ASSERT_NE(start, std::string::npos) << run.out;
  const std::size_t end = run.out.find("\n\n", start);
  const std::string table =
      run.out.substr(start, end == std::string::npos ? std::string::npos : end + 1 - start);
  EXPECT_NE(ReadText(AREASHADOWS_PARAMETERS_DOC).find("```\n" + table + "```\n"), std::string::npos)
      << "docs/parameters.md should show, in a code block:\n"
      << table;
}

}  // namespace
