// cellshow check FILE [--quiet]

#include <cstdio>
#include <memory>
#include <string>

#include "apps/cellshow/command.h"
#include "apps/cellshow/message_lines.h"
#include "authoring/base/file_io.h"
#include "authoring/datafile/check.h"
#include "authoring/datafile/lint.h"

namespace cellshow::tool {
namespace {

// Filled by the parser, which runs after registration, and read by the action.
struct CheckOptions {
  std::string file;
  bool quiet = false;
};

}  // namespace

// Registers the subcommand; its action checks the file once, prints the findings and warnings
// unless quiet, and derives the exit status from the findings alone. The lambda shares ownership
// of the options, so the references held by the parser stay valid.
Command AddCheckCommand(CLI::App& root) {
  auto options = std::make_shared<CheckOptions>();
  CLI::App* app =
      root.add_subcommand("check", "Report every value of a data file outside the format's limits");
  app->footer(
      "Each problem is one line on standard output: where it is (menu and item numbers,\n"
      "or the settings, frame, intro or closing screen), the field, the value found and\n"
      "what it should be. Then, as warnings, what keeps the limits but plays badly: no\n"
      "way out, labels and titles past column 80 or off the screen, colour codes that\n"
      "are none, cursor codes off the screen, menus nothing leads to. Warnings do not\n"
      "change the exit status: 0 when no value is outside the limits, 1 when problems\n"
      "were found or the file cannot be read, 2 for a wrong command line.");
  app->add_option("FILE", options->file, "the data file to check")->required()->type_name("");
  app->add_flag("-q,--quiet", options->quiet, "print nothing; only the exit status tells");
  return {app, [options] {
            // The check runs under --quiet too, since the exit status depends on its findings.
            const DataFileReport report = CheckDataFileOnDisk(options->file);
            const auto& findings = report.findings;
            if (!options->quiet) {
              for (const Finding& finding : findings) {
                PrintLines(stdout, options->file + ": ", DescribeFinding(finding));
              }
              // Warnings follow the findings and carry the word "warning" in their prefix, so a
              // script reading standard output can tell the two apart.
              for (const LintWarning& warning : report.warnings) {
                PrintLines(stdout, options->file + ": warning: ", DescribeLint(warning));
              }
              // Only findings are counted. A file with two warnings and no findings prints both
              // warnings, then "no problems found".
              if (findings.empty()) {
                PrintLines(stdout, options->file + ": ", "no problems found");
              } else {
                // One finding gives "1 problem found", three give "3 problems found".
                PrintLines(stdout, options->file + ": ",
                           std::to_string(findings.size()) + " problem" +
                               (findings.size() == 1 ? "" : "s") + " found");
              }
            }
            return findings.empty() ? kStatusOk : kStatusFailed;
          }};
}

}  // namespace cellshow::tool
