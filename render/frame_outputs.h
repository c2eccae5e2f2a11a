// The files that one render writes, chosen by the options and their extensions: the picture
// (PNG, OpenEXR or PFM), every light's shadow attenuation (PFM files or one OpenEXR file) and
// the figures as JSON. The OpenEXR and PNG files say what made them in their headers.
#pragma once

#include <ctime>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/class_desc.h"
#include "image/exr_file.h"
#include "image/image_files.h"
#include "image/output_files.h"
#include "render/renderer.h"
#include "render/streamed_outputs.h"
#include "scene/parameter_settings.h"
#include "scene/scene.h"

// What a frame's OpenEXR and PNG files say of it besides its pixels.
struct FrameMetadata {
  std::string software;      // the program and its version
  std::time_t captured = 0;  // when it was rendered
  std::optional<int> frame;  // its number, in a render of frames
  // The camera's, as OpenEXR's standard attributes have them: worldToCamera into a left-handed
  // camera space looking along +z with y up, worldToNDC onto the display window from (0, 0) at
  // its top-left corner to (1, 1) at its bottom-right one, both of row vectors.
  ExrMatrix worldToCamera{}, worldToNdc{};
  std::vector<std::string> lightSettings;  // each light's, as LightShadowSettings gives them
};

// The camera's matrices and each light's settings of the scene's frame at options' time and
// size, with the overrides at its index (one list per light, as RenderScene takes them) after
// each light's settings; the rest is the caller's. Throws as LightShadowSettings does.
FrameMetadata FrameDescription(ClassDesc2& classDesc, const Scene& scene,
                               std::span<const std::vector<ParameterSetting>> overrides,
                               const RenderOptions& options);

// OpenEXR's capDate of time, in UTC: "2026:12:31 23:59:58".
std::string CapDate(std::time_t time);

struct FrameOutputOptions {
  std::string out;          // the picture; its extension gives the format
  std::string attenuation;  // empty: none; .pfm: one file per light; .exr: one layer per light
  std::string statsJson;    // empty: none
  int threads = 1;          // that may compress an OpenEXR file
  FrameMetadata metadata;
};

// 2^exposure, as the factor of linear colours.
float ExposureScale(double exposure);

// The formats an option's file may have, for its message: ".png, .exr or .pfm".
std::string FormatList(std::span<const ImageFormat> formats);
// Throws UsageError, naming the option, when path's extension is none of formats.
void CheckFormat(const char* option, const std::string& path, std::span<const ImageFormat> formats);

// The layer of a light's attenuation in an OpenEXR file: its name, or "light" and its index
// without one.
std::string LightLayerName(const SceneLight& light, std::size_t index);
// Throws UsageError, naming the option and its file, when two lights would share a layer (a light
// named "light1" and an unnamed light at index 1).
void CheckLayerNames(const char* option, const std::string& path,
                     const std::vector<SceneLight>& lights);
// Where light index's attenuation goes as a PFM file: the path itself for a scene of one light,
// else the index before the extension ("shadow.pfm" becomes "shadow-1.pfm").
std::string LightFilePath(const std::string& path, std::size_t index, std::size_t lights);

// The attenuation of every light as the R, G and B of its layer ("key.R", "key.G", "key.B"), so
// that compositors show it as a grey image by the light's name.
std::vector<FloatChannel> AttenuationChannels(const std::vector<SceneLight>& lights,
                                              const RenderedImage& image);

// The files of one render as the options name them, written while the render goes on: a PNG
// picture row by row, the float images and the figures once the frame is finished. stats, the
// JSON text of the figures, must be set before the frame is. Of a region of a frame, the
// OpenEXR files keep the frame as their display window and the region as their data window,
// so that tools place them in the frame; the PNG and PFM files hold the region alone. The
// OpenEXR files' headers hold the options' metadata as OpenEXR's standard attributes where it
// has them, "software", "frame" and each light's settings as "areashadows/LAYER/settings"; the
// PNG's text chunks its "Software" and, as its "Comment", a line "LAYER: SETTINGS" per light.
std::vector<OutputFile> FrameOutputFiles(const FrameOutputOptions& options,
                                         const std::vector<SceneLight>& lights,
                                         RenderInProgress& progress, const std::string& stats);

// "a.png, a-0.pfm and a-1.pfm"
std::string PathList(std::span<const OutputFile> outputs);
