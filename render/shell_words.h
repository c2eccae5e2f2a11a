// Words for a POSIX shell, as the farm's job scripts and the command lines that the program and
// the lab hand out hold them: what a user's paths, names and settings become so that the shell
// takes each as the one word it is.
#pragma once

#include <string>

// text as one word of a POSIX shell: in single quotes, each ' closed, escaped and reopened.
std::string ShellQuote(const std::string& text);

// text as a word of a command line that a user reads: quoted only when the shell would change it.
std::string ShellWord(const std::string& text);
