// The files that one render writes, chosen by the options and their extensions: the picture
// (PNG, OpenEXR or PFM), every light's shadow attenuation (PFM files or one OpenEXR file) and
// the figures as JSON.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "image/exr_file.h"
#include "image/image_files.h"
#include "image/output_files.h"
#include "render/renderer.h"
#include "render/streamed_outputs.h"
#include "scene/scene.h"

struct FrameOutputOptions {
  std::string out;          // the picture; its extension gives the format
  std::string attenuation;  // empty: none; .pfm: one file per light; .exr: one channel per light
  std::string statsJson;    // empty: none
  int threads = 1;          // that may compress an OpenEXR file
};

// 2^exposure, as the factor of linear colours.
float ExposureScale(double exposure);

// The formats an option's file may have, for its message: ".png, .exr or .pfm".
std::string FormatList(std::span<const ImageFormat> formats);
// Throws UsageError, naming the option, when path's extension is none of formats.
void CheckFormat(const char* option, const std::string& path, std::span<const ImageFormat> formats);

// "light0_point": a light's attenuation channel, by its index and type.
std::string LightChannelName(std::size_t index, SceneLight::Kind kind);
// Where light index's attenuation goes as a PFM file: the path itself for a scene of one light,
// else the index before the extension ("shadow.pfm" becomes "shadow-1.pfm").
std::string LightFilePath(const std::string& path, std::size_t index, std::size_t lights);

// The attenuation channels of every light, named by LightChannelName.
std::vector<FloatChannel> AttenuationChannels(const std::vector<SceneLight>& lights,
                                              const RenderedImage& image);

// The files of one render as the options name them, written while the render goes on: a PNG
// picture row by row, the float images and the figures once the frame is finished. stats, the
// JSON text of the figures, must be set before the frame is. Of a region of a frame, the
// OpenEXR files keep the frame as their display window and the region as their data window,
// so that tools place them in the frame; the PNG and PFM files hold the region alone.
std::vector<OutputFile> FrameOutputFiles(const FrameOutputOptions& options,
                                         const std::vector<SceneLight>& lights,
                                         RenderInProgress& progress, const std::string& stats);

// "a.png, a-0.pfm and a-1.pfm"
std::string PathList(std::span<const OutputFile> outputs);
