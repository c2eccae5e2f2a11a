#include "app/command_line.h"

#include <algorithm>
#include <vector>

#include "render/failure.h"

namespace {

// The edits (a letter inserted, removed, replaced, or two swapped) that turn a into b.
std::size_t EditDistance(const std::string& a, const std::string& b) {
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i)
    d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j)
    d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      d[i][j] = std::min(
          {d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  }
  return d[a.size()][b.size()];
}

// The name among names nearest to word, when it is near enough to be what was meant: at most two
// edits, and fewer than half the word's letters.
std::string Nearest(const std::string& word, const std::vector<std::string>& names) {
  std::string nearest;
  std::size_t best = 3;
  for (const std::string& name : names) {
    const std::size_t distance = EditDistance(word, name);
    if (distance < best && 2 * distance < word.size()) {
      best = distance;
      nearest = name;
    }
  }
  return nearest;
}

std::vector<std::string> CommandNames(const CLI::App& app) {
  std::vector<std::string> names;
  for (const CLI::App* command : app.get_subcommands([](const CLI::App*) { return true; }))
    names.push_back(command->get_name());
  return names;
}

// "patterns, render, farm or serve"
std::string OneOf(const std::vector<std::string>& names) {
  std::string list;
  for (std::size_t i = 0; i < names.size(); ++i)
    list += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
  return list;
}

// The command that the command line chose, or app itself.
const CLI::App& Chosen(const CLI::App& app) {
  const std::vector<CLI::App*> chosen = app.get_subcommands();
  return chosen.empty() ? app : *chosen.front();
}

// Each way of giving the command's options: --width, -o.
std::vector<std::string> OptionNames(const CLI::App& command) {
  std::vector<std::string> names;
  for (const CLI::Option* option : command.get_options()) {
    for (const std::string& name : option->get_lnames())
      names.push_back("--" + name);
    for (const std::string& name : option->get_snames())
      names.push_back("-" + name);
  }
  return names;
}

// What the first word that the command does not take is told.
std::string UnexpectedMessage(const CLI::App& command) {
  const std::vector<std::string> extras = command.remaining();
  if (extras.empty()) return "";
  const std::string& word = extras.front();
  const std::string prefix = command.get_parent() == nullptr ? "" : command.get_name() + ": ";
  if (word.size() < 2 || word[0] != '-') {
    const bool takesAScene =
        !command.get_options([](const CLI::Option* option) { return option->get_positional(); })
             .empty();
    return prefix + "unexpected argument '" + word + "'" +
           (takesAScene ? "; a command takes one scene file" : "");
  }
  const std::string option = word.substr(0, word.find('='));
  const std::string nearest = Nearest(option, OptionNames(command));
  if (nearest.empty()) return prefix + "unknown option '" + option + "' (see --help)";
  return prefix + "unknown option '" + option + "'; did you mean '" + nearest + "'?";
}

// What a value of an option of that type name must be, for CLI11's number types and the
// program's own names of them; empty for others.
std::string ValueKind(const std::string& typeName) {
  if (typeName == "INT" || typeName == "SECONDS") return "a whole number";
  if (typeName == "UINT") return "a whole number of 0 or more";
  if (typeName == "FLOAT" || typeName == "EV") return "a number";
  return "";
}

// CLI11's "Could not convert: --width = x" as "--width: 'x' is not a whole number"; empty when
// the text is not of that form.
std::string UnreadValueMessage(const CLI::App& command, const std::string& text) {
  const std::string prefix = "Could not convert: ";
  const std::size_t equals = text.find(" = ");
  if (text.rfind(prefix, 0) != 0 || equals == std::string::npos) return "";
  const std::string name = text.substr(prefix.size(), equals - prefix.size());
  const std::string value = text.substr(equals + 3);
  const CLI::Option* option = command.get_option_no_throw(name);
  const std::string kind = option != nullptr ? ValueKind(option->get_type_name()) : "";
  return name + ": '" + value + "' is not " + (kind.empty() ? "a value it takes" : kind);
}

// CLI11's "--spp: 1 required INT missing" as "--spp needs a value"; empty when the text is not of
// that form.
std::string MissingValueMessage(const std::string& text) {
  const std::size_t colon = text.find(": ");
  const std::string missing = " missing";
  if (colon == std::string::npos || text.find(" required ", colon) == std::string::npos ||
      text.size() < missing.size() ||
      text.compare(text.size() - missing.size(), missing.size(), missing) != 0)
    return "";
  return text.substr(0, colon) + " needs a value";
}

}  // namespace

void CheckCommandName(const CLI::App& app, int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    if (word.rfind('-', 0) == 0) continue;
    const std::vector<std::string> names = CommandNames(app);
    if (std::find(names.begin(), names.end(), word) != names.end()) return;
    // "areashadows help" and "areashadows version" ask for what the options give.
    const std::string nearest =
        word == "help" || word == "version" ? "--" + word : Nearest(word, names);
    if (!nearest.empty())
      throw UsageError("unknown command '" + word + "'; did you mean '" + nearest + "'?");
    throw UsageError("unknown command '" + word + "'; the commands are " + OneOf(names) +
                     " (see --help)");
  }
}

void KeepRepeatedOptions(CLI::App& app) {
  for (CLI::App* command : app.get_subcommands([](const CLI::App*) { return true; })) {
    for (CLI::Option* option : command->get_options()) {
      if (option->get_items_expected_max() <= 1)
        option->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    }
  }
}

void RefuseRepeatedOptions(const CLI::App& app) {
  const CLI::App& command = Chosen(app);
  if (&command == &app)
    throw UsageError("a command is needed: " + OneOf(CommandNames(app)) + " (see --help)");
  for (const CLI::Option* option : command.get_options()) {
    if (option->get_items_expected_max() > 1 || option->count() < 2) continue;
    const std::string times =
        option->count() == 2 ? "twice" : std::to_string(option->count()) + " times";
    throw UsageError(option->get_name() + " is given " + times);
  }
}

std::string ParseFailureMessage(const CLI::App& app, const CLI::Error& error) {
  if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) {
    const std::string message = UnexpectedMessage(Chosen(app));
    if (!message.empty()) return message;
  }
  std::string message;
  if (dynamic_cast<const CLI::ConversionError*>(&error) != nullptr) {
    message = UnreadValueMessage(Chosen(app), error.what());
  } else if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr) {
    message = MissingValueMessage(error.what());
  }
  return (message.empty() ? std::string(error.what()) : message) + " (see --help)";
}
