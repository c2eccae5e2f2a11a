// Running the farm command as a user runs it and reading what it prints, and the float EXR files
// that its tiles and frames are, compared bit for bit.
#pragma once

#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfInputFile.h>
#include <ImfOutputFile.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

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

// A float EXR image: its windows and every channel's values over the data window, by name.
struct ExrImage {
  Imath::Box2i display, data;
  std::map<std::string, std::vector<float>> channels;
};

inline ExrImage ReadExrImage(const std::filesystem::path& path) {
  Imf::InputFile file(path.string().c_str());
  ExrImage image{file.header().displayWindow(), file.header().dataWindow(), {}};
  const int width = image.data.max.x - image.data.min.x + 1;
  const int height = image.data.max.y - image.data.min.y + 1;
  Imf::FrameBuffer frame;
  for (auto c = file.header().channels().begin(); c != file.header().channels().end(); ++c) {
    std::vector<float>& values = image.channels[c.name()];
    values.resize(static_cast<std::size_t>(width) * height);
    char* origin = reinterpret_cast<char*>(values.data()) -
                   (static_cast<std::ptrdiff_t>(image.data.min.y) * width + image.data.min.x) *
                       static_cast<std::ptrdiff_t>(sizeof(float));
    frame.insert(c.name(), Imf::Slice(Imf::FLOAT, origin, sizeof(float), sizeof(float) * width));
  }
  file.setFrameBuffer(frame);
  file.readPixels(image.data.min.y, image.data.max.y);
  return image;
}

inline void WriteExrImage(const std::filesystem::path& path, const ExrImage& image) {
  Imf::Header header(image.display, image.data);
  const int width = image.data.max.x - image.data.min.x + 1;
  Imf::FrameBuffer frame;
  for (const auto& [name, values] : image.channels) {
    header.channels().insert(name, Imf::Channel(Imf::FLOAT));
    const char* origin =
        reinterpret_cast<const char*>(values.data()) -
        (static_cast<std::ptrdiff_t>(image.data.min.y) * width + image.data.min.x) *
            static_cast<std::ptrdiff_t>(sizeof(float));
    frame.insert(name, Imf::Slice(Imf::FLOAT, const_cast<char*>(origin), sizeof(float),
                                  sizeof(float) * width));
  }
  Imf::OutputFile file(path.string().c_str(), header);
  file.setFrameBuffer(frame);
  file.writePixels(image.data.max.y - image.data.min.y + 1);
}

inline std::uint32_t Bits(float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// Checks that two images have the same windows and the same channels, each value the same bits.
inline void ExpectSameBits(const ExrImage& actual, const ExrImage& expected,
                           const std::string& what) {
  EXPECT_EQ(actual.display, expected.display) << what;
  EXPECT_EQ(actual.data, expected.data) << what;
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
