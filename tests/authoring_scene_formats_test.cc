// The decoders of the scene's other formats (XBin, Artworx, iCE Draw,
// PCBoard, TundraDraw, Avatar) and PabloDraw's 24-bit colours in ANSI art:
// fixture tables of bytes to cells, with the warnings each gives, and the
// files each refuses (hostile sizes among them) with the reason and place.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "authoring/base/tool_error.h"
#include "authoring/pictures/picture.h"
#include "tests/fixtures/authoring/scene_art.h"

namespace cellshow {
namespace {

using fixtures::Bytes;

struct Cell {
  int column;  // 1-based
  int row;     // 1-based
  uint8_t character;
  uint8_t attribute;
};

// One picture's bytes and what must come of them. An empty list of warnings means that none may be
// given, so extra output fails as surely as missing output. The last two fields have defaults, so
// a case may end at its warnings.
struct DecodeCase {
  const char* name;
  PictureDecoder decoder;
  Bytes bytes;
  int rows;
  std::vector<Cell> cells;  // the cells that matter; every other is blank
  std::vector<std::string> warnings;
  bool ice_colors = false;
  PictureOptions options = {};
};

// GoogleTest finds this by the type of its argument, so it has to stay in the namespace of
// DecodeCase; without it a failing case is printed as raw bytes.
void PrintTo(const DecodeCase& c, std::ostream* out) { *out << c.name; }

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

Bytes With(Bytes bytes, const Bytes& more) {
  fixtures::Append(bytes, more);
  return bytes;
}

class SceneDecode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(SceneDecode, PutsEachCellWhereTheFileSays) {
  const DecodeCase& c = GetParam();
  const DecodedPicture picture = c.decoder(c.bytes, c.options);
  // Stops here on a wrong row count, since the loop below goes by the expected size and would read
  // past a shorter picture.
  ASSERT_EQ(picture.Rows(), c.rows);
  std::vector<uint8_t> want = BlankRows(c.rows);
  for (const Cell& cell : c.cells) {
    // Each row has 80 cells of two bytes, character then attribute. Row 2, column 3 gives 160 + 4
    // = 164 for the character and 165 for the attribute; the messages below turn 164 back into row
    // 2, column 3.
    const size_t at = static_cast<size_t>(cell.row - 1) * kRowBytes +
                      static_cast<size_t>(cell.column - 1) * 2;
    ASSERT_LT(at + 1, want.size()) << cell.column << "," << cell.row;
    want[at] = cell.character;
    want[at + 1] = cell.attribute;
  }
  for (size_t i = 0; i < want.size(); i += 2) {
    EXPECT_EQ(picture.cells[i], want[i]) << "character at row " << i / kRowBytes + 1 << ", column "
                                         << i % kRowBytes / 2 + 1;
    EXPECT_EQ(picture.cells[i + 1], want[i + 1])
        << "attribute at row " << i / kRowBytes + 1 << ", column " << i % kRowBytes / 2 + 1;
  }
  EXPECT_EQ(picture.warnings, c.warnings);
  EXPECT_EQ(picture.ice_colors, c.ice_colors);
}

// XBin: a header, then what its flags say.
Bytes XBin(int width, int height, uint8_t flags, const Bytes& rest) {
  // The header is 11 bytes: five of signature, two each for width and height, one for the rows of
  // a character and one for the flags. That is why messages below count from byte offset 11.
  // Nothing checks rest against the sizes, which lets the refused cases claim sizes they do not
  // hold.
  Bytes out = Text("XBIN\x1A");
  fixtures::AppendU16(out, static_cast<unsigned>(width));
  fixtures::AppendU16(out, static_cast<unsigned>(height));
  out.push_back(16);
  out.push_back(flags);
  fixtures::Append(out, rest);
  return out;
}

// The VGA's 16 colours with colour 1 pure red instead of blue.
Bytes RedForBlue() {
  Bytes palette = fixtures::VgaPalette16();
  // A colour takes three bytes of 0 to 63, so colour 1 starts at byte 3. Mapped to the nearest
  // text colour, attribute 01h turns into 04h and 97h into C7h: background 1 becomes 4 and the top
  // bit stays.
  palette[3] = 63, palette[4] = 0, palette[5] = 0;
  return palette;
}

Bytes OtherFont() {
  Bytes font = fixtures::VgaFontBytes();
  // A character takes 16 bytes, so this is byte 65 * 16 + 3 = 1043, the fourth row of the letter
  // A. One changed row is enough to count as a font of its own.
  font['A' * 16 + 3] ^= 0xFF;
  return font;
}

const char kPaletteWarning[] =
    "has a palette of its own, which a presentation does not show: its colours were mapped to "
    "the nearest of the 16 text colours";
const char kFontWarning[] =
    "has a font of its own (256 characters of 8x16), which is not shown: a presentation shows "
    "every picture in the VGA's font";

// In the compressed case the top two bits of a run's first byte choose its kind and the low six
// hold its length less one. So 01h is two plain cells, 42h one character with three attributes,
// 81h one attribute with two characters and C2h one cell three times, ten cells in all.
std::vector<DecodeCase> XBinCases() {
  std::vector<DecodeCase> cases;
  cases.push_back({"XBinRaw", DecodeXBinPicture, XBin(2, 1, 0, {'A', 0x1F, 'B', 0x2E}), 1,
                   {{1, 1, 'A', 0x1F}, {2, 1, 'B', 0x2E}}, {}});
  // One row of ten: two cells as they are, a character in three
  // attributes, an attribute for two characters, a cell three times.
  cases.push_back({"XBinRunsOfEveryKind", DecodeXBinPicture,
                   XBin(10, 1, 0x04,
                        {0x01, 'a', 0x11, 'b', 0x12, 0x42, 'c', 0x21, 0x22, 0x23, 0x81, 0x3E, 'd',
                         'e', 0xC2, 'f', 0x4F}),
                   1,
                   {{1, 1, 'a', 0x11}, {2, 1, 'b', 0x12}, {3, 1, 'c', 0x21}, {4, 1, 'c', 0x22},
                    {5, 1, 'c', 0x23}, {6, 1, 'd', 0x3E}, {7, 1, 'e', 0x3E}, {8, 1, 'f', 0x4F},
                    {9, 1, 'f', 0x4F}, {10, 1, 'f', 0x4F}},
                   {}});
  // Flag 08h makes the top attribute bit a bright background instead of blinking, which the
  // decoder reports as ice_colors; the attribute itself stays 9Fh.
  cases.push_back({"XBinNonBlink", DecodeXBinPicture, XBin(1, 1, 0x08, {'x', 0x9F}), 1,
                   {{1, 1, 'x', 0x9F}}, {}, true});
  // Colour 1 is red: the nearest text colour is red (4), in the foreground
  // and in a blinking background alike.
  cases.push_back({"XBinPalette", DecodeXBinPicture,
                   XBin(2, 1, 0x01, With(RedForBlue(), {'x', 0x01, 'y', 0x97})), 1,
                   {{1, 1, 'x', 0x04}, {2, 1, 'y', 0xC7}}, {kPaletteWarning}});
  // The palette comes before the font. Both equal the VGA's own, so nothing is lost and no warning
  // may appear.
  cases.push_back({"XBinVgaPaletteAndFont", DecodeXBinPicture,
                   XBin(1, 1, 0x03,
                        With(With(fixtures::VgaPalette16(), fixtures::VgaFontBytes()), {'x', 0x01})),
                   1, {{1, 1, 'x', 0x01}}, {}});
  cases.push_back({"XBinFont", DecodeXBinPicture, XBin(1, 1, 0x02, With(OtherFont(), {'A', 0x07})),
                   1, {{1, 1, 'A', 0x07}}, {kFontWarning}});
  {
    // Two sets of 256 characters, announced by flag 10h beside the font flag 02h. The warning
    // comes although both sets are the VGA's font.
    Bytes fonts = fixtures::VgaFontBytes();
    fixtures::Append(fonts, fixtures::VgaFontBytes());
    cases.push_back({"XBinTwoFonts", DecodeXBinPicture, XBin(1, 1, 0x12, With(fonts, {'A', 0x0F})),
                     1, {{1, 1, 'A', 0x0F}},
                     {"has a font of its own (512 characters of 8x16), which is not shown: a "
                      "presentation shows every picture in the VGA's font",
                      "chooses between its two fonts with bit 3 of the attribute, which shows "
                      "here as a bright foreground"}});
  }
  {
    Bytes cells;
    for (int i = 0; i < 100; ++i) cells.insert(cells.end(), {static_cast<uint8_t>('0' + i % 10), 0x07});
    std::vector<Cell> want;
    for (int i = 0; i < 80; ++i) want.push_back({i + 1, 1, static_cast<uint8_t>('0' + i % 10), 0x07});
    cases.push_back({"XBinWide", DecodeXBinPicture, XBin(100, 1, 0, cells), 1, want,
                     {"is 100 columns wide; the columns after 80 are cut"}});
  }
  cases.push_back({"XBinBytesAfterTheRows", DecodeXBinPicture,
                   XBin(1, 1, 0, {'x', 0x07, 'y', 'z'}), 1, {{1, 1, 'x', 0x07}},
                   {"2 bytes after its last row, from byte offset 13, are not part of the "
                    "picture, and were skipped"}});
  // The SAUCE record at the end must be set aside before spare bytes are counted, or it would be
  // warned about like those in the case above.
  cases.push_back({"XBinWithSauce", DecodeXBinPicture,
                   With(XBin(1, 1, 0, {'x', 0x07}), fixtures::SauceRecordBytes(6, 0, 1, 1, 0)), 1,
                   {{1, 1, 'x', 0x07}}, {}});
  return cases;
}

std::vector<DecodeCase> ArtworxCases() {
  Bytes row = fixtures::BlankRowsBytes(1);
  row[0] = 'A', row[1] = 0x9F, row[158] = 'Z', row[159] = 0x01;
  Bytes palette = fixtures::VgaPalette64();
  palette[3] = 63, palette[4] = 0, palette[5] = 0;  // entry 1, text colour 1: red
  Bytes version2 = fixtures::ArtworxFile(row);
  // Only the version byte changes, so the layout is still version 1's and the cells must come out
  // the same.
  version2[0] = 2;
  return {
      {"Artworx", DecodeArtworxPicture, fixtures::ArtworxFile(row), 1,
       {{1, 1, 'A', 0x9F}, {80, 1, 'Z', 0x01}}, {}, true},
      {"ArtworxPalette", DecodeArtworxPicture, fixtures::ArtworxFile(row, palette), 1,
       {{1, 1, 'A', 0x9F}, {80, 1, 'Z', 0x04}}, {kPaletteWarning}, true},
      {"ArtworxFont", DecodeArtworxPicture,
       fixtures::ArtworxFile(row, fixtures::VgaPalette64(), OtherFont()), 1,
       {{1, 1, 'A', 0x9F}, {80, 1, 'Z', 0x01}}, {kFontWarning}, true},
      {"ArtworxVersion", DecodeArtworxPicture, version2, 1,
       {{1, 1, 'A', 0x9F}, {80, 1, 'Z', 0x01}},
       {"is Artworx version 2; version 1 is the one known, and it was read as that"}, true},
      {"ArtworxSauce", DecodeArtworxPicture,
       With(fixtures::ArtworxFile(row), fixtures::SauceRecordBytes(1, 0, 80, 1, 0)), 1,
       {{1, 1, 'A', 0x9F}, {80, 1, 'Z', 0x01}}, {}, true},
  };
}

// iCE Draw with the window 0..right and `cells` as they stand.
Bytes IceDraw(int right, const Bytes& cells) {
  Bytes out = {0x04, '1', '.', '4'};
  // Four 16-bit values follow the four bytes of signature, so cells start at byte offset 12. The
  // last one, the bottom of the window, stays 0 even for the two-row case: the rows are counted
  // from the cells.
  for (const int value : {0, 0, right, 0}) fixtures::AppendU16(out, static_cast<unsigned>(value));
  fixtures::Append(out, cells);
  fixtures::Append(out, fixtures::VgaFontBytes());
  fixtures::Append(out, fixtures::VgaPalette16());
  return out;
}

std::vector<DecodeCase> IceDrawCases() {
  Bytes wrap;
  for (int i = 0; i < 42; ++i) wrap.insert(wrap.end(), {static_cast<uint8_t>('a' + i % 26), 0x1E});
  // Character 01h with attribute 00h is the mark of a run: a 16-bit count and the cell to repeat
  // follow it. With another attribute, as in 01h 1Fh, it is a plain cell showing a smiley.
  return {
      {"IceDrawRun", DecodeIceDrawPicture, IceDraw(79, {0x01, 0x00, 0x03, 0x00, 'x', 0x9F, 'y', 0x2E}),
       1, {{1, 1, 'x', 0x9F}, {2, 1, 'x', 0x9F}, {3, 1, 'x', 0x9F}, {4, 1, 'y', 0x2E}}, {}, true},
      {"IceDrawSmileyInColour", DecodeIceDrawPicture, IceDraw(79, {0x01, 0x1F, 'y', 0x2E}), 1,
       {{1, 1, 0x01, 0x1F}, {2, 1, 'y', 0x2E}}, {}, true},
      {"IceDrawNarrowWindow", DecodeIceDrawPicture, IceDraw(39, wrap), 2,
       {{1, 1, 'a', 0x1E}, {40, 1, 'n', 0x1E}, {1, 2, 'o', 0x1E}, {2, 2, 'p', 0x1E}}, {}, true},
      {"IceDrawOddByte", DecodeIceDrawPicture, IceDraw(79, {'x', 0x07, 'y'}), 1, {{1, 1, 'x', 0x07}},
       {"has one byte after its last cell, at byte offset 14, which is no cell, and was skipped"},
       true},
  };
}

// The case as first listed names four of its 42 cells, and since unlisted cells must be blank it
// would fail that way. This puts the full list in its place, found by the name of the case, and
// leaves the others alone.
std::vector<DecodeCase> IceDrawNarrowFix(std::vector<DecodeCase> cases) {
  // Every cell of the narrow window's first row, not only its ends.
  for (DecodeCase& c : cases) {
    if (std::string(c.name) != "IceDrawNarrowWindow") continue;
    c.cells.clear();
    for (int i = 0; i < 42; ++i) {
      c.cells.push_back({i % 40 + 1, i / 40 + 1, static_cast<uint8_t>('a' + i % 26), 0x1E});
    }
  }
  return cases;
}

std::vector<DecodeCase> PcBoardCases() {
  // The SAUCE record gives a width of 4, so the line wraps after d, and its last argument, the
  // flags, turns ice_colors on.
  DecodeCase wide{"PcBoardSauceWidth", DecodePcBoardPicture,
                  With(Text("abcdef"), fixtures::SauceRecordBytes(1, 4, 4, 2, 0x01)), 2,
                  {{1, 1, 'a', 0x07}, {2, 1, 'b', 0x07}, {3, 1, 'c', 0x07}, {4, 1, 'd', 0x07},
                   {1, 2, 'e', 0x07}, {2, 2, 'f', 0x07}},
                  {}, true};
  // A colour code takes exactly two hex digits of either case. In @X1FA the last A is therefore
  // text, although it is a hex digit too. An @ that starts no known code is printed as it stands.
  return {
      {"PcBoardColours", DecodePcBoardPicture, Text("@X1FA@x2eB\r\n@XF0C"), 2,
       {{1, 1, 'A', 0x1F}, {2, 1, 'B', 0x2E}, {1, 2, 'C', 0xF0}}, {}},
      {"PcBoardClearAndColumn", DecodePcBoardPicture, Text("gone@CLS@@pos:5@x@POS:2@y"), 1,
       {{2, 1, 'y', 0x07}, {5, 1, 'x', 0x07}}, {}},
      {"PcBoardOtherAtSignsAreText", DecodePcBoardPicture, Text("@USER@ @XZ1 @"), 1,
       {{1, 1, '@', 7}, {2, 1, 'U', 7}, {3, 1, 'S', 7}, {4, 1, 'E', 7}, {5, 1, 'R', 7},
        {6, 1, '@', 7}, {8, 1, '@', 7}, {9, 1, 'X', 7}, {10, 1, 'Z', 7}, {11, 1, '1', 7},
        {13, 1, '@', 7}},
       {}},
      {"PcBoardTabAndFullLine", DecodePcBoardPicture,
       Text("a\tb\r\n" + std::string(80, '=') + "\r\nc"), 4,
       [] {
         // The tab goes to the next stop, column 9. The 80 signs on row 2 already move the cursor
         // to row 3, and the line break then takes it to row 4, where c lands.
         std::vector<Cell> cells = {{1, 1, 'a', 7}, {9, 1, 'b', 7}, {1, 4, 'c', 7}};
         for (int i = 1; i <= 80; ++i) cells.push_back({i, 2, '=', 7});
         return cells;
       }(),
       {"line 2: the line fills all 80 columns and the line break after it leaves an empty row, "
        "as the scene's viewers show it; wrap = \"deferred\" leaves none"}},
      // ANSI sequences in between, as the files carry them.
      {"PcBoardWithAnsi", DecodePcBoardPicture, Text("a\x1b[1mb@X1Fc\x1b[41md\x1b[2Ce"), 1,
       {{1, 1, 'a', 0x07}, {2, 1, 'b', 0x0F}, {3, 1, 'c', 0x1F}, {4, 1, 'd', 0x4F},
        {7, 1, 'e', 0x4F}},
       {}},
      wide,
  };
}

std::vector<DecodeCase> TundraCases() {
  using fixtures::TundraColoured;
  Bytes tnd = fixtures::TundraHeader();
  tnd.push_back('A');
  // Code 2 sets the foreground, 4 the background and 6 both, and a colour stays until changed. So
  // C keeps the red of B on its own blue, 14h, and E keeps both colours of D.
  TundraColoured(tnd, 2, 'B', 0xAA0000);
  TundraColoured(tnd, 4, 'C', 0x0000AA);
  TundraColoured(tnd, 6, 'D', 0xFFFFFF, 0xAA00AA);
  fixtures::TundraMove(tnd, 2, 5);
  tnd.push_back('E');
  Bytes mapped = fixtures::TundraHeader();
  TundraColoured(mapped, 2, 'x', 0xAAAAAA);
  // The colour before this is exactly one of the 16 and passes without a word. This one is the
  // first to be mapped, at offset 15: 9 bytes of header, then 6 for the code, character and colour
  // of x.
  TundraColoured(mapped, 2, 'y', 0xC00000);
  TundraColoured(mapped, 4, 'z', 0x0000B0);
  return {
      {"Tundra", DecodeTundraPicture, tnd, 3,
       {{1, 1, 'A', 0x07}, {2, 1, 'B', 0x04}, {3, 1, 'C', 0x14}, {4, 1, 'D', 0x5F},
        {6, 3, 'E', 0x5F}},
       {}, true},
      {"TundraMappedColours", DecodeTundraPicture, mapped, 1,
       {{1, 1, 'x', 0x07}, {2, 1, 'y', 0x04}, {3, 1, 'z', 0x14}},
       {"byte offset 15: 24-bit colours were mapped to the nearest of the 16 text colours (and 1 "
        "more like them)"},
       true},
  };
}

// An Avatar picture starts in attribute 03h. The attribute code drops the top bit, so 9Fh gives
// 1Fh; blinking has a code of its own and ends with the next attribute. Some literals are split
// because a hex escape runs on through any hex digits that follow: 9F and b written together would
// be one number.
std::vector<DecodeCase> AvatarCases() {
  // The moves, step by step: three x, then y at row 3, column 5, which leaves the cursor in column
  // 6. One up and two left put z at row 2, column 4. One down and one right from column 5 put w at
  // row 3, column 6.
  return {
      {"AvatarColoursAndBlink", DecodeAvatarPicture,
       Text("a\x16\x01\x9F" "b\x16\x02" "c\x16\x01\x2E" "d"), 1,
       {{1, 1, 'a', 0x03}, {2, 1, 'b', 0x1F}, {3, 1, 'c', 0x9F}, {4, 1, 'd', 0x2E}}, {}},
      {"AvatarRepeatAndMoves", DecodeAvatarPicture,
       Text("\x19x\x03\x16\x08\x03\x05y\x16\x03\x16\x05\x16\x05z\x16\x04\x16\x06w"), 3,
       {{1, 1, 'x', 3}, {2, 1, 'x', 3}, {3, 1, 'x', 3}, {5, 3, 'y', 3}, {4, 2, 'z', 3},
        {6, 3, 'w', 3}},
       {}},
      {"AvatarClearAndEraseToLineEnd", DecodeAvatarPicture,
       Text("gone\x16\x01\x1F\x0C" "ab\x16\x01\x4E\x16\x05\x16\x07"), 1,
       [] {
         // Clearing also returns the attribute to 03h, which is why a is not in 1Fh. After ab the
         // cursor is in column 3; one step left puts it on b, and erasing to the end of the line
         // blanks columns 2 to 80 in the new attribute 4Eh.
         std::vector<Cell> cells = {{1, 1, 'a', 0x03}};
         for (int i = 2; i <= 80; ++i) cells.push_back({i, 1, ' ', 0x4E});
         return cells;
       }(),
       {}},
      // A code's bytes are its own: an attribute of 1Bh and a row of 0Ah
      // are no escape and no line feed; ANSI sequences around them are read.
      {"AvatarCodeBytesAndAnsi", DecodeAvatarPicture,
       Text("\x16\x01\x1B" "a\x16\x08\x0A\x02" "b\x1b[41mc\x1b[1;1Hd"), 10,
       {{1, 1, 'd', 0x4B}, {2, 10, 'b', 0x1B}, {3, 10, 'c', 0x4B}}, {}},
            {"AvatarPattern", DecodeAvatarPicture, Text("\x16\x19\x02" "ab\x02"), 1,
       {{1, 1, 'a', 3}, {2, 1, 'b', 3}, {3, 1, 'a', 3}, {4, 1, 'b', 3}}, {}},
      {"AvatarSkipped", DecodeAvatarPicture,
       Text("\x16\x09" "a\x16\x0A\x01\x01\x01\x02\x02" "b\x16\x09\x1b" "cd"), 1,
       {{1, 1, 'a', 3}, {2, 1, 'b', 3}, {3, 1, 'd', 3}},
       {"byte offset 0: ^V ^I (insert mode) was skipped (and 1 more like it)",
        "byte offset 3: ^V ^J (scrolling an area up) was skipped",
        "line 1, byte offset 13: ESCc is not a sequence pictures use, and was skipped"}},
  };
}

// The first number of the sequence picks the background with 0 or the foreground with 1; the forms
// starting with 2 and 8 are skipped. The four colours match text colours exactly, and still the
// warning counts them, one and three more, unlike in Tundra files.
std::vector<DecodeCase> PabloDrawCases() {
  return {
      {"PabloDrawColours", DecodeAnsiPicture,
       Text("\x1b[1;255;255;85t\x1b[0;0;0;170tA\x1b[1;170;0;0tB\x1b[0;85;85;85tC"), 1,
       {{1, 1, 'A', 0x1E}, {2, 1, 'B', 0x14}, {3, 1, 'C', 0x84}},
       {"line 1: 256-colour or 24-bit colours were mapped to the nearest of the 16 text colours "
        "(and 3 more colours like it)"}},
      {"PabloDrawOtherFormsSkipped", DecodeAnsiPicture, Text("\x1b[2;1;2;3tA\x1b[8;25;80tB"), 1,
       {{1, 1, 'A', 0x07}, {2, 1, 'B', 0x07}},
       {"line 1, byte offset 0: ESC[2;1;2;3t is not a sequence pictures use, and was skipped (and 1 "
        "more time like it)"}},
  };
}

std::vector<DecodeCase> AllCases() {
  std::vector<DecodeCase> all;
  for (auto cases : {XBinCases(), ArtworxCases(), IceDrawNarrowFix(IceDrawCases()), PcBoardCases(),
                     TundraCases(), AvatarCases(), PabloDrawCases()}) {
    all.insert(all.end(), cases.begin(), cases.end());
  }
  return all;
}

// The name of a case becomes part of the test's name, so it may hold only letters, digits and
// underscores and must not be used twice in AllCases.
INSTANTIATE_TEST_SUITE_P(Table, SceneDecode, ::testing::ValuesIn(AllCases()),
                         [](const ::testing::TestParamInfo<DecodeCase>& c) {
                           return std::string(c.param.name);
                         });

// ----------------------------------------------------------------------------
// Files refused, in words that say where; hostile sizes refused before
// anything is allocated for them.

struct RefusedCase {
  const char* name;
  PictureDecoder decoder;
  Bytes bytes;
  std::string error;
};

void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.name; }

class SceneRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(SceneRefused, SaysWhyAndWhere) {
  const RefusedCase& c = GetParam();
  try {
    c.decoder(c.bytes, PictureOptions{});
    ADD_FAILURE() << "decoded";
  } catch (const ToolError& error) {
    EXPECT_EQ(std::string(error.what()), c.error);
  }
}

Bytes ManyRuns(int runs) {
  Bytes cells;
  // Six bytes ask for 65535 cells, and the window is one column wide, so each run is 65535 rows.
  // Three runs make 196605 rows, still under the limit of 200000; the fourth makes 262140.
  for (int i = 0; i < runs; ++i) cells.insert(cells.end(), {0x01, 0x00, 0xFF, 0xFF, 'x', 0x07});
  return IceDraw(0, cells);
}

std::vector<RefusedCase> RefusedCases() {
  Bytes far = fixtures::TundraHeader();
  fixtures::TundraMove(far, 300000, 0);
  far.push_back('x');
  Bytes cut_tundra = fixtures::TundraHeader();
  // A foreground code takes a character and four bytes of colour, and here two of the four are
  // there. The code starts at offset 9, right after the header.
  cut_tundra.insert(cut_tundra.end(), {0x02, 'x', 0x00, 0xFF});
  Bytes partial_adf = fixtures::ArtworxFile(fixtures::BlankRowsBytes(1));
  // The cells start after 1 byte of version, 192 of palette and 4096 of font, at offset 4289, so
  // one row and this byte make 161.
  partial_adf.push_back('x');
  // For the two huge XBin headers, plain cells need 65535 * 65535 * 2 = 8589672450 bytes, which
  // does not fit in 32 bits. Compressed, the best a row can do is 1024 runs of up to 64 cells at 3
  // bytes each, 3072 bytes, and 65535 such rows give 201323520.
  return {
      {"XBinSignature", DecodeXBinPicture, Text("XBIX\x1A......"),
       "is not an XBin file: it does not start with \"XBIN\" and 1Ah"},
      {"XBinNoCells", DecodeXBinPicture, XBin(0, 5, 0, {}),
       "holds no picture: its header gives 0 columns and 5 rows"},
      {"XBinTooManyRowsForItsBytes", DecodeXBinPicture, XBin(65535, 65535, 0, {'x', 7}),
       "ends at byte offset 13, too soon for 65535 rows of 65535 cells (which need at least "
       "8589672450 bytes from offset 11)"},
      {"XBinCompressedTooShort", DecodeXBinPicture, XBin(65535, 65535, 0x04, {0xFF, 'x', 7}),
       "ends at byte offset 14, too soon for 65535 rows of 65535 cells (which need at least "
       "201323520 bytes from offset 11)"},
      {"XBinRunPastTheRow", DecodeXBinPicture, XBin(4, 1, 0x04, {0xC4, 'x', 7, 0, 0, 0}),
       "has a run of 5 cells at byte offset 11 that goes past the end of row 1 (4 cells left in "
       "it)"},
      {"XBinCutInsideARow", DecodeXBinPicture, XBin(4, 1, 0x04, {0x00, 'x', 7, 0xC0}),
       "ends at byte offset 15 inside its compressed cells, which takes 1 byte from offset 15"},
      {"XBinFontSize", DecodeXBinPicture, [] {
         Bytes b = XBin(1, 1, 0x02, {});
         // Byte 9 holds the rows of a character, after the signature and the two sizes.
         b[9] = 0;
         return b;
       }(),
       "gives a font of 0 rows a character; a font has 1 to 32"},
      {"XBinPaletteCut", DecodeXBinPicture, XBin(1, 1, 0x01, {1, 2, 3}),
       "ends at byte offset 14 inside its palette, which takes 48 bytes from offset 11"},
      {"ArtworxShort", DecodeArtworxPicture, Bytes(100, 1),
       "is too short for an Artworx file: 100 bytes, where the version, palette and font take "
       "4289"},
      {"ArtworxPartialRow", DecodeArtworxPicture, partial_adf,
       "holds 161 bytes of cells from byte offset 4289, which is not a whole number of 160-byte "
       "rows (80 columns)"},
      {"IceDrawSignature", DecodeIceDrawPicture, Bytes(5000, 0),
       "is not an iCE Draw file: it does not start with 04h \"1.4\" or is shorter than its "
       "header, font and palette (4156 bytes)"},
      {"IceDrawWindow", DecodeIceDrawPicture, [] {
         Bytes b = IceDraw(0, {});
         b[4] = 9;  // left 9, right 0
         return b;
       }(),
       "gives a window from column 9 to 0; a picture is 1 to 1000 columns wide"},
      {"IceDrawRunCut", DecodeIceDrawPicture, IceDraw(79, {'a', 7, 0x01, 0x00, 0x05, 0x00}),
       "has a run cut off by the font at byte offset 14"},
      // Millions of cells in a column one cell wide: refused on the count,
      // before any row is allocated.
      {"IceDrawTooManyRows", DecodeIceDrawPicture, ManyRuns(4),
       "has more than 200000 rows"},
      {"TundraHeader", DecodeTundraPicture, Text("\x18TUNDRA25"),
       "is not a TundraDraw file: it does not start with 18h and \"TUNDRA24\""},
      {"TundraCutCode", DecodeTundraPicture, cut_tundra, "ends inside the code at byte offset 9"},
      {"TundraFarDown", DecodeTundraPicture, far,
       "draws below row 200000, more rows than a picture may have"},
      {"AvatarCutCode", DecodeAvatarPicture, Text("ab\x16\x08\x01"),
       "ends inside the code at byte offset 2"},
      {"AvatarFarDown", DecodeAvatarPicture, [] {
         std::string avt;
         // Line breaks move the cursor and draw nothing; the x then falls on row 201001.
         for (int i = 0; i < 201000; ++i) avt += "\r\n";
         return Text(avt + "x");
       }(),
       "draws below row 200000, more rows than a picture may have"},
  };
}

INSTANTIATE_TEST_SUITE_P(Table, SceneRefused, ::testing::ValuesIn(RefusedCases()),
                         [](const ::testing::TestParamInfo<RefusedCase>& c) {
                           return std::string(c.param.name);
                         });

TEST(SceneFormats, ChosenByExtension) {
  EXPECT_EQ(DecoderFor("a.XB"), &DecodeXBinPicture);
  EXPECT_EQ(DecoderFor("a.adf"), &DecodeArtworxPicture);
  EXPECT_EQ(DecoderFor("a.Idf"), &DecodeIceDrawPicture);
  EXPECT_EQ(DecoderFor("a.pcb"), &DecodePcBoardPicture);
  EXPECT_EQ(DecoderFor("a.tnd"), &DecodeTundraPicture);
  EXPECT_EQ(DecoderFor("a.AVT"), &DecodeAvatarPicture);
}

}  // namespace
}  // namespace cellshow
