// cellshow: the authoring and viewing tool. Each subcommand lives in a file of
// its own; this entry parses the command line, runs the one chosen, and turns
// every way it can fail into one line on standard error and an exit status.

#include <cstdio>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "apps/cellshow/command.h"
#include "apps/cellshow/message_lines.h"
#include "apps/cellshow/player_location.h"
#include "authoring/base/tool_error.h"
#include "platform/printable_text.h"
#include "platform/program_exit.h"

namespace {

using cellshow::tool::Command;

std::string ChosenName(const CLI::App& root) {
  std::string name = root.get_name();
  for (const CLI::App* sub : root.get_subcommands()) {
    if (sub->parsed()) name += " " + sub->get_name();
  }
  return name;
}

// "play, pack, unpack, check and bind": every subcommand, as the help lists them.
std::string SubcommandList(const CLI::App& root) {
  std::vector<std::string> names;
  for (const CLI::App* sub : root.get_subcommands({})) names.push_back(sub->get_name());
  std::string list;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) list += i + 1 == names.size() ? " and " : ", ";
    list += names[i];
  }
  return list;
}

std::string VersionLines() {
  std::string text = cellshow::tool::VersionText();
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

int Usage(const CLI::App& root, const CLI::ParseError& error) {
  const std::string name = ChosenName(root);
  // CLI11's words may hold what was typed: printable too.
  cellshow::tool::PrintLines(stderr, name + ": ",
                             std::string(error.what()) + " (see '" + name + " --help')");
  return cellshow::tool::kStatusUsage;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App root{
      "cellshow: write, inspect and play text-mode presentations.\n"
      "Exit status: 0 success, 1 failure (or problems found by check), 2 a wrong command line.",
      "cellshow"};
  root.set_version_flag("--version", VersionLines,
                         "Print the versions of cellshow and of the player it binds, and exit");
  root.require_subcommand(1);
  root.fallthrough(false);
  const std::vector<Command> commands = {
      cellshow::tool::AddPlayCommand(root),
      cellshow::tool::AddViewCommand(root),
      cellshow::tool::AddPackCommand(root),
      cellshow::tool::AddBuildCommand(root),
      cellshow::tool::AddUnpackCommand(root),
      cellshow::tool::AddCheckCommand(root),
      cellshow::tool::AddBindCommand(root),
      cellshow::tool::AddRenderCommand(root),
      cellshow::tool::AddRecordCommand(root),
      cellshow::tool::AddWebCommand(root),
  };
  try {
    root.parse(argc, argv);
  } catch (const CLI::CallForHelp& help) {
    return root.exit(help);
  } catch (const CLI::CallForAllHelp& help) {
    return root.exit(help);
  } catch (const CLI::CallForVersion& version) {
    return root.exit(version);
  } catch (const CLI::ParseError& error) {
    // A word that names no subcommand reads better as such than as a
    // missing subcommand.
    if (argc > 1 && argv[1][0] != '-' && root.get_subcommands().empty()) {
      cellshow::tool::PrintLines(stderr, "cellshow: ",
                                 "unknown subcommand " + cellshow::QuotedText(argv[1]) +
                                     "; the subcommands are " + SubcommandList(root) +
                                     " (see 'cellshow --help')");
      return cellshow::tool::kStatusUsage;
    }
    return Usage(root, error);
  }
  const std::string name = ChosenName(root);
  for (const Command& command : commands) {
    if (!command.app->parsed()) continue;
    try {
      return command.run();
    } catch (const cellshow::ToolError& error) {
      // A message of several problems has one line each.
      cellshow::tool::PrintLines(stderr, name + ": ", error.what());
      return cellshow::tool::kStatusFailed;
    } catch (const cellshow::ProgramExit& end) {
      if (!end.stdout_text.empty()) std::fputs(end.stdout_text.c_str(), stdout);
      return end.status;
    } catch (const std::exception& error) {
      cellshow::tool::PrintLines(stderr, name + ": unexpected failure: ", error.what());
      return cellshow::tool::kStatusFailed;
    }
  }
  return cellshow::tool::kStatusUsage;
}
