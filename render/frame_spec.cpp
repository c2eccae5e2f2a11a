/*
 * Reads a frame list given to a named option, writes such a list back as short text, and puts
 * frame numbers into file names. ParseFrameSpec cuts the list at commas, and AddItem checks an
 * item in full before adding its frames. CheckFramePattern and FramePath both look for the run of
 * # in the file name alone; the check has to come first, because FramePath neither refuses a
 * second run nor a # in the directory.
 */
#include "render/frame_spec.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <set>

#include "render/failure.h"

namespace {

constexpr char kSpecForms[] = "a frame (12), a range (1-240) or a stepped range (1-240x4)";

// The number that is the whole of text, or -1 when text is not digits alone.
long long Number(const char* option, std::string_view item, std::string_view text) {
  // A sign is not a digit, so no valid number is negative and -1 can stand for malformed text.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return -1;
  long long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value > kLastFrame) {
    throw UsageError(std::string(option) + ": '" + std::string(item) +
                     "' goes beyond the last frame, " + std::to_string(kLastFrame));
  }
  return value;
}

void AddItem(const char* option, std::string_view item, std::vector<int>& frames) {
  const std::string quoted = "'" + std::string(item) + "'";
  if (item.empty()) throw UsageError(std::string(option) + ": an item of the list is empty");
  const std::size_t dash = item.find('-');
  // Sought from the start of the item, so that an x before the dash, as in 1x2-5, is seen and
  // refused below.
  const std::size_t times = item.find('x');
  long long first = 0, last = 0, step = 1;
  if (dash == std::string_view::npos && times == std::string_view::npos) {
    first = last = Number(option, item, item);
  } else if (dash != std::string_view::npos && (times == std::string_view::npos || times > dash)) {
    first = Number(option, item, item.substr(0, dash));
    const std::string_view rest = item.substr(dash + 1);
    // For 1-240x4 rest is 240x4, cut at its x to 240. Without an x, find gives npos and the whole
    // rest is taken.
    last = Number(option, item, rest.substr(0, rest.find('x')));
    if (times != std::string_view::npos) step = Number(option, item, item.substr(times + 1));
  } else {
    first = -1;
  }
  // Malformed numbers are refused before the order is compared, or -1 would be reported as a range
  // running backwards.
  if (first < 0 || last < 0 || step < 0)
    throw UsageError(std::string(option) + ": " + quoted + " is not " + kSpecForms);
  if (first > last) {
    throw UsageError(std::string(option) + ": " + quoted + " runs backwards; write " +
                     std::to_string(last) + "-" + std::to_string(first));
  }
  if (step < 1)
    throw UsageError(std::string(option) + ": " + quoted + ": the step must be 1 or more");
  // The sum after the last frame may exceed an int, so the count is a long long.
  for (long long frame = first; frame <= last; frame += step)
    frames.push_back(static_cast<int>(frame));
}

}  // namespace

std::vector<int> ParseFrameSpec(const char* option, std::string_view spec) {
  if (spec.empty()) throw UsageError(std::string(option) + ": names no frame");
  std::vector<int> frames;
  for (std::size_t start = 0;;) {
    const std::size_t comma = spec.find(',', start);
    // Without another comma, comma - start is still larger than what remains, and substr stops at
    // the end of the list.
    AddItem(option, spec.substr(start, comma - start), frames);
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  std::set<int> seen;
  for (const int frame : frames) {
    // insert tells whether the frame was new. The set serves this test alone, and frames keeps the
    // listed order.
    if (!seen.insert(frame).second)
      throw UsageError(std::string(option) + ": frame " + std::to_string(frame) +
                       " is named twice");
  }
  return frames;
}

std::string FrameListText(const std::vector<int>& frames) {
  std::string text;
  for (std::size_t i = 0; i < frames.size();) {
    std::size_t end = i + 1;
    // Extends the run while frames rise by one: 1, 2, 3, 7 becomes 1-3,7. Stepped or falling
    // frames are written singly, and an empty list gives empty text.
    while (end < frames.size() && frames[end] == frames[end - 1] + 1)
      ++end;
    if (!text.empty()) text += ',';
    text += std::to_string(frames[i]);
    if (end - i > 1) text += "-" + std::to_string(frames[end - 1]);
    i = end;
  }
  return text;
}

void CheckFramePattern(const char* option, const std::string& pattern, std::size_t frames) {
  const std::string name = std::filesystem::path(pattern).filename().string();
  const std::string where = std::string(option) + ": " + pattern;
  // What precedes the file name is the directory, where FramePath would leave a # unreplaced.
  if (pattern.substr(0, pattern.size() - name.size()).find('#') != std::string::npos)
    throw UsageError(where + ": the run of # that numbers the frames must be in the file name");
  const std::size_t run = name.find('#');
  if (run == std::string::npos) {
    if (frames > 1) {
      throw UsageError(where + " names one file for " + std::to_string(frames) +
                       " frames; put a run of # where the frame number goes (shot.####.exr)");
    }
    return;
  }
  // When the run ends the name, find_first_not_of gives npos, and a search from there finds
  // nothing, so shot.#### passes.
  if (name.find('#', name.find_first_not_of('#', run)) != std::string::npos)
    throw UsageError(where + ": the file name holds more than one run of #");
}

std::string FramePath(const std::string& pattern, int frame) {
  const std::size_t name =
      pattern.size() - std::filesystem::path(pattern).filename().string().size();
  // The search starts at the file name, so the directory is copied unchanged.
  const std::size_t run = pattern.find('#', name);
  if (run == std::string::npos) return pattern;
  // A run that ends the pattern gives npos, brought back to the pattern's size so that the width
  // is right.
  const std::size_t end = std::min(pattern.find_first_not_of('#', run), pattern.size());
  std::string number = std::to_string(frame);
  // Under shot.##.exr frame 7 becomes 07, while 123 widens the name instead of being cut.
  if (number.size() < end - run) number.insert(0, end - run - number.size(), '0');
  return pattern.substr(0, run) + number + pattern.substr(end);
}
