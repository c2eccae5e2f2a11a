/*
 * Turns the text of --frames into numbers and writes a frame's number into a file name.
 * ParseFrames cuts the list at commas, and AddPart expands each part into the shared vector,
 * reading its numbers with Frame. Text that is not a number comes back from Frame as nothing, so
 * that AddPart can word the refusal, while a number beyond the range is refused at once.
 * FrameFileName replaces the first run of # alone, so names with more have to be refused
 * beforehand by CheckFrameNumberRuns.
 */
#include "render/frame_list.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "render/failure.h"
#include "scene/scene_keys.h"

namespace {

[[noreturn]] void Refuse(std::string_view part, const std::string& why) {
  throw UsageError("--frames: '" + std::string(part) + "' " + why);
}

// The frame that text, digits only, gives; nothing when text is not digits alone. Throws for a
// frame beyond the range.
std::optional<int> Frame(std::string_view part, std::string_view text) {
  if (text.empty() ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  long long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // A number too long for long long fails in from_chars and gets the same message as one just
  // above the limit.
  if (error != std::errc() || end != text.data() + text.size() || value > kLargestFrame)
    Refuse(part, "is beyond the last frame, " + std::to_string(kLargestFrame));
  return static_cast<int>(value);
}

// The frames of one part of the list, added to frames.
void AddPart(std::string_view list, std::string_view part, std::vector<int>& frames) {
  if (part.empty()) Refuse(list, "has an empty part");
  const std::size_t dash = part.find('-');
  // The x is sought after the dash, so in 1x2-5 it stays in first, which then fails as a number.
  const std::size_t times = part.find('x', dash == std::string_view::npos ? 0 : dash);
  const std::string_view first = part.substr(0, dash);
  const std::optional<int> from = Frame(part, first);
  // A lone frame is a range from itself to itself with step 1.
  std::optional<int> to = from, step = 1;
  if (dash != std::string_view::npos) {
    const std::size_t last = times == std::string_view::npos ? part.size() : times;
    to = Frame(part, part.substr(dash + 1, last - dash - 1));
    if (times != std::string_view::npos) step = Frame(part, part.substr(times + 1));
  } else if (times != std::string_view::npos) {
    to = std::nullopt;
  }
  if (!from || !to || !step) {
    if (part.front() == '-')
      Refuse(part, "is not a frame: frames are 0 to " + std::to_string(kLargestFrame) +
                       ", without a sign");
    Refuse(part, "is not a frame (12), a range (1-240) or a range with a step (1-240x4)");
  }
  if (*to < *from) Refuse(part, "ends before it starts");
  if (*step < 1) Refuse(part, "has a step of 0; a step is 1 or more");
  // Counts in long long, since a large step may carry the last sum beyond an int.
  for (long long frame = *from; frame <= *to; frame += *step)
    frames.push_back(static_cast<int>(frame));
}

}  // namespace

std::vector<int> ParseFrames(std::string_view list) {
  if (list.empty()) throw UsageError("--frames: no frames are listed");
  std::vector<int> frames;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = list.find(',', start);
    // A comma at the end of the list leaves an empty part here, which AddPart refuses.
    AddPart(list, list.substr(start, comma == std::string_view::npos ? list.npos : comma - start),
            frames);
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  // Sorting a copy brings repeats side by side while frames keeps the order of the list.
  std::vector<int> sorted = frames;
  std::sort(sorted.begin(), sorted.end());
  const auto twice = std::adjacent_find(sorted.begin(), sorted.end());
  if (twice != sorted.end())
    throw UsageError("--frames: frame " + std::to_string(*twice) + " is listed twice");
  return frames;
}

int FrameNumberRuns(std::string_view name) {
  int runs = 0;
  for (std::size_t i = 0; i < name.size(); ++i) {
    // Counts a run at its first #: a##b# counts at 1 and 4, which makes two.
    if (name[i] == '#' && (i == 0 || name[i - 1] != '#')) ++runs;
  }
  return runs;
}

void CheckFrameNumberRuns(const char* option, const std::string& name, std::size_t frames) {
  const int runs = FrameNumberRuns(name);
  if (runs > 1) {
    throw UsageError(std::string(option) + ": " + name + " holds " + std::to_string(runs) +
                     " runs of #; the frame's number takes one");
  }
  if (runs == 0 && frames > 1) {
    throw UsageError(std::string(option) + ": " + name + " holds no # for the frame's number, " +
                     "which " + std::to_string(frames) +
                     " frames need (shot.####.exr becomes shot.0001.exr)");
  }
}

std::string FrameFileName(std::string_view name, int frame) {
  const std::size_t start = name.find('#');
  if (start == std::string_view::npos) return std::string(name);
  std::size_t end = start;
  while (end < name.size() && name[end] == '#')
    ++end;
  std::string number = std::to_string(frame);
  // Frame 7 in shot.####.exr has a run of 4, so three zeros go in front; a number longer than the
  // run is kept whole.
  if (number.size() < end - start) number.insert(0, end - start - number.size(), '0');
  return std::string(name.substr(0, start)) + number + std::string(name.substr(end));
}
