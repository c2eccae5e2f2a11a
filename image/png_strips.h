// An 8-bit RGB PNG whose rows are compressed in strips, each strip on its own and on any thread,
// so that a picture's compression can be shared out among threads or done while its later rows
// are still being made.
//
// Each strip's rows go unfiltered into a raw deflate stream that, but for the last strip's, ends
// with a sync flush on a byte boundary: one after another the strips' streams form one deflate
// stream, and its Adler-32 is combined from theirs. Each strip is one IDAT chunk.
// Text chunks, when given, come before the first.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// The rows of a strip in the renderer's pictures: few enough that the last strip of a render
// is compressed in a moment, enough that the strips' separate starts cost the file next to
// nothing (under 1 % at 1920 pixels across).
inline constexpr int kPngStripRows = 32;

// A text chunk: its keyword, 1 to 79 printable ASCII characters ("Software", "Comment"), and
// its text, written as tEXt when it is ASCII and else as iTXt, PNG's chunk of UTF-8 text.
struct PngText {
  std::string keyword, text;
};

class PngStrips {
 public:
  // rgb is the picture's bytes, three to a pixel, row by row from the top.
  PngStrips(int width, int height, int stripRows, const std::uint8_t* rgb,
            std::vector<PngText> text = {});

  int StripCount() const { return static_cast<int>(strips.size()); }
  // Rows first .. end - 1 of the picture make strip s.
  int FirstRow(int strip) const { return strip * stripRows; }
  int EndRow(int strip) const;

  // Compresses strip s, whose rows and the row above them must be final. Distinct strips may be
  // compressed at once on different threads. False when it could not be, with Failure(s) saying
  // why.
  bool Compress(int strip);
  // Why strip s could not be compressed: "out of memory", or "cannot compress the PNG: " and
  // zlib's message.
  std::string Failure(int strip) const;

  // The file up to its first IDAT chunk, strip s's chunk once it is compressed, and the end.
  bool WriteStart(std::FILE* file) const;
  bool WriteStrip(std::FILE* file, int strip) const;
  bool WriteEnd(std::FILE* file) const;
  // The whole file, its strips compressed first on up to `threads` threads at once, this one
  // among them; empty, or what went wrong.
  std::string WriteAll(std::FILE* file, int threads = 1);

 private:
  // Compresses every strip, on up to `threads` threads; empty, or the Failure of the first strip
  // that failed.
  std::string CompressAll(int threads);

  struct Strip {
    std::vector<std::uint8_t> deflated;
    std::uint32_t adler = 0;  // of the strip's rows, each after its filter type's byte
    std::size_t filteredBytes = 0;
    // zlib's status of the compression, Z_OK (0) or the failure's (Z_MEM_ERROR too when the heap
    // ran out first), and its message of the failure, which may be null.
    int zlibStatus = 0;
    const char* zlibMessage = nullptr;
  };

  int width, height, stripRows;
  const std::uint8_t* rgb;
  std::vector<PngText> text;
  std::vector<Strip> strips;
};
