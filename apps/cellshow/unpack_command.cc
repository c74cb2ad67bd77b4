// cellshow unpack FILE -o DIR

#include <cstdio>
#include <memory>
#include <string>

#include "apps/cellshow/command.h"
#include "authoring/unpack.h"

namespace cellshow::tool {
namespace {

struct UnpackOptions {
  std::string file;
  std::string directory;
  bool quiet = false;
};

}  // namespace

Command AddUnpackCommand(CLI::App& root) {
  auto options = std::make_shared<UnpackOptions>();
  CLI::App* app =
      root.add_subcommand("unpack", "Turn a data file back into a manifest and pictures");
  app->footer(
      "Writes DIR/manifest.toml and one .bin picture per range of the file. Packing the\n"
      "manifest again gives a file that plays the same; for a file that 'cellshow pack'\n"
      "wrote, the very same bytes. DIR must be new or empty. Unpack packs the manifest\n"
      "once in memory and says how close the round trip comes. Exit status: 0 unpacked,\n"
      "1 a problem, 2 a wrong command line.");
  app->add_option("FILE", options->file, "the data file to unpack")->required()->type_name("");
  app->add_option("-o,--output", options->directory, "the directory to create")
      ->required()
      ->type_name("DIR");
  app->add_flag("-q,--quiet", options->quiet, "print only problems");
  return {app, [options] {
            const UnpackReport report = UnpackDataFile(options->file, options->directory);
            for (const std::string& note : report.notes) {
              std::fprintf(stderr, "cellshow unpack: warning: %s\n", note.c_str());
            }
            if (report.findings > 0) {
              std::fprintf(stderr,
                           "cellshow unpack: warning: %s has %zu problem%s that 'cellshow check' "
                           "describes\n",
                           options->file.c_str(), report.findings, report.findings == 1 ? "" : "s");
            }
            const char* verdict = "";
            switch (report.round_trip) {
              case RoundTrip::kSameBytes: verdict = "packs back to the same bytes"; break;
              case RoundTrip::kPlaysSame: verdict = "packs back to a file that plays the same"; break;
              case RoundTrip::kDiffers: verdict = "packs back to a file that plays differently"; break;
              case RoundTrip::kDoesNotPack: verdict = "does not pack as it stands"; break;
            }
            for (const std::string& note : report.round_trip_notes) {
              std::fprintf(stderr, "cellshow unpack: warning: %s\n", note.c_str());
            }
            if (!options->quiet || report.round_trip == RoundTrip::kDiffers ||
                report.round_trip == RoundTrip::kDoesNotPack) {
              std::printf("%s: %zu pictures; the manifest %s\n", options->directory.c_str(),
                          report.pictures, verdict);
            }
            for (const std::string& problem : report.oversized) {
              std::fprintf(stderr, "cellshow unpack: %s\n", problem.c_str());
            }
            return report.oversized.empty() ? kStatusOk : kStatusFailed;
          }};
}

}  // namespace cellshow::tool
