/*
 * Turns the farm's options into a FarmPlan, reading the file system and the scene but writing
 * nothing. MakePlan first refuses bad input, then sorts the frames into existing and missing, and
 * last cuts each missing frame into the tiles of the grid from ParseTiles. The position of a task
 * in the plan is its array index, so the order of those loops matters to whoever looks a task up.
 * FrameListText and Summary put the finished plan into words.
 */
#include "app/farm_plan.h"

#include <cctype>
#include <charconv>
#include <cstring>

#include "image/image_files.h"
#include "image/output_files.h"
#include "render/failure.h"
#include "render/frame_list.h"
#include "render/frame_outputs.h"
#include "render/light_settings.h"
#include "scene/default_scene.h"
#include "scene/gltf_scene.h"

namespace {

// Tile names number frames with at least this many digits when the output's name has no run of
// '#' to say how many.
constexpr int kFrameDigits = 4;

// The output's name without its extension and its run of '#', for names of jobs, which Slurm's
// listings show in few columns: letters, digits and ._- only.
std::string JobName(const std::string& stem) {
  // "my shot.####" becomes "my_shot.": the '#' are dropped and the space is replaced. Trimming the
  // end then leaves "my_shot", and a stem of '#' alone ends up empty and is called "frames".
  std::string name;
  for (const char c : stem) {
    if (c == '#') continue;
    name += std::isalnum(static_cast<unsigned char>(c)) != 0 || std::strchr("._-", c) ? c : '_';
  }
  while (!name.empty() && std::strchr("._-", name.back()) != nullptr)
    name.pop_back();
  return name.empty() ? "frames" : name;
}

}  // namespace

TileGrid ParseTiles(const std::string& text, int width, int height) {
  const std::size_t x = text.find('x');
  TileGrid grid;
  // True only when the whole range is a number: "2x2x2" splits at its first x, and "2x2" is then
  // not read to its end. The digit test refuses a minus sign, which from_chars would take. An
  // empty range stops at begin < end, before first is read.
  const auto number = [&text](std::size_t begin, std::size_t end, int& value) {
    const char* first = text.data() + begin;
    const char* last = text.data() + end;
    return begin < end && std::from_chars(first, last, value).ptr == last &&
           std::isdigit(static_cast<unsigned char>(*first)) != 0;
  };
  if (x == std::string::npos || !number(0, x, grid.columns) ||
      !number(x + 1, text.size(), grid.rows)) {
    throw UsageError("--tiles: '" + text + "' is not COLUMNSxROWS, such as 2x2");
  }
  if (grid.columns < 1 || grid.rows < 1)
    throw UsageError("--tiles: '" + text + "': the columns and the rows must be 1 or more");
  // With no more columns than pixels, each tile is at least one pixel wide; the rows below follow
  // the same rule.
  if (grid.columns > width) {
    throw UsageError("--tiles: " + std::to_string(grid.columns) + " columns are more than the " +
                     std::to_string(width) + " pixels of the image's width");
  }
  if (grid.rows > height) {
    throw UsageError("--tiles: " + std::to_string(grid.rows) + " rows are more than the " +
                     std::to_string(height) + " pixels of the image's height");
  }
  return grid;
}

std::string TileName(const Task& task) {
  return std::to_string(task.column) + "x" + std::to_string(task.row);
}

FarmPlan MakePlan(const ClassDesc2& classDesc, const FarmCommandOptions& options) {
  FarmPlan plan;
  const std::vector<int> frames = ParseFrames(options.frames);
  if (options.out.empty()) throw UsageError("--out: the file name is empty");
  if (FormatOf(options.out) != ImageFormat::exr) {
    throw UsageError("--out: " + options.out +
                     ": the file name must end in .exr, as only EXR tiles merge into their frame "
                     "bit for bit");
  }
  CheckFrameNumberRuns("--out", options.out, frames.size());
  // One folder holds every frame, and the work folder beside them.
  const std::string name = std::filesystem::path(options.out).filename().string();
  // Looks at what stands before the file name: "shots/##/a.exr" is refused for its "shots/##/".
  if (options.out.substr(0, options.out.size() - name.size()).find('#') != std::string::npos) {
    throw UsageError("--out: " + options.out +
                     ": the run of # that numbers the frames must be in the file name");
  }
  plan.grid = ParseTiles(options.tiles, options.width, options.height);
  // The scene is loaded only to check the settings and the lights' names against it. The plan
  // keeps just its path, and none for the default scene.
  const Scene scene =
      options.scene ? LoadSceneFile(classDesc, *options.scene) : DefaultScene(classDesc);
  // Made absolute because the jobs run in the work folder, where a relative path would lead
  // elsewhere.
  if (options.scene) plan.scene = std::filesystem::absolute(*options.scene).lexically_normal();
  // A setting for one light must find it in the scene, as the tasks' renders would.
  std::vector<LightSetting> settings;
  for (const std::string& setting : options.settings)
    settings.push_back(ParseLightSetting(classDesc, setting));
  // Called for what it throws; its result is not needed here.
  SettingsByLight(scene, options.scene.value_or("the default scene"), settings);
  // The tiles are EXR files whose layers are the lights' names, as render would refuse them.
  CheckLayerNames("--out", options.out, scene.lights);
  // On Linux this link leads to the running executable, whatever name or PATH entry started it.
  plan.program = std::filesystem::read_symlink("/proc/self/exe");
  if (options.module) plan.module = std::filesystem::absolute(*options.module).lexically_normal();
  CheckNameFits("--out", options.out);
  plan.pattern = std::filesystem::absolute(options.out).lexically_normal();
  const std::filesystem::path folder = plan.pattern.parent_path();
  if (!std::filesystem::is_directory(folder))
    throw UsageError("--out: there is no folder " + folder.string());
  // The work folder's name has no '#', which would number the tiles' frames a second time.
  const std::string stem = plan.pattern.stem().string();
  std::string workName = stem;
  // "shot.####" gives "shot.frames". When the run ends the stem, the length computed from npos is
  // too large, and replace cuts it to what is there.
  if (const std::size_t run = stem.find('#'); run != std::string::npos)
    workName.replace(run, stem.find_first_not_of('#', run) - run, "frames");
  plan.work = folder / (".areashadows-farm-" + workName);
  if (std::filesystem::exists(plan.work) && !std::filesystem::is_directory(plan.work))
    throw UsageError("--out: the farm's work folder " + plan.work.string() + " is not a folder");
  plan.jobName = JobName(stem);

  for (const int frame : frames) {
    const std::string path = FrameFileName(plan.pattern.string(), frame);
    const std::filesystem::path target = OutputTarget(path);
    // Being there is enough, whatever the file holds: to render a frame again, its output must be
    // removed first. A folder or device of that name is an error instead of a skipped frame.
    if (std::filesystem::is_regular_file(target)) {
      plan.existing.push_back(frame);
    } else if (std::filesystem::exists(target)) {
      throw UsageError("--out: " + path + " is not a regular file");
    } else {
      plan.frames.push_back(frame);
      plan.outputs[frame] = target.string();
    }
  }

  const std::size_t run = name.find('#');
  // The tiles take the width of the output's own run: "shot.####.exr" has it from 5 to 9, so 4
  // digits.
  const std::size_t digits =
      run == std::string::npos ? kFrameDigits : name.find_first_not_of('#', run) - run;
  const std::string tilePattern = "frame." + std::string(digits, '#') + ".tile.";
  // Wider than int, so that the products below cannot overflow before they are divided.
  const long long width = options.width, height = options.height;
  // Frames outermost, then rows, then columns: in a 2x2 grid, column 1 of row 0 in the second
  // frame is task 4 + 0 + 1 = 5.
  for (const int frame : plan.frames) {
    for (int row = 0; row < plan.grid.rows; ++row) {
      for (int column = 0; column < plan.grid.columns; ++column) {
        Task task{frame, column, row, 0, 0, 0, 0, ""};
        // Each edge is computed from the full width, and a tile ends where the next begins, so
        // there is no gap or overlap. A width of 1280 in 3 columns gives edges 0, 426, 853 and
        // 1280: the remainder is spread out, and the last tile ends at the image's edge.
        task.x0 = static_cast<int>(width * column / plan.grid.columns);
        task.x1 = static_cast<int>(width * (column + 1) / plan.grid.columns);
        task.y0 = static_cast<int>(height * row / plan.grid.rows);
        task.y1 = static_cast<int>(height * (row + 1) / plan.grid.rows);
        // All frames share one work folder, so the name carries the frame as well as the tile.
        task.tile = FrameFileName(tilePattern, frame) + TileName(task) + ".exr";
        plan.tasks.push_back(task);
      }
    }
  }
  return plan;
}

std::string FrameListText(const std::vector<int>& frames) {
  std::string text;
  for (std::size_t i = 0; i < frames.size();) {
    std::size_t end = i + 1;
    // A run grows only while each number is one more than the last; a repeated or smaller number
    // starts a new one. 1, 2, 3, 7 gives "1-3,7", and an empty list gives an empty text.
    while (end < frames.size() && frames[end] == frames[end - 1] + 1)
      ++end;
    if (!text.empty()) text += ',';
    text += std::to_string(frames[i]);
    if (end - i > 1) text += "-" + std::to_string(frames[end - 1]);
    i = end;
  }
  return text;
}

// Frames 1 to 3 and 7 in a 2x2 grid read "4 frames (1-3,7) of 2x2 tiles, 16 render tasks",
// followed by the output pattern. Skipped frames are left out.
std::string Summary(const FarmPlan& plan) {
  return std::to_string(plan.frames.size()) + (plan.frames.size() == 1 ? " frame" : " frames") +
         " (" + FrameListText(plan.frames) + ") of " + std::to_string(plan.grid.columns) + "x" +
         std::to_string(plan.grid.rows) + " tiles, " + std::to_string(plan.tasks.size()) +
         " render tasks, into " + plan.pattern.string();
}
