// cellshow pack MANIFEST -o FILE

#include <cstdio>
#include <memory>
#include <string>

#include "apps/cellshow/command.h"
#include "authoring/file_io.h"
#include "authoring/pack.h"
#include "authoring/tool_error.h"

namespace cellshow::tool {
namespace {

struct PackOptions {
  std::string manifest;
  std::string output;
  bool quiet = false;
};

bool SameFile(const std::string& a, const std::string& b) {
  std::error_code error;
  return std::filesystem::equivalent(a, b, error) && !error;
}

size_t CountItems(const PresentationModel& model) {
  size_t items = 0;
  for (const MenuModel& menu : model.menus) items += menu.items.size();
  return items;
}

}  // namespace

Command AddPackCommand(CLI::App& root) {
  auto options = std::make_shared<PackOptions>();
  CLI::App* app = root.add_subcommand("pack", "Build a data file from a manifest and its pictures");
  app->footer(
      "The manifest is a TOML file that names the settings, the frame, the intro and\n"
      "closing screens and the menus with their items; pictures are .bin, .ans or .txt\n"
      "files beside it (see docs/manifest.md). The result is checked as 'cellshow check'\n"
      "would; nothing is written unless the whole pack succeeds. Problems name the\n"
      "manifest's line and column. Exit status: 0 packed, 1 a problem, 2 a wrong\n"
      "command line.");
  app->add_option("MANIFEST", options->manifest, "the manifest (.toml)")->required()->type_name("");
  app->add_option("-o,--output", options->output, "the data file to write")
      ->required()
      ->type_name("FILE");
  app->add_flag("-q,--quiet", options->quiet, "print no warnings and no summary");
  return {app, [options] {
            if (SameFile(options->manifest, options->output)) {
              throw ToolError("the data file would overwrite the manifest " +
                              Quoted(options->manifest));
            }
            const PackResult result = PackManifestFile(options->manifest);
            WriteFileAtomically(options->output, result.data_file);
            if (!options->quiet) {
              for (const std::string& warning : result.warnings) {
                std::fprintf(stderr, "%s\n", warning.c_str());
              }
              std::printf("%s: %zu menus, %zu items, %zu bytes\n", options->output.c_str(),
                          result.model.menus.size(), CountItems(result.model),
                          result.data_file.size());
            }
            return kStatusOk;
          }};
}

}  // namespace cellshow::tool
