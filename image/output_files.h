// A run's output files, committed together: every one of them is complete in place, or none has
// changed. Nothing half-written is ever visible under any name, not even when the program is
// killed while it writes.
#pragma once

#include <cstdio>
#include <filesystem>
#include <functional>
#include <span>
#include <string>

// One file of a run's output.
struct OutputFile {
  std::string path;
  // Writes the whole file to the open stream and answers an error message, empty on success.
  std::function<std::string(std::FILE*)> write;
};

// A text file. The text must outlive the output.
OutputFile TextFile(const std::string& path, const std::string& text);

// Where a file written at path lands: the path with its symbolic links followed, so that an
// output written through a link replaces the link's target and keeps the link.
std::filesystem::path OutputTarget(const std::string& path);

// Writes every output, each into an unnamed file in its target's folder (O_TMPFILE), and links
// them into place only when all are complete. Where the folder's file system has no unnamed
// files, each is written under a short temporary name that SIGINT and SIGTERM remove. A target
// that exists and is not a regular file is refused, never replaced. Throws std::runtime_error
// naming the file that could not be written; then no output has changed.
void WriteOutputs(std::span<const OutputFile> outputs);
