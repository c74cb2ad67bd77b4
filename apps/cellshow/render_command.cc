// cellshow render FILE -o OUT [--menu N [--item I] | --page M.I [--window]]

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>

#include "apps/cellshow/command.h"
#include "apps/cellshow/message_lines.h"
#include "apps/cellshow/picture_flags.h"
#include "apps/cellshow/player_screen.h"
#include "authoring/base/byte_sink.h"
#include "authoring/base/file_io.h"
#include "authoring/base/tool_error.h"
#include "authoring/datafile/data_file_records.h"
#include "authoring/pictures/picture.h"
#include "authoring/play_source.h"
#include "authoring/render/cell_rows.h"
#include "authoring/render/render.h"
#include "platform/ascii_case.h"

namespace cellshow::tool {
namespace {

// What is drawn follows from three fields: a page if page has text, else a menu if menu is not 0,
// else the file as a picture. 0 is free to mean "not given" for menu and item because their
// options accept 1 to 255.
struct RenderOptions {
  std::string file;
  std::string output;
  std::string format;
  int menu = 0;
  int item = 0;
  std::string page;
  bool window = false;
  int scale = 1;
  int font_width = 9;
  std::string blink = "on";
  bool bright_background = false;
  bool aspect = false;
  std::string html_font = "vga";
  bool quiet = false;
  PictureFlags picture;
};

enum class Format { kPng, kHtml, kAnsi };

// Compared as exact text, so ./- still names an ordinary file.
constexpr const char* kStandardOutput = "-";

// Standard output has no name to take an extension from, so there the format must be given.
// Elsewhere --format wins over the name and gets a leading dot, so that "html" and the name
// Page.HTML both end up as ".html"; .htm is accepted from a name too.
Format FormatOf(const RenderOptions& options) {
  if (options.output == kStandardOutput && options.format.empty()) {
    throw ToolError("with -o - (standard output) give the format: --format png, html or ans");
  }
  const std::string named =
      options.format.empty()
          ? AsciiLower(std::filesystem::path(options.output).extension().string())
          : "." + options.format;
  if (named == ".png") return Format::kPng;
  if (named == ".html" || named == ".htm") return Format::kHtml;
  if (named == ".ans") return Format::kAnsi;
  throw ToolError("cannot tell the format from the name " + Quoted(options.output) +
                  "; name it .png, .html or .ans, or give --format");
}

struct PageName {
  int menu = 0;
  int item = 0;
};

// "2.3" gives menu 2, item 3. At most three digits a side keep stoi from overflowing, but numbers
// up to 999 pass, as does 0: whether the menu and item exist is not decided here.
PageName ParsePage(const std::string& text) {
  static const std::regex kForm(R"(([0-9]{1,3})\.([0-9]{1,3}))");
  std::smatch match;
  if (!std::regex_match(text, match, kForm)) {
    throw ToolError("--page takes MENU.ITEM, such as 2.3 for item 3 of menu 2, not '" + text + "'");
  }
  return {std::stoi(match[1]), std::stoi(match[2])};
}

// Takes the raw byte from the data file, which may match no enumerator; such a value falls through
// the switch to the last return.
std::string ActionName(uint8_t action) {
  switch (static_cast<ItemAction>(action)) {
    case ItemAction::kShowPage: return "shows a page";
    case ItemAction::kOpenMenu: return "opens a menu";
    case ItemAction::kParentMenu: return "goes back to the parent menu";
    case ItemAction::kQuit: return "quits";
    case ItemAction::kToggleWrap:
    case ItemAction::kToggleIdle:
    case ItemAction::kToggleBrightBack:
    case ItemAction::kToggleCursor: return "switches a setting";
  }
  return "does nothing";
}

std::string Place(int menu, int item) {
  return "menu " + std::to_string(menu) + ", item " + std::to_string(item);
}

// The decoder is chosen by the file's name, so a presentation given without --menu or --page ends
// up here and is refused with a hint at those options. The picture flags are checked against the
// kind of file before anything is loaded.
RenderSubject PictureSubject(const RenderOptions& options) {
  if (DecoderFor(options.file) == nullptr) {
    throw ToolError("cannot tell what kind of picture " + Quoted(options.file) +
                    " is from its name (" + kPictureKinds +
                    "); for a data file give --menu or --page");
  }
  options.picture.CheckTakenBy(options.file);
  DecodedPicture picture = LoadPicture(options.file, options.picture.Options());
  if (!options.quiet) {
    for (const std::string& warning : picture.warnings) {
      PrintLines(stderr, "cellshow render: warning: " + options.file + ": ", warning);
    }
  }
  RenderSubject subject;
  subject.bright_background = picture.ice_colors;
  // The cells are moved out of the picture, so whatever else is needed from them must be taken
  // before this line.
  subject.rows = std::make_unique<MemoryRows>(std::move(picture.cells));
  subject.title = std::filesystem::path(options.file).filename().string();
  return subject;
}

// True when both paths lead to the same file, however they are spelled. An error counts as
// different, which is the usual case of an output that is yet to be created.
bool SameFile(const std::string& a, const std::string& b) {
  std::error_code error;
  return std::filesystem::equivalent(a, b, error) && !error;
}

// The presentation as cellshow play takes it: a data file, a bound program
// (the data file its trailer names) or a manifest, packed in memory.
struct Presentation {
  // For a manifest the data lies in target.packed and DataFile() names no file to read; otherwise
  // it is the other way round. Page offsets from records count from the start of whichever of the
  // two is in use.
  PlayTarget target;
  DataFileRecords records;

  bool InMemory() const { return target.kind == PlayFileKind::kManifest; }
  std::filesystem::path DataFile() const { return target.directory / target.data_file_name; }
};

// Shared by the page and menu paths. It prints the warnings, makes sure the output is not the data
// file, and reads the records that both paths look menus and items up in.
Presentation PresentationOf(const RenderOptions& options) {
  Presentation p{ExaminePlayFile(options.file), {}};
  if (!options.quiet) {
    for (const std::string& warning : p.target.warnings) {
      // Each warning of pack is "show.toml:3:1: warning: ..." already.
      PrintLines(stderr, "cellshow render: ", warning);
    }
  }
  if (p.InMemory()) {
    p.records = ReadDataFileRecords(p.target.packed, Quoted(options.file) + " packed");
  } else {
    // A bound program and its data file are separate paths, so Run's comparison with the input
    // alone would miss this one. It comes before the output is opened.
    if (SameFile(p.DataFile(), options.output)) {
      throw ToolError("the output " + Quoted(options.output) + " is the data file itself");
    }
    p.records = ReadDataFileRecords(p.DataFile());
  }
  return p;
}

// Two ways to draw a page: with --window the player opens it and its screen is taken; otherwise
// the rows are cut straight out of the data by the item's byte offsets, with no player involved.
RenderSubject PageSubject(const RenderOptions& options, PageName page) {
  const Presentation presentation = PresentationOf(options);
  const DataFileRecords& records = presentation.records;
  const ItemRecord& item = records.Item(page.menu, page.item);
  // Compared as raw bytes, so an action the program has no name for is refused as well and
  // described by ActionName.
  if (item.Action() != static_cast<uint8_t>(ItemAction::kShowPage)) {
    throw ToolError(Place(page.menu, page.item) + " " + ActionName(item.Action()) +
                    "; --page needs an item that shows a page");
  }
  // Leaves before the offset checks below, which serve only the direct cut. The request holds a
  // pointer to the target, so presentation has to stay alive through the call.
  if (options.window) {
    const PcState screen = PlayerScreen({&presentation.target, page.menu, page.item, true});
    return ScreenSubject(screen, Place(page.menu, page.item));
  }
  const int64_t start = item.PageStart();
  const int64_t end = item.PageEnd();
  // Together with the next check this establishes 0 <= start < end <= file_bytes, which the
  // division and the iterator arithmetic further down depend on. The offsets come from the file
  // and can hold anything.
  if (end <= start) throw ToolError("the page of " + Place(page.menu, page.item) + " is empty");
  if (start < 0 || end > records.file_bytes) {
    throw ToolError("the page of " + Place(page.menu, page.item) + " (byte offsets " +
                    std::to_string(start) + " to " + std::to_string(end) +
                    ") reaches past the end of the file (" + std::to_string(records.file_bytes) +
                    " bytes)");
  }
  // Whole rows only: a span of 3 * kRowBytes + 5 bytes gives 3 rows, and the 5 bytes left over are
  // dropped with a warning. A span shorter than one row is an error.
  const int64_t rows = (end - start) / kRowBytes;
  if (rows == 0) {
    throw ToolError("the page of " + Place(page.menu, page.item) + " is less than one row");
  }
  if ((end - start) % kRowBytes != 0 && !options.quiet) {
    std::fprintf(stderr,
                 "cellshow render: warning: the page of %s ends with %lld bytes that are not a "
                 "whole row; they are left out, as the player leaves them\n",
                 Place(page.menu, page.item).c_str(),
                 static_cast<long long>((end - start) % kRowBytes));
  }
  RenderSubject subject;
  if (presentation.InMemory()) {
    // The rows are copied, because the packed bytes go away with presentation when this function
    // returns. A data file on disk needs no copy: its path, offset and row count are passed on
    // instead.
    const auto first = presentation.target.packed.begin() + start;
    subject.rows =
        std::make_unique<MemoryRows>(std::vector<uint8_t>(first, first + rows * kRowBytes));
  } else {
    subject.rows = std::make_unique<FileRows>(presentation.DataFile(), start, rows);
  }
  subject.bright_background = records.config.BrightBack() != 0;
  subject.title = Place(page.menu, page.item);
  return subject;
}

// Draws the menu by running the player's own menu loop and taking the screen once it waits for a
// key. Item n is reached by n - 1 presses of Down, so item 3 takes two and the default, item 1,
// takes none.
RenderSubject MenuSubject(const RenderOptions& options) {
  const Presentation presentation = PresentationOf(options);
  const DataFileRecords& records = presentation.records;
  const int item = options.item == 0 ? 1 : options.item;
  records.CheckMenu(options.menu);
  // Called for its check alone; the record is not used. The default item is not looked up, so a
  // menu is not refused here over an item nobody asked for.
  if (options.item != 0) records.Item(options.menu, item);
  const PcState screen = PlayerScreen({&presentation.target, options.menu, item, false});
  return ScreenSubject(screen, "menu " + std::to_string(options.menu));
}

// -o -: the bytes go to standard output as they come.
class StandardOutput final : public ByteSink {
 public:
  using ByteSink::Write;
  void Write(std::span<const uint8_t> bytes) override {
    // Returning early also keeps a null pointer from reaching fwrite.
    if (bytes.empty()) return;  // an empty chunk's data may have no address
    size_ += bytes.size();
    // stdout is buffered, so success here may mean no more than that the bytes were stored; a full
    // disk or a closed pipe can show up as late as Finish.
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size()) Fail();
  }
  uint64_t size() const override { return size_; }
  // Must be called after the last Write, or a failure to deliver the buffered bytes goes unnoticed
  // and the command reports success.
  void Finish() {
    if (std::fflush(stdout) != 0) Fail();
  }

 private:
  // errno still has to be that of the failed call, so nothing that might change it may come
  // between the two.
  [[noreturn]] static void Fail() {
    throw ToolError(std::string("cannot write to standard output: ") + std::strerror(errno));
  }
  uint64_t size_ = 0;
};

// The one place where a format is matched to its renderer, used for standard output and for files
// alike. Just the ANSI renderer returns a report, and its warning goes to stderr so that it cannot
// mix with a picture sent to stdout.
void WriteFormat(Format format, RenderSubject& subject, const RenderStyle& style, ByteSink& out,
                 bool quiet) {
  switch (format) {
    case Format::kPng:
      RenderPng(subject, style, out);
      break;
    case Format::kHtml:
      RenderHtml(subject, style, out);
      break;
    case Format::kAnsi: {
      const AnsiReport report = RenderAnsi(subject, style, out);
      if (report.blanked_cells > 0 && !quiet) {
        std::fprintf(stderr,
                     "cellshow render: warning: %lld cells hold 08h, 09h, 0Ah, 0Dh, 1Ah or 1Bh, "
                     "which ANSI art cannot carry; they are written as blanks\n",
                     static_cast<long long>(report.blanked_cells));
      }
      break;
    }
  }
}

// Checks the options, builds the subject, then renders it. The output is opened after the subject
// exists, so a wrong page number or an unreadable input is reported before any output file is
// involved.
int Run(const RenderOptions& options) {
  const Format format = FormatOf(options);
  if (SameFile(options.file, options.output)) {
    throw ToolError("the output " + Quoted(options.output) + " is the input itself");
  }
  if (format == Format::kAnsi && (options.scale != 1 || options.aspect)) {
    throw ToolError("--scale and --aspect are for PNG and HTML; ANSI art has no pixels");
  }
  // These flags steer the decoding of a picture file, which the page and menu paths never do; an
  // error is better than ignoring them silently.
  if (options.picture.Given() && (!options.page.empty() || options.menu != 0)) {
    throw ToolError(
        "--encoding, --wrap, --width and --approximate are for a picture file; a presentation's "
        "pictures take them in the manifest, as { file = \"...\", wrap = \"deferred\" }");
  }
  RenderSubject subject;
  // The parser does not let --page and --menu through together, so the order of these tests does
  // not matter.
  if (!options.page.empty()) {
    subject = PageSubject(options, ParsePage(options.page));
  } else if (options.menu != 0) {
    subject = MenuSubject(options);
  } else {
    subject = PictureSubject(options);
  }
  RenderStyle style;
  // The style holds the user's choices; the subject carries its own bright background setting,
  // taken from the picture or the presentation.
  style.font_width = options.font_width == 8 ? pixels::FontWidth::kEight : pixels::FontWidth::kNine;
  style.blink_shown = options.blink == "on";
  style.bright_background = options.bright_background;
  style.scale = options.scale;
  style.aspect = options.aspect;
  style.html_font = options.html_font == "monospace" ? HtmlFont::kMonospace : HtmlFont::kVga;

  const int64_t rows = subject.rows->Count();
  if (options.output == kStandardOutput) {
    // Refused before a byte is sent. HTML and ANSI art are let through, being text that a terminal
    // can take.
    if (format == Format::kPng && ::isatty(STDOUT_FILENO)) {
      throw ToolError("standard output is a terminal; send the PNG to a file or a pipe");
    }
    StandardOutput out;
    WriteFormat(format, subject, style, out, options.quiet);
    out.Finish();
    // Returns without the summary, which goes to stdout and would otherwise end up inside the
    // picture's bytes.
    return kStatusOk;
  }
  StreamedFile out(options.output);
  WriteFormat(format, subject, style, out, options.quiet);
  // Reached only when rendering has finished; an exception on the way leaves the file uncommitted,
  // in line with the help's promise that a problem writes nothing.
  out.Commit();
  if (!options.quiet) {
    std::string summary = format == Format::kHtml ? "HTML" : "ANSI art";
    if (format == Format::kPng) {
      // The size is worked out from the row count and the style, not returned by the renderer. A
      // screen of 25 rows in the default style is reported as "720 x 400 pixels, 25 rows".
      const PixelSize size = PngSize(rows, style);
      summary = std::to_string(size.width) + " x " + std::to_string(size.height) + " pixels";
    }
    PrintLines(stdout, options.output + ": ",
               summary + ", " + std::to_string(rows) + " row" + (rows == 1 ? "" : "s"));
  }
  return kStatusOk;
}

}  // namespace

Command AddRenderCommand(CLI::App& root) {
  // The options are bound by reference and filled in after this function returns; the copy of the
  // shared pointer in the callback keeps them alive until Run reads them.
  auto options = std::make_shared<RenderOptions>();
  CLI::App* app = root.add_subcommand(
      "render", "Draw a picture, a page or a screen of the player as PNG, HTML or ANSI art");
  app->footer(
      "FILE is a picture (.bin, .ans, .txt, .asc, .nfo, .diz, .xb, .adf, .idf, .pcb, .tnd,\n"
      ".avt), drawn whole and read as view reads it (--encoding, --wrap, --width,\n"
      "--approximate); or, with --menu or --page, a presentation: a data file, a bound\n"
      "program (the data file its\n"
      "trailer names) or a manifest (packed in memory, as cellshow play does):\n"
      "  --menu N [--item I]  the screen of menu N as the player shows it, with item I\n"
      "                       selected (the first when not given)\n"
      "  --page M.I           the whole page of item I of menu M, every row, as one tall\n"
      "                       picture (read row by row: pages of any length)\n"
      "  --page M.I --window  the page as the player shows it when it opens (in its\n"
      "                       frame, with titles and position bar, after any scroll-in)\n"
      "The format follows OUT's name (.png, .html, .ans) unless --format says. PNG: the\n"
      "VGA's pixels, 720 x 400 for a screen (640 x 400 with --font-width 8). HTML: the\n"
      "cells as text in their colours, in the VGA font embedded as a web font (or the\n"
      "browser's monospace font). ANSI: the cells as ANSI art with a SAUCE record; the\n"
      "blink attribute is kept as it is. Exit status: 0 written, 1 a problem (nothing\n"
      "is written), 2 a wrong command line.");
  app->add_option("FILE", options->file, "the picture or data file")->required()->type_name("");
  app->add_option("-o,--output", options->output, "the file to write; - for standard output")
      ->required()
      ->type_name("OUT");
  app->add_option("--format", options->format, "png, html or ans (default: from OUT's name)")
      ->check(CLI::IsMember({"png", "html", "ans"}))
      ->type_name("FORMAT");
  // The upper bound also matters to PlayerScreen, which narrows the menu number to uint8_t: 256
  // would turn into 0.
  CLI::Option* menu = app->add_option("--menu", options->menu, "draw menu N as the player shows it")
                          ->check(CLI::Range(1, 255))
                          ->type_name("N");
  // Without --menu this is an error of the command line, so an item number is never dropped
  // without a word.
  app->add_option("--item", options->item, "with --menu: the item selected (default 1)")
      ->check(CLI::Range(1, 255))
      ->type_name("I")
      ->needs(menu);
  CLI::Option* page =
      app->add_option("--page", options->page, "draw the page of item I of menu M")
          ->type_name("M.I")
          ->excludes(menu);
  // Tied to --page because PageSubject is the only reader of the flag; a menu is drawn as the
  // player's screen in any case.
  app->add_flag("--window", options->window,
                "with --page: the page as the player shows it, in its window")
      ->needs(page);
  app->add_option("--scale", options->scale, "whole pixels per pixel (1 to 8)")
      ->check(CLI::Range(1, kMaxRenderScale))
      ->type_name("N");
  app->add_option("--font-width", options->font_width, "8 or 9 pixels per cell (default 9)")
      ->check(CLI::IsMember({8, 9}))
      ->type_name("8|9");
  app->add_option("--blink", options->blink,
                  "the phase of blinking characters: on (shown, the default) or off (hidden)")
      ->check(CLI::IsMember({"on", "off"}))
      ->type_name("on|off");
  app->add_flag("--bright-background", options->bright_background,
                "attribute bit 7 as the background's intensity, not blinking");
  app->add_flag("--aspect", options->aspect,
                "stretch to the 4:3 monitor's shape (720 x 540 for a screen)");
  app->add_option("--html-font", options->html_font,
                  "HTML: vga (embedded, exact; the default) or monospace")
      ->check(CLI::IsMember({"vga", "monospace"}))
      ->type_name("vga|monospace");
  AddPictureFlags(*app, options->picture);
  app->add_flag("-q,--quiet", options->quiet, "print no warnings and no summary");
  return {app, [options] { return Run(*options); }};
}

}  // namespace cellshow::tool
