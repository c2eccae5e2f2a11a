// The frames of a command as users list them (--frames 1-240x4), and the file names that carry
// each frame's number (shot.####.exr).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The frames of list, in its order: a comma list of parts, each a frame ("12"), a range
// ("1-240", both ends included) or a range with a step ("1-240x4": 1, 5, ..., 237). Frames are
// whole numbers from 0 to kLargestFrame, with no sign. Throws UsageError, naming --frames and
// the part at fault, for an empty part, a range that ends before it starts, a step below 1, a
// frame beyond the range, anything else, and a frame that the list gives twice.
std::vector<int> ParseFrames(std::string_view list);

// How many runs of # name holds: "shot.####.exr" one, "a#b#.exr" two.
int FrameNumberRuns(std::string_view name);

// Throws UsageError, naming option, unless name can carry the number of each of frames: at most
// one run of #, and one with several frames.
void CheckFrameNumberRuns(const char* option, const std::string& name, std::size_t frames);

// name with its first run of # replaced by frame, zero-padded to the run's width: "shot.####.exr"
// at frame 1 is "shot.0001.exr", and at 12345 "shot.12345.exr". A name without # stays as it is.
std::string FrameFileName(std::string_view name, int frame);
