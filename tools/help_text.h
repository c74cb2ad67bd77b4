#pragma once
// The command line of a program as its own --help tells it: subcommands,
// options and positionals, read from the help text that the command-line
// library prints. The build makes the shell completions from it, and the
// tests check the manual pages and the completions against it, so that
// neither can fall out of step with the program.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace cellshow::help {

// One line of a help page's list: an option, a positional or a subcommand.
struct HelpEntry {
  // "-o" and "--output"; "FILE"; "play".
  std::vector<std::string> names;
  // The value an option takes ("FILE", "DIR", "TEXT"); empty for a flag, a
  // positional or a subcommand.
  std::string value;
  // The values an option accepts when the help lists them ("data", "program").
  std::vector<std::string> choices;
  bool required = false;
  // A positional that takes any number of words.
  bool repeated = false;
  std::string description;
};

struct HelpPage {
  std::string usage;  // after "Usage: "
  std::vector<HelpEntry> positionals;
  std::vector<HelpEntry> options;
  std::vector<HelpEntry> subcommands;
};

// Reads a help page as the command-line library lays it out: sections headed
// "Positionals:", "Subcommands:" and "Options:" (or an option group's name),
// entries indented by two spaces, descriptions in a column or on the next lines.
HelpPage ParseHelp(std::string_view text);

// A command and, below it, its subcommands, each with its own help page.
struct CommandNode {
  std::vector<std::string> path;  // {} for the program itself, {"play"}, ...
  HelpPage help;
  std::vector<CommandNode> subcommands;

  // "cellshow play".
  std::string Name(std::string_view program) const;
};

// Runs `program --help`, then `program SUB --help` for every subcommand it
// lists, and so on down. Throws std::runtime_error when a run fails.
CommandNode ReadCommandTree(const std::filesystem::path& program);

// The standard output of `program args...`; throws std::runtime_error when
// it cannot be run or does not end with status 0.
std::string RunForOutput(const std::filesystem::path& program,
                         const std::vector<std::string>& args);

}  // namespace cellshow::help
