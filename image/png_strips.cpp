#include "image/png_strips.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <initializer_list>
#include <memory>
#include <new>
#include <span>
#include <system_error>
#include <thread>
#include <utility>

namespace {

constexpr std::array<std::uint8_t, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
// zlib's header for a 32 KiB window at levels 2 to 5.
constexpr std::array<std::uint8_t, 2> kZlibHeader = {0x78, 0x5e};
constexpr int kBytesPerPixel = 3;

// Rows go into the stream unfiltered (filter type 0) and are deflated at level 4 with zlib's
// default strategy. On the renderer's pictures, whose flat backgrounds and smooth shading repeat
// whole runs of bytes from the rows above, this makes files no larger than libpng's default
// (per-row adaptive filters, level 6, Z_FILTERED) in under a quarter of the time: at 1920x1080 the
// default scene's file is 526 KB against 560 KB, in 32 ms against 144 ms of one core, most of which
// went in weighing the five filters of every row.
constexpr int kLevel = 4;
constexpr std::uint8_t kNoFilter = 0;

// zlib's streaming loop: feeds n bytes, and with Z_SYNC_FLUSH or Z_FINISH ends the stream there,
// appending what comes out to out through a small buffer, so that no room for the whole bound is
// made (and its pages touched) for every strip. Z_OK, or zlib's status of the failure.
int DeflateInto(z_stream& stream, const std::uint8_t* data, std::size_t n, int flush,
                std::vector<std::uint8_t>& out) {
  std::uint8_t chunk[1 << 14];
  stream.next_in = const_cast<Bytef*>(data);
  stream.avail_in = static_cast<uInt>(n);
  do {
    stream.next_out = chunk;
    stream.avail_out = sizeof chunk;
    const int status = deflate(&stream, flush);
    // Z_BUF_ERROR only says that this call could make no progress, which the loop allows.
    if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) return status;
    out.insert(out.end(), chunk, chunk + (sizeof chunk - stream.avail_out));
  } while (stream.avail_out == 0);
  return Z_OK;
}

void PutBigEndian(std::uint32_t value, std::uint8_t* out) {
  out[0] = static_cast<std::uint8_t>(value >> 24);
  out[1] = static_cast<std::uint8_t>(value >> 16);
  out[2] = static_cast<std::uint8_t>(value >> 8);
  out[3] = static_cast<std::uint8_t>(value);
}

bool WriteChunk(std::FILE* file, const char* type,
                std::initializer_list<std::span<const std::uint8_t>> pieces) {
  std::size_t length = 0;
  for (const auto& piece : pieces)
    length += piece.size();
  std::uint8_t head[8];
  PutBigEndian(static_cast<std::uint32_t>(length), head);
  std::copy(type, type + 4, head + 4);
  uLong crc = crc32(0, head + 4, 4);
  bool written = std::fwrite(head, 1, sizeof head, file) == sizeof head;
  for (const auto& piece : pieces) {
    // zlib takes a null buffer as a request for the initial value.
    if (piece.empty()) continue;
    crc = crc32(crc, piece.data(), static_cast<uInt>(piece.size()));
    written = written && std::fwrite(piece.data(), 1, piece.size(), file) == piece.size();
  }
  std::uint8_t tail[4];
  PutBigEndian(static_cast<std::uint32_t>(crc), tail);
  return written && std::fwrite(tail, 1, sizeof tail, file) == sizeof tail;
}

std::span<const std::uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// tEXt holds Latin-1, so text beyond ASCII goes as iTXt's UTF-8, uncompressed and without a
// language tag or a translated keyword.
bool WriteText(std::FILE* file, const PngText& text) {
  const bool ascii = std::all_of(text.text.begin(), text.text.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  static constexpr std::uint8_t kTextSeparator[] = {0};
  static constexpr std::uint8_t kInternationalSeparators[] = {0, 0, 0, 0, 0};
  const std::span<const std::uint8_t> separators =
      ascii ? std::span<const std::uint8_t>(kTextSeparator)
            : std::span<const std::uint8_t>(kInternationalSeparators);
  return WriteChunk(file, ascii ? "tEXt" : "iTXt",
                    {Bytes(text.keyword), separators, Bytes(text.text)});
}

}  // namespace

PngStrips::PngStrips(int width, int height, int stripRows, const std::uint8_t* rgb,
                     std::vector<PngText> text)
    : width(width),
      height(height),
      stripRows(stripRows),
      rgb(rgb),
      text(std::move(text)),
      strips(static_cast<std::size_t>((height + stripRows - 1) / stripRows)) {}

int PngStrips::EndRow(int strip) const {
  return std::min(FirstRow(strip) + stripRows, height);
}

bool PngStrips::Compress(int strip) {
  const std::size_t rowBytes = static_cast<std::size_t>(width) * kBytesPerPixel;
  Strip& out = strips[strip];
  z_stream stream{};
  out.zlibStatus = deflateInit2(&stream, kLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  out.zlibMessage = stream.msg;
  if (out.zlibStatus != Z_OK) return false;
  // Ended on every way out, a growth of the output that throws among them.
  const std::unique_ptr<z_stream, decltype(&deflateEnd)> ended(&stream, deflateEnd);
  try {
    out.deflated.clear();
    uLong adler = adler32(0, nullptr, 0);
    const bool last = strip + 1 == StripCount();
    for (int y = FirstRow(strip); y < EndRow(strip) && out.zlibStatus == Z_OK; ++y) {
      const std::uint8_t* row = rgb + y * rowBytes;
      adler = adler32(adler32(adler, &kNoFilter, 1), row, static_cast<uInt>(rowBytes));
      const int flush = y + 1 < EndRow(strip) ? Z_NO_FLUSH : last ? Z_FINISH : Z_SYNC_FLUSH;
      out.zlibStatus = DeflateInto(stream, &kNoFilter, 1, Z_NO_FLUSH, out.deflated);
      if (out.zlibStatus == Z_OK)
        out.zlibStatus = DeflateInto(stream, row, rowBytes, flush, out.deflated);
    }
    out.adler = static_cast<std::uint32_t>(adler);
    out.filteredBytes = (rowBytes + 1) * (EndRow(strip) - FirstRow(strip));
    out.zlibMessage = stream.msg;
  } catch (const std::bad_alloc&) {
    out.zlibStatus = Z_MEM_ERROR;
    out.zlibMessage = nullptr;
  }
  return out.zlibStatus == Z_OK;
}

std::string PngStrips::Failure(int strip) const {
  const Strip& failed = strips[strip];
  if (failed.zlibStatus == Z_MEM_ERROR) return "out of memory";
  return std::string("cannot compress the PNG: ") +
         (failed.zlibMessage != nullptr ? failed.zlibMessage : zError(failed.zlibStatus));
}

bool PngStrips::WriteStart(std::FILE* file) const {
  std::uint8_t header[13] = {};
  PutBigEndian(static_cast<std::uint32_t>(width), header);
  PutBigEndian(static_cast<std::uint32_t>(height), header + 4);
  header[8] = 8;  // bits per channel
  header[9] = 2;  // RGB; compression, filter method and interlacing are all 0
  const std::uint8_t perceptualIntent = 0;
  bool written = std::fwrite(kSignature.data(), 1, kSignature.size(), file) == kSignature.size() &&
                 WriteChunk(file, "IHDR", {header}) &&
                 WriteChunk(file, "sRGB", {{&perceptualIntent, 1}});
  for (const PngText& each : text)
    written = written && WriteText(file, each);
  return written;
}

// The first strip's chunk begins the zlib stream and the last one's ends it with the Adler-32 of
// all the filtered rows.
bool PngStrips::WriteStrip(std::FILE* file, int strip) const {
  const std::span<const std::uint8_t> header =
      strip == 0 ? std::span<const std::uint8_t>(kZlibHeader) : std::span<const std::uint8_t>();
  std::uint8_t checksum[4];
  std::span<const std::uint8_t> trailer;
  if (strip + 1 == StripCount()) {
    uLong adler = adler32(0, nullptr, 0);
    for (const Strip& each : strips)
      adler = adler32_combine(adler, each.adler, static_cast<z_off_t>(each.filteredBytes));
    PutBigEndian(static_cast<std::uint32_t>(adler), checksum);
    trailer = checksum;
  }
  return WriteChunk(file, "IDAT", {header, strips[strip].deflated, trailer});
}

bool PngStrips::WriteEnd(std::FILE* file) const {
  return WriteChunk(file, "IEND", {});
}

// Each thread takes the next strip that nobody has taken. A thread that cannot be started, or
// recorded, leaves its share to the others.
std::string PngStrips::CompressAll(int threads) {
  std::atomic<int> next{0};
  auto compress = [&] {
    for (int strip = next++; strip < StripCount(); strip = next++)
      Compress(strip);
  };
  std::vector<std::thread> helpers;
  const int helperCount = std::min(threads, StripCount()) - 1;
  try {
    helpers.reserve(std::max(helperCount, 0));
    for (int i = 0; i < helperCount; ++i)
      helpers.emplace_back(compress);
  } catch (const std::system_error&) {
  } catch (const std::bad_alloc&) {
  }
  compress();
  for (std::thread& helper : helpers)
    helper.join();
  for (int strip = 0; strip < StripCount(); ++strip) {
    if (strips[strip].zlibStatus != Z_OK) return Failure(strip);
  }
  return "";
}

std::string PngStrips::WriteAll(std::FILE* file, int threads) {
  const std::string failure = CompressAll(threads);
  if (!failure.empty()) return failure;
  if (!WriteStart(file)) return "cannot write the image";
  for (int strip = 0; strip < StripCount(); ++strip) {
    if (!WriteStrip(file, strip)) return "cannot write the image";
  }
  return WriteEnd(file) ? "" : "cannot write the image";
}
