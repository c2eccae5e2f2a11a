/*
 * Writes the manual page, in roff, and the bash completion from the CLI11 command tree and the
 * shadow type's parameter rows, so that both follow the options as they are declared. Both walk
 * the shown commands and options, which must therefore all have been added before either function
 * is called. For the page, help text passes through Escaped once, by way of TextLine, Bold or
 * Italic, and Paragraphs lays out the footers. The parameter text that the footers share is cut
 * from each and printed once, in a section of its own, so parameterHelp must be the very string
 * that the footers were built with.
 */
#include "app/manual_page.h"

#include <CLI/CLI.hpp>

#include <filesystem>
#include <sstream>
#include <string_view>
#include <vector>

#include "app/parameter_table.h"
#include "lab/lab_server.h"
#include "render/plugin_module.h"

namespace {

// Text as roff takes it literally: backslashes printed, and hyphens as the minus signs that
// options are typed with, so that a reader can search for and copy them.
std::string Escaped(std::string_view text) {
  std::string roff;
  for (const char c : text) {
    if (c == '\\') {
      roff += "\\e";
    } else if (c == '-') {
      roff += "\\-";
    } else {
      roff += c;
    }
  }
  return roff;
}

// One line of text, which roff would take as a request if it began with '.' or '\''.
std::string TextLine(std::string_view text) {
  const std::string roff = Escaped(text);
  // The zero-width \& hides the first character from roff, so ".exr files" becomes "\&.exr files".
  // It is added after the escaping, which would otherwise print its backslash.
  if (!roff.empty() && (roff[0] == '.' || roff[0] == '\'')) return "\\&" + roff + "\n";
  return roff + "\n";
}

// The result is roff already and has no newline: callers join such pieces into one line, and must
// not pass them to TextLine, which would escape the font changes.
std::string Bold(std::string_view text) {
  return "\\fB" + Escaped(text) + "\\fR";
}

std::string Italic(std::string_view text) {
  return "\\fI" + Escaped(text) + "\\fR";
}

// The footers' plain text: blank lines part paragraphs, which roff fills to the reader's width;
// indented lines (tables, commands) are kept as they are.
std::string Paragraphs(const std::string& text) {
  std::string roff;
  // Two states carry over from line to line: whether a paragraph is open, and whether roff's
  // filling is off for indented lines.
  bool inParagraph = false;
  bool kept = false;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    // An empty line or one of spaces closes the paragraph. Several in a row add nothing more,
    // since .PP waits for the next line with text.
    if (line.find_first_not_of(' ') == std::string::npos) {
      if (kept) roff += ".fi\n";
      kept = inParagraph = false;
      continue;
    }
    if (!inParagraph) roff += ".PP\n";
    inParagraph = true;
    const bool indented = line[0] == ' ';
    // Switches the filling only where the indentation changes: "Examples:" followed by two
    // indented lines gives .PP, the heading, .nf and the two lines, with .fi at the next blank
    // line or the end. Reading line[0] above is sound because empty lines never get that far.
    if (indented != kept) roff += indented ? ".nf\n" : ".fi\n";
    kept = indented;
    roff += TextLine(line);
  }
  // Text that ends in indented lines would otherwise leave filling off for the sections that
  // follow.
  if (kept) roff += ".fi\n";
  return roff;
}

// Those that --help lists: options and commands in a group, which hidden ones are not.
std::vector<const CLI::Option*> ShownOptions(const CLI::App& app) {
  return app.get_options([](const CLI::Option* option) { return !option->get_group().empty(); });
}

std::vector<const CLI::App*> ShownCommands(const CLI::App& app) {
  return app.get_subcommands([](const CLI::App* command) { return !command->get_group().empty(); });
}

bool TakesValue(const CLI::Option& option) {
  // CLI11 gives a plain flag a type size of zero, so only options that read a value show one.
  return option.get_type_size_max() != 0;
}

// "-o, --out FILE": the option's names, or a positional's, with its value's.
std::string OptionHead(const CLI::Option& option) {
  if (!option.nonpositional()) return Italic(option.get_name(true));
  std::string head;
  // CLI11 stores the names without their dashes, which are put back here.
  for (const std::string& name : option.get_snames())
    head += (head.empty() ? "" : ", ") + Bold("-" + name);
  for (const std::string& name : option.get_lnames())
    head += (head.empty() ? "" : ", ") + Bold("--" + name);
  if (TakesValue(option)) {
    head += " " + Italic(option.get_type_name());
    // More than one expected item marks an option that collects a list, such as --set.
    if (option.get_items_expected_max() > 1) head += " ...";
  }
  return head;
}

std::string OptionEntry(const CLI::Option& option) {
  std::string text = option.get_description();
  if (!option.get_default_str().empty()) text += " (default: " + option.get_default_str() + ")";
  if (option.get_required()) text += " (required)";
  // .TP takes the next line as the tag and what follows as its indented text, so the head has to
  // stay on a single line.
  return ".TP\n" + OptionHead(option) + "\n" + TextLine(text);
}

// "areashadows farm [scene] --frames LIST --out PATTERN [options]".
std::string Synopsis(const CLI::App& command) {
  std::string line = Bold("areashadows " + command.get_name());
  // Required options are gathered apart so that they follow the positionals whatever the order of
  // declaration. Optional ones are left out, and the closing [options] stands for them.
  std::string required;
  for (const CLI::Option* option : ShownOptions(command)) {
    if (!option->nonpositional()) {
      line += option->get_required() ? " " + OptionHead(*option) : " [" + OptionHead(*option) + "]";
    } else if (option->get_required()) {
      required += " " + OptionHead(*option);
    }
  }
  // The .br keeps roff from filling the next synopsis onto the same line.
  return line + required + " [" + Italic("options") + "]\n.br\n";
}

// The footer without the parameters' text that every command repeats.
std::string OwnFooter(const CLI::App& command, const std::string& parameterHelp) {
  std::string footer = command.get_footer();
  // A footer without the shared text is returned whole. From render's, the rules, the exit
  // statuses and the examples remain.
  if (const std::size_t at = footer.find(parameterHelp);
      !parameterHelp.empty() && at != std::string::npos)
    footer.erase(at, parameterHelp.size());
  return footer;
}

// The parameters, one entry each under its block's name, between the text before the table and
// after it in parameterHelp.
std::string ParameterSection(ClassDesc2& classDesc, const std::string& parameterHelp) {
  const std::vector<ParameterRow> rows = ParameterRows(classDesc);
  const std::string table = ParameterTable(classDesc);
  const std::size_t at = parameterHelp.find(table);
  // The first row holds the column headings, so there must be one; the loop below starts after it.
  const ParameterRow& headings = rows.front();
  std::string roff = ".SH \"SHADOW PARAMETERS\"\n";
  if (at != std::string::npos) roff += Paragraphs(parameterHelp.substr(0, at));
  for (auto row = rows.begin() + 1; row != rows.end(); ++row) {
    const std::string& name = (*row)[0];
    // A row with an empty second cell is a block's heading and becomes a subsection. Its trailing
    // colons are dropped: in "Box:" the last other character is at 2, so 3 characters are kept.
    if ((*row)[1].empty()) {
      roff += ".SS " + TextLine(name.substr(0, name.find_last_not_of(':') + 1));
      continue;
    }
    std::string values = headings[2] + ": " + (*row)[2];
    // A "-" in the fourth cell means that there is no value to show, so that part is left out.
    if ((*row)[3] != "-") values += "; " + headings[3] + ": " + (*row)[3];
    roff += ".TP\n" + Bold(name) + " " + Italic((*row)[1]) + "\n" + TextLine((*row)[4] + ".") +
            TextLine(values + ".");
  }
  // Goes on after the plain table, which the entries above replace. If the table was not found in
  // the help text, nothing was printed before the entries, and the whole text follows them here.
  roff +=
      Paragraphs(at != std::string::npos ? parameterHelp.substr(at + table.size()) : parameterHelp);
  return roff;
}

// The words of the commands or options, separated by spaces.
std::string Words(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words)
    text += (text.empty() ? "" : " ") + word;
  return text;
}

// Positionals drop out by themselves, as they have neither short nor long names.
std::vector<std::string> OptionWords(const CLI::App& command) {
  std::vector<std::string> words;
  for (const CLI::Option* option : ShownOptions(command)) {
    for (const std::string& name : option->get_snames())
      words.push_back("-" + name);
    for (const std::string& name : option->get_lnames())
      words.push_back("--" + name);
  }
  return words;
}

}  // namespace

std::string ManualPage(const CLI::App& app, ClassDesc2& classDesc,
                       const std::string& parameterHelp) {
  // AREASHADOWS_VERSION must be a string literal, since it is joined to its neighbours at compile
  // time. The empty field before it is the page's date, so the page doesn't change with the day it
  // is built.
  std::string roff = ".TH AREASHADOWS 1 \"\" \"areashadows " AREASHADOWS_VERSION
                     "\" \"User Commands\"\n"
                     // Options and paths stay whole, not hyphenated or spread over a line.
                     ".nh\n.ad l\n"
                     ".SH NAME\n" +
                     TextLine(app.get_name() + " - " + app.get_description()) + ".SH SYNOPSIS\n";
  for (const CLI::App* command : ShownCommands(app))
    roff += Synopsis(*command);
  // Each of the program's own options gets a synopsis line of its own, after those of the
  // commands.
  for (const CLI::Option* option : ShownOptions(app))
    roff += Bold(app.get_name()) + " " + OptionHead(*option) + "\n.br\n";

  roff += ".SH DESCRIPTION\n" + TextLine(app.get_description()) + ".SH OPTIONS\n";
  for (const CLI::Option* option : ShownOptions(app))
    roff += OptionEntry(*option);
  roff += Paragraphs(OwnFooter(app, parameterHelp));

  roff += ".SH COMMANDS\n";
  for (const CLI::App* command : ShownCommands(app)) {
    roff += ".SS " + TextLine(command->get_name()) + Synopsis(*command) +
            TextLine(command->get_description());
    for (const CLI::Option* option : ShownOptions(*command))
      roff += OptionEntry(*option);
    roff += Paragraphs(OwnFooter(*command, parameterHelp));
  }

  roff += ParameterSection(classDesc, parameterHelp);
  // The modules' folder as the program finds it, the same from its folder in the build tree as
  // where it is installed.
  const std::filesystem::path modules = std::filesystem::relative(ModuleFolder(), ProgramFolder());
  // Only the file name is used; the folder shown is the relative one, so no absolute path of the
  // building machine enters the page.
  const std::filesystem::path module = DefaultModulePath();
  roff += ".SH FILES\n.TP\n" + Italic((modules / module.filename()).string()) + "\n" +
          TextLine(
              "From the program's folder: the area shadow module that every command loads, "
              "unless --module names another.") +
          ".TP\n" + Italic((modules / kLabModuleFileName).string()) + "\n" +
          TextLine("From the program's folder: the shadow lab, which serve opens.") +
          ".SH \"SEE ALSO\"\n" + Bold("oiiotool") + "(1), " + Bold("sbatch") + "(1)\n";
  return roff;
}

std::string BashCompletion(const CLI::App& app, ClassDesc2& classDesc) {
  std::vector<std::string> commands;
  std::string cases;
  for (const CLI::App* command : ShownCommands(app)) {
    commands.push_back(command->get_name());
    // One case arm per command. The words stand between single quotes in the script, so no option
    // name may contain one.
    cases += "    " + command->get_name() + ") options='" + Words(OptionWords(*command)) + "' ;;\n";
  }
  // Offered until a command has been typed: the program's own options and the commands' names.
  std::vector<std::string> topWords = OptionWords(app);
  topWords.insert(topWords.end(), commands.begin(), commands.end());
  const std::vector<ParameterRow> rows = ParameterRows(classDesc);
  std::vector<std::string> settings;
  for (auto row = rows.begin() + 1; row != rows.end(); ++row) {
    // Block headings have an empty second cell and are no settings. The "=" completes together
    // with the name, and the script's nospace lets the value follow at once.
    if (!(*row)[1].empty()) settings.push_back((*row)[0] + "=");
  }
  // Joined as the alternatives of one case pattern, "patterns | render | farm | serve". At least
  // one command must be shown, or that arm would have no pattern and bash would reject the script.
  std::string pattern;
  for (const std::string& command : commands)
    pattern += (pattern.empty() ? "" : " | ") + command;

  // The script looks for the first command among the words before the cursor and picks its option
  // list. Directly after --set it offers the parameter names instead, but only once a command is
  // there; option words are offered before any command or when the current word begins with a
  // dash.
  return "# bash completion of areashadows, written by areashadows from its commands and options.\n"
         "_areashadows() {\n"
         "  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}\n"
         "  local command='' word options\n"
         "  for word in \"${COMP_WORDS[@]:1:COMP_CWORD-1}\"; do\n"
         "    case $word in\n"
         "      " +
         pattern +
         ")\n"
         "        command=$word\n"
         "        break\n"
         "        ;;\n"
         "    esac\n"
         "  done\n"
         "  case $command in\n"
         "    '') options='" +
         Words(topWords) + "' ;;\n" + cases +
         "  esac\n"
         "  # Other words, option values and scenes, complete as file names (-o default).\n"
         "  if [[ -n $command && $prev == --set ]]; then\n"
         "    compopt -o nospace 2>/dev/null\n"
         "    COMPREPLY=($(compgen -W '" +
         Words(settings) +
         "' -- \"$cur\"))\n"
         "  elif [[ -z $command || $cur == -* ]]; then\n"
         "    COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))\n"
         "  fi\n"
         "}\n"
         "complete -o default -F _areashadows areashadows\n";
}
