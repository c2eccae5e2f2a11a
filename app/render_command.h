// The "render" sub-command: renders a scene file, or the embedded default scene, to a PNG,
// OpenEXR or PFM image, optionally with every light's shadow attenuation as float images and
// the figures as JSON, or the five shadow modes of a scene as one contact sheet.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/class_desc.h"

// --exposure's largest EV either way, beyond which a frame's scaled colours would no longer be
// finite floats.
inline constexpr int kLargestExposure = 64;

struct RenderCommandOptions {
  std::optional<std::string> scene;  // none: the default scene
  std::string out = "areashadows.png";
  std::optional<std::string> attenuation;
  std::optional<std::string> statsJson;
  bool quiet = false;                       // no closing lines, no progress
  double exposure = 0;                      // EV, for 8-bit pictures
  std::optional<std::string> contactSheet;  // the five modes into this file instead of out
  int width = 1280;
  int height = 720;
  // X0,Y0,X1,Y1: that rectangle of the frame alone; none: the whole frame
  std::optional<std::string> region;
  std::optional<int> threads;  // none: DefaultThreadCount()
  unsigned seed = 0;
  int spp = 1;       // camera rays per pixel
  std::string mode;  // empty: as the scene says
  std::string query = "sampler";
  std::vector<std::string> settings;  // NAME=VALUE, after the scene's and the mode
  // A list of frames (render/frame_list.h), each output's run of # becoming the frame's number;
  // none: frame 0, as a still, with # an ordinary character.
  std::optional<std::string> frames;
};

// Renders as the options say and prints one closing line per render on stdout, and for several
// frames one of their total. The scene is read once; each frame's outputs are written as it
// ends, all of them or none. Bad input (a missing or malformed scene or OBJ file, an unknown
// field, a bad value at any of the frames or a bad setting, a bad list of frames, an output that
// is not a regular file or names an input or another output) gets one line on stderr and exit
// status 2, with nothing written; a file that cannot be written or a render that cannot run,
// status 1, with the frames before it written.
int RunRenderCommand(ClassDesc2& classDesc, const RenderCommandOptions& options);

// Throws UsageError for an image size, a count of camera rays per pixel, a shadow mode or a query
// that a render does not take: what the render command and the farm's tasks share.
void CheckShadingOptions(int width, int height, int spp, const std::string& mode,
                         const std::string& query);
