#include "app/render_command.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <future>
#include <iomanip>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <span>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

#include "app/progress_line.h"
#include "app/render_region.h"
#include "app/report_failure.h"
#include "app/version_text.h"
#include "image/contact_sheet.h"
#include "image/image_files.h"
#include "image/output_files.h"
#include "render/failure.h"
#include "render/frame_list.h"
#include "render/frame_outputs.h"
#include "render/light_settings.h"
#include "render/render_limits.h"
#include "render/render_scene.h"
#include "render/renderer.h"
#include "render/streamed_outputs.h"
#include "render/view_scene.h"
#include "scene/default_scene.h"
#include "scene/gltf_scene.h"
#include "scene/parameter_settings.h"
#include "scene/scene_keys.h"
#include "scene/scene_pose.h"

namespace {

// 9999-12-31 23:59:59 UTC, the last second that OpenEXR's capDate can write.
constexpr long long kLatestDate = 253402300799;

// The time that files record as their render's, for reproducible files: SOURCE_DATE_EPOCH's
// seconds since 1970 when it is set, as the reproducible-builds convention has it; else none,
// for the time of each frame. A value that is not such a number is refused, as the convention
// asks, rather than put aside.
std::optional<std::time_t> SourceDateEpoch() {
  const char* text = std::getenv("SOURCE_DATE_EPOCH");
  if (text == nullptr) return std::nullopt;
  const std::string_view value(text);
  long long seconds = -1;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), seconds);
  if (value.empty() || error != std::errc() || end != value.data() + value.size() || seconds < 0 ||
      seconds > kLatestDate) {
    throw UsageError("SOURCE_DATE_EPOCH: '" + std::string(value) +
                     "' is not a whole number of seconds since 1970 from 0 to " +
                     std::to_string(kLatestDate));
  }
  return static_cast<std::time_t>(seconds);
}

// An output file needs a name and an existing folder; where it exists, it must be a regular file.
void CheckOutput(const char* option, const std::optional<std::string>& path) {
  if (!path) return;
  if (path->empty()) throw UsageError(std::string(option) + ": the file name is empty");
  CheckNameFits(option, *path);
  const std::filesystem::path target = OutputTarget(*path);
  const std::filesystem::path folder = target.parent_path();
  if (!folder.empty() && !std::filesystem::is_directory(folder))
    throw UsageError(std::string(option) + ": there is no folder " + folder.string());
  if (std::filesystem::is_directory(target))
    throw UsageError(std::string(option) + ": " + *path + " is a folder");
  if (std::filesystem::exists(target) && !std::filesystem::is_regular_file(target))
    throw UsageError(std::string(option) + ": " + *path + " is not a regular file");
}

void CheckOptions(const RenderCommandOptions& options) {
  if (options.scene && options.scene->empty()) throw UsageError("the scene file name is empty");
  CheckShadingOptions(options.width, options.height, options.spp, options.mode, options.query);
  if (options.threads) CheckRange("--threads", *options.threads, 1, kMostThreads);
  if (!(std::abs(options.exposure) <= kLargestExposure))
    throw UsageError("--exposure: must be a number from -" + std::to_string(kLargestExposure) +
                     " to " + std::to_string(kLargestExposure));
}

// The names of one frame's outputs, as the options give them.
void CheckOutputNames(const RenderCommandOptions& options) {
  CheckOutput("--out", options.out);
  CheckOutput("--attenuation", options.attenuation);
  CheckOutput("--contact-sheet", options.contactSheet);
  CheckOutput("--stats-json", options.statsJson);
}

// --region's rectangle of the frame, none without it. A contact sheet's pictures are whole
// frames.
std::optional<TileRect> CommandRegion(const RenderCommandOptions& command) {
  if (!command.region) return std::nullopt;
  if (command.contactSheet)
    throw UsageError("--region: not with --contact-sheet, whose pictures are whole frames");
  return ParseRegion(*command.region, command.width, command.height);
}

// The names that the options give their outputs, by option: --out's, or --contact-sheet's in
// its place, then --attenuation's and --stats-json's when given.
std::vector<std::pair<const char*, std::string>> OutputNames(const RenderCommandOptions& options) {
  std::vector<std::pair<const char*, std::string>> names;
  if (options.contactSheet) {
    names.emplace_back("--contact-sheet", *options.contactSheet);
  } else {
    names.emplace_back("--out", options.out);
  }
  if (options.attenuation) names.emplace_back("--attenuation", *options.attenuation);
  if (options.statsJson) names.emplace_back("--stats-json", *options.statsJson);
  return names;
}

// The frames to render: --frames' list, or frame 0 without it. With --frames each output's name
// holds at most one run of #, for the frame's number, and with several frames it must.
std::vector<int> FramesToRender(const RenderCommandOptions& options) {
  if (!options.frames) return {0};
  const std::vector<int> frames = ParseFrames(*options.frames);
  for (const auto& [option, name] : OutputNames(options))
    CheckFrameNumberRuns(option, name, frames.size());
  return frames;
}

// The options of one frame: each output's run of # is the frame's number. Without --frames a #
// is a character like any other.
RenderCommandOptions ForFrame(const RenderCommandOptions& command, int frame) {
  RenderCommandOptions framed = command;
  if (!command.frames) return framed;
  framed.out = FrameFileName(command.out, frame);
  for (std::optional<std::string>* name :
       {&framed.attenuation, &framed.statsJson, &framed.contactSheet}) {
    if (*name) **name = FrameFileName(**name, frame);
  }
  return framed;
}

// Each image output's extension names a format that it can be written in.
void CheckFormats(const RenderCommandOptions& options) {
  constexpr ImageFormat pictures[] = {ImageFormat::png, ImageFormat::exr, ImageFormat::pfm};
  constexpr ImageFormat floatImages[] = {ImageFormat::pfm, ImageFormat::exr};
  constexpr ImageFormat sheets[] = {ImageFormat::png};
  if (options.contactSheet) {
    CheckFormat("--contact-sheet", *options.contactSheet, sheets);
  } else {
    CheckFormat("--out", options.out, pictures);
  }
  if (options.attenuation) CheckFormat("--attenuation", *options.attenuation, floatImages);
}

// Whether two paths name one file: the same file already, or the same place once made absolute
// with their links followed.
bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code error;
  if (std::filesystem::equivalent(a, b, error)) return true;
  return std::filesystem::weakly_canonical(std::filesystem::absolute(a), error) ==
         std::filesystem::weakly_canonical(std::filesystem::absolute(b), error);
}

// The files that the run writes, by option, none of them an input or another output.
void CheckDistinctOutputs(const std::vector<std::pair<const char*, std::string>>& outputs,
                          const std::vector<std::filesystem::path>& inputs) {
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    const auto& [option, path] = outputs[i];
    const std::filesystem::path target = OutputTarget(path);
    for (const std::filesystem::path& input : inputs) {
      if (SameFile(target, input))
        throw UsageError(std::string(option) + ": " + path + " is the input " + input.string());
    }
    for (std::size_t j = 0; j < i; ++j) {
      if (SameFile(target, OutputTarget(outputs[j].second))) {
        throw UsageError(std::string(option) + ": " + path + " is also the file of " +
                         outputs[j].first);
      }
    }
  }
}

// Where the files of earlier frames land, by the option and the frame that write them.
using WrittenFiles = std::map<std::filesystem::path, std::pair<const char*, int>>;

// No file of frame is one of an earlier frame's: names that differ in their numbers can still
// meet ("f#.exr" at frame 10 and "f1#.exr" at frame 0), and so can names through links. The
// frame's own files are checked apart by CheckDistinctOutputs.
void CheckFrameWritesApart(const std::vector<std::pair<const char*, std::string>>& outputs,
                           int frame, WrittenFiles& written) {
  for (const auto& [option, path] : outputs) {
    std::error_code error;
    const std::filesystem::path place =
        std::filesystem::weakly_canonical(std::filesystem::absolute(OutputTarget(path)), error);
    const auto [at, added] = written.try_emplace(place, option, frame);
    if (!added && at->second.second != frame) {
      throw UsageError(std::string(option) + ": " + path + " of frame " + std::to_string(frame) +
                       " is also the file of " + at->second.first + " of frame " +
                       std::to_string(at->second.second));
    }
  }
}

// The files that each option writes for a scene of this many lights.
std::vector<std::pair<const char*, std::string>> OutputsByOption(
    const RenderCommandOptions& options, std::size_t lights) {
  std::vector<std::pair<const char*, std::string>> outputs;
  if (options.contactSheet) {
    outputs.emplace_back("--contact-sheet", *options.contactSheet);
  } else {
    outputs.emplace_back("--out", options.out);
    if (options.attenuation && FormatOf(*options.attenuation) == ImageFormat::pfm) {
      for (std::size_t i = 0; i < lights; ++i)
        outputs.emplace_back("--attenuation", LightFilePath(*options.attenuation, i, lights));
    } else if (options.attenuation) {
      outputs.emplace_back("--attenuation", *options.attenuation);
    }
  }
  if (options.statsJson) outputs.emplace_back("--stats-json", *options.statsJson);
  return outputs;
}

// The figures that users compare.
std::string Figures(const RenderOptions& options, const RenderResult& result) {
  const RenderStats& stats = result.stats;
  const double points = static_cast<double>(std::max<std::int64_t>(stats.shadedPoints, 1));
  std::ostringstream line;
  line << std::fixed << options.width << 'x' << options.height << ", ";
  if (options.region) line << "region " << RegionText(*options.region) << ", ";
  line << options.threads << (options.threads == 1 ? " thread, " : " threads, ")
       << std::setprecision(3) << result.seconds << " s, " << stats.shadedPoints
       << " shaded points, " << stats.shadowRays << " shadow rays, " << std::setprecision(2)
       << stats.shadowRays / points << " rays per point, " << std::setprecision(1)
       << 100 * stats.secondPassPoints / points << "% in the second pass, " << std::setprecision(2)
       << stats.shadowRays / std::max(result.seconds, 1e-9) / 1e6 << " M shadow rays/s";
  return line.str();
}

// The same figures for scripts, with the settings that gave them.
nlohmann::ordered_json FiguresJson(const RenderOptions& options, const RenderResult& result) {
  const RenderStats& stats = result.stats;
  const double points = static_cast<double>(std::max<std::int64_t>(stats.shadedPoints, 1));
  nlohmann::ordered_json figures = {{"width", options.width}, {"height", options.height}};
  if (options.region) {
    const TileRect& region = *options.region;
    figures["region"] = {region.x0, region.y0, region.x1, region.y1};
  }
  figures.update({{"threads", options.threads},
                  {"seed", options.seed},
                  {"spp", options.samplesPerPixel},
                  {"seconds", result.seconds},
                  {"shadedPoints", stats.shadedPoints},
                  {"shadowRays", stats.shadowRays},
                  {"raysPerPoint", stats.shadowRays / points},
                  {"secondPassPoints", stats.secondPassPoints},
                  {"secondPassShare", stats.secondPassPoints / points},
                  {"shadowRaysPerSecond", stats.shadowRays / std::max(result.seconds, 1e-9)}});
  return figures;
}

// --mode's setting when it is given, for every light, then --set's in order.
std::vector<LightSetting> CommandSettings(const ClassDesc2& classDesc,
                                          const RenderCommandOptions& command) {
  std::vector<LightSetting> settings;
  if (!command.mode.empty()) {
    settings.push_back(
        ParseLightSetting(classDesc, "shadow_Mode=" + std::to_string(*ParseMode(command.mode))));
  }
  for (const std::string& text : command.settings)
    settings.push_back(ParseLightSetting(classDesc, text));
  return settings;
}

std::string Uppercase(std::string text) {
  for (char& c : text)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// One frame of the command: its number, the options with its outputs' names, and how its closing
// lines name it.
struct CommandFrame {
  int number;
  const RenderCommandOptions& command;
  std::string shownName;  // the scene's name, and among several frames the frame's number
  std::time_t captured;   // the time that its files record
};

// The figures' JSON of a render: the scene's name, with --frames the frame's number, and what
// follows.
nlohmann::ordered_json FramedFigures(const std::string& sceneName, const CommandFrame& frame) {
  nlohmann::ordered_json figures = {{"scene", sceneName}};
  if (frame.command.frames) figures["frame"] = frame.number;
  return figures;
}

// Renders the five modes of the frame into its contact sheet; answers the seconds rendering.
double RenderContactSheet(ClassDesc2& classDesc, const EmbreeDevice& device, const Scene& scene,
                          const std::string& sceneName, const CommandFrame& frame,
                          std::span<const std::vector<ParameterSetting>> settings,
                          const RenderOptions& options) {
  const RenderCommandOptions& command = frame.command;
  double seconds = 0;
  std::vector<SrgbImage> images;
  std::vector<std::string> labels;
  nlohmann::ordered_json stats = nlohmann::ordered_json::array();
  const float exposureScale = ExposureScale(command.exposure);
  for (int mode = 0; mode < static_cast<int>(std::size(kModeNames)); ++mode) {
    // The sheet's mode first, so that a light's own settings come after it as they do in a
    // render.
    const ParameterSetting modeSetting =
        ParseLightSetting(classDesc, "shadow_Mode=" + std::to_string(mode)).setting;
    std::vector<std::vector<ParameterSetting>> overrides;
    for (const std::vector<ParameterSetting>& light : settings) {
      overrides.push_back({modeSetting});
      overrides.back().insert(overrides.back().end(), light.begin(), light.end());
    }
    // Each worker converts the tiles it finishes.
    SrgbImage picture{options.width, options.height, {}};
    picture.rgb.resize(static_cast<std::size_t>(options.width) * options.height * 3);
    RenderOptions streamed = options;
    streamed.keepImage = false;
    streamed.tileDone = [&picture, exposureScale](const RenderedImage& image,
                                                  const TileRect& tile) {
      ToSrgbTile(image, tile, exposureScale, picture);
    };
    const RenderResult result = RenderScene(classDesc, device, scene, overrides, streamed);
    seconds += result.seconds;
    images.push_back(std::move(picture));
    labels.push_back(Uppercase(kModeNames[mode]));
    nlohmann::ordered_json figures = FramedFigures(sceneName, frame);
    figures["mode"] = kModeNames[mode];
    figures.update(FiguresJson(options, result));
    stats.push_back(figures);
    if (!command.quiet) {
      std::cout << "areashadows: " << frame.shownName << ", " << kModeNames[mode] << ": "
                << Figures(options, result) << std::endl;
    }
  }
  const SrgbImage sheet = ContactSheet(images, labels);
  const std::string statsText = stats.dump(2) + "\n";
  std::vector<OutputFile> outputs = {PngFile(*command.contactSheet, sheet, options.threads)};
  if (command.statsJson) outputs.push_back(TextFile(*command.statsJson, statsText));
  WriteOutputs(outputs);
  if (!command.quiet)
    std::cout << "areashadows: wrote the five modes to " << *command.contactSheet << std::endl;
  return seconds;
}

// Renders the frame into its outputs; answers the seconds rendering.
double RenderOneImage(ClassDesc2& classDesc, const EmbreeDevice& device, const Scene& scene,
                      const std::string& sceneName, const CommandFrame& frame,
                      std::span<const std::vector<ParameterSetting>> settings,
                      const RenderOptions& options) {
  const RenderCommandOptions& command = frame.command;
  if (command.attenuation && scene.lights.empty())
    throw UsageError("--attenuation: " + sceneName + " has no lights");
  // The outputs are written on a thread of their own while the render goes on.
  const TileRect region = RenderedRegion(options);
  RenderInProgress progress(region.x1 - region.x0, region.y1 - region.y0,
                            ExposureScale(command.exposure));
  FrameMetadata metadata = FrameDescription(classDesc, scene, settings, options);
  metadata.software = SoftwareName();
  metadata.captured = frame.captured;
  if (command.frames) metadata.frame = frame.number;
  const FrameOutputOptions outputOptions{command.out, command.attenuation.value_or(""),
                                         command.statsJson.value_or(""), options.threads,
                                         std::move(metadata)};
  std::string stats;
  const std::vector<OutputFile> outputs =
      FrameOutputFiles(outputOptions, scene.lights, progress, stats);
  std::future<void> written = std::async(std::launch::async, [&outputs] { WriteOutputs(outputs); });
  RenderOptions streamed = options;
  // A PNG is made from the tiles as they are done; the other pictures need the whole frame.
  streamed.keepImage = FormatOf(command.out) != ImageFormat::png || command.attenuation;
  streamed.tileDone = [&progress](const RenderedImage& image, const TileRect& tile) {
    progress.TileDone(image, tile);
  };
  RenderResult result;
  try {
    result = RenderScene(classDesc, device, scene, settings, streamed);
  } catch (...) {
    progress.Abandon();
    written.wait();
    throw;
  }
  nlohmann::ordered_json figures = FramedFigures(sceneName, frame);
  figures.update(FiguresJson(options, result));
  stats = figures.dump(2) + "\n";
  progress.Finish(result.image);
  written.get();
  if (!command.quiet) {
    std::cout << "areashadows: " << frame.shownName << " -> " << PathList(outputs) << ": "
              << Figures(options, result) << std::endl;
  }
  return result.seconds;
}

// The files of every frame, none an input, another output of its frame or one of another frame,
// each in a format it can be written in.
void CheckFrameOutputs(const RenderCommandOptions& command, const std::vector<int>& frames,
                       const Scene& scene) {
  WrittenFiles written;
  for (int frame : frames) {
    const RenderCommandOptions framed = ForFrame(command, frame);
    const auto outputs = OutputsByOption(framed, scene.lights.size());
    for (const auto& [option, path] : outputs)
      CheckOutput(option, path);
    CheckDistinctOutputs(outputs, scene.inputFiles);
    CheckFormats(framed);
    for (const auto& [option, path] : outputs) {
      if (FormatOf(path) == ImageFormat::exr) CheckLayerNames(option, path, scene.lights);
    }
    if (frames.size() > 1) CheckFrameWritesApart(outputs, frame, written);
  }
}

// The total of several frames: their count, the seconds rendering, in all and per frame, and the
// seconds of the whole command, from the reading of its scene to the last file written.
void PrintTotal(const std::string& sceneName, std::size_t frames, double rendering,
                double command) {
  std::ostringstream line;
  line << std::fixed << std::setprecision(3) << "areashadows: " << sceneName << ": " << frames
       << " frames, " << rendering << " s rendering (" << rendering / frames << " s a frame), "
       << command << " s in all";
  std::cout << line.str() << std::endl;
}

}  // namespace

void CheckShadingOptions(int width, int height, int spp, const std::string& mode,
                         const std::string& query) {
  CheckRange("--width", width, 1, kLargestSide);
  CheckRange("--height", height, 1, kLargestSide);
  CheckRange("--spp", spp, 1, kMostSamplesPerPixel);
  if (!mode.empty() && !ParseMode(mode))
    throw UsageError("--mode: '" + mode + "' is not one of " + ModeNameList() +
                     " or their numbers 0..4");
  if (query != "sampler" && query != "direct")
    throw UsageError("--query: '" + query + "' is not one of sampler, direct");
}

int RunRenderCommand(ClassDesc2& classDesc, const RenderCommandOptions& command) {
  const auto start = std::chrono::steady_clock::now();
  try {
    CheckOptions(command);
    const std::optional<std::time_t> sourceDate = SourceDateEpoch();
    const std::vector<int> frames = FramesToRender(command);
    for (int frame : frames)
      CheckOutputNames(ForFrame(command, frame));
    RenderOptions options;
    options.region = CommandRegion(command);
    options.width = command.width;
    options.height = command.height;
    options.threads = command.threads.value_or(DefaultThreadCount());
    options.seed = command.seed;
    options.samplesPerPixel = command.spp;
    options.directQuery = command.query == "direct";
    if (isatty(STDERR_FILENO) != 0 && !command.quiet) options.progress = ShowProgress;

    const std::vector<LightSetting> given = CommandSettings(classDesc, command);
    Scene scene =
        command.scene ? LoadSceneFile(classDesc, *command.scene) : DefaultScene(classDesc);
    const std::string sceneName = command.scene.value_or("the default scene");
    const std::vector<std::vector<ParameterSetting>> settings =
        SettingsByLight(scene, sceneName, given);
    CheckFrameOutputs(command, frames, scene);
    // Every frame is checked before the first is rendered, so that a bad one writes nothing.
    for (int frame : frames)
      PoseScene(scene, frame);
    const EmbreeDevice device;
    const FramesProgress framesProgress(static_cast<int>(frames.size()));
    double rendering = 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
      const RenderCommandOptions framed = ForFrame(command, frames[i]);
      const CommandFrame frame{
          frames[i], framed,
          frames.size() > 1 ? sceneName + ", frame " + std::to_string(frames[i]) : sceneName,
          sourceDate.value_or(std::time(nullptr))};
      PoseScene(scene, frame.number);
      options.time = FrameTime(frame.number, scene.fps);
      if (options.progress && frames.size() > 1)
        options.progress = framesProgress.ForFrame(static_cast<int>(i), frame.number);
      rendering +=
          command.contactSheet
              ? RenderContactSheet(classDesc, device, scene, sceneName, frame, settings, options)
              : RenderOneImage(classDesc, device, scene, sceneName, frame, settings, options);
    }
    if (frames.size() > 1 && !command.quiet) {
      PrintTotal(sceneName, frames.size(), rendering,
                 std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return 0;
  } catch (...) {
    return ReportFailure();
  }
}
