// cellshow pack MANIFEST [-o FILE]

#include <cstdio>
#include <memory>
#include <string>

#include "apps/cellshow/command.h"
#include "apps/cellshow/message_lines.h"
#include "authoring/base/file_io.h"
#include "authoring/base/tool_error.h"
#include "authoring/pack.h"

namespace cellshow::tool {
namespace {

// Filled by the parser and read when the command runs; an empty output means that -o was not
// given.
struct PackOptions {
  std::string manifest;
  std::string output;
  bool quiet = false;
};

bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code error;
  return std::filesystem::equivalent(a, b, error) && !error;
}

size_t CountItems(const PresentationModel& model) {
  size_t items = 0;
  for (const MenuModel& menu : model.menus) items += menu.items.size();
  return items;
}

}  // namespace

// For shows/demo.toml and SHOW.DAT this gives shows/SHOW.DAT. A bare demo.toml has an empty
// parent, so the result is relative to the current directory. An absolute name replaces the
// manifest's folder altogether.
std::filesystem::path BesideManifest(const std::string& manifest, const std::string& name) {
  return std::filesystem::path(manifest).parent_path() / name;
}

// Throws at the first input that is the same file as the output. The wording relies on the order
// of pack.inputs: index 0 is the manifest, and the later ones are pictures.
void RequireNotAnInput(const PackResult& pack, const std::filesystem::path& output,
                       const char* what) {
  for (size_t i = 0; i < pack.inputs.size(); ++i) {
    if (!SameFile(pack.inputs[i], output)) continue;
    throw ToolError(std::string("the ") + what + " would overwrite " +
                    (i == 0 ? "the manifest " : "the picture ") + Quoted(pack.inputs[i]) +
                    "; write it under another name");
  }
}

// Used when the output is known beforehand: a path that cannot be replaced is refused before any
// packing work. The comparison with the inputs has to wait for the pack, which is what lists them.
PackResult PackAndWrite(const std::string& manifest, const std::filesystem::path& output) {
  RequireReplaceable(output);
  PackResult result = PackManifestFile(manifest);
  RequireNotAnInput(result, output, "data file");
  WriteDataFile(output, result.data_file);
  return result;
}

// Warnings go to standard error and the summary to standard output, so either can be redirected
// alone. Under quiet neither is printed.
void ReportPack(const PackResult& result, const std::filesystem::path& output, bool quiet) {
  if (quiet) return;
  for (const std::string& warning : result.warnings) PrintLines(stderr, "", warning);
  PrintLines(stdout, output.string() + ": ",
             std::to_string(result.model.menus.size()) + " menus, " +
                 std::to_string(CountItems(result.model)) + " items, " +
                 std::to_string(result.data_file.size()) + " bytes");
}

// Registers the subcommand; its action packs, checks the output path and writes, in an order that
// depends on whether -o was given. The shared options outlive this function because the parser
// fills them later and the lambda reads them after that.
Command AddPackCommand(CLI::App& root) {
  auto options = std::make_shared<PackOptions>();
  CLI::App* app = root.add_subcommand("pack", "Build a data file from a manifest and its pictures");
  app->footer(
      "The manifest is a TOML file that names the settings, the frame, the intro and\n"
      "closing screens and the menus with their items; pictures are .bin, .ans, .txt,\n"
      ".asc, .nfo, .diz, .xb, .adf, .idf, .pcb, .tnd or .avt files beside it (see\n"
      "cellshow-manifest(5)). Without -o the\n"
      "data file goes beside the manifest, under the name its data_file key gives\n"
      "(SHOW.DAT when it gives none). The result is checked as 'cellshow check' would;\n"
      "nothing is written unless the whole pack succeeds, and never over the manifest,\n"
      "a picture or a read-only file. Problems name the manifest's line and column.\n"
      "Exit status: 0 packed, 1 a problem, 2 a wrong command line.");
  app->add_option("MANIFEST", options->manifest, "the manifest (.toml)")->required()->type_name("");
  app->add_option("-o,--output", options->output,
                  "the data file to write (default: the manifest's data_file, beside it)")
      ->type_name("FILE");
  app->add_flag("-q,--quiet", options->quiet, "print no warnings and no summary");
  return {app, [options] {
            std::filesystem::path output = options->output;
            PackResult result;
            if (output.empty()) {
              // The name comes from the manifest, so it is read first.
              result = PackManifestFile(options->manifest);
              output = BesideManifest(options->manifest, result.data_file_name);
              // The same checks as in PackAndWrite, made after the pack because the path was not
              // known before. They still come ahead of WriteDataFile, so a refusal writes nothing.
              RequireReplaceable(output);
              RequireNotAnInput(result, output, "data file");
              WriteDataFile(output, result.data_file);
            } else {
              result = PackAndWrite(options->manifest, output);
            }
            ReportPack(result, output, options->quiet);
            return kStatusOk;
          }};
}

}  // namespace cellshow::tool
