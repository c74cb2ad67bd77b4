// The ANSI parser alone: bytes in, events out, nothing drawn. One table of
// inputs and the events each must give, written short ("print A", "csi
// ?|7||l": prefix, parameters with ":" between parts and -1 for a part not
// given, intermediates, final byte), then where each event is and what
// broken UTF-8 says.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "authoring/base/tool_error.h"
#include "authoring/pictures/ansi_parser.h"

namespace cellshow {
namespace {

// The span only borrows the string's storage, so callers pass a string that stays alive as long as
// the parser reads from it.
std::span<const uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// Writes the high half of the byte, then the low half, so there are always two digits: 0x01 gives
// "x01" and 0xDB gives "xDB".
std::string Hex(uint8_t byte) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  return std::string{'x', kHex[byte >> 4], kHex[byte & 15]};
}

// Both bounds are exclusive, so a space comes out as "x20" and DEL as "x7F". That keeps invisible
// bytes visible in a failure message.
std::string Character(uint8_t byte) {
  return byte > 0x20 && byte < 0x7F ? std::string(1, static_cast<char>(byte)) : Hex(byte);
}

// Turns an event into one line of text, so that a whole event list can be compared as strings and
// a mismatch reads clearly. Each case reads only the fields that its kind of event uses.
std::string Describe(const AnsiEvent& event) {
  switch (event.kind) {
    case AnsiEventKind::kPrint:
      return "print " + Character(event.character);
    case AnsiEventKind::kControl:
      return "control " + Hex(event.character);
    case AnsiEventKind::kCsi: {
      std::string text = "csi ";
      // A prefix of 0 means there was none; adding it anyway would put a NUL into the text and no
      // expected string would match.
      if (event.prefix != 0) text += static_cast<char>(event.prefix);
      text += '|';
      // The outer list holds what ";" separates and the inner lists what ":" separates. {{1},
      // {31}} becomes "1;31", while {{38, 5, 208}} becomes "38:5:208".
      for (size_t i = 0; i < event.parameters.size(); ++i) {
        if (i > 0) text += ';';
        for (size_t k = 0; k < event.parameters[i].size(); ++k) {
          if (k > 0) text += ':';
          text += std::to_string(event.parameters[i][k]);
        }
      }
      // Both bars are written even with nothing between them, so ESC [ 0 m reads "csi |0||m" and a
      // single space as intermediate shows up as "| |".
      return text + '|' + event.intermediates + '|' + static_cast<char>(event.final_byte);
    }
    case AnsiEventKind::kEscape:
      return "escape " + ShownSequence(event.bytes);
    case AnsiEventKind::kString:
      return "string " + ShownSequence(event.bytes);
    case AnsiEventKind::kBroken:
      // A broken sequence carries two things: the bytes taken so far and, in character, the byte
      // that interrupted it. In the line feed case of the table that byte is not used up; it
      // follows as an event of its own.
      return "broken " + ShownSequence(event.bytes) + " by " + Hex(event.character);
    case AnsiEventKind::kCut:
      return "cut " + ShownSequence(event.bytes);
  }
  return "?";
}

// Runs the parser until Next returns false. A ToolError from broken UTF-8 is not caught here and
// would fail the calling test.
std::vector<std::string> Parse(const std::string& input, TextEncoding encoding) {
  AnsiParser parser(Bytes(input), encoding);
  std::vector<std::string> events;
  // One event object is refilled by every call of Next, so it has to be described before the loop
  // goes round again.
  for (AnsiEvent event; parser.Next(event);) events.push_back(Describe(event));
  return events;
}

// The inputs are made from plain literals, which end at the first NUL. An input that holds a NUL
// would need its length given as well.
struct ParseCase {
  const char* name;
  std::string input;
  TextEncoding encoding;
  std::vector<std::string> events;
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of ParseCase.
// Without it a failing case would be shown as a dump of the object's bytes.
void PrintTo(const ParseCase& c, std::ostream* out) { *out << c.name; }

const std::vector<ParseCase>& Cases() {
  constexpr TextEncoding kCp437 = TextEncoding::kCp437;
  constexpr TextEncoding kUtf8 = TextEncoding::kUtf8;
  // A hex escape takes every hex digit after it, so a literal is split where such a letter
  // follows: "\x07A" would be the single byte 7Ah, while "\x07" "A" is BEL and then A.
  static const std::vector<ParseCase> cases = {
      {"characters", "A\xDB\x01", kCp437, {"print A", "print xDB", "print x01"}},
      {"the four control bytes", "\r\n\b\t", kCp437,
       {"control x0D", "control x0A", "control x08", "control x09"}},
      {"SGR with two parameters", "\x1b[1;31m", kCp437, {"csi |1;31||m"}},
      {"sub-parameters", "\x1b[38:5:208m", kCp437, {"csi |38:5:208||m"}},
      {"a colour space left empty", "\x1b[48:2::1:2:3m", kCp437, {"csi |48:2:-1:1:2:3||m"}},
      {"no parameter at all", "\x1b[m", kCp437, {"csi |-1||m"}},
      {"an empty first parameter", "\x1b[;5H", kCp437, {"csi |-1;5||H"}},
      {"a private mode", "\x1b[?7l", kCp437, {"csi ?|7||l"}},
      {"an intermediate byte", "\x1b[1 q", kCp437, {"csi |1| |q"}},
      {"a number stops growing", "\x1b[99999999999A", kCp437, {"csi |1000000||A"}},
      {"parameters past 16 are dropped",
       "\x1b[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17;18m", kCp437,
       {"csi |1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16||m"}},
      {"a two-byte escape, then what follows it", "\x1b(BA", kCp437,
       {"escape ESC(", "print B", "print A"}},
      {"ESC before a control byte is ESC alone", "\x1b\x01", kCp437,
       {"escape ESC", "print x01"}},
      {"a title ended by BEL", "\x1b]0;title\x07" "A", kCp437,
       {"string ESC]0;title\\x07", "print A"}},
      {"a title ended by ESC backslash", "\x1b]2;t\x1b\\A", kCp437,
       {"string ESC]2;tESC\\", "print A"}},
      {"a device control string", "\x1bPq#0;2\x1b\\B", kCp437,
       {"string ESCPq#0;2ESC\\", "print B"}},
      {"BEL does not end a device control string", "\x1bPa\x07" "b\x1b\\", kCp437,
       {"string ESCPa\\x07bESC\\"}},
      {"another escape ends a string and starts", "\x1b]0;t\x1b[1mA", kCp437,
       {"string ESC]0;t", "csi |1||m", "print A"}},
      {"a string the end of the file cuts", "A\x1b]0;title", kCp437,
       {"print A", "cut ESC]0;title"}},
      {"a sequence the end of the file cuts", "\x1b[12;3", kCp437, {"cut ESC[12;3"}},
      {"ESC last", "A\x1b", kCp437, {"print A", "cut ESC"}},
      {"a line feed breaks a sequence and comes next", "\x1b[1\nA", kCp437,
       {"broken ESC[1 by x0A", "control x0A", "print A"}},
      {"code page 437 bytes that would be UTF-8", "\xC3\xA9", kCp437,
       {"print xC3", "print xA9"}},
      {"UTF-8 to code page 437", "\xE2\x96\x88\xE2\x95\x90", kUtf8, {"print xDB", "print xCD"}},
      {"UTF-8: a letter and its accent are one character", "e\xCC\x81!", kUtf8,
       {"print x82", "print !"}},
      {"UTF-8: sequences as in code page 437", "\x1b[0m\xE2\x96\x88\r\n", kUtf8,
       {"csi |0||m", "print xDB", "control x0D", "control x0A"}},
  };
  return cases;
}

// The table runs as suite Table/Parser. The plain tests named Parser further down belong to a
// separate suite and do not use this fixture.
class Parser : public ::testing::TestWithParam<ParseCase> {};

TEST_P(Parser, GivesTheEvents) {
  const ParseCase& c = GetParam();
  EXPECT_EQ(Parse(c.input, c.encoding), c.events);
}

// gtest accepts only letters, digits and underscores in a test name, so "UTF-8 to code page 437"
// becomes "UTF_8_to_code_page_437". Names must also be unique, so two cases may not differ in
// punctuation alone.
INSTANTIATE_TEST_SUITE_P(Table, Parser, ::testing::ValuesIn(Cases()), [](const auto& test) {
  std::string name = test.param.name;
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
});

// Each event knows its first byte, its line and all its bytes, which the
// interpreter's warnings name.
TEST(Parser, EventsKnowWhereTheyAre) {
  const std::string input = "A\n\x1b[1mB\r\n\x1b]0;t\x07";
  AnsiParser parser(Bytes(input), TextEncoding::kCp437);
  struct Place {
    size_t offset;
    int line;
    std::string bytes;
  };
  const std::vector<Place> expected = {{0, 1, "A"},        {1, 1, "\n"}, {2, 2, "\x1b[1m"},
                                       {6, 2, "B"},        {7, 2, "\r"}, {8, 2, "\n"},
                                       {9, 3, "\x1b]0;t\x07"}};
  std::vector<Place> got;
  for (AnsiEvent event; parser.Next(event);) {
    // The bytes are copied into a string of their own because the next call refills the event.
    got.push_back({event.offset, event.line, std::string(event.bytes)});
  }
  // Stops the test on a different count, since the loop below would otherwise index past the end
  // of expected.
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].offset, expected[i].offset) << "event " << i;
    EXPECT_EQ(got[i].line, expected[i].line) << "event " << i;
    EXPECT_EQ(got[i].bytes, expected[i].bytes) << "event " << i;
  }
}

TEST(Parser, BrokenUtf8SaysLineAndColumn) {
  // Five events are good: a, b, the line feed, the block and x. The block takes three bytes but
  // one column, so FFh is at column 3 although it is the fifth byte of its line.
  const std::string input = "ab\n\xE2\x96\x88x\xFF";
  AnsiParser parser(Bytes(input), TextEncoding::kUtf8);
  AnsiEvent event;
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(parser.Next(event));
  try {
    parser.Next(event);
    FAIL() << "a stray FFh was taken as UTF-8";
  } catch (const ToolError& error) {
    EXPECT_STREQ(error.what(), "line 2, column 3: the bytes are not valid UTF-8");
  }
}

// Control bytes are spelt out, and a long sequence is cut: 42 bytes in, of which ESC, the bracket
// and 20 letters are shown before the dots.
TEST(Parser, ShownSequenceIsReadableAndShort) {
  EXPECT_EQ(ShownSequence("\x1b[1;\x01m"), "ESC[1;\\x01m");
  EXPECT_EQ(ShownSequence("\x1b]" + std::string(40, 'a')),
            "ESC]" + std::string(20, 'a') + "...");
}

}  // namespace
}  // namespace cellshow
