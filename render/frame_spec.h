// The frames of a command (--frames SPEC) and the file of each frame (a run of '#' in the file
// name replaced by the zero-padded frame number), for every command that renders frames.
#pragma once

#include <string>
#include <string_view>
#include <vector>

inline constexpr int kLastFrame = 999999;

// The frames of spec, in its order: a comma list of items, each a frame ("12"), a range of
// frames ("1-240") or every Nth frame of one ("1-240x4": 1, 5, ..., 237). Throws UsageError,
// naming option and the item, for an empty item, a range that runs backwards, a step below 1, a
// frame beyond kLastFrame or one named twice.
std::vector<int> ParseFrameSpec(const char* option, std::string_view spec);

// Frames as a user writes them: runs of consecutive frames as ranges ("1-3,7").
std::string FrameListText(const std::vector<int>& frames);

// Checks that pattern can name every one of frames: a file name with one run of '#' in it, or,
// for a single frame, none. Throws UsageError naming option otherwise.
void CheckFramePattern(const char* option, const std::string& pattern, std::size_t frames);

// The file of frame: pattern with its run of '#' replaced by the frame number, zero-padded to
// the run's length; pattern itself when it has none.
std::string FramePath(const std::string& pattern, int frame);
