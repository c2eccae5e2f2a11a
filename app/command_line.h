// The program's own words for the mistakes that CLI11 would word in its own: a command that does
// not exist, an option given more than once, an option that a command does not have.
#pragma once

#include <CLI/CLI.hpp>
#include <string>

// Throws UsageError when the first word after the program's options names none of app's
// commands, with the closest command's name when one is near.
void CheckCommandName(const CLI::App& app, int argc, const char* const* argv);

// Every option of app's commands that takes one value, or none, keeps each time it is given,
// for RefuseRepeatedOptions to name; lists such as --set take each.
void KeepRepeatedOptions(CLI::App& app);

// Throws UsageError ("--out is given twice") for an option of the chosen command given more than
// once that is not a list, and when no command is chosen.
void RefuseRepeatedOptions(const CLI::App& app);

// The one line that a failure to parse the command line prints, after "areashadows: ".
std::string ParseFailureMessage(const CLI::App& app, const CLI::Error& error);
