#include "image/exr_file.h"

#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfIO.h>
#include <ImfOutputFile.h>
#include <ImfThreading.h>

#include <cstdio>
#include <exception>
#include <mutex>
#include <stdexcept>

namespace {

// OpenEXR's output stream over the open file that the output is written to.
class StdioStream : public Imf::OStream {
 public:
  explicit StdioStream(std::FILE* file) : Imf::OStream("output"), file(file) {}

  void write(const char c[], int n) override {
    if (std::fwrite(c, 1, static_cast<std::size_t>(n), file) != static_cast<std::size_t>(n))
      throw std::runtime_error("the file could not be written");
  }
  std::uint64_t tellp() override { return static_cast<std::uint64_t>(ftello(file)); }
  void seekp(std::uint64_t position) override {
    if (fseeko(file, static_cast<off_t>(position), SEEK_SET) != 0)
      throw std::runtime_error("the file could not be written");
  }

 private:
  std::FILE* file;
};

// A slice of floats that lie stride bytes apart, rows width values apart.
Imf::Slice FloatSlice(const float* base, std::size_t stride, int width) {
  return Imf::Slice(Imf::FLOAT, reinterpret_cast<char*>(const_cast<float*>(base)), stride,
                    stride * static_cast<std::size_t>(width));
}

// OpenEXR compresses on one pool of threads for the whole process, which the first file that
// asks for more than its own thread sizes; the file's writing thread waits for the pool's.
int CompressionThreads(int threads) {
  if (threads <= 1) return 0;
  static std::once_flag sized;
  std::call_once(sized, [threads] { Imf::setGlobalThreadCount(threads); });
  return threads;
}

void WriteExr(std::FILE* file, int width, int height, std::span<const Color> colour,
              const std::vector<FloatChannel>& channels, int threads) {
  Imf::Header header(width, height);
  Imf::FrameBuffer frame;
  const auto add = [&](const std::string& name, const Imf::Slice& slice) {
    header.channels().insert(name, Imf::Channel(Imf::FLOAT));
    frame.insert(name, slice);
  };
  if (!colour.empty()) {
    add("R", FloatSlice(&colour[0].r, sizeof(Color), width));
    add("G", FloatSlice(&colour[0].g, sizeof(Color), width));
    add("B", FloatSlice(&colour[0].b, sizeof(Color), width));
  }
  for (const FloatChannel& channel : channels)
    add(channel.name, FloatSlice(channel.values.data(), sizeof(float), width));
  StdioStream stream(file);
  Imf::OutputFile exr(stream, header, CompressionThreads(threads));
  exr.setFrameBuffer(frame);
  exr.writePixels(height);
}

}  // namespace

OutputFile ExrFile(const std::string& path, int width, int height, std::span<const Color> colour,
                   std::vector<FloatChannel> channels, int threads) {
  return {path, [width, height, colour, channels = std::move(channels), threads](std::FILE* file) {
            try {
              WriteExr(file, width, height, colour, channels, threads);
              return std::string();
            } catch (const std::exception& error) {
              return std::string(error.what());
            }
          }};
}
