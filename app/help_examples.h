// The Examples section that ends --help: the program's lists every command's examples, each
// command's its own.
#pragma once

#include <string>

// "\nExamples:\n" and each example of command, or of every command when command is empty: a line
// that says what it does, then the command line, indented.
std::string ExamplesText(const std::string& command = "");
