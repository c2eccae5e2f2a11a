/*
 * Plans the files of one render and composes what their headers say. FrameDescription works out
 * the camera matrices and the lights' settings, which HeaderOf and PngTextOf later turn into an
 * OpenEXR header and PNG text. FrameOutputFiles registers the files with the render in progress,
 * mostly as callbacks that run once the frame is finished and read the options, lights and stats
 * by reference. Lights, their settings and their attenuations are matched by index throughout, and
 * LightLayerName gives the checks, channels and headers the same name for a light.
 */
#include "render/frame_outputs.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "image/exr_file.h"
#include "render/camera.h"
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

// The image's place in its frame, which an OpenEXR file keeps.
ExrWindow WindowOf(const RenderedImage& image) {
  return {image.left, image.top, image.width, image.height, image.frameWidth, image.frameHeight};
}

using Matrix44 = std::array<std::array<double, 4>, 4>;

// The entries start at zero because the sums build up in place. With row vectors, a applies first
// and b second.
Matrix44 Product(const Matrix44& a, const Matrix44& b) {
  Matrix44 product{};
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      for (int k = 0; k < 4; ++k)
        product[i][j] += a[i][k] * b[k][j];
    }
  }
  return product;
}

ExrMatrix Single(const Matrix44& m) {
  ExrMatrix single;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j)
      single[i][j] = static_cast<float>(m[i][j]);
  }
  return single;
}

// The camera's world-to-camera transform into OpenEXR's camera space, which looks along +z
// where ours looks along -z.
Matrix44 WorldToExrCamera(const Camera& camera) {
  Matrix44 m{};
  for (int i = 0; i < 4; ++i) {
    const Point3& row = camera.WorldToCam().GetRow(i);
    // The camera's rows hold three columns; the fourth is 0, 0, 0, 1, which makes the matrix
    // affine. Negating the z column turns a point at z = -5 in front of our camera into one at
    // depth 5.
    m[i] = {row.x, row.y, -row.z, i == 3 ? 1.0 : 0.0};
  }
  return m;
}

// From OpenEXR's camera space to NDC, whose (0, 0) and (1, 1) are the top-left and bottom-right
// corners of the frame, through the camera's projection: a row vector (x, y, z, 1) becomes
// (X, Y, Z, W), and NDC is (X / W, Y / W). Perspective divides by the depth z and keeps 1 / z as
// Z, which leaves the matrix invertible.
Matrix44 CameraToNdc(const Camera& camera) {
  // The half sizes are at depth 1 for a perspective camera. sy is negative because y points up in
  // the camera but down in NDC.
  const double sx = 0.5 / camera.HalfWidth(), sy = -0.5 / camera.HalfHeight();
  // W is the depth z, so the 0.5 in the third row becomes a plain offset after the division. A
  // point on the right edge, x = HalfWidth * z, gives X = 0.5 * z + 0.5 * z, and X / W = 1.
  if (camera.Perspective()) return {{{sx, 0, 0, 0}, {0, sy, 0, 0}, {0.5, 0.5, 0, 1}, {0, 0, 1, 0}}};
  // Without perspective W stays 1, so the offset of 0.5 sits in the translation row and z passes
  // through.
  return {{{sx, 0, 0, 0}, {0, sy, 0, 0}, {0, 0, 1, 0}, {0.5, 0.5, 0, 1}}};
}

ExrHeader HeaderOf(const FrameMetadata& metadata, const std::vector<SceneLight>& lights) {
  ExrHeader header{metadata.software,      CapDate(metadata.captured),
                   metadata.worldToCamera, metadata.worldToNdc,
                   metadata.frame,         {}};
  for (std::size_t i = 0; i < lights.size(); ++i) {
    // The settings must hold an entry for each light, as FrameDescription leaves them; at() throws
    // for a shorter list instead of reading past its end.
    header.strings.emplace_back("areashadows/" + LightLayerName(lights[i], i) + "/settings",
                                metadata.lightSettings.at(i));
  }
  return header;
}

std::vector<PngText> PngTextOf(const FrameMetadata& metadata,
                               const std::vector<SceneLight>& lights) {
  std::vector<PngText> text;
  if (!metadata.software.empty()) text.push_back({"Software", metadata.software});
  std::string comment;
  for (std::size_t i = 0; i < lights.size(); ++i) {
    // The break goes between lines, not after them, so the comment does not end in one.
    if (!comment.empty()) comment += '\n';
    comment += LightLayerName(lights[i], i) + ": " + metadata.lightSettings.at(i);
  }
  if (!comment.empty()) text.push_back({"Comment", comment});
  return text;
}

}  // namespace

FrameMetadata FrameDescription(ClassDesc2& classDesc, const Scene& scene,
                               std::span<const std::vector<ParameterSetting>> overrides,
                               const RenderOptions& options) {
  // The loop below indexes overrides by light, so the two lists must be equally long; a light
  // without overrides still needs its empty list.
  if (overrides.size() != scene.lights.size())
    throw std::invalid_argument("the overrides are not one list per light");
  FrameMetadata metadata;
  const Camera camera(scene.camera, options.width, options.height);
  const Matrix44 worldToCamera = WorldToExrCamera(camera);
  metadata.worldToCamera = Single(worldToCamera);
  // The product is taken in double and rounded to float once, at the end, rather than from the
  // matrix already rounded above.
  metadata.worldToNdc = Single(Product(worldToCamera, CameraToNdc(camera)));
  for (std::size_t i = 0; i < scene.lights.size(); ++i) {
    metadata.lightSettings.push_back(
        LightShadowSettings(classDesc, scene.lights[i], overrides[i], options.time));
  }
  return metadata;
}

std::string CapDate(std::time_t time) {
  std::tm utc{};
  char text[32] = "";
  // gmtime_r fails for a year that its tm cannot hold, and strftime returns 0 for text that does
  // not fit. Either way the date is left empty. The result goes to the local utc, not to a buffer
  // that threads share.
  if (gmtime_r(&time, &utc) == nullptr ||
      std::strftime(text, sizeof text, "%Y:%m:%d %H:%M:%S", &utc) == 0)
    return "";
  return text;
}

std::vector<FloatChannel> AttenuationChannels(const std::vector<SceneLight>& lights,
                                              const RenderedImage& image) {
  std::vector<FloatChannel> channels;
  for (std::size_t i = 0; i < lights.size(); ++i) {
    const std::string layer = LightLayerName(lights[i], i);
    // Attenuation(i) is given three times over, so the layer shows as grey.
    for (const char* channel : {".R", ".G", ".B"})
      channels.push_back({layer + channel, image.Attenuation(i)});
  }
  return channels;
}

std::string FormatList(std::span<const ImageFormat> formats) {
  std::string list;
  for (std::size_t i = 0; i < formats.size(); ++i) {
    // The last separator is the word: two formats give ".png or .exr", and a single one has no
    // separator.
    if (i > 0) list += i + 1 == formats.size() ? " or " : ", ";
    list += ExtensionOf(formats[i]);
  }
  return list;
}

void CheckFormat(const char* option, const std::string& path,
                 std::span<const ImageFormat> formats) {
  const std::optional<ImageFormat> format = FormatOf(path);
  for (const ImageFormat allowed : formats) {
    // A path of unknown format holds no value and so equals none of the allowed ones.
    if (format == allowed) return;
  }
  throw UsageError(std::string(option) + ": " + path + ": the file name must end in " +
                   FormatList(formats));
}

std::string LightLayerName(const SceneLight& light, std::size_t index) {
  return light.name.empty() ? "light" + std::to_string(index) : light.name;
}

void CheckLayerNames(const char* option, const std::string& path,
                     const std::vector<SceneLight>& lights) {
  // OpenEXR cuts a name at 255 bytes: "areashadows/LAYER/settings" must keep its whole layer.
  constexpr std::size_t kLongestLayer =
      255 - std::char_traits<char>::length("areashadows//settings");
  for (std::size_t i = 0; i < lights.size(); ++i) {
    const std::string layer = LightLayerName(lights[i], i);
    // The fixed part of the attribute's name takes 21 bytes, which leaves 234 for the layer.
    if (layer.size() > kLongestLayer) {
      throw UsageError(std::string(option) + ": " + path + ": " + lights[i].field +
                       "'s name is longer than the " + std::to_string(kLongestLayer) +
                       " bytes that an OpenEXR layer's name may have");
    }
    // Looking back at earlier lights alone compares each pair once and never a light with itself.
    for (std::size_t j = 0; j < i; ++j) {
      if (layer == LightLayerName(lights[j], j)) {
        throw UsageError(std::string(option) + ": " + path + ": " + lights[j].field + " and " +
                         lights[i].field + " would both be the layer '" + layer +
                         "'; give them names of their own");
      }
    }
  }
}

std::string LightFilePath(const std::string& path, std::size_t index, std::size_t lights) {
  if (lights == 1) return path;
  std::filesystem::path indexed(path);
  // The directory stays, and only the last extension is split off: at index 2, out/a.key.pfm
  // becomes out/a.key-2.pfm.
  indexed.replace_filename(indexed.stem().string() + "-" + std::to_string(index) +
                           indexed.extension().string());
  return indexed.string();
}

float ExposureScale(double exposure) {
  // An exposure of 0 gives 1, of 1 gives 2 and of -1 gives 0.5.
  return static_cast<float>(std::exp2(exposure));
}

std::vector<OutputFile> FrameOutputFiles(const FrameOutputOptions& options,
                                         const std::vector<SceneLight>& lights,
                                         RenderInProgress& progress, const std::string& stats) {
  std::vector<OutputFile> files;
  const std::string& out = options.out;
  // Reads the format without a test, so the name must have passed CheckFormat first.
  switch (*FormatOf(out)) {
    case ImageFormat::png:
      files.push_back(progress.PngFile(out, PngTextOf(options.metadata, lights)));
      break;
    case ImageFormat::exr:
      // The callback keeps its own copy of the path but refers to lights and options, which must
      // outlive the render's last callback.
      files.push_back(
          progress.AfterFrame(out, [out, &lights, &options](const RenderedImage& image) {
            return ExrFile(out, WindowOf(image), image.colour, AttenuationChannels(lights, image),
                           HeaderOf(options.metadata, lights), options.threads);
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
          // The empty colour makes a file of light layers without a picture.
          return ExrFile(attenuation, WindowOf(image), {}, AttenuationChannels(lights, image),
                         HeaderOf(options.metadata, lights), options.threads);
        }));
  } else if (!attenuation.empty()) {
    // A name that is set but not OpenEXR is taken as PFM, with one file for each light.
    for (std::size_t i = 0; i < lights.size(); ++i) {
      const std::string path = LightFilePath(attenuation, i, lights.size());
      // The path and index are captured by value, since both are gone when the callback runs.
      files.push_back(progress.AfterFrame(path, [path, i](const RenderedImage& image) {
        return PfmFile(path, image.width, image.height, image.Attenuation(i));
      }));
    }
  }
  if (!options.statsJson.empty()) {
    // stats is read when the callback runs, not now, so its text may still be unset at this call.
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
