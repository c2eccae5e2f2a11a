#include "image/png_strips.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <new>
#include <span>
#include <system_error>
#include <thread>
#include <utility>

namespace {

constexpr std::array<std::uint8_t, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
// zlib's header for a 32 KiB window at the default level.
constexpr std::array<std::uint8_t, 2> kZlibHeader = {0x78, 0x9c};
constexpr int kBytesPerPixel = 3;

enum RowFilter : std::uint8_t { kNone, kSub, kUp, kAverage, kPaeth };
// In the order in which they are weighed; the first of least weight is taken.
constexpr RowFilter kFilters[] = {kNone, kSub, kUp, kAverage, kPaeth};

std::uint8_t Paeth(int left, int above, int aboveLeft) {
  const int estimate = left + above - aboveLeft;
  const int toLeft = std::abs(estimate - left);
  const int toAbove = std::abs(estimate - above);
  const int toAboveLeft = std::abs(estimate - aboveLeft);
  if (toLeft <= toAbove && toLeft <= toAboveLeft) return static_cast<std::uint8_t>(left);
  return static_cast<std::uint8_t>(toAbove <= toAboveLeft ? above : aboveLeft);
}

// The row's n bytes filtered by `filter` against the row above it into out. The first pixel
// has nothing on its left, and Paeth's predictor is then the byte above.
void FilterRow(RowFilter filter, const std::uint8_t* row, const std::uint8_t* above, std::size_t n,
               std::uint8_t* out) {
  const std::size_t first = std::min<std::size_t>(kBytesPerPixel, n);
  const auto minus = [](int value, int predicted) {
    return static_cast<std::uint8_t>(value - predicted);
  };
  switch (filter) {
    case kNone:
      std::copy(row, row + n, out);
      break;
    case kSub:
      std::copy(row, row + first, out);
      for (std::size_t i = first; i < n; ++i)
        out[i] = minus(row[i], row[i - kBytesPerPixel]);
      break;
    case kUp:
      for (std::size_t i = 0; i < n; ++i)
        out[i] = minus(row[i], above[i]);
      break;
    case kAverage:
      for (std::size_t i = 0; i < first; ++i)
        out[i] = minus(row[i], above[i] / 2);
      for (std::size_t i = first; i < n; ++i)
        out[i] = minus(row[i], (row[i - kBytesPerPixel] + above[i]) / 2);
      break;
    case kPaeth:
      for (std::size_t i = 0; i < first; ++i)
        out[i] = minus(row[i], above[i]);
      for (std::size_t i = first; i < n; ++i)
        out[i] = minus(row[i], Paeth(row[i - kBytesPerPixel], above[i], above[i - kBytesPerPixel]));
      break;
  }
}

// libpng's measure of a filtered row: the sum of its bytes' magnitudes as signed differences.
std::size_t RowWeight(const std::uint8_t* filtered, std::size_t n) {
  std::size_t sum = 0;
  for (std::size_t i = 0; i < n; ++i)
    sum += filtered[i] < 128 ? filtered[i] : 256 - filtered[i];
  return sum;
}

// The row as it goes into the stream: its filter's byte, then the row filtered by the first
// filter of least weight.
void FilterRowBest(const std::uint8_t* row, const std::uint8_t* above, std::size_t n,
                   std::uint8_t* out, std::vector<std::uint8_t>& trial) {
  std::size_t best = SIZE_MAX;
  for (const RowFilter filter : kFilters) {
    FilterRow(filter, row, above, n, trial.data());
    const std::size_t weight = RowWeight(trial.data(), n);
    if (weight < best) {
      best = weight;
      out[0] = filter;
      std::copy(trial.begin(), trial.end(), out + 1);
    }
  }
}

// The filtered bytes as a raw deflate stream, ended by `flush` (Z_SYNC_FLUSH or Z_FINISH): Z_OK,
// or zlib's status of the failure, with message set to its message or null when it left none. A
// stream cut short for want of room counts as zlib's buffer error.
int Deflate(std::vector<std::uint8_t>& input, int flush, std::vector<std::uint8_t>& out,
            const char*& message) {
  z_stream stream{};
  const int begun =
      deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_FILTERED);
  message = stream.msg;
  if (begun != Z_OK) return begun;
  // Ended on every way out, a resize that throws among them.
  const std::unique_ptr<z_stream, decltype(&deflateEnd)> ended(&stream, deflateEnd);
  // The bound is for a finished stream; a sync flush adds at most a few bytes more.
  out.resize(deflateBound(&stream, input.size()) + 16);
  stream.next_in = input.data();
  stream.avail_in = static_cast<uInt>(input.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  const int status = deflate(&stream, flush);
  const bool complete =
      flush == Z_FINISH ? status == Z_STREAM_END : status == Z_OK && stream.avail_out != 0;
  out.resize(stream.total_out);
  message = stream.msg;
  if (complete) return Z_OK;
  return status == Z_OK || status == Z_STREAM_END ? Z_BUF_ERROR : status;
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
  try {
    std::vector<std::uint8_t> filtered((rowBytes + 1) * (EndRow(strip) - FirstRow(strip)));
    std::vector<std::uint8_t> trial(rowBytes);
    const std::vector<std::uint8_t> noRowAbove(FirstRow(strip) == 0 ? rowBytes : 0);
    for (int y = FirstRow(strip); y < EndRow(strip); ++y) {
      const std::uint8_t* row = rgb + y * rowBytes;
      const std::uint8_t* above = y == 0 ? noRowAbove.data() : row - rowBytes;
      FilterRowBest(row, above, rowBytes, &filtered[(y - FirstRow(strip)) * (rowBytes + 1)], trial);
    }
    out.filteredBytes = filtered.size();
    out.adler = static_cast<std::uint32_t>(
        adler32(adler32(0, nullptr, 0), filtered.data(), static_cast<uInt>(filtered.size())));
    const bool last = strip + 1 == StripCount();
    out.zlibStatus =
        Deflate(filtered, last ? Z_FINISH : Z_SYNC_FLUSH, out.deflated, out.zlibMessage);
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
