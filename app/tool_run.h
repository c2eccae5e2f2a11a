// Other programs, run as the farm runs sbatch, scontrol and squeue: from an argument vector with no
// shell in between, and words quoted for the shell where a script or a printed command line
// holds them.
#pragma once

#include <string>
#include <vector>

#include "render/shell_words.h"

// One process of a tool, run with an argument vector, and what it printed.
struct ToolRun {
  int status = 0;
  std::string out;
  std::string err;
};

// Runs args[0], found on PATH, with no shell in between and no standard input, and waits for it.
// Throws std::runtime_error when it cannot be run.
ToolRun RunTool(const std::vector<std::string>& args);

// The first line that a tool printed on stderr, or its status when it printed nothing.
std::string ToolComplaint(const ToolRun& run);

// Whether an executable file of that name is in a folder of PATH.
bool OnPath(const std::string& name);

// args as a command line that a user reads, each word as ShellWord gives it.
std::string CommandLine(const std::vector<std::string>& args);
