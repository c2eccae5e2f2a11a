// A run's output files, committed together: each of them is always either its old file or the
// complete new one, and the set changes whole or not at all for every failure the program sees.
// Nothing half-written is ever visible under an output's own name, not even when the program is
// killed while it writes.
#pragma once

#include <sys/types.h>

#include <cstddef>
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

// The start of the names that process pid's runs give their files besides their own, in their
// targets' folders: ".areashadows-", a tag of this machine and process namespace, '-', the
// process id and '-'. Sixteen hexadecimal digits follow.
std::string RunNamePrefix(pid_t pid);

// Called after each output is renamed into place, with the number in place so far; tests inject
// a fault between two renames with it.
using RenameStep = std::function<void(std::size_t renamed)>;

// Writes every output, each into an unnamed file in its target's folder (O_TMPFILE), and renames
// them into place only when all are complete, each replacing its target at once. Where the
// folder's file system has no unnamed files, each is written under a short temporary name. Until
// the last is in place, the files they replace are kept under backup names, so that an error, or
// SIGINT or SIGTERM, puts every one back; the signals then end the program as they would have,
// with the temporary and backup names removed. A run killed outright (SIGKILL, a crash) between
// two renames leaves some outputs new, the others old, and its temporary and backup names: so
// each run first removes, in the folders it writes to, the names of processes that no longer
// exist. A target that exists and is not a regular file is refused, never replaced. Throws
// std::runtime_error naming the file that could not be written; then no output has changed.
// One call at a time in a process: the signals' cleanup is the process's.
void WriteOutputs(std::span<const OutputFile> outputs, const RenameStep& afterRename = {});
