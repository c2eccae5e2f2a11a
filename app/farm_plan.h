// What a farm submits, worked out from its options before anything is written: the frames still
// to render, each frame's tiles as tasks of an array job, the work folder and the outputs.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/farm_command.h"
#include "host/class_desc.h"

// A frame's tiles: columns from left to right, rows from top to bottom.
struct TileGrid {
  int columns = 1;
  int rows = 1;
};

// "CxR" for an image of width × height; throws UsageError when it is no grid or finer than the
// image.
TileGrid ParseTiles(const std::string& text, int width, int height);

// One task of the array: a tile of a frame.
struct Task {
  int frame;
  int column, row;
  int x0, y0, x1, y1;  // the region, half-open, from the top left
  std::string tile;    // its file in the work folder
};

// "CxR": its column from the left and its row from the top, both from 0.
std::string TileName(const Task& task);

// Everything the farm submits, made from the options before anything is written.
struct FarmPlan {
  std::filesystem::path program;
  std::optional<std::filesystem::path> module;  // absolute; none: the program's own
  std::optional<std::filesystem::path> scene;
  std::filesystem::path pattern;  // absolute
  std::filesystem::path work;     // the work folder
  std::string jobName;
  TileGrid grid;
  std::vector<int> frames;             // those to render, in the list's order
  std::vector<int> existing;           // those skipped, as their output exists
  std::map<int, std::string> outputs;  // each frame's file, its links followed
  std::vector<Task> tasks;             // by array index
};

// The plan of options: the scene read and each setting checked against it, the frames whose
// output exists put aside. Throws UsageError or SceneError for bad input, as render would.
FarmPlan MakePlan(const ClassDesc2& classDesc, const FarmCommandOptions& options);

// Frames as a user writes them: runs of consecutive frames as ranges ("1-3,7").
std::string FrameListText(const std::vector<int>& frames);

// One line of what the plan holds: its frames, tiles and tasks, and where they go.
std::string Summary(const FarmPlan& plan);
