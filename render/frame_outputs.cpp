#include "render/frame_outputs.h"

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "image/exr_file.h"
#include "render/failure.h"
#include "render/render_lights.h"

namespace {

const char* ExtensionOf(ImageFormat format) {
  switch (format) {
    case ImageFormat::png:
      return ".png";
    case ImageFormat::exr:
      return ".exr";
    case ImageFormat::pfm:
      return ".pfm";
  }
  return "";
}

const char* KindName(SceneLight::Kind kind) {
  switch (kind) {
    case SceneLight::Kind::point:
      return "point";
    case SceneLight::Kind::spot:
      return "spot";
    case SceneLight::Kind::directional:
      return "directional";
  }
  return "light";
}

// The image's place in its frame, which an OpenEXR file keeps.
ExrWindow WindowOf(const RenderedImage& image) {
  return {image.left, image.top, image.width, image.height, image.frameWidth, image.frameHeight};
}

}  // namespace

std::vector<FloatChannel> AttenuationChannels(const std::vector<SceneLight>& lights,
                                              const RenderedImage& image) {
  std::vector<FloatChannel> channels;
  for (std::size_t i = 0; i < lights.size(); ++i)
    channels.push_back({LightChannelName(i, lights[i].kind), image.Attenuation(i)});
  return channels;
}

std::string FormatList(std::span<const ImageFormat> formats) {
  std::string list;
  for (std::size_t i = 0; i < formats.size(); ++i) {
    if (i > 0) list += i + 1 == formats.size() ? " or " : ", ";
    list += ExtensionOf(formats[i]);
  }
  return list;
}

void CheckFormat(const char* option, const std::string& path,
                 std::span<const ImageFormat> formats) {
  const std::optional<ImageFormat> format = FormatOf(path);
  for (const ImageFormat allowed : formats) {
    if (format == allowed) return;
  }
  throw UsageError(std::string(option) + ": " + path + ": the file name must end in " +
                   FormatList(formats));
}

std::string LightChannelName(std::size_t index, SceneLight::Kind kind) {
  return "light" + std::to_string(index) + "_" + KindName(kind);
}

std::string LightFilePath(const std::string& path, std::size_t index, std::size_t lights) {
  if (lights == 1) return path;
  std::filesystem::path indexed(path);
  indexed.replace_filename(indexed.stem().string() + "-" + std::to_string(index) +
                           indexed.extension().string());
  return indexed.string();
}

float ExposureScale(double exposure) {
  return static_cast<float>(std::exp2(exposure));
}

std::vector<OutputFile> FrameOutputFiles(const FrameOutputOptions& options,
                                         const std::vector<SceneLight>& lights,
                                         RenderInProgress& progress, const std::string& stats) {
  std::vector<OutputFile> files;
  const std::string& out = options.out;
  switch (*FormatOf(out)) {
    case ImageFormat::png:
      files.push_back(progress.PngFile(out));
      break;
    case ImageFormat::exr:
      files.push_back(
          progress.AfterFrame(out, [out, &lights, &options](const RenderedImage& image) {
            return ExrFile(out, WindowOf(image), image.colour, AttenuationChannels(lights, image),
                           {}, options.threads);
          }));
      break;
    case ImageFormat::pfm:
      files.push_back(progress.AfterFrame(out, [out](const RenderedImage& image) {
        return ColourPfmFile(out, image.width, image.height, image.colour);
      }));
      break;
  }
  const std::string& attenuation = options.attenuation;
  if (FormatOf(attenuation) == ImageFormat::exr) {
    files.push_back(progress.AfterFrame(
        attenuation, [attenuation, &lights, &options](const RenderedImage& image) {
          return ExrFile(attenuation, WindowOf(image), {}, AttenuationChannels(lights, image), {},
                         options.threads);
        }));
  } else if (!attenuation.empty()) {
    for (std::size_t i = 0; i < lights.size(); ++i) {
      const std::string path = LightFilePath(attenuation, i, lights.size());
      files.push_back(progress.AfterFrame(path, [path, i](const RenderedImage& image) {
        return PfmFile(path, image.width, image.height, image.Attenuation(i));
      }));
    }
  }
  if (!options.statsJson.empty()) {
    files.push_back(progress.AfterFrame(
        options.statsJson,
        [&options, &stats](const RenderedImage&) { return TextFile(options.statsJson, stats); }));
  }
  return files;
}

std::string PathList(std::span<const OutputFile> outputs) {
  std::string list;
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    if (i > 0) list += i + 1 == outputs.size() ? " and " : ", ";
    list += outputs[i].path;
  }
  return list;
}
