// cellshow bind FILE -o PROGRAM [--name NAME] [--player PATH]

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "apps/cellshow/command.h"
#include "apps/cellshow/message_lines.h"
#include "apps/cellshow/player_location.h"
#include "authoring/datafile/bind.h"

namespace cellshow::tool {

// Registers the subcommand and returns the action that does the binding. CLI11 keeps references to
// the strings and paths given to add_option and fills them when the command line is parsed, after
// this function has returned. The returned lambda shares ownership of both objects, which keeps
// those references valid until the command has run.
Command AddBindCommand(CLI::App& root) {
  auto request = std::make_shared<BindRequest>();
  auto player = std::make_shared<std::string>();
  CLI::App* app = root.add_subcommand("bind", "Make a program that plays a data file");
  app->footer(
      "The program is a copy of cellshow-player with the data file's name in a 21-byte\n"
      "trailer at its end. It opens the data file under exactly that name, relative to\n"
      "the current directory it is started in (not its own directory), so ship the two\n"
      "side by side and start it there. FILE must be a data file (cellshow pack makes\n"
      "one; cellshow build packs and binds in one step).");
  app->add_option("FILE", request->data_file, "the data file the program plays")
      ->required()
      ->type_name("");
  app->add_option("-o,--output", request->output, "the program to write")
      ->required()
      ->type_name("PROGRAM");
  app->add_option("--name", request->name,
                  "the name written into the trailer (1 to 20 characters; default: FILE's own "
                  "base name). A name with a directory, such as shows/DEMO.DAT, is looked up "
                  "relative to the current directory; a name that leaves it (absolute, or with a "
                  "'..' in it) is refused. Exports are named after it, so keep a dot and a "
                  "three-letter extension at its end.")
      ->type_name("NAME");
  app->add_option("--player", *player,
                  "the player program to copy (default: the cellshow-player installed with cellshow, "
                  "as 'cellshow --version' shows)")
      ->type_name("PATH");
  return {app, [request, player] {
            // The run works on a copy, so the parsed request stays as the command line gave it.
            BindRequest bind = *request;
            // An empty string means that --player was not given. InstalledPlayer is asked here and
            // not at registration, so the other subcommands never depend on its answer.
            bind.player = player->empty() ? InstalledPlayer() : std::filesystem::path(*player);
            // BindProgram returns the name the program was bound to, which the warnings are then
            // worked out from. Warnings go to standard error and leave the status at 0.
            const std::string name = BindProgram(bind);
            for (const std::string& warning : BindWarnings(bind, name)) {
              PrintLines(stderr, "cellshow bind: warning: ", warning);
            }
            return kStatusOk;
          }};
}

}  // namespace cellshow::tool
