// cellshow play FILE

#include <memory>
#include <string>

#include "apps/cellshow/command.h"
#include "authoring/play_source.h"
#include "authoring/tool_error.h"
#include "frontends/terminal/terminal_frontend.h"
#include "navigation/program.h"
#include "presentation/player.h"

namespace cellshow::tool {
namespace {

struct PlayOptions {
  std::string file;
  std::string kind;
};

}  // namespace

Command AddPlayCommand(CLI::App& root) {
  auto options = std::make_shared<PlayOptions>();
  CLI::App* app = root.add_subcommand("play", "Play a presentation in this terminal");
  app->footer(
      "FILE is a data file, or a program file (an ELF or MZ executable, such as a bound\n"
      "player or PLAYER.EXE) whose trailer names the data file; that name is looked up\n"
      "in the current directory, as the player itself does. Keys: cursor keys, Home,\n"
      "End, PgUp, PgDn, Enter, Esc; B and T export the page. The exit status is the\n"
      "player's: 0 after a normal end, the error code after a file error, 70 after a\n"
      "fault of the program itself.");
  app->add_option("FILE", options->file, "the data file or program file to play")
      ->required()
      ->type_name("");
  app->add_option("--as", options->kind,
                  "take FILE as a 'data' file or a 'program' instead of going by its first bytes")
      ->check(CLI::IsMember({"data", "program"}));
  return {app, [options] {
            std::optional<PlayFileKind> kind;
            if (options->kind == "data") kind = PlayFileKind::kDataFile;
            if (options->kind == "program") kind = PlayFileKind::kProgram;
            // Every problem with FILE is told before the terminal is taken over.
            const PlayTarget target = ExaminePlayFile(options->file, kind);
            std::string error;
            auto terminal = TerminalFrontend::Open(&error);
            if (!terminal) throw ToolError(error);
            const Outcome outcome = PlayInFrontend(
                *terminal, [&target](Player& player) { AimPlayer(player, target); });
            return ReportOutcome(outcome, "cellshow play");
          }};
}

}  // namespace cellshow::tool
