/*
 * Converts between a region's text and its rectangle. ParseRegion gets the numbers from
 * RegionNumbers, where an empty vector stands for malformed text of whatever kind, then refuses an
 * empty rectangle before it compares the edges with the frame.
 */
#include "app/render_region.h"

#include <charconv>
#include <vector>

#include "render/failure.h"

namespace {

// The four numbers of text, each a whole number and nothing else; none when text is not that.
std::vector<int> RegionNumbers(const std::string& text) {
  std::vector<int> numbers;
  const char* field = text.data();
  const char* const end = text.data() + text.size();
  for (;;) {
    int value = 0;
    const auto [next, error] = std::from_chars(field, end, value);
    // from_chars skips no spaces and takes no plus sign, but it does take a minus: "-1,0,5,5"
    // passes here and is refused by the frame check. An overflowing number or an empty field, as
    // after the last comma of "1,2,3,4,", ends here.
    if (error != std::errc() || (next != end && *next != ',')) return {};
    numbers.push_back(value);
    if (next == end) break;
    field = next + 1;
  }
  if (numbers.size() != 4) return {};
  return numbers;
}

}  // namespace

TileRect ParseRegion(const std::string& text, int width, int height) {
  const std::vector<int> numbers = RegionNumbers(text);
  if (numbers.empty()) {
    throw UsageError("--region: '" + text +
                     "' is not X0,Y0,X1,Y1, four whole numbers of pixels between commas");
  }
  const TileRect region{numbers[0], numbers[1], numbers[2], numbers[3]};
  if (region.x1 <= region.x0 || region.y1 <= region.y0)
    throw UsageError("--region: " + text + " is empty: X1 must be above X0 and Y1 above Y0");
  // X0 < X1 and Y0 < Y1 hold by now, so testing the low edges against 0 and the high ones against
  // the frame bounds all four.
  if (region.x0 < 0 || region.y0 < 0 || region.x1 > width || region.y1 > height) {
    throw UsageError("--region: " + text + " does not lie wholly inside the " +
                     std::to_string(width) + "x" + std::to_string(height) +
                     " frame: X0 and Y0 must be 0 or more, X1 at most " + std::to_string(width) +
                     " and Y1 at most " + std::to_string(height));
  }
  return region;
}

std::string RegionText(const TileRect& region) {
  return std::to_string(region.x0) + "," + std::to_string(region.y0) + "," +
         std::to_string(region.x1) + "," + std::to_string(region.y1);
}
