// How every command ends on a failure: one line on stderr, "areashadows: <what>: <why>", and the
// exit status of its kind (render/failure.h).
#pragma once

#include <string>

// Prints message as the program's one line of a failure.
void PrintFailure(const std::string& message);

// The exit statuses, for the end of --help; the serve command's, which signals stop; the farm
// command's, whose failures are its jobs'.
std::string ExitStatusText();
std::string ServeExitStatusText();
std::string FarmExitStatusText();

// In a catch handler: prints the exception being handled and answers its exit status.
int ReportFailure();
