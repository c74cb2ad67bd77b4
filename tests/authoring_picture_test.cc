/*
 * Checks the decoders that turn ANSI art, raw .bin cells and UTF-8 text into rows of 80 cells,
 * each cell a character byte and an attribute byte. Most checks hand a decoder the bytes of a
 * string, then ask a helper for the cell at a column and row and compare it. Tables carry the
 * small cases; separate tests cover SAUCE records, refusals and warnings. One .bin test works on
 * real files, since it reads cells again after decoding. The last tests cover fitting to a screen,
 * the choice of decoder by extension, and the mapping between code page 437 and Unicode.
 */
#include "authoring/pictures/picture.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "authoring/base/tool_error.h"
#include "authoring/base/unicode_text.h"
#include "authoring/pictures/sauce.h"
#include "platform/cp437.h"
#include "tests/support/player_harness.h"

namespace cellshow {
namespace {

// Returns a view, not a copy, so the string must live until the decoder returns. A temporary built
// in the call does, as it lasts to the end of the full expression; after that the tests read only
// the picture's own cells.
std::span<const uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

struct Cell {
  uint8_t character;
  uint8_t attribute;
  bool operator==(const Cell&) const = default;
};

// Lets googletest print a cell as {'G' 0x2} when a comparison fails. Without int{} the attribute
// would print as a character, and std::dec puts the stream back for whatever is printed next.
std::ostream& operator<<(std::ostream& out, const Cell& cell) {
  return out << "{'" << static_cast<char>(cell.character) << "' 0x" << std::hex
             << int{cell.attribute} << std::dec << "}";
}

// The cell at a 1-based column and row.
Cell At(const DecodedPicture& picture, int column, int row) {
  // Two bytes a cell and 160 a row: column 3 of row 2 is at 160 + 4 = 164.
  const size_t at = static_cast<size_t>(row - 1) * 160 + static_cast<size_t>(column - 1) * 2;
  // A cell beyond the picture comes back as {0, 0}, which no test here expects, so a picture that
  // is too short fails the comparison instead of being read past its end.
  if (at + 1 >= picture.cells.size()) return {0, 0};
  return {picture.cells[at], picture.cells[at + 1]};
}

// A SAUCE record for character art: width, lines, flags.
std::string Sauce(uint16_t width, uint16_t lines, uint8_t flags) {
  // The record is 128 bytes and its fields have fixed places, so a piece of another length would
  // shift all that follow. Counted from 0, the width is at 96, the lines at 98, the number of
  // comment lines at 104 and the flags at 105.
  std::string record = "SAUCE00";
  record += std::string(35 + 20 + 20, ' ') + "20240101";
  record += std::string(4, '\0');
  record += '\x01';  // character data
  record += '\x01';  // ANSI
  // Low byte first: a width of 100 goes in as 0x64 0x00.
  record += static_cast<char>(width & 0xFF);
  record += static_cast<char>(width >> 8);
  record += static_cast<char>(lines & 0xFF);
  record += static_cast<char>(lines >> 8);
  record += std::string(4, '\0');
  record += '\0';  // no comments
  // Bit 0 is the flag for iCE colours.
  record += static_cast<char>(flags);
  record += std::string(22, '\0');
  return record;
}

struct AnsiCase {
  const char* name;
  std::string input;
  int column;
  int row;
  Cell cell;
  int rows;  // rows of the picture
};

class AnsiImport : public ::testing::TestWithParam<AnsiCase> {};

TEST_P(AnsiImport, PutsTheCellWhereTheArtSays) {
  const AnsiCase& c = GetParam();
  const DecodedPicture picture = DecodeAnsiPicture(Bytes(c.input), {});
  EXPECT_EQ(At(picture, c.column, c.row), c.cell);
  EXPECT_EQ(picture.Rows(), c.rows);
  // Holds also when the art stops in the middle of a row, as the last row is filled up to 80
  // cells.
  EXPECT_EQ(picture.cells.size() % 160, 0u);
}

const std::string kEsc = "\x1b[";

// ANSI counts red as 1 and blue as 4, the attribute byte the other way round. So '33;41' is
// yellow, 3 stored as 6, on red, 1 stored as 4: 0x46. Bold adds 8 to the foreground and blink sets
// bit 7: '5;44' gives 0x80 + 0x10 + 7 = 0x97, the same byte as the bright background '104'. After
// 80 characters the cursor is already on the next row, so a CRLF there leaves row 2 empty. The
// literal before "CD" is split because a hex escape would take C and D as more digits.
INSTANTIATE_TEST_SUITE_P(
    Table, AnsiImport,
    ::testing::Values(
        AnsiCase{"plain", "AB", 2, 1, {'B', 0x07}, 1},
        AnsiCase{"foreground", kEsc + "32mG", 1, 1, {'G', 0x02}, 1},
        AnsiCase{"red is colour 4", kEsc + "31mR", 1, 1, {'R', 0x04}, 1},
        AnsiCase{"bold is a bright foreground", kEsc + "1;31mX", 1, 1, {'X', 0x0C}, 1},
        AnsiCase{"bold off", kEsc + "1m" + kEsc + "22mN", 1, 1, {'N', 0x07}, 1},
        AnsiCase{"background", kEsc + "33;41mZ", 1, 1, {'Z', 0x46}, 1},
        AnsiCase{"blink sets bit 7", kEsc + "5;44mY", 1, 1, {'Y', 0x97}, 1},
        AnsiCase{"bright background codes", kEsc + "104mb", 1, 1, {'b', 0x97}, 1},
        AnsiCase{"bright foreground codes", kEsc + "96mc", 1, 1, {'c', 0x0B}, 1},
        AnsiCase{"reverse", kEsc + "7mV", 1, 1, {'V', 0x70}, 1},
        AnsiCase{"reset", kEsc + "1;5;31;42m" + kEsc + "0mO", 1, 1, {'O', 0x07}, 1},
        AnsiCase{"empty reset", kEsc + "1;31m" + kEsc + "mO", 1, 1, {'O', 0x07}, 1},
        AnsiCase{"cursor forward", "A" + kEsc + "3CB", 5, 1, {'B', 0x07}, 1},
        AnsiCase{"cursor forward stops at the edge", kEsc + "200CE", 80, 1, {'E', 0x07}, 1},
        AnsiCase{"cursor back", "ABC" + kEsc + "2DX", 2, 1, {'X', 0x07}, 1},
        AnsiCase{"cursor down", kEsc + "2BX", 1, 3, {'X', 0x07}, 3},
        AnsiCase{"cursor up", kEsc + "4B" + kEsc + "2AU", 1, 3, {'U', 0x07}, 3},
        AnsiCase{"cursor up stops at the top", kEsc + "9AT", 1, 1, {'T', 0x07}, 1},
        AnsiCase{"cursor position", kEsc + "5;10HP", 10, 5, {'P', 0x07}, 5},
        AnsiCase{"cursor position f", kEsc + "2;3fQ", 3, 2, {'Q', 0x07}, 2},
        AnsiCase{"cursor home", "XYZ" + kEsc + "HH", 1, 1, {'H', 0x07}, 1},
        AnsiCase{"save and restore", "A" + kEsc + "s" + "BC" + kEsc + "uD", 2, 1, {'D', 0x07}, 1},
        AnsiCase{"carriage return", "ABC\rD", 1, 1, {'D', 0x07}, 1},
        AnsiCase{"line feed returns to column 1", "AB\nC", 1, 2, {'C', 0x07}, 2},
        AnsiCase{"crlf", "AB\r\nC", 1, 2, {'C', 0x07}, 2},
        AnsiCase{"wrap at column 80", std::string(80, 'x') + "W", 1, 2, {'W', 0x07}, 2},
        AnsiCase{"a full line wraps before its crlf", std::string(80, 'x') + "\r\nY", 1, 3,
                 {'Y', 0x07}, 3},
        AnsiCase{"tab", "A\tB", 9, 1, {'B', 0x07}, 1},
        AnsiCase{"erase whole screen", "XYZ" + kEsc + "2JA", 2, 1, {' ', 0x07}, 1},
        AnsiCase{"erase to end of line", "ABCDE" + kEsc + "3D" + kEsc + "K", 3, 1, {' ', 0x07}, 1},
        AnsiCase{"erase keeps what is before", "ABCDE" + kEsc + "3D" + kEsc + "K", 2, 1,
                 {'B', 0x07}, 1},
        AnsiCase{"erase in the pen's colour", kEsc + "44m" + kEsc + "K", 80, 1, {' ', 0x17}, 1},
        AnsiCase{"end-of-file byte ends the art", "AB\x1a" "CD", 3, 1, {' ', 0x07}, 1},
        AnsiCase{"code page 437 bytes pass through", "\xC9\xCD\xBB", 2, 1, {0xCD, 0x07}, 1},
        AnsiCase{"unknown sequences are skipped", kEsc + "?25l" + kEsc + "3zK", 1, 1,
                 {'K', 0x07}, 1},
        AnsiCase{"a sequence cut by a control byte", kEsc + "3\rZ", 1, 1, {'Z', 0x07}, 1},
        AnsiCase{"sauce width 40 wraps at 40", std::string(41, 'w') + "\x1a" + Sauce(40, 0, 0),
                 1, 2, {'w', 0x07}, 2},
        AnsiCase{"sauce lines pad the rows", "top\x1a" + Sauce(80, 5, 0), 1, 5, {' ', 0x07}, 5},
        AnsiCase{"sauce record is not art", "A\x1a" + Sauce(80, 0, 0), 1, 1, {'A', 0x07}, 1}),
    [](const auto& test) {
      std::string name = test.param.name;
      for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      }
      return name;
    });

TEST(AnsiImportSauce, WiderArtIsCutAtColumn80WithAWarning) {
  std::string art;
  // Column n holds the digit (n - 1) % 10, so column 80 holds '9'. The 'N' is character 101 and
  // starts row 2 only if lines wrap at 100; with a wrap at 80 a '0' would stand there.
  for (int i = 0; i < 100; ++i) art += static_cast<char>('0' + i % 10);
  art += "N\x1a" + Sauce(100, 0, 0);
  const DecodedPicture picture = DecodeAnsiPicture(Bytes(art), {});
  EXPECT_EQ(At(picture, 80, 1), (Cell{'9', 0x07}));
  EXPECT_EQ(At(picture, 1, 2), (Cell{'N', 0x07}));  // wrapped at 100, not at 80
  ASSERT_EQ(picture.warnings.size(), 1u);
  EXPECT_EQ(picture.warnings[0], "is 100 columns wide; the columns after 80 are cut");
}

TEST(AnsiImportSauce, IceFlagMarksThePictureForBrightBackgrounds) {
  // Blink on red: 0x80 + 0x40 + 7 = 0xC7.
  const std::string blink = kEsc + "5;41mB";
  EXPECT_FALSE(DecodeAnsiPicture(Bytes(blink), {}).ice_colors);
  EXPECT_TRUE(DecodeAnsiPicture(Bytes(blink + "\x1a" + Sauce(80, 0, 1)), {}).ice_colors);
  PictureOptions off;
  // An explicit false wins over the flag in the record. With default options the art decides, by
  // that flag or by the sequence ?33h.
  off.ice_colors = false;
  EXPECT_FALSE(DecodeAnsiPicture(Bytes(blink + "\x1a" + Sauce(80, 0, 1)), off).ice_colors);
  EXPECT_TRUE(DecodeAnsiPicture(Bytes(kEsc + "?33h" + blink), {}).ice_colors);
  // Either way the cell keeps bit 7: the player's setting decides its look.
  EXPECT_EQ(At(DecodeAnsiPicture(Bytes(blink + "\x1a" + Sauce(80, 0, 1)), {}), 1, 1),
            (Cell{'B', 0xC7}));
}

TEST(AnsiImportSauce, CommentBlockIsNotArt) {
  const std::string comment = "COMNT" + std::string(64, 'c');
  std::string sauce = Sauce(80, 0, 0);
  // Offset 104 is the number of comment lines, 64 bytes each. The block lies directly before the
  // record, so without this count nothing in the record would announce it.
  sauce[104] = 1;
  const DecodedPicture picture = DecodeAnsiPicture(Bytes("A\x1a" + comment + sauce), {});
  EXPECT_EQ(picture.Rows(), 1);
  EXPECT_EQ(At(picture, 2, 1), (Cell{' ', 0x07}));
}

TEST(AnsiImportLimits, CursorFarDownIsRefusedBeforeAnythingGrows) {
  // From row 1 this leads to row 1000000, which at 160 bytes a row would be 160 MB out of a few
  // bytes of input. The second art reaches row 300000 by position instead of movement, so both
  // ways down have to be limited.
  const std::string art = kEsc + "999999BX";
  EXPECT_THROW(DecodeAnsiPicture(Bytes(art), {}), ToolError);
  const std::string far = kEsc + "300000;1HX";
  EXPECT_THROW(DecodeAnsiPicture(Bytes(far), {}), ToolError);
}

TEST(AnsiImportLimits, TruncatedSequencesEndQuietly) {
  // The art ends after ESC, after '[', after a parameter and after '?'. The first entry is spelled
  // as std::string so that all entries have one type and the list can be deduced.
  for (const std::string& art : {std::string("\x1b"), kEsc, kEsc + "12;", kEsc + "?"}) {
    const DecodedPicture picture = DecodeAnsiPicture(Bytes("A" + art), {});
    EXPECT_EQ(At(picture, 1, 1), (Cell{'A', 0x07}));
  }
}

TEST(BinImport, TakesWholeRowsAsTheyAre) {
  std::string row;
  // Byte i of the row has the value i, so column 3 holds 4 and 5 in either row.
  for (int i = 0; i < 160; ++i) row += static_cast<char>(i);
  const DecodedPicture picture = DecodeBinPicture(Bytes(row + row), {});
  EXPECT_EQ(picture.Rows(), 2);
  EXPECT_EQ(At(picture, 3, 2), (Cell{4, 5}));
  EXPECT_EQ(DecodeBinPicture(Bytes(""), {}).Rows(), 0);
  try {
    DecodeBinPicture(Bytes(row + "x"), {});
    FAIL() << "a partial row was taken";
  } catch (const ToolError& error) {
    EXPECT_STREQ(error.what(), "holds 161 bytes of cells, which is not a whole number of 160-byte rows (80 columns)");
  }
}

// A .bin of 80 columns is read again from its file when it is used (pack
// need not hold it), and only while the file is as it was.
TEST(BinImport, StaysInItsFileWhileTheFileIsAsItWas) {
  testing::ScratchDir dir;
  std::vector<uint8_t> rows(2 * kRowBytes);
  // The cast wraps modulo 256. The second row starts with 160 * 7 = 1120, which is 96, so the two
  // rows differ and cells loaded from the wrong offset would show.
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<uint8_t>(i * 7);
  std::vector<uint8_t> with_sauce = rows;
  with_sauce.push_back(0x1A);
  // Again 128 bytes, but for a .bin file: data type 5 is binary text, and the next byte holds half
  // the width, 0x28 = 40 for 80 columns.
  const std::string sauce = "SAUCE00" + std::string(87, ' ') + std::string(1, '\5') +
                            std::string(1, '\x28') + std::string(32, '\0');
  with_sauce.insert(with_sauce.end(), sauce.begin(), sauce.end());
  testing::WriteFile(dir / "a.bin", rows);
  testing::WriteFile(dir / "sauce.bin", with_sauce);
  // Two rows of 160 columns, 320 bytes each.
  testing::WriteFile(dir / "wide.bin", std::vector<uint8_t>(2 * 2 * kRowBytes, 'w'));
  PictureOptions wide;
  wide.width = 160;
  const DecodedPicture a = LoadPicture(dir / "a.bin", {});
  const DecodedPicture b = LoadPicture(dir / "sauce.bin", {});
  const DecodedPicture c = LoadPicture(dir / "wide.bin", wide);
  // This load succeeds, so the failure of the same call further down comes from the change made to
  // the file in between.
  EXPECT_EQ(a.in_file.Load(), rows);
  EXPECT_EQ(b.in_file.Load(), rows);  // the cells before the record
  EXPECT_TRUE(c.in_file.empty());      // cut to 80 columns: not the file's bytes
  // Changed after it was read: an error, never other cells.
  std::vector<uint8_t> changed = rows;
  changed[0] ^= 1;
  testing::WriteFile(dir / "a.bin", changed);
  // The second entry is the modification time. It is set by hand because two quick writes can get
  // the same time from the file system, and the changed file has its old size.
  struct timespec times[2] = {{0, 0}, {12345, 0}};
  ::utimensat(AT_FDCWD, (dir / "a.bin").c_str(), times, 0);
  try {
    a.in_file.Load();
    ADD_FAILURE() << "read cells from a changed file";
  } catch (const ToolError& error) {
    EXPECT_NE(std::string(error.what()).find("changed while it was packed; pack again"),
              std::string::npos)
        << error.what();
  }
}

struct TextCase {
  const char* name;
  std::string input;
  int column;
  int row;
  uint8_t character;
  int rows;
};

class TextImport : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextImport, MapsTheTextToCells) {
  const TextCase& c = GetParam();
  PictureOptions options;
  // Differs from the 0x07 of the ANSI cases, and every row of the table is compared with it, so
  // the blanks that fill a row must take the text's attribute too.
  options.text_attribute = 0x1E;
  const DecodedPicture picture = DecodeTextPicture(Bytes(c.input), options);
  EXPECT_EQ(At(picture, c.column, c.row), (Cell{c.character, 0x1E}));
  EXPECT_EQ(picture.Rows(), c.rows);
}

// A final line break ends the last line and adds no row, so "one\ntwo\n" has 2; empty lines before
// other text do count. In "long lines wrap" the E is character 86 and lands in row 2 at column 86
// - 80 = 6.
INSTANTIATE_TEST_SUITE_P(
    Table, TextImport,
    ::testing::Values(TextCase{"ascii", "Hi", 2, 1, 'i', 1},
                      TextCase{"accented letter", "\xC3\xA9", 1, 1, 0x82, 1},
                      TextCase{"box drawing", "\xE2\x95\x94", 1, 1, 0xC9, 1},
                      TextCase{"glyph of a control byte", "\xE2\x98\xBA", 1, 1, 0x01, 1},
                      TextCase{"blank fills the row", "x", 80, 1, ' ', 1},
                      TextCase{"lines", "one\ntwo\n", 1, 2, 't', 2},
                      TextCase{"crlf lines", "one\r\ntwo\r\n", 3, 2, 'o', 2},
                      TextCase{"empty lines count", "\n\nx", 1, 3, 'x', 3},
                      TextCase{"tab to column 9", "a\tb", 9, 1, 'b', 1},
                      TextCase{"long lines wrap", std::string(85, '-') + "E", 6, 2, 'E', 2},
                      TextCase{"wrapped text goes on", std::string(80, '-') + "E", 1, 2, 'E', 2},
                      TextCase{"byte order mark skipped", "\xEF\xBB\xBFok", 1, 1, 'o', 1}),
    [](const auto& test) {
      std::string name = test.param.name;
      for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      }
      return name;
    });

TEST(TextImport, SaysWhereTextCannotBeShown) {
  struct Bad {
    std::string input;
    // Picks the wording of the remedy, manifest keys or command line options; the position and the
    // complaint before it stay the same.
    OptionSpelling spelling;
    std::string message;
  };
  // The hint about approximate comes only where a near glyph exists: U+2583 gets it, U+4E2D does
  // not.
  for (const Bad& bad :
       {Bad{"ok\nab\xFF", OptionSpelling::kManifest,
            "line 2, column 3: the bytes are not valid UTF-8; for code page 437 text (a page the "
            "player exported with T, say) give the picture as { file = \"...\", encoding = "
            "\"cp437\" } in the manifest"},
        Bad{"ok\nab\xFF", OptionSpelling::kCommandLine,
            "line 2, column 3: the bytes are not valid UTF-8; for code page 437 text (a page the "
            "player exported with T, say) give --encoding cp437"},
        Bad{"\xE4\xB8\xAD", OptionSpelling::kManifest,
            "line 1, column 1: U+4E2D has no code page 437 character"},
        Bad{"a\xE2\x96\x83", OptionSpelling::kManifest,
            "line 1, column 2: U+2583 has no code page 437 character; approximate = true draws "
            "such characters as the nearest glyph it has"},
        Bad{"a\xE2\x96\x83", OptionSpelling::kCommandLine,
            "line 1, column 2: U+2583 has no code page 437 character; --approximate draws such "
            "characters as the nearest glyph it has"}}) {
    try {
      PictureOptions options;
      options.spelling = bad.spelling;
      DecodeTextPicture(Bytes(bad.input), options);
      ADD_FAILURE() << "accepted " << bad.input;
    } catch (const ToolError& error) {
      EXPECT_EQ(error.what(), bad.message);
    }
  }
}

TEST(PictureFit, CutsAndPadsToOneScreen) {
  std::vector<uint8_t> tall(30 * 160, 'T');
  // Works in place and returns the number of rows cut, 30 - 25 = 5. Padding is not reported, so
  // the short picture gives 0.
  EXPECT_EQ(FitToScreen(tall), 5);
  EXPECT_EQ(tall.size(), 4000u);
  std::vector<uint8_t> short_one(2 * 160, 'S');
  EXPECT_EQ(FitToScreen(short_one), 0);
  ASSERT_EQ(short_one.size(), 4000u);
  // Byte 319 is the last of the two rows and 320 the first of the padding, so the old cells stay
  // at the top.
  EXPECT_EQ(short_one[319], 'S');
  EXPECT_EQ(short_one[320], kBlankChar);
  EXPECT_EQ(short_one[321], kBlankAttr);
}

TEST(PictureKinds, ChosenByExtension) {
  // Neither letter case nor a directory in the path matters. An unknown or absent extension gives
  // a null pointer, which a caller has to test before calling through it.
  EXPECT_EQ(DecoderFor("a.bin"), &DecodeBinPicture);
  EXPECT_EQ(DecoderFor("dir/A.ANS"), &DecodeAnsiPicture);
  EXPECT_EQ(DecoderFor("notes.Txt"), &DecodeTextPicture);
  EXPECT_EQ(DecoderFor("photo.png"), nullptr);
  EXPECT_EQ(DecoderFor("noextension"), nullptr);
}

TEST(Cp437, EveryByteGoesToUnicodeAndBack) {
  std::string all;
  // The counter is an int because a uint8_t would wrap to 0 after 255 and the loop would not end.
  for (int byte = 0; byte < 256; ++byte) all.push_back(static_cast<char>(byte));
  std::string problem;
  // The way back can give the same bytes only if no two of the 256 share a character, blanks
  // included.
  const auto back = Utf8ToCp437(Cp437ToUtf8(all, Cp437Blanks::kOwnCharacters), &problem);
  ASSERT_TRUE(back.has_value()) << problem;
  EXPECT_EQ(*back, all);
  EXPECT_EQ(Cp437ToUnicode(0xDB, Cp437Blanks::kOwnCharacters), U'\u2588');
  EXPECT_EQ(UnicodeToCp437(U'\u03B2', Cp437Source::kAuthored), 0xE1);  // beta for sharp s
  EXPECT_FALSE(UnicodeToCp437(U'\u4E2D', Cp437Source::kAuthored).has_value());
}

}  // namespace
}  // namespace cellshow
