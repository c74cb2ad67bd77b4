// The colours a terminal type declares: compiled terminfo entries built
// here byte by byte, the folders they are looked for in, and what the
// number makes of a terminal that answers nothing about its colours.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "frontends/terminal/capability_probe.h"
#include "frontends/terminal/terminfo_colours.h"
#include "tests/support/player_harness.h"

namespace cellshow::terminal {
namespace {

using testing::ScratchDir;

// Terminfo stores its shorts low byte first, so 0432 (0x011A) goes out as 1A 01. The cast to
// uint16_t wraps negative values into two's complement: -1 becomes FF FF and -2 becomes FE FF.
void PutShort(std::vector<uint8_t>& out, int value) {
  const auto bits = static_cast<uint16_t>(value);
  out.push_back(static_cast<uint8_t>(bits & 0xFF));
  out.push_back(static_cast<uint8_t>(bits >> 8));
}

// An entry with these names, booleans and numbers (16-bit, or 32-bit with
// the wide magic), and a small string section.
std::vector<uint8_t> Entry(const std::string& names, int booleans, const std::vector<int>& numbers,
                           bool wide = false) {
  std::vector<uint8_t> out;
  // Six shorts make a 12-byte header: magic, size of the names, count of booleans, count of
  // numbers, count of string offsets, size of the string table. The sizes must match the bytes
  // appended below, because a reader finds the numbers by adding them up.
  PutShort(out, wide ? 01036 : 0432);
  // The extra one counts the zero byte that ends the names.
  PutShort(out, static_cast<int>(names.size() + 1));
  PutShort(out, booleans);
  PutShort(out, static_cast<int>(numbers.size()));
  PutShort(out, 1);
  PutShort(out, 2);
  out.insert(out.end(), names.begin(), names.end());
  out.push_back(0);
  for (int i = 0; i < booleans; ++i) out.push_back(1);
  // Numbers start at an even offset. The header is even, so the names with their zero byte plus
  // the booleans decide: 18 + 3 is odd and gets a pad byte, 5 + 3 is even and gets none.
  if (out.size() % 2 != 0) out.push_back(0);
  for (const int number : numbers) {
    PutShort(out, number);
    // The high half follows the low one. 0x1000000 is written as 0 and then 0x0100, while a
    // negative number gets FF FF so that -1 and -2 keep their sign at 32 bits.
    if (wide) PutShort(out, number < 0 ? -1 : number >> 16);
  }
  // The single string offset, 0, points at the two-byte table that follows: 'x' and its zero byte.
  PutShort(out, 0);
  out.push_back('x');
  out.push_back(0);
  return out;
}

// Numbers are found by position alone, and the colours are at index 13. Unset slots hold -1, which
// means absent; -2 means cancelled. A count of 13 ends the list at index 12, so the colours are
// left out altogether. The count must be at least 3 for the fixed writes.
std::vector<int> NumbersWithColours(int colours, size_t count = 15) {
  std::vector<int> numbers(count, -1);
  numbers[0] = 80;  // cols
  numbers[2] = 24;  // lines
  if (count > 13) numbers[13] = colours;
  return numbers;
}

TEST(TerminfoTest, ColoursNumberOfACompiledEntry) {
  struct Case {
    const char* what;
    std::vector<uint8_t> entry;
    std::optional<int> want;
  };
  std::vector<uint8_t> cut = Entry("screen|GNU screen", 3, NumbersWithColours(8));
  // Header 12, names 18, booleans 3 and pad 1 put the numbers at offset 34. Thirteen of them take
  // 26 bytes, so the colours start at 60, and a size of 61 keeps just the first of their two
  // bytes.
  cut.resize(12 + 18 + 3 + 1 + 13 * 2 + 1);
  std::vector<uint8_t> bad_magic = Entry("screen", 2, NumbersWithColours(8));
  // The low byte of the magic was 0x1A, so only the magic is wrong and the rest would still read
  // as 8 colours.
  bad_magic[0] = 0x1B;
  std::vector<uint8_t> header_only = Entry("x", 1, NumbersWithColours(8));
  // The header still announces names and numbers, but no byte of them follows.
  header_only.resize(12);
  const Case cases[] = {
      {"8 colours", Entry("screen|GNU screen", 3, NumbersWithColours(8)), 8},
      {"names and booleans of even length: no pad byte",
       Entry("vt|v", 3, NumbersWithColours(16)), 16},
      {"256 colours", Entry("xterm-256color", 40, NumbersWithColours(256)), 256},
      {"32-bit numbers", Entry("xterm-direct", 40, NumbersWithColours(0x1000000, 20), true),
       0x1000000},
      {"32-bit, 256", Entry("x", 1, NumbersWithColours(256), true), 256},
      {"no colours number", Entry("vt100", 5, NumbersWithColours(-1)), std::nullopt},
      {"cancelled", Entry("vt100", 5, NumbersWithColours(-2)), std::nullopt},
      {"numbers end before colours", Entry("vt52", 2, NumbersWithColours(8, 13)), std::nullopt},
      {"cut short in the numbers", cut, std::nullopt},
      {"not an entry", bad_magic, std::nullopt},
      {"empty", {}, std::nullopt},
      {"header only", header_only, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ColoursInTerminfoEntry(c.entry), c.want) << c.what;
  }
}

TEST(TerminfoTest, FoldersInTheLibrarysOrder) {
  TerminfoPlaces places;
  const std::vector<std::string> system = {"/etc/terminfo", "/lib/terminfo",
                                           "/usr/share/terminfo"};
  // With no place set, only the system folders remain.
  EXPECT_EQ(TerminfoFolders(places), system);
  places.terminfo = "/t";
  places.home = "/h";
  places.terminfo_dirs = "/a::/b";
  std::vector<std::string> want = {"/t", "/h/.terminfo", "/a"};
  // The empty element between the two colons of "/a::/b" stands for the system folders, at that
  // position in the list.
  want.insert(want.end(), system.begin(), system.end());
  want.push_back("/b");
  // The system folders close the list even though they are already in it: repeats are kept.
  want.insert(want.end(), system.begin(), system.end());
  EXPECT_EQ(TerminfoFolders(places), want);
}

TEST(TerminfoTest, TheFirstFolderWithTheEntryAnswers) {
  ScratchDir dir;
  const std::filesystem::path first = dir.path() / "first";
  const std::filesystem::path second = dir.path() / "second";
  std::filesystem::create_directories(first / "s");
  std::filesystem::create_directories(second / "s");
  std::filesystem::create_directories(second / "78");
  std::filesystem::create_directories(first / "a" / "a");
  testing::WriteFile(first / "s" / "screen", Entry("screen", 3, NumbersWithColours(8)));
  // The same name with another number: an answer of 8 shows that the first folder won, 256 would
  // mean the second did.
  testing::WriteFile(second / "s" / "screen", Entry("screen", 3, NumbersWithColours(256)));
  // 0x78 is the code of 'x'. There is no "x" folder in either place, so only the hexadecimal form
  // can find this entry.
  testing::WriteFile(second / "78" / "xt", Entry("xt", 3, NumbersWithColours(16)));
  // Joining the folder, the first letter and "a/b" leads exactly here, so a missing answer for
  // that name comes from refusing it and not from a missing file.
  testing::WriteFile(first / "a" / "a" / "b", Entry("b", 3, NumbersWithColours(8)));
  // Likewise, first/./../loose resolves to this valid entry.
  testing::WriteFile(dir.path() / "loose", Entry("loose", 3, NumbersWithColours(8)));
  // A folder where the entry would be: nothing read, the search goes on.
  std::filesystem::create_directories(first / "v" / "vt");
  const std::vector<std::string> folders = {first.string(), second.string()};
  struct Case {
    const char* term;
    std::optional<int> want;
  };
  const Case cases[] = {
      {"screen", 8},
      {"xt", 16},  // under the first letter's hexadecimal code
      {"nothing-here", std::nullopt},
      {"vt", std::nullopt},
      // Names that would reach outside the folders are not looked up.
      {"a/b", std::nullopt},
      {"../loose", std::nullopt},
      {"..", std::nullopt},
      {".", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TerminfoColours(c.term, folders), c.want) << c.term;
  }
  // The machine's own entries, as the terminal library finds them.
  const std::vector<std::string> system = TerminfoFolders(TerminfoPlaces{});
  // These two need a machine that has both entries installed in one of the system folders.
  EXPECT_EQ(TerminfoColours("screen", system), 8);
  EXPECT_EQ(TerminfoColours("xterm-256color", system), 256);
}

TEST(TerminfoTest, ATerminalThatTellsNothingGetsTheColoursItsEntryDeclares) {
  const std::string da1 = "\x1b[?1;2c";
  struct Case {
    const char* name;
    std::optional<int> terminfo_colours;
    const char* colorterm;
    std::string answers;
    ColourMode mode;
    PaletteControl palette;
  };
  const std::string palette_reply = "\x1b]4;1;rgb:cd/00/00\x1b\\";
  const std::string keeps_24_bit = "\x1bP1$r0;38;2;1;2;3m\x1b\\";
  // Counts below 256 (8, 16, 88) leave the terminal's own palette, while 256 or no entry gives the
  // 256-colour mode. COLORTERM or a 24-bit colour reported back outweighs a declared 8. A palette
  // reply changes the palette control but not the colour mode.
  const Case cases[] = {
      {"8 declared", 8, nullptr, da1, ColourMode::kTerminalPalette, PaletteControl::kNone},
      {"16 declared", 16, nullptr, da1, ColourMode::kTerminalPalette, PaletteControl::kNone},
      {"88 declared", 88, nullptr, "", ColourMode::kTerminalPalette, PaletteControl::kNone},
      {"256 declared", 256, nullptr, da1, ColourMode::kPalette256, PaletteControl::kNone},
      {"no entry", std::nullopt, nullptr, da1, ColourMode::kPalette256, PaletteControl::kNone},
      {"8 declared, COLORTERM", 8, "truecolor", da1, ColourMode::kTrueColour,
       PaletteControl::kNone},
      {"8 declared, 24-bit kept", 8, nullptr, keeps_24_bit + da1, ColourMode::kTrueColour,
       PaletteControl::kNone},
      {"8 declared, the palette answered", 8, nullptr, palette_reply + da1,
       ColourMode::kTerminalPalette, PaletteControl::kOsc4},
  };
  for (const Case& c : cases) {
    ProbeEnvironment environment;
    // The name is the same in each case, so differences come from the declared number, COLORTERM
    // and the answers.
    environment.term = "screen";
    if (c.colorterm != nullptr) environment.colorterm = c.colorterm;
    environment.terminfo_colours = c.terminfo_colours;
    KeyDecoder decoder;
    DecodedKeys decoded;
    const auto* data = reinterpret_cast<const uint8_t*>(c.answers.data());
    // The answers pass through the real key decoder, which sorts terminal replies from keys. The
    // empty string of the 88-colour case feeds no bytes, so the decision rests on the environment
    // alone.
    decoder.Feed(std::span<const uint8_t>(data, c.answers.size()), 0, decoded);
    ProbeAnswers answers;
    for (const TerminalReply& reply : decoded.replies) answers.Note(reply);
    const TerminalCapabilities caps = DecideCapabilities(environment, answers);
    EXPECT_EQ(caps.colour_mode, c.mode) << c.name;
    EXPECT_EQ(caps.palette, c.palette) << c.name;
    // Without palette control the last picture has nothing to be redrawn
    // for: it stays in the terminal's 16 colours.
    if (c.palette == PaletteControl::kNone && c.mode == ColourMode::kTerminalPalette) {
      // Reached by the 8, 16 and 88 cases; the one with a palette reply has kOsc4 and is left out.
      EXPECT_EQ(caps.direct_colour_mode, ColourMode::kTerminalPalette) << c.name;
    }
  }
}

}  // namespace
}  // namespace cellshow::terminal
