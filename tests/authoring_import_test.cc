// Pictures as the scene's editors and today's editors save them: 256-colour
// and 24-bit SGR, UTF-8 art, full lines before a line break, erasures,
// backspace, binary art with a SAUCE record and other widths, code page 437
// text, decomposed accents. One table: the input, the options, the cells
// that must come out, and the warnings, in the order they must come.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "authoring/base/tool_error.h"
#include "authoring/pictures/colour_match.h"
#include "authoring/pictures/picture.h"

namespace cellshow {
namespace {

// A view, not a copy: text must outlive it. A temporary passed inside a call lives until the full
// expression ends, and size() keeps NUL bytes that a C string would lose.
std::span<const uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

const std::string kCsi = "\x1b[";

// A SAUCE record: data type, file type, width, lines, flags, font name.
std::string Sauce(uint8_t data_type, uint8_t file_type, uint16_t width, uint16_t lines,
                  uint8_t flags = 0, const std::string& font = "") {
  // Builds the 128 bytes of a SAUCE record: 7 of ID and version, 75 of title, author and group, 8
  // of date, 4 of file size, 2 type bytes, 4 of width and lines, 4 more for type fields, the
  // comment count, the flags and a 22-byte font name. A wrong length anywhere shifts the later
  // fields and the record's start, which readers find by counting back from the end of the file.
  std::string record = "SAUCE00";
  record += std::string(35 + 20 + 20, ' ') + "20240101";
  record += std::string(4, '\0');
  record += static_cast<char>(data_type);
  // For binary art, data type 5, this byte is half the width: 40 stands for 80 columns and 10 for
  // 20. The rows of 20 cells in the table are therefore padded to 80 with blanks.
  record += static_cast<char>(file_type);
  // Low byte first: a width of 80 is written as 50h 00h.
  record += static_cast<char>(width & 0xFF);
  record += static_cast<char>(width >> 8);
  record += static_cast<char>(lines & 0xFF);
  record += static_cast<char>(lines >> 8);
  record += std::string(4, '\0');
  record += '\0';
  record += static_cast<char>(flags);
  std::string name = font;
  name.resize(22, '\0');
  return record + name;
}

// `columns` cells of a binary row: character 'a' + column, attribute 1Fh.
std::string BinRow(int columns) {
  std::string row;
  for (int c = 0; c < columns; ++c) {
    // The letters wrap after z: column 80 is c = 79, and 79 % 26 is 1, so it holds 'b'.
    row += static_cast<char>('a' + c % 26);
    row += '\x1F';
  }
  return row;
}

// `count` lines as programs that write for terminals end them: 80
// characters, a colour reset, a line break.
std::string TerminalLines(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += std::string(80, 'x') + "\x1b[0m\r\n";
  return text;
}

struct Cell {
  int column;  // 1-based
  int row;
  uint8_t character;
  // Text colour in the low four bits, background in the next three, blink in bit 7. ANSI and the
  // PC number the colours differently: SGR red 1 is PC 4 and SGR blue 4 is PC 1, so red on blue
  // gives 14h.
  uint8_t attribute;
};

// The row count must match exactly and so must the number of warnings, so an empty list means none
// may come. The cells are a sample: only the positions listed are compared.
struct ImportCase {
  const char* name;
  PictureDecoder decoder;
  std::string input;
  PictureOptions options;
  int rows;
  std::vector<Cell> cells;
  // Each warning must hold its text, and they must come in this order.
  std::vector<std::string> warnings;
};

// GoogleTest finds this by argument lookup and prints the row's name instead of the raw bytes of
// the struct.
void PrintTo(const ImportCase& c, std::ostream* out) { *out << c.name; }

// Starts from the defaults, so a row states only the option it changes.
PictureOptions With(void (*set)(PictureOptions&)) {
  PictureOptions options;
  set(options);
  return options;
}

const std::vector<ImportCase>& Cases() {
  static const std::vector<ImportCase> cases = {
      // Colours past the 16: read as their parameters, never as blink.
      {"256 colours: 203 is light red, not blink", DecodeAnsiPicture, kCsi + "38;5;203mR", {}, 1,
       {{1, 1, 'R', 0x0C}}, {"line 1: 256-colour or 24-bit colours were mapped"}},
      {"256 colours with colons", DecodeAnsiPicture, kCsi + "38:5:63mB", {}, 1,
       {{1, 1, 'B', 0x09}}, {"mapped"}},
      {"256-colour background", DecodeAnsiPicture, kCsi + "48;5;22mG", {}, 1,
       {{1, 1, 'G', 0x27}}, {"mapped"}},
      {"256 colours below 16 are the text colours, unmapped", DecodeAnsiPicture,
       kCsi + "38;5;1;48;5;4mX", {}, 1, {{1, 1, 'X', 0x14}}, {}},
      {"24-bit colour", DecodeAnsiPicture, kCsi + "38;2;255;255;0mY", {}, 1,
       {{1, 1, 'Y', 0x0E}}, {"mapped"}},
      {"24-bit colour with colons and a colour space", DecodeAnsiPicture,
       kCsi + "48:2::0:0:170mZ", {}, 1, {{1, 1, 'Z', 0x17}}, {"mapped"}},
      {"parameters after a 24-bit colour still count", DecodeAnsiPicture,
       kCsi + "38;2;0;0;0;5mK", {}, 1, {{1, 1, 'K', 0x80}}, {"mapped"}},
      {"mapped once per picture", DecodeAnsiPicture,
       kCsi + "38;5;100mA\n" + kCsi + "38;5;200mB", {}, 2, {{1, 2, 'B', 0x0D}},
       {"line 1: 256-colour or 24-bit colours were mapped to the nearest of the 16 text colours "
        "(and 1 more colour like it)"}},
      // UTF-8 art.
      {"utf-8 art is found and mapped", DecodeAnsiPicture, "\xE2\x96\x88\xE2\x95\x90", {}, 1,
       {{1, 1, 0xDB, 0x07}, {2, 1, 0xCD, 0x07}}, {}},
      {"code page 437 art stays code page 437", DecodeAnsiPicture, "\xDB\xCD", {}, 1,
       {{1, 1, 0xDB, 0x07}, {2, 1, 0xCD, 0x07}}, {}},
      {"code page 437 art whose bytes are also UTF-8 of two-byte characters",
       DecodeAnsiPicture, "\xDB\xB2\xDB\xB2 \xC3\xB3", {}, 1,
       {{1, 1, 0xDB, 0x07}, {2, 1, 0xB2, 0x07}, {6, 1, 0xC3, 0x07}, {7, 1, 0xB3, 0x07}}, {}},
      {"two-byte UTF-8 that code page 437 has is UTF-8", DecodeAnsiPicture, "caf\xC3\xA9 \xC3\xBC",
       {}, 1, {{4, 1, 0x82, 0x07}, {5, 1, ' ', 0x07}, {6, 1, 0x81, 0x07}}, {}},
      {"encoding = cp437 overrides the guess", DecodeAnsiPicture, "\xC3\xA9",
       With([](PictureOptions& o) { o.encoding = TextEncoding::kCp437; }), 1,
       {{1, 1, 0xC3, 0x07}, {2, 1, 0xA9, 0x07}}, {}},
      {"a SAUCE font name says UTF-8", DecodeAnsiPicture,
       "a\x1a" + Sauce(1, 1, 80, 0, 0, "UTF-8"), {}, 1, {{1, 1, 'a', 0x07}}, {}},
      {"utf-8 decomposed accent composes", DecodeAnsiPicture, "e\xCC\x81!", {}, 1,
       {{1, 1, 0x82, 0x07}, {2, 1, '!', 0x07}}, {}},
      // Full lines.
      {"a full line then CR LF leaves an empty row, with a warning", DecodeAnsiPicture,
       "x\r\n" + std::string(80, 'f') + "\r\nN", {}, 4, {{1, 4, 'N', 0x07}, {1, 3, ' ', 0x07}},
       {"line 2: the line fills all 80 columns and the line break after it leaves an empty row"}},
      {"wrap = deferred: a full line then CR LF takes one row", DecodeAnsiPicture,
       std::string(80, 'f') + "\r\nN",
       With([](PictureOptions& o) { o.wrap = WrapRule::kDeferred; }), 2, {{1, 2, 'N', 0x07}},
       {}},
      {"wrap = deferred: the next character still wraps", DecodeAnsiPicture,
       std::string(80, 'f') + "W", With([](PictureOptions& o) { o.wrap = WrapRule::kDeferred; }),
       2, {{1, 2, 'W', 0x07}, {80, 1, 'f', 0x07}}, {}},
      {"ESC[?7l: no wrap, the last column is overwritten", DecodeAnsiPicture,
       kCsi + "?7l" + std::string(79, 'f') + "AB" + kCsi + "?7hCD", {}, 2,
       {{80, 1, 'C', 0x07}, {1, 2, 'D', 0x07}}, {}},
      // Art written for terminals ends every line with a colour reset.
      {"terminal art: full lines ended after a reset take one row each, with a note",
       DecodeAnsiPicture, TerminalLines(3), {}, 3,
       {{80, 1, 'x', 0x07}, {1, 2, 'x', 0x07}, {80, 3, 'x', 0x07}},
       {"line 1: every line that fills all 80 columns ends with a line break and there is no "
        "SAUCE record, as programs write for terminals: read with wrap = \"deferred\""}},
      {"terminal art with a SAUCE record keeps the scene's rule, and the warning",
       DecodeAnsiPicture, TerminalLines(3) + "\x1a" + Sauce(1, 1, 80, 0), {}, 5,
       {{80, 1, 'x', 0x07}, {1, 2, ' ', 0x07}, {1, 3, 'x', 0x07}, {1, 4, ' ', 0x07}},
       {"line 1: the line fills all 80 columns and the line break after it leaves an empty row, "
        "as the scene's viewers show it; wrap = \"deferred\" leaves none (and 2 more lines like "
        "it)"}},
      {"wrap = immediate keeps the scene's rule for terminal art, with no warning (asked for)",
       DecodeAnsiPicture, TerminalLines(3),
       With([](PictureOptions& o) { o.wrap = WrapRule::kImmediate; }), 5,
       {{1, 2, ' ', 0x07}, {1, 5, 'x', 0x07}}, {}},
      {"a full line that runs on keeps the scene's rule", DecodeAnsiPicture,
       std::string(80, 'x') + "\r\n" + std::string(80, 'y') + "z\r\n" + std::string(80, 'w') +
           "\r\n",
       {}, 5, {{1, 2, ' ', 0x07}, {1, 3, 'y', 0x07}, {1, 4, 'z', 0x07}, {80, 5, 'w', 0x07}},
       {"line 1: the line fills all 80 columns and the line break after it leaves an empty row, "
        "as the scene's viewers show it; wrap = \"deferred\" leaves none (and 1 more line like "
        "it)"}},
      {"one full line, a colour code, then a break: the empty row is warned of",
       DecodeAnsiPicture, "x\r\n" + std::string(80, 'f') + kCsi + "0m\r\nN", {}, 4,
       {{1, 3, ' ', 0x07}, {1, 4, 'N', 0x07}},
       {"line 2: the line fills all 80 columns and the line break after it leaves an empty row"}},
      {"wrap = deferred: a colour code before the next character leaves the wrap waiting",
       DecodeAnsiPicture, std::string(80, 'f') + kCsi + "31mW",
       With([](PictureOptions& o) { o.wrap = WrapRule::kDeferred; }), 2,
       {{80, 1, 'f', 0x07}, {1, 2, 'W', 0x04}}, {}},
      // Erasures and backspace.
      {"ESC[J erases to the end of the picture", DecodeAnsiPicture,
       "ABCD\r\nEFGH\x1b[1;3H" + kCsi + "J", {}, 2,
       {{2, 1, 'B', 0x07}, {3, 1, ' ', 0x07}, {1, 2, ' ', 0x07}}, {}},
      {"ESC[0J as ESC[J", DecodeAnsiPicture, "ABCD" + kCsi + "1;2H" + kCsi + "0J", {}, 1,
       {{1, 1, 'A', 0x07}, {2, 1, ' ', 0x07}}, {}},
      {"ESC[1J erases from the start to the cursor", DecodeAnsiPicture,
       "ABCD\r\nEFGH" + kCsi + "2;2H" + kCsi + "1J", {}, 2,
       {{4, 1, ' ', 0x07}, {2, 2, ' ', 0x07}, {3, 2, 'G', 0x07}}, {}},
      {"backspace moves the cursor back", DecodeAnsiPicture, "AB\bC", {}, 1,
       {{1, 1, 'A', 0x07}, {2, 1, 'C', 0x07}}, {}},
      {"backspace stops at column 1", DecodeAnsiPicture, "\b\bA", {}, 1, {{1, 1, 'A', 0x07}}, {}},
      // What is not understood is said, once, with its offset.
      {"unknown sequences are reported once each, in line order", DecodeAnsiPicture,
       "A" + kCsi + "3z\n" + kCsi + "4mB" + kCsi + "3z" + kCsi + "4m", {}, 2,
       {{1, 2, 'B', 0x07}},
       {"line 1, byte offset 1: ESC[3z is not a sequence pictures use, and was skipped (and 1 more time "
        "like it)",
        "line 2, byte offset 6: SGR 4 (in ESC[4m) has no cell attribute, and was skipped (and 1 more time "
        "like it)"}},
      {"a cut sequence is reported", DecodeAnsiPicture, "A" + kCsi + "12;3", {}, 1,
       {{1, 1, 'A', 0x07}}, {"line 1, byte offset 1: ESC[12;3 is cut off by the end of the file"}},
      {"hiding the cursor is nothing a picture keeps", DecodeAnsiPicture, kCsi + "?25lA", {}, 1,
       {{1, 1, 'A', 0x07}}, {}},
      // Binary art.
      {"bin with a SAUCE record: the record is not cells", DecodeBinPicture,
       BinRow(80) + "\x1a" + Sauce(5, 40, 0, 0), {}, 1, {{80, 1, 'a' + 79 % 26, 0x1F}}, {}},
      {"bin of 40 columns by SAUCE is padded", DecodeBinPicture,
       BinRow(20) + BinRow(20) + Sauce(5, 10, 0, 0), {}, 2,
       {{20, 2, 't', 0x1F}, {21, 2, ' ', 0x07}}, {}},
      {"bin of 160 columns is cut, with a warning", DecodeBinPicture,
       BinRow(160), With([](PictureOptions& o) { o.width = 160; }), 1,
       {{80, 1, 'a' + 79 % 26, 0x1F}}, {"is 160 columns wide; the columns after 80 are cut"}},
      {"bin keeps 1Ah cells", DecodeBinPicture, std::string(160, '\x1a'), {}, 1,
       {{80, 1, 0x1A, 0x1A}}, {}},
      // Code page 437 text and UTF-8 text.
      {"nfo: each byte its glyph, a full line takes one row", DecodeCp437TextPicture,
       std::string(80, '\xC4') + "\r\n\xB3x\x1a" "after", {}, 2,
       {{80, 1, 0xC4, 0x07}, {1, 2, 0xB3, 0x07}, {3, 2, ' ', 0x07}}, {}},
      {"txt is composed before it is mapped", DecodeTextPicture, "Cafe\xCC\x81 A\xCC\x8A", {}, 1,
       {{4, 1, 0x82, 0x07}, {6, 1, 0x8F, 0x07}, {7, 1, ' ', 0x07}}, {}},
      {"txt: the angstrom sign is A with a ring", DecodeTextPicture, "\xE2\x84\xAB", {}, 1,
       {{1, 1, 0x8F, 0x07}}, {}},
      // A SAUCE record added by an editor does not change the text's width.
      {"nfo of 80 columns with a SAUCE record: still 80 columns a row", DecodeCp437TextPicture,
       std::string(80, '\xC4') + "\r\n" + std::string(80, '\xCD') + "\r\n\x1a" +
           Sauce(1, 0, 80, 2),
       {}, 2, {{80, 1, 0xC4, 0x07}, {80, 2, 0xCD, 0x07}}, {}},
      {"asc of 80 columns, no last line end, a SAUCE record with comments", DecodeCp437TextPicture,
       std::string(80, 'x') + "\r\n" + std::string(80, 'y') + "\x1a" + "COMNT" +
           std::string(64, 'c') + Sauce(1, 0, 80, 2),
       {}, 2, {{80, 1, 'x', 0x07}, {1, 2, 'y', 0x07}, {80, 2, 'y', 0x07}}, {}},
      {"txt: U+25CB is the glyph of 09h, U+0009 a tab", DecodeTextPicture, "\xE2\x97\x8B\tx", {},
       1, {{1, 1, 0x09, 0x07}, {2, 1, ' ', 0x07}, {9, 1, 'x', 0x07}}, {}},
      {"txt: a screen dump keeps the glyphs of tab and line feed", DecodeTextPicture,
       "a\tb\nc" + std::string(75, ' ') + "\r\n", {}, 1,
       {{2, 1, 0x09, 0x07}, {4, 1, 0x0A, 0x07}, {5, 1, 'c', 0x07}}, {}},
      {"txt as cp437: a page exported with T", DecodeTextPicture,
       std::string(80, '\xDB') + "\r\n" + std::string(80, '\xB0') + "\r\n",
       With([](PictureOptions& o) { o.encoding = TextEncoding::kCp437; }), 2,
       {{80, 1, 0xDB, 0x07}, {1, 2, 0xB0, 0x07}}, {}},
  };
  return cases;
}

class Import : public ::testing::TestWithParam<ImportCase> {};

TEST_P(Import, GivesTheCellsAndWarnings) {
  const ImportCase& c = GetParam();
  const DecodedPicture picture = c.decoder(Bytes(c.input), c.options);
  // ASSERT, because the cell checks index into the rows and a missing row would put them past the
  // end.
  ASSERT_EQ(picture.Rows(), c.rows);
  for (const Cell& cell : c.cells) {
    // A row is 80 cells of 2 bytes, character then attribute: column 80 of row 2 is at 160 + 158 =
    // 318, its attribute at 319.
    const size_t at = static_cast<size_t>(cell.row - 1) * 160 + static_cast<size_t>(cell.column - 1) * 2;
    EXPECT_EQ(int{picture.cells[at]}, int{cell.character})
        << "character at column " << cell.column << ", row " << cell.row;
    EXPECT_EQ(int{picture.cells[at + 1]}, int{cell.attribute})
        << "attribute at column " << cell.column << ", row " << cell.row;
  }
  // Checked first so that the loop can index both lists, and so that an extra warning fails the
  // row.
  ASSERT_EQ(picture.warnings.size(), c.warnings.size()) << ::testing::PrintToString(picture.warnings);
  for (size_t i = 0; i < c.warnings.size(); ++i) {
    EXPECT_NE(picture.warnings[i].find(c.warnings[i]), std::string::npos)
        << "warning " << i << ": " << picture.warnings[i];
  }
}

INSTANTIATE_TEST_SUITE_P(Table, Import, ::testing::ValuesIn(Cases()), [](const auto& test) {
  std::string name = test.param.name;
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
});

TEST(Import, UnmappableUtf8SaysLineAndColumn) {
  try {
    DecodeAnsiPicture(Bytes("\xE2\x96\x88\n ab\xE2\x98\x83"), {});
    FAIL() << "a snowman was taken";
  } catch (const ToolError& error) {
    EXPECT_STREQ(error.what(), "line 2, column 4: U+2603 has no code page 437 character");
  }
}

// The line break that ends the last row a picture may have moves the cursor
// below it, but draws nothing there: the picture is whole. A character
// there is refused.
TEST(Import, TheLastRowMayEndWithALineBreak) {
  std::string art;
  for (int row = 0; row < kMaxPictureRows; ++row) art += "x\r\n";
  const DecodedPicture picture = DecodeAnsiPicture(Bytes(art), {});
  ASSERT_EQ(picture.Rows(), kMaxPictureRows);
  EXPECT_EQ(picture.cells[static_cast<size_t>(kMaxPictureRows - 1) * 160], 'x');
  try {
    DecodeAnsiPicture(Bytes(art + "y"), {});
    FAIL() << "a row past the last was drawn";
  } catch (const ToolError& error) {
    EXPECT_NE(std::string(error.what()).find("below row 200000"), std::string::npos)
        << error.what();
  }
}

// Read as UTF-8 on the evidence of a block, the file's two-byte character
// with no glyph is likely code page 437 art after all: the refusal says how
// it was read and what reads it the other way. A character code page 437
// bytes do not make by chance, or an encoding that was given, says nothing
// more.
TEST(Import, AGuessOfUtf8ThatMeetsNoGlyphNamesCp437) {
  struct Refusal {
    std::string input;
    PictureOptions options;
    std::string message;
  };
  PictureOptions utf8;
  utf8.encoding = TextEncoding::kUtf8;
  const Refusal refusals[] = {
      {"\xE2\x96\x88\xDB\xB2", {},
       "line 1, column 2: U+06F2 has no code page 437 character; the file was read as UTF-8, "
       "which its bytes also are: encoding = \"cp437\" reads each byte as its code page 437 "
       "glyph"},
      {"\xE2\x96\x88\xDB\xB2", utf8, "line 1, column 2: U+06F2 has no code page 437 character"},
      {"\xE2\x96\x88\xE2\x98\x83", {}, "line 1, column 2: U+2603 has no code page 437 character"},
  };
  for (const Refusal& refusal : refusals) {
    try {
      DecodeAnsiPicture(Bytes(refusal.input), refusal.options);
      ADD_FAILURE() << "taken: " << refusal.message;
    } catch (const ToolError& error) {
      EXPECT_EQ(std::string(error.what()), refusal.message);
    }
  }
  PictureOptions cp437;
  cp437.encoding = TextEncoding::kCp437;
  const DecodedPicture picture = DecodeAnsiPicture(Bytes("\xE2\x96\x88\xDB\xB2"), cp437);
  EXPECT_EQ(picture.cells[6], 0xDB);
}

// Which art sets bit 7 by a bright background colour (and so blinks where
// bright backgrounds are off), and which by a blink it asked for.
TEST(Import, BrightBackgroundColoursAreKnownFromBlinks) {
  const std::pair<std::string, bool> cases[] = {
      {kCsi + "104mX", true},
      {kCsi + "48;5;12mX", true},
      {kCsi + "48;2;255;255;255mX", true},
      {kCsi + "97;7mX", true},         // a bright foreground, reversed
      {kCsi + "44;1;7mX", false},      // bold stays in the foreground when reversed
      {kCsi + "5mX", false},           // a blink asked for
      {kCsi + "48;5;4mX", false},
      {kCsi + "104m" + kCsi + "0mX", false},  // nothing drawn in it
      {"X" + kCsi + "104m" + kCsi + "K", true},  // an erase in it
  };
  for (const auto& [input, bright] : cases) {
    EXPECT_EQ(DecodeAnsiPicture(Bytes(input), {}).bright_background_colours, bright)
        << ::testing::PrintToString(input);
  }
}

// Every entry of the 256-colour palette lands on the text colour nearest to
// it; the 16 text colours themselves land on themselves.
TEST(ColourMatch, TextColoursMapToThemselves) {
  for (int pc = 0; pc < 16; ++pc) {
    // Blue and red trade places between the two orders, bits 0 and 2: PC 1 is ANSI 4, PC 3 is ANSI
    // 6, and PC 12, light red, is ANSI 1 + 8 = 9.
    constexpr int kPcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    const int ansi = kPcToAnsi[pc % 8] + (pc >= 8 ? 8 : 0);
    EXPECT_EQ(NearestTextColour(Palette256Colour(ansi)), pc) << "text colour " << pc;
  }
  EXPECT_EQ(NearestTextColour({255, 255, 255}), 15);
  EXPECT_EQ(NearestTextColour({0, 0, 0}), 0);
  // Not one of the 16 colours itself: it must go to colour 6, AA5500h in the standard VGA palette,
  // where green is half of red, as it is here.
  EXPECT_EQ(NearestTextColour({128, 64, 0}), 6);  // brown, as the DAC has it
}

}  // namespace
}  // namespace cellshow
