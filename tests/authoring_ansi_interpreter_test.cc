// The ANSI interpreter alone: events in, cells and warnings out, with no
// bytes to parse. One table: the events, the width and wrap rule, the rows
// that must come out, some of their cells, and the warnings in order.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "authoring/base/tool_error.h"
#include "authoring/pictures/ansi_interpreter.h"

namespace cellshow {
namespace {

AnsiEvent Print(uint8_t character) {
  AnsiEvent event;
  event.kind = AnsiEventKind::kPrint;
  event.character = character;
  return event;
}

// The cast keeps a byte of 80h or above at 128 to 255, where a signed char would be negative.
std::vector<AnsiEvent> Text(const std::string& text) {
  std::vector<AnsiEvent> events;
  for (const char c : text) events.push_back(Print(static_cast<uint8_t>(c)));
  return events;
}

AnsiEvent Control(char byte, int line = 1) {
  AnsiEvent event;
  event.kind = AnsiEventKind::kControl;
  event.character = static_cast<uint8_t>(byte);
  event.line = line;
  return event;
}

// Each inner brace is one parameter and the numbers in it are its parts: {{38}, {5}, {203}} is
// three parameters, {{38, 5, 9}} is one of three parts. The raw bytes matter only to the cases
// whose warnings quote them.
AnsiEvent Csi(std::vector<AnsiParameter> parameters, char final_byte, char prefix = 0,
              std::string_view bytes = {}) {
  AnsiEvent event;
  event.kind = AnsiEventKind::kCsi;
  event.parameters = std::move(parameters);
  event.final_byte = static_cast<uint8_t>(final_byte);
  event.prefix = static_cast<uint8_t>(prefix);
  event.bytes = bytes;
  return event;
}

// Offset and line are given by hand, as no parser counts them here and the expected warnings quote
// both. For kBroken, the character is the byte that broke the sequence: '\n' is reported as \x0A.
AnsiEvent Other(AnsiEventKind kind, std::string_view bytes, size_t offset, int line,
                uint8_t character = 0) {
  AnsiEvent event;
  event.kind = kind;
  event.bytes = bytes;
  event.offset = offset;
  event.line = line;
  event.character = character;
  return event;
}

// The parts keep their order, since a pen or cursor change acts on the text after it. Elements of
// an initializer list are const, so the events are copied.
std::vector<AnsiEvent> Join(std::initializer_list<std::vector<AnsiEvent>> parts) {
  std::vector<AnsiEvent> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

struct Cell {
  int column;  // 1-based
  int row;
  uint8_t character;
  // Foreground in the low four bits, background in bits 4-6, and bit 7 for blink or a bright
  // background.
  uint8_t attribute;
};

// The canvas's width and the wrap rule.
struct Setup {
  int width;
  WrapRule wrap;
};

struct InterpretCase {
  const char* name;
  std::vector<AnsiEvent> events;
  Setup setup;
  // Rows the canvas must have at the end; 0 when nothing was drawn.
  int rows;
  std::vector<Cell> cells;
  std::vector<std::string> warnings;  // each held by its warning, in this order
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the struct's namespace;
// without it a failure would dump the struct's bytes instead of the name.
void PrintTo(const InterpretCase& c, std::ostream* out) { *out << c.name; }

const std::vector<InterpretCase>& Cases() {
  // The 80th character moves the cursor to row 2 at once, so a CR LF after it goes on to row 3.
  constexpr Setup kImmediate = {80, WrapRule::kImmediate};
  // The cursor waits at the last column until another character comes, so the same CR LF only
  // reaches row 2.
  constexpr Setup kDeferred = {80, WrapRule::kDeferred};
  static const std::string kFull(80, 'f');
  // SGR colours are renumbered for the cell: 31 (red) becomes 4 and 44 (blue) becomes background
  // 1, so with bold's 8 the attribute is 0x1C. Under reverse, green on black first turns into
  // black on green, and bold then brightens the black: 0x28. In the no-wrap case L and then M land
  // on column 80; wrapping is on again by M, so N starts row 2. The move below the last row goes
  // down by the limit and up by one less, which ends on row 2 only if the cursor is not stopped on
  // the way.
  static const std::vector<InterpretCase> cases = {
      {"characters in the default pen", Text("AB"), kImmediate, 1,
       {{1, 1, 'A', 0x07}, {2, 1, 'B', 0x07}, {3, 1, ' ', 0x07}}, {}},
      {"bold red on blue", Join({{Csi({{1}, {31}, {44}}, 'm')}, Text("R")}), kImmediate, 1,
       {{1, 1, 'R', 0x1C}}, {}},
      {"reverse swaps before intensity", Join({{Csi({{1}, {7}, {32}}, 'm')}, Text("V")}),
       kImmediate, 1, {{1, 1, 'V', 0x28}}, {}},
      {"bright background sets bit 7", Join({{Csi({{104}}, 'm')}, Text("b")}), kImmediate, 1,
       {{1, 1, 'b', 0x97}}, {}},
      {"blink on and off", Join({{Csi({{5}}, 'm')}, Text("a"), {Csi({{25}}, 'm')}, Text("b")}),
       kImmediate, 1, {{1, 1, 'a', 0x87}, {2, 1, 'b', 0x07}}, {}},
      {"a 256-colour parameter with its parts", Join({{Csi({{38, 5, 9}}, 'm')}, Text("c")}),
       kImmediate, 1, {{1, 1, 'c', 0x0C}}, {}},
      {"a mapped colour is noted on its line",
       Join({{Control('\n')}, {[] {
               AnsiEvent e = Csi({{38}, {5}, {203}}, 'm');
               e.line = 2;
               return e;
             }()},
             Text("m")}),
       kImmediate, 2, {{1, 2, 'm', 0x0C}}, {"line 2: 256-colour or 24-bit colours were mapped"}},
      {"the cursor placed, 1-based", Join({{Csi({{2}, {5}}, 'H')}, Text("X")}), kImmediate, 2,
       {{5, 2, 'X', 0x07}}, {}},
      {"moves stop at the edges", Join({{Csi({{200}}, 'C')}, Text("E"), {Csi({{9}}, 'A')}}),
       kImmediate, 1, {{80, 1, 'E', 0x07}}, {}},
      {"saved and restored", Join({Text("ab"), {Csi({{-1}}, 's')}, Text("cd"),
                                   {Csi({{-1}}, 'u')}, Text("Z")}),
       kImmediate, 1, {{3, 1, 'Z', 0x07}, {4, 1, 'd', 0x07}}, {}},
      {"a tab goes to the next stop", Join({Text("a"), {Control('\t')}, Text("b")}), kImmediate,
       1, {{9, 1, 'b', 0x07}}, {}},
      {"backspace stops at column 1", Join({{Control('\b'), Control('\b')}, Text("q")}),
       kImmediate, 1, {{1, 1, 'q', 0x07}}, {}},
      {"erase in line in the pen's background",
       Join({Text("abcd"), {Csi({{1}, {3}}, 'H'), Csi({{41}}, 'm'), Csi({{-1}}, 'K')}}),
       kImmediate, 1, {{2, 1, 'b', 0x07}, {3, 1, ' ', 0x47}, {80, 1, ' ', 0x47}}, {}},
      {"erase the screen", Join({Text("ab"), {Control('\n')}, Text("cd"), {Csi({{2}}, 'J')},
                                 Text("Z")}),
       kImmediate, 2, {{1, 1, 'Z', 0x07}, {2, 1, ' ', 0x07}, {3, 2, ' ', 0x07}}, {}},
      {"immediate: a full line then CR LF leaves an empty row",
       Join({Text(kFull), {Control('\r', 1), Control('\n', 1)}, Text("N")}), kImmediate, 3,
       {{80, 1, 'f', 0x07}, {1, 2, ' ', 0x07}, {1, 3, 'N', 0x07}},
       {"line 1: the line fills all 80 columns and the line break after it leaves an empty row"}},
      {"deferred: a full line then CR LF takes one row",
       Join({Text(kFull), {Control('\r'), Control('\n')}, Text("N")}), kDeferred, 2,
       {{1, 2, 'N', 0x07}}, {}},
      {"deferred: the next character wraps", Join({Text(kFull), Text("W")}), kDeferred, 2,
       {{80, 1, 'f', 0x07}, {1, 2, 'W', 0x07}}, {}},
      {"no wrap: the last column is overwritten",
       Join({{Csi({{7}}, 'l', '?')}, Text(kFull), Text("L"), {Csi({{7}}, 'h', '?')}, Text("MN")}),
       kImmediate, 2, {{80, 1, 'M', 0x07}, {1, 2, 'N', 0x07}}, {}},
      {"a narrower canvas wraps at its width", Text("abcde"), {4, WrapRule::kImmediate}, 2,
       {{4, 1, 'd', 0x07}, {5, 1, ' ', 0x07}, {1, 2, 'e', 0x07}}, {}},
      {"a move below the last row and back draws where it lands",
       Join({{Csi({{kAnsiParameterLimit}}, 'B'), Csi({{kAnsiParameterLimit - 1}}, 'A')},
             Text("z")}),
       kImmediate, 2, {{1, 2, 'z', 0x07}}, {}},
      // By line; on one line, in the order of their kinds.
      {"what cannot be used is said once, in line order",
       {Other(AnsiEventKind::kString, "\x1b]0;t\x07", 9, 2),
        Other(AnsiEventKind::kBroken, "\x1b[1", 3, 1, '\n'),
        Csi({{3}}, 'z', 0, "\x1b[3z"), Csi({{3}}, 'z', 0, "\x1b[3z"),
        Other(AnsiEventKind::kEscape, "\x1b(", 20, 3), Other(AnsiEventKind::kCut, "\x1b", 30, 4)},
       kImmediate, 0, {},
       {"line 1, byte offset 3: ESC[1 is broken off by the byte \\x0A, and was skipped",
        "line 1, byte offset 0: ESC[3z is not a sequence pictures use, and was skipped (and 1 more time",
        "line 2, byte offset 9: ESC]0;t\\x07 is a string for a terminal",
        "line 3, byte offset 20: ESC( is not a sequence pictures use",
        "line 4, byte offset 30: ESC at the end of the file is cut off"}},
      {"an SGR with no attribute", {Csi({{4}}, 'm', 0, "\x1b[4m")}, kImmediate, 0, {},
       {"SGR 4 (in ESC[4m) has no cell attribute"}},
  };
  return cases;
}

class Interpreter : public ::testing::TestWithParam<InterpretCase> {};

TEST_P(Interpreter, DrawsTheCells) {
  const InterpretCase& c = GetParam();
  // A new interpreter for each case, so no pen, cursor or wrap mode carries over.
  AnsiInterpreter interpreter(c.setup.width, c.setup.wrap);
  for (const AnsiEvent& event : c.events) interpreter.Apply(event);
  AnsiCanvas& canvas = interpreter.canvas();
  // Stops the test on a mismatch, because the loop below indexes the cells and could read past the
  // end of a shorter canvas.
  ASSERT_EQ(canvas.rows(), c.rows);
  for (const Cell& cell : c.cells) {
    // A row is 160 bytes, 80 cells of character and attribute, even on a narrower canvas: column 5
    // of row 2 is at 160 + 8 = 168, its attribute at 169.
    const size_t at =
        static_cast<size_t>(cell.row - 1) * 160 + static_cast<size_t>(cell.column - 1) * 2;
    // Widened to int so that a failure prints numbers, not raw characters.
    EXPECT_EQ(int{canvas.cells()[at]}, int{cell.character})
        << "character at column " << cell.column << ", row " << cell.row;
    EXPECT_EQ(int{canvas.cells()[at + 1]}, int{cell.attribute})
        << "attribute at column " << cell.column << ", row " << cell.row;
  }
  const std::vector<std::string> warnings = interpreter.Warnings();
  // An exact count, so a case with an empty list fails on any warning; it also keeps the index
  // below in range.
  ASSERT_EQ(warnings.size(), c.warnings.size()) << ::testing::PrintToString(warnings);
  for (size_t i = 0; i < c.warnings.size(); ++i) {
    // The table holds only a piece of each warning, so wording around it may change, but not the
    // order.
    EXPECT_NE(warnings[i].find(c.warnings[i]), std::string::npos)
        << "warning " << i << ": " << warnings[i];
  }
}

// GoogleTest takes only letters, digits and underscores in a test name, and each name must be
// unique: "bold red on blue" becomes bold_red_on_blue, and two names differing only in punctuation
// would clash.
INSTANTIATE_TEST_SUITE_P(Table, Interpreter, ::testing::ValuesIn(Cases()), [](const auto& test) {
  std::string name = test.param.name;
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
});

// The table's tests run under Table/Interpreter, so this plain TEST can share the name without the
// fixture. The last request wins: h sets it, l takes it back.
TEST(Interpreter, ASequenceOfBrightBackgroundsIsRememberedAsAsked) {
  AnsiInterpreter interpreter(80, WrapRule::kImmediate);
  interpreter.Apply(Csi({{33}}, 'h', '?'));
  EXPECT_TRUE(interpreter.ice_requested());
  interpreter.Apply(Csi({{33}}, 'l', '?'));
  EXPECT_FALSE(interpreter.ice_requested());
}

TEST(Interpreter, DrawingBelowTheLastRowIsRefused) {
  AnsiInterpreter interpreter(80, WrapRule::kImmediate);
  EXPECT_THROW(
      {
        interpreter.Apply(Csi({{kMaxPictureRows + 1}, {1}}, 'H'));
        interpreter.Apply(Print('x'));
      },
      ToolError);
  // The refused character must not have grown the canvas before the throw.
  EXPECT_EQ(interpreter.canvas().rows(), 0);
}

}  // namespace
}  // namespace cellshow
