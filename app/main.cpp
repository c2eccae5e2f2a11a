// areashadows: the host renderer of the Area Shadows module, run from the command line.
//
//   areashadows patterns [--mode MODE] [--set NAME=VALUE]... [--svg FILE.svg]
//                                                the sample set of a generator, as JSON
//   areashadows render [SCENE.json] [options]    a scene, or the default scene, as a picture
//   areashadows farm [SCENE.json] --frames LIST --tiles CxR --out PATTERN.exr [options]
//                                                frames as tiles on a Slurm cluster, merged
//   areashadows serve [SCENE.json] [options]     the shadow lab in the browser
//   areashadows --version                        the program's, module's and Embree's versions
#include <CLI/CLI.hpp>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/farm_command.h"
#include "app/help_examples.h"
#include "app/manual_page.h"
#include "app/module_option.h"
#include "app/parameter_table.h"
#include "app/patterns_command.h"
#include "app/render_command.h"
#include "app/report_failure.h"
#include "app/serve_command.h"
#include "app/version_text.h"
#include "lab/lab_server.h"
#include "render/failure.h"
#include "render/plugin_module.h"
#include "render/render_limits.h"

namespace {

// CLI11 lists an option's exclusions after its value's name, where they run into the
// description; the descriptions name them instead.
class HelpFormatter : public CLI::Formatter {
 public:
  std::string make_option_opts(const CLI::Option* option) const override {
    const std::string opts = CLI::Formatter::make_option_opts(option);
    return opts.substr(0, opts.find(" Excludes:"));
  }
};

constexpr char kRenderRules[] = R"(
Every value is checked before anything is rendered: a scene file name that is given must not be
empty, and without one the default scene is rendered. Each output must name a regular file, or a
new one, in an existing folder, and none may name an input of the scene or another output; an
output through a symbolic link replaces the link's target. Each output is always its old file or
the whole new one, and a run that fails or is interrupted (SIGINT, SIGTERM) leaves every one old;
a run killed outright (SIGKILL) while it renames them into place may leave some new, the others
old, and hidden .areashadows-... files, which the next run into that folder removes. With
--frames, every frame's values and outputs are checked before the first frame is rendered, and
each frame's outputs are written as the frame ends: a run that fails keeps the frames before.
)";

constexpr char kSetDescription[] =
    "Set a shadow parameter of every light, or with LIGHT.NAME=VALUE of the light of that scene "
    "name or index; in order, after the scene's";

// The image's size.
void AddSizeOptions(CLI::App& command, int& width, int& height) {
  const std::string sides = ", 1 to " + std::to_string(kLargestSide);
  command.add_option("--width", width, "Image width, pixels" + sides)->capture_default_str();
  command.add_option("--height", height, "Image height, pixels" + sides)->capture_default_str();
}

// The image's size and the render threads.
void AddImageOptions(CLI::App& command, int& width, int& height, std::optional<int>& threads) {
  AddSizeOptions(command, width, height);
  command.add_option(
      "-j,--threads", threads,
      "Render threads, 1 to " + std::to_string(kMostThreads) + "; default: one per usable CPU");
}

// How a render shades: the jitter's seed, the camera rays per pixel, the lights' shadow mode and
// settings and how shaded points ask for shadows; the farm hands them on to its tasks' renders.
void AddShadingOptions(CLI::App& command, unsigned& seed, int& spp, std::string& mode,
                       std::string& query, std::vector<std::string>& settings) {
  command
      .add_option("--seed", seed,
                  "Seed of the shadows' jitter: the same seed, the same image on any threads")
      ->capture_default_str();
  command
      .add_option("--spp", spp,
                  "Camera rays per pixel, stratified over the pixel, 1 to " +
                      std::to_string(kMostSamplesPerPixel))
      ->capture_default_str();
  command.add_option("--mode", mode,
                     "Shadow mode of every light: simple, rectangle, disc, box or sphere, or "
                     "its number");
  command.add_option("--query", query, "How shaded points ask: sampler or direct")
      ->capture_default_str();
  command.add_option("--set", settings, kSetDescription)->type_name("NAME=VALUE");
}

// The rectangle of the frame that a render renders alone.
void AddRegionOption(CLI::App& command, std::optional<std::string>& region) {
  command
      .add_option("--region", region,
                  "Render only pixels X0 <= x < X1 of rows Y0 <= y < Y1 of the frame, from its "
                  "top left, each as in the whole frame; a region not wholly inside the frame is "
                  "refused, not cut to it. .exr keeps the frame as its display window, .png and "
                  ".pfm hold the region alone, the figures count its pixels; not with "
                  "--contact-sheet")
      ->type_name("X0,Y0,X1,Y1");
}

// The shadow module that a command loads (app/module_option.h).
void AddModuleOption(CLI::App& command, std::optional<std::string>& module) {
  command
      .add_option("--module", module,
                  "Load this area shadow module instead of the program's own, "
                  "lib/areashadows/VantorAreaShadow.so of its prefix")
      ->type_name("FILE.so");
}

// The frames that render renders, and how their outputs are named.
void AddFramesOption(CLI::App& command, std::optional<std::string>& frames) {
  command
      .add_option("--frames", frames,
                  "Render these frames of the scene: 12, 1-240, 1-240x4 (every 4th) or a comma "
                  "list of those; each output's run of # becomes the frame's number, "
                  "zero-padded (shot.####.exr)")
      ->type_name("LIST");
}

// The render sub-command's options, parsed into options.
CLI::App* AddRenderCommand(CLI::App& app, RenderCommandOptions& options,
                           const std::string& footer) {
  CLI::App* command = app.add_subcommand(
      "render", "Render a scene, or the embedded default scene, with area shadows");
  command->add_option("scene", options.scene,
                      "Scene file (JSON, or glTF: .gltf, .glb); default: the default scene");
  command
      ->add_option("-o,--out", options.out,
                   "Picture to write: .png (8-bit sRGB), .exr (linear, with every light's "
                   "attenuation) or .pfm (linear)")
      ->capture_default_str();
  command
      ->add_option("--attenuation", options.attenuation,
                   "Also write every light's shadow attenuation: .pfm, one file per light, or "
                   ".exr, one channel per light")
      ->type_name("FILE");
  command
      ->add_option("--exposure", options.exposure,
                   "Scale the picture by 2^EV before its 8-bit conversion, -" +
                       std::to_string(kLargestExposure) + " to " + std::to_string(kLargestExposure))
      ->type_name("EV")
      ->capture_default_str();
  command->add_option("--stats-json", options.statsJson, "Also write the closing figures as JSON")
      ->type_name("FILE");
  command->add_flag("-q,--quiet", options.quiet,
                    "Print no closing lines and no progress; failures are still reported");
  AddFramesOption(*command, options.frames);
  AddImageOptions(*command, options.width, options.height, options.threads);
  AddRegionOption(*command, options.region);
  AddShadingOptions(*command, options.seed, options.spp, options.mode, options.query,
                    options.settings);
  command
      ->add_option("--contact-sheet", options.contactSheet,
                   "Render the five modes into this PNG, three to a row, instead of --out; "
                   "not with --mode or --attenuation")
      ->type_name("FILE.png")
      ->excludes("--mode")
      ->excludes("--out")
      ->excludes("--attenuation");
  command->footer(kRenderRules + footer);
  return command;
}

// The farm sub-command's options, parsed into options: the render's that a tile needs, then
// Slurm's.
CLI::App* AddFarmCommand(CLI::App& app, FarmCommandOptions& options, const std::string& footer) {
  CLI::App* command = app.add_subcommand(
      "farm", "Render frames on a Slurm cluster, each cut into tiles, and merge the tiles");
  command->add_option("scene", options.scene,
                      "Scene file (JSON, or glTF: .gltf, .glb); default: the default scene");
  command
      ->add_option("--frames", options.frames,
                   "Frames: 12, 1-240, 1-240x4 (every 4th) or a comma list of those")
      ->type_name("LIST")
      ->required();
  command
      ->add_option("--tiles", options.tiles, "Tiles of each frame, columns x rows, one task each")
      ->type_name("CxR")
      ->capture_default_str();
  command
      ->add_option("-o,--out", options.out,
                   "The frames' file, .exr, with a run of # for the zero-padded frame number "
                   "(shot.####.exr)")
      ->type_name("PATTERN")
      ->required();
  AddSizeOptions(*command, options.width, options.height);
  AddShadingOptions(*command, options.seed, options.spp, options.mode, options.query,
                    options.settings);
  command->add_option("--partition", options.partition, "Slurm partition of both jobs");
  command->add_option("--time", options.time,
                      "Time limit of each task and of the merge (sbatch's)");
  command->add_option("--cpus-per-task", options.cpusPerTask,
                      "Cores of each task, and its render threads; default: a whole node");
  command
      ->add_option("--sbatch-arg", options.sbatchArgs,
                   "Another option of sbatch for both jobs, as one word: "
                   "--sbatch-arg=--account=NAME")
      ->type_name("ARG");
  CLI::Option* wait =
      command->add_flag("--wait", options.wait, "Follow the jobs until they end, with progress");
  command
      ->add_option("--wait-timeout", options.waitTimeout,
                   "Stop following after this long; the jobs go on")
      ->type_name("SECONDS")
      ->needs(wait);
  command
      ->add_flag("--dry-run", options.dryRun,
                 "Print the sbatch commands and both scripts; write and submit nothing")
      ->excludes(wait);
  command->footer(kFarmRules + footer);
  return command;
}

// The serve sub-command's options, parsed into options.
CLI::App* AddServeCommand(CLI::App& app, LabServerOptions& options, const std::string& footer) {
  CLI::App* command = app.add_subcommand(
      "serve", "Serve the shadow lab: tune each light's shadow in the browser and watch it render");
  command->add_option("scene", options.scene, "Scene file (JSON); default: the default scene");
  command
      ->add_option("--port", options.port,
                   "Port to serve on, 1 to 65535, or 0 for any free one; see the output")
      ->capture_default_str();
  command
      ->add_option("--host", options.host,
                   "Address to serve on, as browsers elsewhere will name it (a wildcard serves "
                   "only this machine's); other than the loopback address, anyone who can reach "
                   "it can use the lab")
      ->capture_default_str();
  AddImageOptions(*command, options.width, options.height, options.threads);
  command->add_option("--set", options.settings, kSetDescription)->type_name("NAME=VALUE");
  command->footer(footer);
  return command;
}

// A command's status, or, after a failure, the end of the program at once, as a library's thread
// that fails after it does: a pool may still be starting its workers when the command gives up
// (Embree's, with the address space used up), and the static destructors that a return from main
// runs would tear the library down under them ("pure virtual method called", an abort). The
// failure is printed and its outputs removed by then.
int EndAfter(int status) {
  if (status != kExitFailure) return status;
  std::cout.flush();
  std::fflush(nullptr);
  std::_Exit(status);
}

}  // namespace

int main(int argc, char** argv) {
  ReportThreadStartFailuresAtTerminate();
  std::unique_ptr<PluginModule> module;
  std::string modulePath;
  try {
    const ModuleChoice choice = ChooseModule(argc, argv);
    modulePath = choice.path;
    module = OpenModule(choice);
  } catch (...) {
    return ReportFailure();
  }
  ClassDesc2* classDesc = module->AreaShadowClassDesc();
  if (classDesc == nullptr) {
    PrintFailure("the area shadow module offers no shadow type");
    return kExitFailure;
  }

  CLI::App app("Area Shadows: soft shadows of area lights.", "areashadows");
  app.require_subcommand(0, 1);
  // One line, as for every other mistake of the user.
  app.failure_message([](const CLI::App* parsed, const CLI::Error& error) {
    return FailureText(ParseFailureMessage(*parsed, error)) + "\n";
  });
  auto formatter = std::make_shared<HelpFormatter>();
  // Wide enough for the longest option with its value's name and default.
  formatter->column_width(34);
  app.formatter(formatter);
  const std::string parameters =
      "\nParameters of the shadow type (--set NAME=VALUE, or LIGHT.NAME=VALUE for one light):\n" +
      ParameterTable(*classDesc) +
      "\nWidth, length and height are half the shape's size; the width is the disc's and the\n"
      "sphere's radius. Lights have no distance falloff.\n";
  app.footer(parameters + ExitStatusText() + ExamplesText());
  app.set_version_flag(
      "-v,--version", [&] { return VersionText(*module, modulePath); },
      "Print the program's, the module's and Embree's versions");

  std::vector<std::string> settings;
  std::string patternsMode;
  std::string patternsSvg;
  CLI::App* patterns = app.add_subcommand(
      "patterns", "Print the sample set of a light's generator as one line of JSON");
  patterns->add_option("--mode", patternsMode, "Shadow mode, by name or number (shadow_Mode)");
  patterns->add_option("--set", settings, "Set a parameter before the update (repeatable)")
      ->type_name("NAME=VALUE");
  patterns
      ->add_option("--svg", patternsSvg,
                   "Also draw both passes, from above and from the side, into this SVG file")
      ->type_name("FILE.svg");
  patterns->footer(parameters + ExitStatusText() + ExamplesText("patterns"));
  // Opened before parsing (ChooseModule); parsed again here for the commands' help and checks.
  std::optional<std::string> namedModule;
  AddModuleOption(*patterns, namedModule);

  RenderCommandOptions render;
  CLI::App* renderCommand =
      AddRenderCommand(app, render, parameters + ExitStatusText() + ExamplesText("render"));
  FarmCommandOptions farm;
  CLI::App* farmCommand =
      AddFarmCommand(app, farm, parameters + FarmExitStatusText() + ExamplesText("farm"));
  LabServerOptions serve;
  CLI::App* serveCommand =
      AddServeCommand(app, serve, parameters + ServeExitStatusText() + ExamplesText("serve"));
  AddModuleOption(*renderCommand, namedModule);
  AddModuleOption(*farmCommand, farm.module);
  AddModuleOption(*serveCommand, namedModule);

  // What the build installs as the manual page and the bash completion; not in --help.
  app.add_flag_callback("--manual-page",
                        [&] {
                          std::cout << ManualPage(app, *classDesc, parameters);
                          throw CLI::Success();
                        })
      ->group("");
  app.add_flag_callback("--bash-completion",
                        [&] {
                          std::cout << BashCompletion(app, *classDesc);
                          throw CLI::Success();
                        })
      ->group("");

  KeepRepeatedOptions(app);
  try {
    CheckCommandName(app, argc, argv);
    app.parse(argc, argv);
    RefuseRepeatedOptions(app);
  } catch (const CLI::ParseError& error) {
    return app.exit(error) == 0 ? 0 : kExitBadInput;
  } catch (...) {
    return ReportFailure();
  }
  if (*patterns) {
    if (!patternsMode.empty()) settings.insert(settings.begin(), "shadow_Mode=" + patternsMode);
    return EndAfter(RunPatternsCommand(*module, *classDesc, settings, patternsSvg));
  }
  if (*renderCommand) return EndAfter(RunRenderCommand(*classDesc, render));
  if (*farmCommand) return EndAfter(RunFarmCommand(*classDesc, farm));
  if (*serveCommand) {
    if (namedModule) serve.module = modulePath;
    return EndAfter(RunServeCommand(*module, *classDesc, serve));
  }
  return 0;
}
