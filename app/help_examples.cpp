/*
 * Keeps the example command lines in one table and formats those of one command, or all of them,
 * as the closing section of a help text.
 */
#include "app/help_examples.h"

namespace {

struct Example {
  const char* command;
  const char* what;
  const char* line;
};

// Shown in this order. A command must be spelled exactly as the name that ExamplesText is asked
// for, or its example appears only in the full list.
constexpr Example kExamples[] = {
    {"render", "The default scene, every light a Disc Light with a denser first pass:",
     "areashadows render --mode disc --set pass1=4 --width 960 --height 540 -o disc.png"},
    {"render", "One light by its name with a wider shape, and every light's second pass finer:",
     "areashadows render examples/softening.json --set key.shadow_width=25 --set pass2=8 "
     "-o key.exr"},
    {"render", "48 frames as numbered OpenEXR files on 8 threads, printing nothing:",
     "areashadows render examples/softening.json --frames 1-48 -o shot.####.exr -j 8 -q"},
    {"render", "The five shadow modes side by side:",
     "areashadows render --contact-sheet modes.png --width 480 --height 270"},
    {"farm", "The same frames as 2x2 tiles on a Slurm cluster, followed until they are merged:",
     "areashadows farm examples/softening.json --frames 1-48 --tiles 2x2 -o shot.####.exr "
     "--wait"},
    {"patterns", "A Disc Light's sample pattern as JSON, and drawn:",
     "areashadows patterns --mode disc --set pass1=4 --svg disc.svg"},
    {"serve", "The shadow lab on any free port, the first light starting as a Sphere Light:",
     "areashadows serve --port 0 --set 0.shadow_Mode=sphere"},
};

}  // namespace

std::string ExamplesText(const std::string& command) {
  // The leading newline parts the section from the text it is appended to. A command without
  // examples still gets the heading.
  std::string text = "\nExamples:\n";
  for (const Example& example : kExamples) {
    if (!command.empty() && command != example.command) continue;
    // The indentation matters beyond looks: the manual page keeps indented lines unfilled, so each
    // example stays on its own lines there.
    text += "  " + std::string(example.what) + "\n    " + example.line + "\n";
  }
  return text;
}
