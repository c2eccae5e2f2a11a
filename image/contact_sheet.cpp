/*
 * Lays renders out on a grey grid and writes a label over each one's top-left corner. ContactSheet
 * derives the grid from the number of images and the first one's size, then copies and labels one
 * cell after another. DrawLabel turns the glyph table's bits into blocks, and both these and the
 * label's box are painted through Fill, which clips them to the sheet.
 */
#include "image/contact_sheet.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace {

constexpr int kColumns = 3;
constexpr int kGap = 4;  // pixels between cells and around them
constexpr std::uint8_t kSheetGrey = 40;

constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 7;
// Capital letters, 5 by 7, one row a byte, the leftmost pixel in bit 4.
constexpr std::array<std::array<std::uint8_t, kGlyphHeight>, 26> kLetters = {{
    {0x0e, 0x11, 0x11, 0x1f, 0x11, 0x11, 0x11},  // A
    {0x1e, 0x11, 0x11, 0x1e, 0x11, 0x11, 0x1e},  // B
    {0x0e, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0e},  // C
    {0x1e, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1e},  // D
    {0x1f, 0x10, 0x10, 0x1e, 0x10, 0x10, 0x1f},  // E
    {0x1f, 0x10, 0x10, 0x1e, 0x10, 0x10, 0x10},  // F
    {0x0e, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0f},  // G
    {0x11, 0x11, 0x11, 0x1f, 0x11, 0x11, 0x11},  // H
    {0x0e, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0e},  // I
    {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0c},  // J
    {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11},  // K
    {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1f},  // L
    {0x11, 0x1b, 0x15, 0x15, 0x11, 0x11, 0x11},  // M
    {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11},  // N
    {0x0e, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0e},  // O
    {0x1e, 0x11, 0x11, 0x1e, 0x10, 0x10, 0x10},  // P
    {0x0e, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0d},  // Q
    {0x1e, 0x11, 0x11, 0x1e, 0x14, 0x12, 0x11},  // R
    {0x0f, 0x10, 0x10, 0x0e, 0x01, 0x01, 0x1e},  // S
    {0x1f, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04},  // T
    {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0e},  // U
    {0x11, 0x11, 0x11, 0x11, 0x11, 0x0a, 0x04},  // V
    {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0a},  // W
    {0x11, 0x11, 0x0a, 0x04, 0x0a, 0x11, 0x11},  // X
    {0x11, 0x11, 0x0a, 0x04, 0x04, 0x04, 0x04},  // Y
    {0x1f, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1f},  // Z
}};

// The bounds are cut to the sheet before the loops, so a label too wide for a small sheet loses
// its end instead of writing past a row.
void Fill(SrgbImage& sheet, int x0, int y0, int width, int height, std::uint8_t grey) {
  for (int y = std::max(y0, 0); y < std::min(y0 + height, sheet.height); ++y) {
    for (int x = std::max(x0, 0); x < std::min(x0 + width, sheet.width); ++x) {
      std::uint8_t* pixel = &sheet.rgb[3 * (static_cast<std::size_t>(y) * sheet.width + x)];
      pixel[0] = pixel[1] = pixel[2] = grey;
    }
  }
}

// White capitals on a dark box at (x0, y0), each font pixel scale by scale screen pixels.
void DrawLabel(SrgbImage& sheet, int x0, int y0, const std::string& text, int scale) {
  const int advance = (kGlyphWidth + 1) * scale;
  const int margin = 2 * scale;
  // The last letter needs no spacing column, hence the minus scale: two letters at scale 2 make a
  // box 2 * 12 + 8 - 2 = 30 pixels wide.
  Fill(sheet, x0, y0, static_cast<int>(text.size()) * advance + 2 * margin - scale,
       kGlyphHeight * scale + 2 * margin, 0);
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A space, like anything else but a capital, draws nothing yet keeps its advance.
    if (text[i] < 'A' || text[i] > 'Z') continue;
    const auto& glyph = kLetters[text[i] - 'A'];
    for (int row = 0; row < kGlyphHeight; ++row) {
      for (int column = 0; column < kGlyphWidth; ++column) {
        // Column 0 is bit 4, so 0x11 sets the two outer columns.
        if ((glyph[row] >> (kGlyphWidth - 1 - column) & 1) == 0) continue;
        Fill(sheet, x0 + margin + static_cast<int>(i) * advance + column * scale,
             y0 + margin + row * scale, scale, scale, 255);
      }
    }
  }
}

}  // namespace

// Needs at least one image and a label for each; the first image's width also serves as the row
// stride of all the others.
SrgbImage ContactSheet(std::span<const SrgbImage> images, std::span<const std::string> labels) {
  const int cellWidth = images.front().width;
  const int cellHeight = images.front().height;
  const int count = static_cast<int>(images.size());
  const int columns = std::min(count, kColumns);
  // Rounds up: four images give (4 + 2) / 3 = 2 rows, and the second row's two empty cells stay
  // grey.
  const int rows = (count + kColumns - 1) / kColumns;
  SrgbImage sheet;
  sheet.width = columns * (cellWidth + kGap) + kGap;
  sheet.height = rows * (cellHeight + kGap) + kGap;
  // The grey must be given here, because the pixels' allocator leaves elements unwritten when a
  // vector is merely resized.
  sheet.rgb.assign(3 * static_cast<std::size_t>(sheet.width) * sheet.height, kSheetGrey);
  const int scale = std::max(1, cellWidth / 240);
  for (int i = 0; i < count; ++i) {
    const int x0 = kGap + (i % kColumns) * (cellWidth + kGap);
    const int y0 = kGap + (i / kColumns) * (cellHeight + kGap);
    for (int y = 0; y < cellHeight; ++y) {
      const std::uint8_t* from = &images[i].rgb[3 * static_cast<std::size_t>(y) * cellWidth];
      std::copy(from, from + 3 * cellWidth,
                &sheet.rgb[3 * (static_cast<std::size_t>(y0 + y) * sheet.width + x0)]);
    }
    // Comes after the cell's own pixels, which would otherwise cover it.
    DrawLabel(sheet, x0 + 2 * scale, y0 + 2 * scale, labels[i], scale);
  }
  return sheet;
}
