// cellshow build MANIFEST [-o FILE] [--program PROGRAM] [--player PATH]

#include <cstdio>
#include <memory>
#include <string>

#include "apps/cellshow/command.h"
#include "apps/cellshow/message_lines.h"
#include "apps/cellshow/player_location.h"
#include "authoring/base/file_io.h"
#include "authoring/base/tool_error.h"
#include "authoring/datafile/bind.h"
#include "authoring/pack.h"

namespace cellshow::tool {
namespace {

// Filled by the parser and read when the command runs. An empty output, program or player means
// the option was not given, and the run then picks the default.
struct BuildOptions {
  std::string manifest;
  std::string output;
  std::string program;
  std::string player;
  bool quiet = false;
};

}  // namespace

// Registers the subcommand; its action packs the manifest in memory, settles both output paths,
// makes the checks and only then writes the data file and the program. The options live in a
// shared object because the parser fills them after this function has returned.
Command AddBuildCommand(CLI::App& root) {
  auto options = std::make_shared<BuildOptions>();
  CLI::App* app =
      root.add_subcommand("build", "Pack a manifest and bind its program, ready to ship");
  app->footer(
      "Does what 'cellshow pack' and 'cellshow bind' do, in one step: the data file (the\n"
      "manifest's data_file, SHOW.DAT by default) and the program (its program key, the\n"
      "data file's name in lower case with -player by default) go beside the manifest.\n"
      "Ship the two together and start the program in their folder. Nothing is written\n"
      "unless both can be. Exit status: 0 built, 1 a problem, 2 a wrong command line.");
  app->add_option("MANIFEST", options->manifest, "the manifest (.toml)")->required()->type_name("");
  app->add_option("-o,--output", options->output, "the data file to write instead")
      ->type_name("FILE");
  app->add_option("--program", options->program, "the program to write instead")
      ->type_name("PROGRAM");
  app->add_option("--player", options->player,
                  "the player program to copy (default: the cellshow-player installed with cellshow, "
                  "as 'cellshow --version' shows)")
      ->type_name("PATH");
  app->add_flag("-q,--quiet", options->quiet, "print no warnings and no summary");
  return {app, [options] {
            // Packing comes first because the default names of both outputs are part of its
            // result.
            PackResult result = PackManifestFile(options->manifest);
            // With shows/demo.toml and the data file name SHOW.DAT, the default is shows/SHOW.DAT.
            // A path given with -o is taken as typed, relative to the current directory and not to
            // the manifest.
            const std::filesystem::path data_file =
                options->output.empty() ? BesideManifest(options->manifest, result.data_file_name)
                                        : std::filesystem::path(options->output);
            const std::filesystem::path program =
                options->program.empty() ? BesideManifest(options->manifest, result.program_name)
                                         : std::filesystem::path(options->program);
            // Both outputs are compared with the manifest and its pictures, since a name from the
            // manifest can hit an input just as one from the command line can.
            RequireNotAnInput(result, data_file, "data file");
            RequireNotAnInput(result, program, "program");
            // The request's name is left unset here, as it is for 'cellshow bind' without --name.
            BindRequest bind;
            bind.data_file = data_file;
            bind.output = program;
            bind.player = options->player.empty() ? InstalledPlayer() : std::filesystem::path(options->player);
            // Every refusal before the first byte is written.
            RequireReplaceable(data_file);
            // The request is checked while the data file may not exist yet, so a refusal here
            // leaves an older data file as it was.
            CheckBindRequest(bind);
            WriteDataFile(data_file, result.data_file);
            // The bind comes after WriteDataFile because the request names the file just written.
            const std::string name = BindProgram(bind);
            ReportPack(result, data_file, options->quiet);
            // ReportPack tests quiet itself; the bind's own summary and warnings need this test.
            if (!options->quiet) {
              PrintLines(stdout, program.string() + ": ",
                         "plays " + name + " from the directory it is started in");
              for (const std::string& warning : BindWarnings(bind, name)) {
                PrintLines(stderr, "cellshow build: warning: ", warning);
              }
            }
            return kStatusOk;
          }};
}

}  // namespace cellshow::tool
