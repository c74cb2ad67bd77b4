/*
 * Prepares a presentation for an end-to-end test and judges what the terminal holds after the
 * player has run. Picture bytes go through the data file builder into SHOW.DAT, a copy of the
 * player gets the file's name appended, and PlayerOptions turns that copy into the settings of a
 * terminal session. The checks then read the session's emulator and raw output and return
 * assertion results that say what differs. NoForeignControls replays the output in an emulator of
 * its own, but TerminalRestored types into the session's screen, so a test looks at the picture
 * before calling it.
 */
#include "tests/e2e/player_fixture.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <climits>
#include <fstream>
#include <stdexcept>

#include "authoring/datafile/data_file_builder.h"
#include "tests/e2e/raw_output.h"

namespace cellshow::e2e {
namespace {

// Code page 437 as printed: the graphic glyphs for the control codes, ASCII,
// then the accented letters, box drawing and symbols of the upper half.
constexpr std::array<char32_t, 256> kCp437 = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  // 20
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  // 28
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 30
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  // 38
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 40
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  // 48
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 50
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  // 58
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 60
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  // 68
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 70
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,  // 78
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x0000,  // F8
};

// Written 0xRRGGBB and indexed by the colour number of a PC text attribute, where 1 is blue and 4
// is red, the reverse of the ANSI order. Entry 6 is brown, with half the green that a plain dark
// yellow would have.
constexpr std::array<uint32_t, 16> kVgaTextColours = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// Text the terminal shows before the player starts: a test can see that the
// player's screen covers it.
std::string EarlierShellOutput(int rows, int cols) {
  std::string out;
  for (int row = 0; row < rows; ++row) {
    out += std::string(static_cast<size_t>(cols), 'x');
    // No line break after the last row: it would scroll the screen and leave a blank row at the
    // bottom.
    if (row + 1 < rows) out += "\r\n";
  }
  // The cursor goes home, so the player starts at the top left of a full screen.
  return out + "\033[H";
}

}  // namespace

// Cells lie as in PC text memory, character byte then attribute byte, row after row: 25 rows of 80
// columns make 4000 bytes.
Cells BlankCells(int rows, uint8_t attr) {
  Cells cells;
  for (int i = 0; i < rows * kScreenColumns; ++i) {
    cells.push_back(' ');
    cells.push_back(attr);
  }
  return cells;
}

// Column and row count from 1. Text past column 80 is cut off, not wrapped, and writing stops at
// the end of the cells, so a picture of fewer rows never grows.
void PutText(Cells& cells, int column, int row, std::string_view text, uint8_t attr) {
  for (size_t i = 0; i < text.size() && column + static_cast<int>(i) <= kScreenColumns; ++i) {
    // A row takes 160 bytes, two for each of 80 columns: column 3 of row 2 is at 1 * 160 + 2 * 2 =
    // 164.
    const size_t at = static_cast<size_t>((row - 1) * 160 + (column - 1 + static_cast<int>(i)) * 2);
    if (at + 1 >= cells.size()) return;
    cells[at] = static_cast<uint8_t>(text[i]);
    cells[at + 1] = attr;
  }
}

// Both labels put one character on each side of the text, so each covers the other completely when
// the selection moves. Tests tell the selected item by its angle brackets, as in ">Open page<".
ItemRecord MenuLabel(const std::string& text, uint8_t row, ItemAction action) {
  ItemRecord item;
  item.SetLabelNormal("|07 " + text + " ");
  item.SetLabelSelected("|15|B1>" + text + "<");
  item.SetLabelCol(30);
  item.SetLabelRow(row);
  item.SetAction(action);
  return item;
}

std::vector<uint8_t> IntroOnlyShow(const Cells& picture, uint8_t cursor_visible,
                                   uint8_t bright_back) {
  DataFileBuilder builder;
  builder.config().SetCursorVisible(cursor_visible);
  builder.config().SetBrightBack(bright_back);
  // The intro refers to the picture by the value AddPicture returns, so the picture has to be
  // added first.
  builder.SetIntro(builder.AddPicture(picture));
  return builder.Build();
}

// The data is written as SHOW.DAT whatever the trailer says. Another trailer_name binds the player
// to a file that this constructor does not write.
ShowDir::ShowDir(const std::vector<uint8_t>& data, const std::string& trailer_name) {
  testing::WriteFile(dir / "SHOW.DAT", data);
  program = BindPlayer(dir.path(), trailer_name);
}

std::filesystem::path BindPlayer(const std::filesystem::path& dir,
                                 const std::string& trailer_name) {
  return BindPlayer(dir, trailer_name, CELLSHOW_PLAYER);
}

// Copies the whole player and appends the trailer, leaving the player's own bytes as they were.
// The name of the copy is fixed, so binding again in the same directory yields the same path, as
// when a test swaps in a different player.
std::filesystem::path BindPlayer(const std::filesystem::path& dir, const std::string& trailer_name,
                                 const std::filesystem::path& player) {
  std::vector<uint8_t> program = testing::ReadFile(player);
  const std::vector<uint8_t> trailer = testing::NameTrailer(trailer_name);
  program.insert(program.end(), trailer.begin(), trailer.end());
  const auto path = dir / "show-player";
  testing::WriteFile(path, program);
  // The copy is made from bytes alone and does not inherit the player's mode; without the execute
  // bit it could not be started.
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  return path;
}

PtyOptions PlayerOptions(const std::filesystem::path& program, const std::filesystem::path& dir,
                         bool truecolor) {
  PtyOptions options;
  // No arguments are passed: which presentation to play comes from the trailer in the program
  // itself.
  options.argv = {program.string()};
  options.cwd = dir;
  options.env = TerminalEnvironment(truecolor);
  // Filled for the size the options have at this point. A test that changes rows or cols
  // afterwards has to fill this again if the text is to cover the whole terminal.
  options.screen_before = EarlierShellOutput(options.rows, options.cols);
  return options;
}

PtyOptions PlayerOptions(const std::filesystem::path& program, const std::filesystem::path& dir,
                         const ColourTerminal& terminal) {
  // The environment tells the player one thing about colour and the emulator's answer to a query
  // another; the two are set apart so that a test can make them disagree.
  PtyOptions options = PlayerOptions(program, dir, terminal.colorterm);
  options.sgr_report = terminal.sgr_report;
  return options;
}

// GoogleTest finds this by argument-dependent lookup and names the terminal in its listings
// instead of dumping bytes.
void PrintTo(const ColourTerminal& terminal, std::ostream* out) { *out << terminal.name; }

// A byte always fits the 256 entries. 0x00 and 0xFF give 0 rather than a code point, so a caller
// has to treat them as blanks.
char32_t Cp437Glyph(uint8_t byte) { return kCp437[byte]; }

// A second code point that is accepted for bytes whose glyph can be read as either of two
// characters. 0 means there is none, so test for it before comparing.
char32_t Cp437Alternate(uint8_t byte) {
  switch (byte) {
    case 0xE1:
      return 0x03B2;  // beta for the sharp s
    case 0xE6:
      return 0x03BC;  // Greek mu for the micro sign
    case 0xED:
      return 0x03D5;  // the other phi
    case 0xEE:
      return 0x2208;  // element-of for epsilon
    default:
      return 0;
  }
}

Rgb VgaTextColour(int colour) {
  // at() throws for a number outside 0 to 15; a negative one becomes a huge index and throws too.
  return RgbFromHex(kVgaTextColours.at(static_cast<size_t>(colour)));
}

Rgb Xterm256Colour(int index) {
  // The first 16 entries differ from terminal to terminal, so there is no fixed colour to return
  // for them.
  if (index < 16 || index > 255) throw std::out_of_range("not a fixed xterm colour");
  if (index >= 232) {
    // The grey ramp climbs in steps of 10, from 8 at index 232 to 238 at index 255.
    const auto level = static_cast<uint8_t>(8 + (index - 232) * 10);
    return Rgb{level, level, level};
  }
  constexpr std::array<uint8_t, 6> kLevels = {0, 95, 135, 175, 215, 255};
  const int cube = index - 16;
  // The cube index is a three-digit number in base 6, red first: index 100 gives 84 = 2 * 36 + 2 *
  // 6 + 0, hence levels 135, 135, 0.
  return Rgb{kLevels[static_cast<size_t>(cube / 36)], kLevels[static_cast<size_t>(cube / 6 % 6)],
             kLevels[static_cast<size_t>(cube % 6)]};
}

int SquaredDistance(const Rgb& a, const Rgb& b) {
  const int r = a.red - b.red;
  const int g = a.green - b.green;
  const int bl = a.blue - b.blue;
  return r * r + g * g + bl * bl;
}

// Gives the smallest distance and not the index that has it, so that ColourIs accepts either of
// two entries that are equally near. For dark grey 0x555555 it is 27, from level 88 at index 240.
int NearestXterm256Distance(const Rgb& want) {
  int best = INT_MAX;
  for (int i = 16; i < 256; ++i) best = std::min(best, SquaredDistance(Xterm256Colour(i), want));
  return best;
}

// The row counts from 0, and only the PC's 80 columns are read. Trailing blanks stay in. The text
// is UTF-8, so a byte position found in it is not a column once a glyph beyond ASCII comes before.
std::string VisibleRow(const VtermScreen& screen, int row) {
  std::string text;
  for (int col = 0; col < kScreenColumns; ++col) {
    const Cell cell = screen.CellAt(row, col);
    text += cell.IsBlank() ? std::string(" ") : Utf8(cell.code_point);
  }
  return text;
}

::testing::AssertionResult ColourIs(const CellColour& got, const Rgb& want, bool truecolor) {
  if (got.is_default) {
    return ::testing::AssertionFailure()
           << "the terminal's default colour, wanted " << ToString(want);
  }
  if (truecolor) {
    // A negative index marks a colour given directly. A palette entry fails even if its RGB
    // matches here, since the user's terminal may show that entry differently.
    if (got.index >= 0) {
      return ::testing::AssertionFailure()
             << "palette index " << got.index << ", wanted 24-bit " << ToString(want);
    }
    if (got.rgb != want) {
      return ::testing::AssertionFailure() << ToString(got.rgb) << ", wanted " << ToString(want);
    }
    return ::testing::AssertionSuccess();
  }
  // The 16 system colours look different in every terminal; the nearest
  // colour must come from the fixed part of the palette.
  if (got.index < 16) {
    return ::testing::AssertionFailure()
           << (got.index < 0 ? std::string("24-bit ") + ToString(got.rgb)
                             : "system colour " + std::to_string(got.index))
           << " without truecolor, wanted the nearest of xterm 16-255 to " << ToString(want);
  }
  // For blue 0x0000AA, index 19 (0, 0, 175) is 25 away and passes; index 18 (0, 0, 135) is 1225
  // away and fails.
  const int distance = SquaredDistance(Xterm256Colour(got.index), want);
  if (distance != NearestXterm256Distance(want)) {
    return ::testing::AssertionFailure()
           << "index " << got.index << " (" << ToString(Xterm256Colour(got.index))
           << ") is not the nearest to " << ToString(want) << ": squared distance " << distance
           << " against " << NearestXterm256Distance(want);
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult TerminalRestored(PtySession& session) {
  VtermScreen& screen = session.screen();
  if (!screen.cursor_visible()) {
    return ::testing::AssertionFailure() << "the cursor was left hidden\n" << screen.Dump();
  }
  if (screen.alt_screen()) {
    return ::testing::AssertionFailure() << "the alternate screen was left on\n" << screen.Dump();
  }
  if (screen.mouse_mode() != 0) {
    return ::testing::AssertionFailure()
           << "mouse reporting was left on (" << screen.mouse_mode() << ")";
  }
  // Drops answers left from the player's run, so that the next reply holds the key press alone. In
  // application mode the key would send ESC O A instead.
  screen.TakeReplies();
  screen.PressUpArrow();
  const std::string up = screen.TakeReplies();
  if (up != "\033[A") {
    return ::testing::AssertionFailure() << "the cursor keys were left in application mode";
  }
  const LineSettings now = session.CurrentSettings();
  if (now != session.initial_settings()) {
    return ::testing::AssertionFailure() << "line settings" << now.Describe() << ", before"
                                         << session.initial_settings().Describe();
  }
  // Kept before the probes below move the cursor; the prompt is expected exactly here.
  const CursorPos at = screen.Cursor();
  // Where the prompt comes, and everything below it: blank, in the
  // terminal's own background.
  for (int row = at.row; row < screen.rows(); ++row) {
    for (int col = row == at.row ? at.col : 0; col < screen.cols(); ++col) {
      const Cell cell = screen.CellAt(row, col);
      if (!cell.IsBlank() || !cell.bg.is_default) {
        return ::testing::AssertionFailure()
               << "row " << row << ", column " << col << " (at or after the prompt) is not blank "
               << "in the terminal's background\n" << screen.Dump();
      }
    }
  }
  // Auto-wrap: two characters at the right margin of a row below the PC's
  // screen; the second goes to the next row only when wrapping is on.
  const int probe_row = std::min(kScreenRows + 1, screen.rows() - 2);
  // Screen rows count from 0 here and from 1 in the escape sequence. On a 30-row terminal the
  // probe row is min(26, 28) = 26, and the second character should land on row 27. The rows - 2
  // bound leaves a row underneath on a small terminal, so the wrap does not scroll.
  screen.Feed("\033[" + std::to_string(probe_row + 1) + ";" + std::to_string(screen.cols()) +
              "H<>");
  const bool wraps = screen.CellAt(probe_row + 1, 0).code_point == U'>';
  // Back to the saved position before anything is returned, since the prompt check reads the cell
  // there.
  screen.Feed("\033[" + std::to_string(at.row + 1) + ";" + std::to_string(at.col + 1) + "H");
  if (!wraps) {
    return ::testing::AssertionFailure() << "auto-wrap was left off";
  }
  // A prompt at the cursor, in whatever colours the player left set.
  screen.Feed("$");
  const Cell prompt = screen.CellAt(at.row, at.col);
  if (prompt.code_point != U'$' || !prompt.fg.is_default || !prompt.bg.is_default || prompt.blink ||
      prompt.bold || prompt.reverse) {
    return ::testing::AssertionFailure()
           << "text written after the end is not in the terminal's default colours: fg "
           << (prompt.fg.is_default ? "default" : ToString(prompt.fg.rgb)) << ", bg "
           << (prompt.bg.is_default ? "default" : ToString(prompt.bg.rgb))
           << (prompt.blink ? ", blinking" : "") << "\n"
           << screen.Dump();
  }
  return ::testing::AssertionSuccess();
}

namespace {

// What the player's own sequences of each kind may do to the emulator's
// counters; nothing else may move them.
void ForgiveOwnEffects(PieceKind kind, Tally& effect) {
  // Only the counters listed for a kind are cleared. The rest stay in the effect and are reported,
  // so a bell rung during a probe still counts.
  switch (kind) {
    case PieceKind::kProbe:
      // The answers, the queries the emulator does not know, and the
      // palette entry asked after.
      effect.reply_bytes = 0;
      effect.unrecognised_chars = 0;
      effect.palette_changes = 0;
      break;
    case PieceKind::kCursorShape:
      effect.property_sets[VTERM_PROP_CURSORSHAPE] = 0;
      effect.property_sets[VTERM_PROP_CURSORBLINK] = 0;
      break;
    case PieceKind::kPalette:
      effect.palette_changes = 0;
      effect.unrecognised_chars = 0;
      break;
    case PieceKind::kKeyboardFlags:
      effect.unrecognised_chars = 0;
      break;
    case PieceKind::kLinesMoved:
      // The emulator counts the lines deleted at the top of a region as
      // scrolled off; a terminal keeps no scroll-back of them.
      effect.scrolled_off_lines = 0;
      break;
    case PieceKind::kText:
    case PieceKind::kSequence:
    case PieceKind::kForeign:
      break;
  }
}

// These must be the kinds for which ForgiveOwnEffects clears nothing. NoForeignControls feeds runs
// of them together and forgives by the first piece's kind alone, so a kind with effects of its own
// would be judged wrongly inside a run.
bool MayDoNothing(PieceKind kind) {
  return kind == PieceKind::kText || kind == PieceKind::kSequence || kind == PieceKind::kForeign;
}

// A counter added to Tally needs a line here and in AddTo, and a place in the report of
// NoForeignControls, or its changes go unnoticed.
Tally Difference(const Tally& after, const Tally& before) {
  Tally d;
  d.bells = after.bells - before.bells;
  d.title_changes = after.title_changes - before.title_changes;
  d.resizes = after.resizes - before.resizes;
  d.scrolled_off_lines = after.scrolled_off_lines - before.scrolled_off_lines;
  d.palette_changes = after.palette_changes - before.palette_changes;
  d.reply_bytes = after.reply_bytes - before.reply_bytes;
  for (size_t i = 0; i < d.property_sets.size(); ++i) {
    d.property_sets[i] = after.property_sets[i] - before.property_sets[i];
  }
  d.unrecognised_chars = after.unrecognised_chars - before.unrecognised_chars;
  return d;
}

void AddTo(Tally& sum, const Tally& more) {
  sum.bells += more.bells;
  sum.title_changes += more.title_changes;
  sum.resizes += more.resizes;
  sum.scrolled_off_lines += more.scrolled_off_lines;
  sum.palette_changes += more.palette_changes;
  sum.reply_bytes += more.reply_bytes;
  for (size_t i = 0; i < sum.property_sets.size(); ++i) {
    sum.property_sets[i] += more.property_sets[i];
  }
}

}  // namespace

::testing::AssertionResult NoForeignControls(const PtySession& session) {
  const VtermScreen& screen = session.screen();
  // The output again, piece by piece, through an emulator of the same size:
  // each piece's effect on the counters is its own.
  VtermScreen replay(screen.rows(), screen.cols());
  Tally unexplained;
  std::string unknown;
  const std::string_view raw_output = session.raw();
  const std::vector<OutputPiece> pieces = SplitOutput(raw_output);
  for (size_t i = 0; i < pieces.size();) {
    // Pieces that may do nothing go in together: the emulator loses a string
    // whose start and end come in different writes, and a foreign one must
    // not slip through that way.
    size_t end = i + 1;
    if (MayDoNothing(pieces[i].kind)) {
      while (end < pieces.size() && MayDoNothing(pieces[end].kind)) ++end;
    }
    // The run is one stretch of the raw output: pieces of 5 bytes at offset 10 and 3 bytes at 15
    // are fed as bytes 10 up to 18.
    const size_t from = pieces[i].offset;
    const size_t to = pieces[end - 1].offset + pieces[end - 1].bytes.size();
    const Tally before = replay.tally();
    replay.Feed(raw_output.substr(from, to - from));
    Tally effect = Difference(replay.tally(), before);
    ForgiveOwnEffects(pieces[i].kind, effect);
    AddTo(unexplained, effect);
    if (effect.unrecognised_chars != 0) {
      // The emulator's log of unknown characters keeps growing, so the count before the feed is
      // where this run's part starts. Forgiven characters have been set to 0 by now and are not
      // quoted.
      unknown += replay.unrecognised().substr(before.unrecognised_chars, effect.unrecognised_chars);
    }
    i = end;
  }
  std::string found;
  auto count = [&](size_t n, const char* what) {
    if (n != 0) found += std::string(what) + " " + std::to_string(n) + "; ";
  };
  count(static_cast<size_t>(unexplained.bells), "bells");
  count(static_cast<size_t>(unexplained.title_changes), "title changes");
  count(static_cast<size_t>(unexplained.palette_changes), "palette changes");
  count(static_cast<size_t>(unexplained.resizes), "resizes");
  count(static_cast<size_t>(unexplained.scrolled_off_lines), "lines scrolled off");
  count(unexplained.reply_bytes, "bytes answered to queries");
  // The cursor's visibility is the player's to set; no other property is.
  for (const auto& [prop, name] : {std::pair{VTERM_PROP_CURSORBLINK, "cursor blink sets"},
                                   std::pair{VTERM_PROP_CURSORSHAPE, "cursor shape sets"},
                                   std::pair{VTERM_PROP_ALTSCREEN, "alternate screen sets"},
                                   std::pair{VTERM_PROP_REVERSE, "reverse video sets"},
                                   std::pair{VTERM_PROP_MOUSE, "mouse mode sets"}}) {
    // Sets are counted, not the final state: an alternate screen switched on and off again is
    // reported here, though TerminalRestored would find nothing left on.
    count(static_cast<size_t>(unexplained.property_sets[static_cast<size_t>(prop)]), name);
  }
  if (!unknown.empty()) found += "sequences the emulator did not know: " + unknown;
  // A second look, at the bytes themselves, that does not depend on what the emulator counts.
  const std::string raw = ForeignOutput(session.raw());
  if (!raw.empty()) found += "in the raw output: " + raw;
  if (found.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << found << "\n" << screen.Dump();
}

::testing::AssertionResult ErasedInTerminalColours(const VtermScreen& screen) {
  for (int row = 0; row < screen.rows(); ++row) {
    for (int col = 0; col < screen.cols(); ++col) {
      const Cell cell = screen.CellAt(row, col);
      // Covers the whole terminal, not just the PC's 80 x 25 cells. A space on an explicitly set
      // black background fails even where it looks the same as the default.
      if (!cell.IsBlank() || !cell.bg.is_default) {
        return ::testing::AssertionFailure()
               << "cell at row " << row << " col " << col
               << " is not a blank in the terminal's background\n"
               << screen.Dump();
      }
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace cellshow::e2e
