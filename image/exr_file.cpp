/*
 * Writes float images through the OpenEXR library into a file that the caller has already opened.
 * ExrFile only packs its arguments into an output; the work happens when that output's write
 * function runs and calls WriteExr. This builds the header and a table of pointers into the
 * caller's pixels, then lets the library compress and write through StdioStream. Failures travel
 * as exceptions up to ExrFile's function, which turns them into the message that outputs report.
 */
#include "image/exr_file.h"

#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfIO.h>
#include <ImfIntAttribute.h>
#include <ImfMatrixAttribute.h>
#include <ImfOutputFile.h>
#include <ImfStandardAttributes.h>
#include <ImfStringAttribute.h>
#include <ImfThreading.h>

#include <cstdio>
#include <exception>
#include <mutex>
#include <stdexcept>

namespace {

// OpenEXR's output stream over the open file that the output is written to.
class StdioStream : public Imf::OStream {
 public:
  // The stream borrows the file and does not close it.
  explicit StdioStream(std::FILE* file) : Imf::OStream("output"), file(file) {}

  void write(const char c[], int n) override {
    if (std::fwrite(c, 1, static_cast<std::size_t>(n), file) != static_cast<std::size_t>(n))
      throw std::runtime_error("the file could not be written");
  }
  std::uint64_t tellp() override { return static_cast<std::uint64_t>(ftello(file)); }
  // The library goes back to fill in its table of line offsets once the blocks are written, so the
  // file must be seekable.
  void seekp(std::uint64_t position) override {
    if (fseeko(file, static_cast<off_t>(position), SEEK_SET) != 0)
      throw std::runtime_error("the file could not be written");
  }

 private:
  std::FILE* file;
};

// OpenEXR compresses on one pool of threads for the whole process, which the first file that
// asks for more than its own thread sizes; the file's writing thread waits for the pool's.
int CompressionThreads(int threads) {
  // Zero makes the library compress on the calling thread, without the pool.
  if (threads <= 1) return 0;
  static std::once_flag sized;
  std::call_once(sized, [threads] { Imf::setGlobalThreadCount(threads); });
  return threads;
}

// Both sides store rows in the same order and use row vectors, so nothing is transposed.
Imath::M44f ImathMatrix(const ExrMatrix& m) {
  return Imath::M44f(m[0][0], m[0][1], m[0][2], m[0][3], m[1][0], m[1][1], m[1][2], m[1][3],
                     m[2][0], m[2][1], m[2][2], m[2][3], m[3][0], m[3][1], m[3][2], m[3][3]);
}

void AddAttributes(const ExrHeader& attributes, Imf::Header& header) {
  if (!attributes.software.empty())
    header.insert("software", Imf::StringAttribute(attributes.software));
  if (!attributes.capDate.empty()) {
    Imf::addCapDate(header, attributes.capDate);
    Imf::addUtcOffset(header, 0);
  }
  if (attributes.worldToCamera)
    Imf::addWorldToCamera(header, ImathMatrix(*attributes.worldToCamera));
  if (attributes.worldToNdc) Imf::addWorldToNDC(header, ImathMatrix(*attributes.worldToNdc));
  if (attributes.frame) header.insert("frame", Imf::IntAttribute(*attributes.frame));
  // These come last: a string named like an earlier string attribute replaces it, while one named
  // like an attribute of another type makes the library throw.
  for (const auto& [name, text] : attributes.strings)
    header.insert(name, Imf::StringAttribute(text));
}

void WriteExr(std::FILE* file, const ExrWindow& window, std::span<const Color> colour,
              const std::vector<FloatChannel>& channels, const ExrHeader& attributes, int threads) {
  // The library's boxes include their last pixel, hence the minus 1: 50 pixels from left 100 span
  // 100 to 149.
  const Imath::Box2i display({0, 0}, {window.fullWidth - 1, window.fullHeight - 1});
  const Imath::Box2i data({window.left, window.top},
                          {window.left + window.width - 1, window.top + window.height - 1});
  Imf::Header header(display, data);
  AddAttributes(attributes, header);
  Imf::FrameBuffer frame;
  // Each channel's floats lie stride bytes apart from the data window's top-left pixel on.
  const auto add = [&](const std::string& name, const float* first, std::size_t stride) {
    header.channels().insert(name, Imf::Channel(Imf::FLOAT));
    // With no row stride given, Make takes stride times the data window's width, so rows must be
    // packed without padding.
    frame.insert(name, Imf::Slice::Make(Imf::FLOAT, first, data, stride));
  };
  if (!colour.empty()) {
    add("R", &colour[0].r, sizeof(Color));
    add("G", &colour[0].g, sizeof(Color));
    add("B", &colour[0].b, sizeof(Color));
  }
  for (const FloatChannel& channel : channels)
    add(channel.name, channel.values.data(), sizeof(float));
  StdioStream stream(file);
  // The constructor writes the header, so attributes and channels must be complete by now; the
  // stream is declared first because closing exr still writes to it.
  Imf::OutputFile exr(stream, header, CompressionThreads(threads));
  exr.setFrameBuffer(frame);
  exr.writePixels(window.height);
}

}  // namespace

OutputFile ExrFile(const std::string& path, const ExrWindow& window, std::span<const Color> colour,
                   std::vector<FloatChannel> channels, ExrHeader header, int threads) {
  // The spans are copied but not the pixels behind them, which are read only when the function
  // runs.
  return {path, [window, colour, channels = std::move(channels), header = std::move(header),
                 threads](std::FILE* file) {
            try {
              WriteExr(file, window, colour, channels, header, threads);
              return std::string();
            } catch (const std::exception& error) {
              // An exception's text becomes the answer, as an empty string means success to the
              // caller.
              return std::string(error.what());
            }
          }};
}
