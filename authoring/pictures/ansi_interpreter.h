#pragma once
// The second half of reading ANSI art: the parser's events
// (authoring/pictures/ansi_parser.h) drawn onto a canvas as wide as the
// art's lines that grows downwards. It keeps the pen (SGR), the cursor and
// its moves, the wrap rule and erasing, and notes what it could not use.
//
// Wrapping follows the scene's viewers by default: a character written in
// the last column moves the cursor to the next line at once, so a line of
// exactly that width followed by CR LF leaves an empty row. The terminal
// rule (WrapRule::kDeferred) waits for the next character instead. ESC[?7l
// turns wrapping off (the last column is overwritten), ESC[?7h back on.
//
// Anything it does not understand is reported once, with the byte offset
// where it first appears, never dropped in silence.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "authoring/pictures/ansi_parser.h"
#include "authoring/pictures/picture.h"

namespace cellshow {

// Rows of 80 cells that exist down to the lowest one drawn or erased.
class AnsiCanvas {
 public:
  explicit AnsiCanvas(int width) : width_(width) {}

  int width() const { return width_; }
  int rows() const { return rows_; }
  std::vector<uint8_t>& cells() { return cells_; }
  // Whether anything was drawn past column 80 (and left out).
  bool cut() const { return cut_; }

  // Makes row `row` (0-based) exist; throws ToolError past the rows a
  // picture may have, before anything is allocated for them.
  void Reach(int64_t row);
  void Put(int64_t row, int column, uint8_t character, uint8_t attribute);
  // Blanks in `attribute` over columns [from, to] of a row that exists.
  void Erase(int64_t row, int from, int to, uint8_t attribute);
  void Clear();

 private:
  int width_;
  int rows_ = 0;
  std::vector<uint8_t> cells_;
  bool cut_ = false;
};

struct AnsiPen {
  uint8_t foreground = 7;  // 0-15
  uint8_t background = 0;  // 0-15
  bool bold = false;       // bright foreground
  bool blink = false;      // attribute bit 7: blinking, or a bright background
  bool reverse = false;

  uint8_t Attribute() const;
};

// Whether the author named the wrap rule: a rule chosen on purpose needs no
// warning about the empty rows it leaves.
enum class WrapSource : uint8_t { kDefault, kChosen };

class AnsiInterpreter {
 public:
  AnsiInterpreter(int width, WrapRule wrap, WrapSource source = WrapSource::kDefault)
      : canvas_(width), wrap_(wrap), wrap_source_(source) {}

  void Apply(const AnsiEvent& event);

  AnsiCanvas& canvas() { return canvas_; }
  // Whether the art asked for bright backgrounds (ESC[?33h) and left them on.
  bool ice_requested() const { return ice_requested_; }
  // Whether a cell was drawn with a bright background colour (100-107, a
  // bright 48;5 or 48;2 colour, or a bright foreground reversed): bit 7,
  // which blinks in a presentation without bright backgrounds.
  bool bright_background_drawn() const { return bright_background_drawn_; }
  // Under the immediate rule, the lines that filled every column and were
  // then ended by a line break (pen changes aside), and those that ran on
  // into the next row with a character: the evidence of the rule the art
  // was made for.
  int full_lines_broken() const { return wrap_rows_; }
  int full_lines_run_on() const { return run_ons_; }
  // The line of the first full line that was ended by a break, or 0.
  int first_full_line_broken() const { return first_wrap_line_; }
  // Warnings in the order of the lines they are about, naming options as
  // `spelling` has them.
  std::vector<std::string> Warnings(OptionSpelling spelling = OptionSpelling::kManifest) const;

 private:
  struct Unknown {
    size_t offset = 0;
    int line = 0;
    std::string what;
    int count = 0;
  };

  void Report(const AnsiEvent& event, const std::string& key, const std::string& what);
  void Skipped(const AnsiEvent& event);
  void Control(const AnsiEvent& event);
  void Tab();
  uint8_t PenAttribute();
  void WrapIfPending();
  void Draw(uint8_t character);
  void MoveRow(int64_t rows);
  void MoveColumn(int64_t columns);
  void ControlSequence(const AnsiEvent& event);
  void PrivateMode(const AnsiEvent& event, int first);
  void Unsupported(const AnsiEvent& event, int first);
  void EraseInScreen(const AnsiEvent& event, int mode);
  void EraseInLine(const AnsiEvent& event, int mode);
  void SelectGraphicRendition(const AnsiEvent& event);
  void TrueColour(const AnsiEvent& event, int first);

  AnsiCanvas canvas_;
  WrapRule wrap_;
  WrapSource wrap_source_;
  AnsiPen pen_;
  // The cursor may stand below the last row a picture may have: only what
  // is drawn there is refused (a last line's line break is no row). Moves
  // are at most a million rows each, in at most 64 MB of them: no overflow.
  int64_t row_ = 0;
  int column_ = 0;
  int64_t saved_row_ = 0;
  int saved_column_ = 0;
  bool ice_requested_ = false;
  bool bright_background_drawn_ = false;
  bool wrap_on_ = true;
  bool pending_wrap_ = false;  // deferred rule: the wrap waits for the next character
  bool just_wrapped_ = false;  // immediate rule: the cursor wrapped, nothing since
  int wrap_rows_ = 0;
  int first_wrap_line_ = 0;
  int run_ons_ = 0;
  int colours_mapped_ = 0;
  int first_colour_line_ = 0;
  std::map<std::string, Unknown> unknown_;
};

}  // namespace cellshow
