// The program's one convention for failures: what a user did wrong is a UsageError or a
// SceneError, which end a command with kExitBadInput; any other exception, a render or a file
// that could not be made, ends it with kExitFailure. Only the program's commands print them, as
// "areashadows: <what>: <why>".
#pragma once

#include <stdexcept>
#include <string>

// The exit statuses of every command, as --help's epilogue lists them. SIGINT and SIGTERM end a
// render by the signal itself, once its temporary files are gone, so a shell sees 130 and 143;
// they stop the lab, which then ends with kExitOk.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;   // the render, the module or a file could not be made
inline constexpr int kExitBadInput = 2;  // an option, a scene, an OBJ file or a setting

// An option or a setting that cannot be taken; the message names the option or the parameter
// and what would be accepted.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Throws UsageError, naming the option and the range, for a value outside lowest..highest.
void CheckRange(const char* option, int value, int lowest, int highest);

// Throws UsageError, naming the option, when the file system cannot take path as a name: a part
// of it longer than a folder's entries may be, or the whole longer than a path may be.
void CheckNameFits(const char* option, const std::string& path);

// A failure as a command reports it: its one-line message and the exit status.
struct Failure {
  std::string message;
  int status = kExitFailure;
};

// In a catch handler: the exception being handled as a Failure, kExitBadInput for a UsageError
// or a SceneError and kExitFailure for any other.
Failure CaughtFailure();
