#pragma once
// What the end-to-end tests of the player share: small presentations made in
// code and bound to a copy of the real player, the player started in a
// pseudo-terminal, the glyphs and colours a person must see, and the check
// that the terminal was given back as it was.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc_state.h"
#include "presentation/records.h"
#include "tests/e2e/pty_session.h"
#include "tests/e2e/vterm_screen.h"
#include "tests/support/player_harness.h"

namespace cellshow::e2e {

// Keys as a terminal sends them.
inline constexpr std::string_view kEnter = "\r";
inline constexpr std::string_view kEsc = "\x1b";
inline constexpr std::string_view kDown = "\x1b[B";
inline constexpr std::string_view kUp = "\x1b[A";
inline constexpr std::string_view kEnd = "\x1b[F";
inline constexpr std::string_view kCtrlC = "\x03";

// Where the player leaves the cursor when it ends, for the shell's prompt:
// the start of the line below PC row `lowest_row` (1-based), the lowest row
// of its last picture that shows anything.
constexpr CursorPos BelowRow(int lowest_row) { return CursorPos{lowest_row, 0}; }

// Screen cells as the data file holds them: character, attribute, row by row.
using Cells = std::vector<uint8_t>;
Cells BlankCells(int rows, uint8_t attr);
// Text (raw code page 437 bytes) at a 1-based column and row, cut at the edge.
void PutText(Cells& cells, int column, int row, std::string_view text, uint8_t attr);

// A copy of the real player in `dir` whose trailer names `trailer_name`.
// Returns the program's path.
std::filesystem::path BindPlayer(const std::filesystem::path& dir, const std::string& trailer_name);
// The same, from another build of the player (`program`).
std::filesystem::path BindPlayer(const std::filesystem::path& dir, const std::string& trailer_name,
                                 const std::filesystem::path& program);

// An item whose label stands at column 30 of `row`: " text " in light grey,
// and ">text<" in white on blue when selected.
ItemRecord MenuLabel(const std::string& text, uint8_t row, ItemAction action);

// A presentation of one screen: `picture` as the intro (not framed, no
// scroll-in, no fade) and no menus, so Enter on it ends the run.
std::vector<uint8_t> IntroOnlyShow(const Cells& picture, uint8_t cursor_visible,
                                   uint8_t bright_back);

// A terminal as to 24-bit colour: whether COLORTERM says it takes it, how
// it answers the player's question whether it kept one, and so whether the
// player must draw in 24-bit colour or in the 256-colour palette.
struct ColourTerminal {
  const char* name;
  bool colorterm;
  SgrReport sgr_report;
  bool truecolor;
};
// Names the case in test listings.
void PrintTo(const ColourTerminal& terminal, std::ostream* out);

inline constexpr ColourTerminal kSaysTrueColour{"TrueColour", true, SgrReport::kEmulator, true};
inline constexpr ColourTerminal kKeepsTrueColour{"KeepsTrueColour", false, SgrReport::kEmulator,
                                                 true};
inline constexpr ColourTerminal kSilentXterm256{"Xterm256", false, SgrReport::kNone, false};
inline constexpr ColourTerminal kRoundingXterm256{"RoundingXterm256", false, SgrReport::kRounded,
                                                  false};

// The player started in `dir` (its data file is looked up from there) in a
// 30 x 100 terminal whose screen already holds other text, as a shell's would.
// `truecolor`: COLORTERM says 24-bit; the terminal answers as the emulator does.
PtyOptions PlayerOptions(const std::filesystem::path& program, const std::filesystem::path& dir,
                         bool truecolor);
PtyOptions PlayerOptions(const std::filesystem::path& program, const std::filesystem::path& dir,
                         const ColourTerminal& terminal);

// A scratch directory (the current directory while it lives) with SHOW.DAT
// holding `data` and the bound player whose trailer names `trailer_name`.
struct ShowDir {
  explicit ShowDir(const std::vector<uint8_t>& data, const std::string& trailer_name = "SHOW.DAT");
  PtyOptions Options(bool truecolor) const { return PlayerOptions(program, dir.path(), truecolor); }
  PtyOptions Options(const ColourTerminal& terminal) const {
    return PlayerOptions(program, dir.path(), terminal);
  }

  testing::ScratchDir dir;
  std::filesystem::path program;
};

// What a person must see for a code page 437 byte; 0 for the two bytes shown
// blank (00h and FFh).
char32_t Cp437Glyph(uint8_t byte);
// A second glyph that some fonts and tables use for the same byte (0 if none).
char32_t Cp437Alternate(uint8_t byte);

// The 16 text colours of the standard VGA palette, in 8 bits a component.
Rgb VgaTextColour(int colour);
// The xterm 256-colour palette beyond the 16 system colours (16-255), whose
// values do not vary between terminals.
Rgb Xterm256Colour(int index);
// The squared distance from `want` to the nearest colour of 16-255.
int NearestXterm256Distance(const Rgb& want);
int SquaredDistance(const Rgb& a, const Rgb& b);

// The row's first 80 cells as text, every blank cell as a space.
std::string VisibleRow(const VtermScreen& screen, int row);

// Checks a cell's colours: the exact RGB in 24-bit mode; in 256-colour mode
// an index from 16-255 that is as near to `want` as any.
::testing::AssertionResult ColourIs(const CellColour& got, const Rgb& want, bool truecolor);

// After the player has ended: cursor visible, no alternate screen, no mouse
// reporting, cursor keys in normal mode, the line settings as before the
// start, everything from the cursor on blank in the terminal's own
// background, and a character written after the end shows the terminal's
// default colours. The last check writes that character at the cursor, as a shell
// prompt would, so look at the screen's picture first.
::testing::AssertionResult TerminalRestored(PtySession& session);

// Nothing but the player's own control sequences reached the terminal: its
// raw output holds only glyphs and the front end's sequences (ForeignOutput),
// and, played again piece by piece, the emulator saw no bell, title, palette
// change, cursor shape or blink, reverse video, mouse, alternate screen,
// resize or scroll, no sequence it did not know, and answered no query —
// except what the front end's own pieces do: the start-up queries are
// answered, the palette and cursor shape are set, lines deleted at the top
// of a scroll region count as scrolled off, the keyboard flag is unknown.
::testing::AssertionResult NoForeignControls(const PtySession& session);

// The whole terminal blank in its own background, with no trace of the text
// it held before: what a player that cleared its screen on the way out
// leaves.
::testing::AssertionResult ErasedInTerminalColours(const VtermScreen& screen);

}  // namespace cellshow::e2e
