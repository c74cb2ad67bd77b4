// cellshow record FILE --keys KEYS -o OUT

#include <unistd.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "apps/cellshow/cast_recording.h"
#include "apps/cellshow/command.h"
#include "apps/cellshow/message_lines.h"
#include "apps/cellshow/sheet_recording.h"
#include "authoring/base/file_io.h"
#include "authoring/base/tool_error.h"
#include "authoring/play_source.h"
#include "authoring/render/render.h"
#include "frontends/record/gif_recording.h"
#include "frontends/record/keys_script.h"
#include "frontends/record/record_frontend.h"
#include "frontends/record/record_progress.h"
#include "navigation/program.h"
#include "platform/ascii_case.h"
#include "platform/host_time.h"
#include "presentation/player.h"

namespace cellshow::tool {
namespace {

// Filled in by the command line parser; a field keeps the default given here when its option is
// absent. Run relies on the ranges and word lists checked in AddRecordCommand and does not check
// them again.
struct RecordOptions {
  std::string file;
  std::string kind;
  std::string keys;
  std::string keys_file;
  std::string output;
  std::string format;
  int scale = 1;
  int font_width = 9;
  bool aspect = false;
  std::string colours = "256";
  std::string blink = "on";
  double hold_s = 2.0;
  double max_time_s = 600.0;
  bool quiet = false;
  std::string frames;
  // 0 means not given, which cannot clash with a real value because the option accepts 1 and up.
  int columns = 0;
};

enum class Format { kGif, kCast, kSheet };

pixels::FontWidth FontWidthOf(const RecordOptions& options) {
  return options.font_width == 8 ? pixels::FontWidth::kEight : pixels::FontWidth::kNine;
}

constexpr uint64_t kMaxKeysFileBytes = 1 << 20;

// --format wins over the output's name. It gets a leading dot so that both sources go through the
// same comparisons: "gif" becomes ".gif", and the name Show.GIF is lowered to ".gif" as well.
Format FormatOf(const RecordOptions& options) {
  const std::string named =
      options.format.empty()
          ? AsciiLower(std::filesystem::path(options.output).extension().string())
          : "." + options.format;
  if (named == ".gif") return Format::kGif;
  if (named == ".cast") return Format::kCast;
  if (named == ".png") return Format::kSheet;
  throw ToolError("cannot tell the format from the name " + Quoted(options.output) +
                  "; name it .gif, .cast or .png, or give --format");
}

// The script comes from --keys unless a keys file is named. A parse error is thrown again with its
// source in front, "--keys: ..." or the file's path, since the parser sees just the text.
std::vector<record::KeyStep> KeysOf(const RecordOptions& options) {
  std::string script = options.keys;
  std::string where = "--keys";
  if (!options.keys_file.empty()) {
    const std::vector<uint8_t> bytes = ReadWholeFile(options.keys_file, kMaxKeysFileBytes);
    script.assign(bytes.begin(), bytes.end());
    where = options.keys_file;
  }
  try {
    return record::ParseKeysScript(script);
  } catch (const record::KeysScriptError& error) {
    throw ToolError(where + ": " + error.what());
  }
}

// "256" has no test of its own: it is the one accepted word left for the last return.
terminal::ColourMode ColourModeOf(const std::string& colours) {
  if (colours == "true") return terminal::ColourMode::kTrueColour;
  if (colours == "16") return terminal::ColourMode::kTerminalPalette;
  return terminal::ColourMode::kPalette256;
}

// Only 1 takes the singular: 1 gives "1 frame", 0 gives "0 frames".
std::string Count(uint64_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// Compares the files the paths lead to, not their spelling, so a link or a ./ prefix does not hide
// a match. An output that does not exist yet, or a path that cannot be examined, counts as
// different.
bool SameFile(const std::string& a, const std::string& b) {
  std::error_code error;
  return std::filesystem::equivalent(a, b, error) && !error;
}

// An empty value reads the same as kPresentation. The switch has no default, so a compiler that
// warns about unhandled enumerators can point here when one is added.
const char* EndText(std::optional<record::RecordEnd> end) {
  if (!end) return "the presentation ended";
  switch (*end) {
    case record::RecordEnd::kPresentation: return "the presentation ended";
    case record::RecordEnd::kKeysDone: return "the keys ran out";
    case record::RecordEnd::kMaxTime: return "--max-time was reached";
  }
  return "";
}

// Checks everything it can before the output is opened, then plays the presentation into one of
// three recordings, and commits the file last. Problems leave as a ToolError; a return means the
// recording was committed.
int Run(const RecordOptions& options) {
  const Format format = FormatOf(options);
  // The parser checks options one by one; which of them fit together depends on the format, which
  // is known only here.
  if (format == Format::kSheet && options.frames.empty()) {
    throw ToolError("a PNG is a contact sheet of moments of the run: give them with --frames "
                    "(for example --frames 0s,2.5s,end)");
  }
  if (format != Format::kSheet && !options.frames.empty()) {
    throw ToolError("--frames makes a contact sheet, a PNG: name the output .png");
  }
  if (format != Format::kSheet && options.columns != 0) {
    throw ToolError("--columns is for a contact sheet (--frames, a .png output)");
  }
  std::vector<SheetMoment> moments;
  // Parsed before the run, so a mistake in the list is reported without playing anything.
  if (format == Format::kSheet) moments = ParseSheetMoments(options.frames);
  // Compares values with their defaults, not whether the options were given: --scale 1 with a
  // .cast passes.
  if (format == Format::kCast && (options.scale != 1 || options.aspect || options.font_width != 9)) {
    throw ToolError("--scale, --font-width and --aspect are for a GIF or a PNG; a .cast holds text");
  }
  // Has to come before StreamedFile is made for the output, or the input could be at risk.
  if (SameFile(options.file, options.output)) {
    throw ToolError("the output " + Quoted(options.output) + " is the input itself");
  }
  std::vector<record::KeyStep> keys = KeysOf(options);
  const PlayTarget target = ExaminePlayFile(options.file, PlayFileKindNamed(options.kind));
  if (!options.quiet) {
    for (const std::string& warning : target.warnings) PrintLines(stderr, "", warning);
  }
  // For a bound program the data file is not options.file, so the check above does not cover it. A
  // manifest is packed in memory and has no data file on disk to compare.
  if (target.kind != PlayFileKind::kManifest &&
      SameFile((target.directory / target.data_file_name).string(), options.output)) {
    throw ToolError("the output " + Quoted(options.output) + " is the data file itself");
  }

  record::RecordSettings settings;
  // Seconds to whole nanoseconds: 2.5 becomes 2500000000. Rounding to nearest keeps a product that
  // lands just under a whole number from losing one, and the largest value, 600 s, is 6e11 and
  // fits easily.
  settings.hold_ns = static_cast<uint64_t>(std::llround(options.hold_s * 1e9));
  settings.max_time_ns = static_cast<uint64_t>(std::llround(options.max_time_s * 1e9));
  settings.blink = options.blink == "on";

  StreamedFile out(options.output);
  // Holds a reference to out, so out must outlive the recordings that keep this function; being
  // declared before them, it is destroyed after them.
  const record::ByteWriter write = [&out](std::span<const uint8_t> bytes) { out.Write(bytes); };
  // Exactly one of these three is created, and sink points to it without owning it. Which one is
  // set also tells the code after the run how to finish and what to report.
  std::unique_ptr<record::GifRecording> gif;
  std::unique_ptr<CastRecording> cast;
  std::unique_ptr<SheetRecording> sheet;
  record::PictureSink* sink = nullptr;
  if (format == Format::kSheet) {
    RenderStyle style;
    style.font_width = FontWidthOf(options);
    style.scale = options.scale;
    style.aspect = options.aspect;
    // Unlike the other two it is given no writer: the sheet is written in one go after the run.
    // The moments are moved away here and must not be used afterwards.
    sheet = std::make_unique<SheetRecording>(std::move(moments), style, options.columns);
    sink = sheet.get();
  } else if (format == Format::kGif) {
    record::GifStyle style;
    style.font_width = FontWidthOf(options);
    style.scale = options.scale;
    style.aspect = options.aspect;
    gif = std::make_unique<record::GifRecording>(style, write);
    sink = gif.get();
  } else {
    cast = std::make_unique<CastRecording>(
        ColourModeOf(options.colours),
        std::filesystem::path(options.file).filename().string(), write);
    sink = cast.get();
  }
  // Wraps the sink to show progress on stderr. It is created even with --quiet, but then the front
  // end is handed the sink itself and the wrapper is left out.
  record::RecordProgress progress(*sink, stderr, ::isatty(STDERR_FILENO) == 1, MonotonicNowNs);
  record::RecordFrontend frontend(std::move(keys), settings,
                                  options.quiet ? *sink : static_cast<record::PictureSink&>(progress));
  PlayFileSystem files = PlayFilesFor(target);
  // The player is pointed at the target through the callback, which holds target by reference;
  // target lives until Run returns. Pictures reach the recording through the front end while this
  // call runs.
  const Outcome outcome = PlayInFrontend(
      frontend, [&target](Player& player) { AimPlayer(player, target); }, files);
  // Only a failure stops the recording. A presentation that ends with a nonzero exit status is
  // still recorded, and the status shows up in the summary. The message promises that nothing is
  // written, so this test must stay ahead of Commit.
  if (!outcome.failure.empty()) {
    throw ToolError("the run failed, nothing is written: " + outcome.failure);
  }
  // The sheet's bytes have to be in the file before Commit; a GIF or a cast has had the writer
  // since it was created.
  if (sheet) sheet->Write(out);
  out.Commit();
  if (!outcome.report_text.empty() && !options.quiet) {
    PrintLines(stderr, "cellshow record: the presentation reported: ", outcome.report_text);
  }
  if (!options.quiet) {
    // Read from the front end's virtual clock, so this is the length of the run as played, not the
    // time it took to record.
    const uint64_t end_ns = frontend.NowNs();
    std::string figures;
    if (sheet) {
      figures = Count(sheet->pictures(), "picture", "pictures") + " (" +
                std::to_string(sheet->width()) + " x " + std::to_string(sheet->height()) + ")";
    } else if (gif) {
      figures = Count(gif->frames(), "frame", "frames") + " (" + std::to_string(gif->width()) +
                " x " + std::to_string(gif->height()) + ")";
    } else {
      figures = Count(cast->events(), "event", "events") + " (80 x 25)";
    }
    char seconds[32];
    // Nanoseconds to seconds with two decimals: 12340000000 prints as "12.34 s".
    std::snprintf(seconds, sizeof seconds, "%.2f s", static_cast<double>(end_ns) / 1e9);
    // For a GIF the parts join to something like "show.gif: 120 frames (720 x 400), 12.34 s, 34567
    // bytes; the keys ran out (exit status 0), 5 keys typed".
    PrintLines(stdout, options.output + ": ",
               figures + ", " + seconds + ", " + std::to_string(out.size()) + " bytes; " +
                   EndText(frontend.ended()) + " (exit status " +
                   std::to_string(outcome.status) + "), " +
                   Count(frontend.keys_typed(), "key", "keys") + " typed");
  }
  return kStatusOk;
}

}  // namespace

Command AddRecordCommand(CLI::App& root) {
  // The parser keeps references to these fields and fills them in after this function has
  // returned. The callback below holds a copy of the shared pointer, which keeps them alive until
  // the command has run.
  auto options = std::make_shared<RecordOptions>();
  CLI::App* app = root.add_subcommand(
      "record", "Play a presentation without a display and record it as a GIF or a terminal cast");
  app->footer(
      "FILE is anything cellshow play takes (a manifest, a data file, a bound program).\n"
      "It plays on the player's own clock, made virtual: no wait is slept, so a run of\n"
      "a minute records in a moment, with the times it would have. The keys come from\n"
      "--keys or --keys-file, a small script of steps:\n"
      "  Enter Down PgDn B Esc   keys by name (Enter, Esc, Tab, Backspace, Space, Up,\n"
      "                          Down, Left, Right, Home, End, PgUp, PgDn, Insert,\n"
      "                          Delete, F1-F12), or one character; Shift-, Ctrl- or\n"
      "                          Alt- before one; Ctrl-Break\n"
      "  \"text\"                  each character of it\n"
      "  wait 2s   wait 250ms    a pause before the next key\n"
      "  idle                    until the player waits for a key\n"
      "  Down*3   (Down wait 1s)*4   a step or a group, repeated\n"
      "  # comment               to the end of the line\n"
      "Keys with no pause between them are typed at once, as when typing ahead. The\n"
      "run ends when the presentation ends, or when the keys have run out and the\n"
      "player waits for a key; the last picture is then held --hold seconds. It ends at\n"
      "--max-time in any case.\n"
      "The format follows OUT's name unless --format says. GIF: the VGA's pixels as\n"
      "cellshow render draws them (720 x 400; --scale, --font-width, --aspect), a frame\n"
      "for every change of the picture (the cursor's and blinking characters' phases\n"
      "too, unless --blink off), each frame only the rectangle that changed, with a\n"
      "palette of its own. A GIF frame lasts at least 2/100 s, as browsers show\n"
      "shorter ones slower still: a fade's 70 steps a second play at 50 a second, and\n"
      "the frames after it take the time back, so the whole lasts as long as the run.\n"
      "CAST: an asciicast v2 of what the terminal front end sends to an 80 x 25\n"
      "terminal in the --colours mode, for asciinema play and the asciinema player.\n"
      "PNG: a contact sheet of the --frames moments, each the picture shown then as\n"
      "cellshow render draws it (--scale, --font-width, --aspect as for a GIF), in\n"
      "rows of --columns with a grey gap; a moment is a time of the run (0s, 2.5s,\n"
      "750ms) or end, the last picture.\n"
      "Exit status: 0 written (whatever status the presentation ended with), 1 a\n"
      "problem (nothing is written), 2 a wrong command line.");
  AddPlayFileOptions(*app, options->file, options->kind);
  CLI::Option* keys =
      app->add_option("-k,--keys", options->keys, "the keys to type, as a script (see below)")
          ->type_name("KEYS");
  // Giving this together with --keys is an error of the command line, so KeysOf never has to
  // choose between two scripts.
  app->add_option("--keys-file", options->keys_file, "the keys script, from a file")
      ->type_name("PATH")
      ->excludes(keys);
  app->add_option("-o,--output", options->output,
                  "the recording to write: .gif, .cast, or .png with --frames")
      ->required()
      ->type_name("OUT");
  app->add_option("--format", options->format, "gif, cast or png (default: from OUT's name)")
      ->check(CLI::IsMember({"gif", "cast", "png"}))
      ->type_name("FORMAT");
  app->add_option("--frames", options->frames,
                  "PNG: the moments of the contact sheet, times of the run or end, between "
                  "commas (0s,2.5s,end)")
      ->type_name("MOMENTS");
  // The range applies to a value that is given; the default of 0 is not checked and goes on to
  // mean "not given".
  app->add_option("--columns", options->columns,
                  "PNG: pictures across (1 to 8; default as many as moments, at most 4)")
      ->check(CLI::Range(1, kMaxSheetColumns))
      ->type_name("N");
  app->add_option("--scale", options->scale, "GIF, PNG: whole pixels per pixel (1 to 8)")
      ->check(CLI::Range(1, kMaxRenderScale))
      ->type_name("N");
  app->add_option("--font-width", options->font_width, "GIF, PNG: 8 or 9 pixels per cell (default 9)")
      ->check(CLI::IsMember({8, 9}))
      ->type_name("8|9");
  app->add_flag("--aspect", options->aspect,
                "GIF, PNG: stretch to the 4:3 monitor's shape (720 x 540)");
  app->add_option("--colours", options->colours,
                  "CAST: the terminal's colours: true (24-bit), 256 (the default) or 16")
      ->check(CLI::IsMember({"true", "256", "16"}))
      ->type_name("true|256|16");
  app->add_option("--blink", options->blink,
                  "on (the default): the cursor and blinking characters blink as on the PC; "
                  "off: they stay shown")
      ->check(CLI::IsMember({"on", "off"}))
      ->type_name("on|off");
  app->add_option("--hold", options->hold_s,
                  "seconds the last picture is held at the end (default 2, at most 60)")
      ->check(CLI::Range(0.0, 60.0))
      ->type_name("SECONDS");
  // The lower bound keeps the limit above zero after the conversion in Run: 0.01 s is 10000000 ns.
  app->add_option("--max-time", options->max_time_s,
                  "the longest run recorded, in seconds (default 600, at most 600)")
      ->check(CLI::Range(0.01, 600.0))
      ->type_name("SECONDS");
  app->add_flag("-q,--quiet", options->quiet, "print no warnings, progress or figures");
  return {app, [options, keys] {
            // Asks whether --keys was given, not whether it has text, because an empty script is a
            // valid choice that types nothing. The test waits until the command runs, when the
            // parsing is done.
            if (keys->count() == 0 && options->keys_file.empty()) {
              throw ToolError("give the keys to type: --keys KEYS or --keys-file PATH "
                              "(--keys '' types none)");
            }
            return Run(*options);
          }};
}

}  // namespace cellshow::tool
