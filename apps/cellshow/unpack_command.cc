// cellshow unpack FILE -o DIR [--format bin|ans|txt]

#include <cstdio>
#include <memory>
#include <string>

#include "apps/cellshow/command.h"
#include "apps/cellshow/message_lines.h"
#include "authoring/unpack.h"

namespace cellshow::tool {
namespace {

// Filled while the command line is parsed and read when the command runs; the initial values stand
// for options not given.
struct UnpackOptions {
  std::string file;
  std::string directory;
  std::string format = "bin";
  bool quiet = false;
};

// The option's IsMember check has already refused other names, so the fall-through stands for
// "bin" alone. A new kind needs a change both here and in that check, or it would be unpacked as
// bin without a word.
PictureFormat FormatNamed(const std::string& name) {
  if (name == "ans") return PictureFormat::kAns;
  if (name == "txt") return PictureFormat::kTxt;
  return PictureFormat::kBin;
}

}  // namespace

// The parser keeps references to the fields of `options` and fills them after this function has
// returned. The callback's copy of the shared pointer keeps them alive until then; a local struct
// would leave those references dangling.
Command AddUnpackCommand(CLI::App& root) {
  auto options = std::make_shared<UnpackOptions>();
  CLI::App* app =
      root.add_subcommand("unpack", "Turn a data file back into a manifest and pictures");
  app->footer(
      "Writes DIR/manifest.toml and one picture file per range of the file (a range\n"
      "that several items show is one file). The manifest names the data file it came\n"
      "from (data_file), so pack and build give back the same names. Packing the\n"
      "manifest again gives a file that plays the same; for a file that 'cellshow\n"
      "pack' wrote, the very same bytes.\n"
      "DIR must be new or empty. Unpack packs the manifest once in memory and says how\n"
      "close the round trip comes. Nothing is left behind by a failure, SIGINT,\n"
      "SIGTERM or SIGHUP on the way.\n"
      "\n"
      "--format ans writes ANSI art with a SAUCE record, for the editors art is drawn\n"
      "in; --format txt writes UTF-8 text for a picture whose cells share one colour\n"
      "(the manifest gives it as the picture's attribute). Each file is read back as\n"
      "pack reads it and kept only if it holds the same cells; a picture that the\n"
      "kind cannot carry goes to the next one (.txt, then .ans, then .bin), and a\n"
      "warning names it and says why.\n"
      "\n"
      "Exit status: 0 unpacked, 1 a problem, 2 a wrong command line.");
  app->add_option("FILE", options->file, "the data file to unpack")->required()->type_name("");
  app->add_option("-o,--output", options->directory, "the directory to create")
      ->required()
      ->type_name("DIR");
  // A name outside the list fails during parsing, before anything is unpacked.
  app->add_option("--format", options->format,
                  "the kind of picture files: bin (the cells as they are), ans or txt "
                  "(default: bin)")
      ->type_name("KIND")
      ->check(CLI::IsMember({"bin", "ans", "txt"}));
  app->add_flag("-q,--quiet", options->quiet, "print only problems");
  return {app, [options] {
            // All the unpacking happens in this call; what follows only reports its result and
            // picks the exit status.
            const UnpackReport report = UnpackDataFile(options->file, options->directory,
                                                       FormatNamed(options->format));
            // Warnings go to standard error even with --quiet, which holds back only the summary
            // line, and they leave the exit status alone.
            for (const std::string& note : report.notes) {
              PrintLines(stderr, "cellshow unpack: warning: ", note);
            }
            for (const std::string& note : report.format_notes) {
              PrintLines(stderr, "cellshow unpack: warning: ", note);
            }
            // Only the count is given here, as in "has 1 problem" or "has 3 problems"; the details
            // are left to 'cellshow check'.
            if (report.findings > 0) {
              PrintLines(stderr, "cellshow unpack: warning: ",
                         options->file + " has " + std::to_string(report.findings) + " problem" +
                             (report.findings == 1 ? "" : "s") + " that 'cellshow check' describes");
            }
            const char* verdict = "";
            // There is no default case, so a compiler can warn when a new RoundTrip value has no
            // wording here.
            switch (report.round_trip) {
              case RoundTrip::kSameBytes: verdict = "packs back to the same bytes"; break;
              case RoundTrip::kPlaysSame: verdict = "packs back to a file that plays the same"; break;
              case RoundTrip::kDiffers: verdict = "packs back to a file that plays differently"; break;
              case RoundTrip::kDoesNotPack: verdict = "does not pack as it stands"; break;
            }
            for (const std::string& note : report.round_trip_notes) {
              PrintLines(stderr, "cellshow unpack: warning: ", note);
            }
            // --quiet drops the summary only for the two good outcomes, the same bytes or a file
            // that plays the same. When the manifest packs to something different or not at all,
            // the line is printed regardless.
            if (!options->quiet || report.round_trip == RoundTrip::kDiffers ||
                report.round_trip == RoundTrip::kDoesNotPack) {
              PrintLines(stdout, options->directory + ": ",
                         std::to_string(report.pictures) + " pictures; the manifest " + verdict);
            }
            // These lines carry no "warning:" because, unlike the notes above, they make the
            // command fail.
            for (const std::string& problem : report.oversized) {
              PrintLines(stderr, "cellshow unpack: ", problem);
            }
            // The status depends on `oversized` alone: a round trip that differs still returns
            // kStatusOk.
            return report.oversized.empty() ? kStatusOk : kStatusFailed;
          }};
}

}  // namespace cellshow::tool
