// cellshow play FILE

#include <cstdio>
#include <memory>
#include <string>

#include "apps/cellshow/command.h"
#include "authoring/play_source.h"
#include "authoring/tool_error.h"
#include "navigation/program.h"
#include "frontends/terminal/terminal_frontend.h"
#include "platform/virtual_pc.h"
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
      "player's: 0 after a normal end, the error code after a file error.");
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
            Outcome outcome;
            std::string failure;
            {
              VirtualPc pc(*terminal);
              Player player(pc);
              try {
                AimPlayer(player, target);
                outcome = PlayPresentation(player);
              } catch (const std::exception& e) {
                failure = e.what();
                outcome.status = kStatusFailed;
              }
              terminal->Finish(pc);
            }
            if (!failure.empty()) throw ToolError(failure);
            if (!outcome.stdout_text.empty()) {
              std::fwrite(outcome.stdout_text.data(), 1, outcome.stdout_text.size(), stdout);
            }
            return outcome.status;
          }};
}

}  // namespace cellshow::tool
