// Running the farm command as a user runs it and reading what it prints, and the float EXR files
// that its tiles and frames are, compared bit for bit.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/fixtures/render/float_images.h"
#include "tests/fixtures/render/render_run.h"

// text as one word of a POSIX shell.
inline std::string Quote(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text)
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

inline std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

// What a dry run prints: its first line, the sbatch command lines, and each script by its path.
struct DryRun {
  std::string summary;
  std::vector<std::string> submissions;
  std::map<std::string, std::string> scripts;

  // The script at path, empty when there is none.
  std::string Script(const std::string& path) const {
    const auto script = scripts.find(path);
    return script == scripts.end() ? "" : script->second;
  }
};

inline DryRun ParseDryRun(const std::string& out) {
  DryRun run;
  std::string* script = nullptr;
  for (const std::string& line : SplitLines(out)) {
    if (line.rfind("==> ", 0) == 0 && line.size() > 8 && line.substr(line.size() - 4) == " <==") {
      script = &run.scripts[line.substr(4, line.size() - 8)];
    } else if (script != nullptr) {
      *script += line + "\n";
    } else if (line.rfind("sbatch ", 0) == 0) {
      run.submissions.push_back(line);
    } else if (line.rfind("areashadows: a dry run", 0) == 0) {
      run.summary = line;
    }
  }
  return run;
}

inline std::uint32_t Bits(float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// Checks that two images have the same windows and the same channels, each value the same bits.
inline void ExpectSameBits(const ExrImage& actual, const ExrImage& expected,
                           const std::string& what) {
  EXPECT_EQ(actual.displayWindow, expected.displayWindow) << what;
  EXPECT_EQ(actual.dataWindow, expected.dataWindow) << what;
  ASSERT_EQ(actual.channels.size(), expected.channels.size()) << what;
  for (const auto& [name, values] : expected.channels) {
    ASSERT_EQ(actual.channels.count(name), 1u) << what << ": no channel " << name;
    const std::vector<float>& got = actual.channels.at(name);
    ASSERT_EQ(got.size(), values.size()) << what << ": " << name;
    std::size_t differing = 0;
    for (std::size_t i = 0; i < values.size(); ++i)
      differing += Bits(got[i]) != Bits(values[i]) ? 1 : 0;
    EXPECT_EQ(differing, 0u) << what << ": channel " << name << " differs in " << differing
                             << " of " << values.size() << " values";
  }
}
