// How every command ends on a failure: one line on stderr, "areashadows: <what>: <why>", and the
// exit status of its kind (render/failure.h).
#pragma once

#include <string>

// Prints message as the program's one line of a failure, with its echoes cut (FailureText).
void PrintFailure(const std::string& message);

// "areashadows: " and message, where every run of more than 256 characters without a space (an
// input that the message echoes: a value, a name, a path) is cut to its first 80, then "…" and
// its full length, so that a huge input gives a readable line.
std::string FailureText(const std::string& message);

// From now on, a thread of a library's pool (Embree's workers, OpenEXR's) that runs out, unable
// to start another thread or to allocate, ends the program with the failure's one line ("cannot
// start threads: ..." or "out of memory") and kExitFailure, as the render threads do, instead
// of std::terminate's abort; so does any such thread once a failure has been reported and the
// program is ending. Any other uncaught exception still aborts.
void ReportThreadStartFailuresAtTerminate();

// The exit statuses, for the end of --help; the serve command's, which signals stop; the farm
// command's, whose failures are its jobs'.
std::string ExitStatusText();
std::string ServeExitStatusText();
std::string FarmExitStatusText();

// In a catch handler: prints the exception being handled and answers its exit status.
int ReportFailure();
