// The keys script of cellshow record: what each form of step gives, and
// every kind of mistake refused at its line and column.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontends/record/keys_script.h"
#include "platform/keys.h"

namespace cellshow::record {
namespace {

// Runs ParseKeysScript over two tables of short scripts, one of scripts that parse and one of
// scripts that must throw KeysScriptError. The small builders here write the expected steps, so a
// table row reads much like its script; each leaves the field its kind does not use empty or zero.
// Both tests loop over their table and share no state, so a new case is just a new row.
KeyStep Key(const PcKeyBytes& bytes) { return {KeyStep::Kind::kKey, bytes, 0}; }
// The cast keeps codes above 0x7F intact where char is signed: 0x82 stays 0x82 and does not become
// a negative number.
KeyStep Char(char c) { return Key(PcKeyBytes::Character(static_cast<uint8_t>(c))); }
KeyStep Scan(uint8_t code) { return Key(PcKeyBytes::Extended(code)); }
// The step holds nanoseconds, so 250 ms becomes 250,000,000.
KeyStep WaitMs(uint64_t ms) { return {KeyStep::Kind::kWait, {}, ms * 1'000'000}; }
KeyStep Idle() { return {KeyStep::Kind::kIdle, {}, 0}; }

struct ScriptCase {
  const char* script;
  std::vector<KeyStep> steps;
};

TEST(KeysScript, StepsOfEachForm) {
  // Repeats and groups are expected fully expanded, in order: ((a)*2 b)*2 gives a a b a a b, and a
  // quoted text gives one key per character. Named keys match in either case, but a single letter
  // keeps its own, so B and b differ.
  const ScriptCase cases[] = {
      {"Enter Down Down PgDn B Esc",
       {Char(key::kEnter), Scan(scan::kDown), Scan(scan::kDown), Scan(scan::kPgDn), Char('B'),
        Char(key::kEsc)}},
      {"enter ESC pgup PageDown f12 Tab Backspace Space",
       {Char(key::kEnter), Char(key::kEsc), Scan(scan::kPgUp), Scan(scan::kPgDn),
        Scan(scan::kF12), Char(key::kTab), Char(key::kBackspace), Char(' ')}},
      {"wait 2s wait 250ms wait 1.5s wait 0.02s",
       {WaitMs(2000), WaitMs(250), WaitMs(1500), WaitMs(20)}},
      {"idle Enter", {Idle(), Char(key::kEnter)}},
      {"Down*3", {Scan(scan::kDown), Scan(scan::kDown), Scan(scan::kDown)}},
      {"(Down wait 1s)*2 Up",
       {Scan(scan::kDown), WaitMs(1000), Scan(scan::kDown), WaitMs(1000), Scan(scan::kUp)}},
      {"((a)*2 b)*2", {Char('a'), Char('a'), Char('b'), Char('a'), Char('a'), Char('b')}},
      {"\"hi there\"*2",
       {Char('h'), Char('i'), Char(' '), Char('t'), Char('h'), Char('e'), Char('r'), Char('e'),
        Char('h'), Char('i'), Char(' '), Char('t'), Char('h'), Char('e'), Char('r'), Char('e')}},
      {"# nothing but a comment\n  \n", {}},
      {"Enter # the intro\nwait 1s # then\nEsc",
       {Char(key::kEnter), WaitMs(1000), Char(key::kEsc)}},
      {"Ctrl-Break Ctrl-C", {Key(PcKeyBytes::CtrlBreak()), Key(PcKeyBytes::CtrlBreak())}},
      {"Shift-Tab Ctrl-Enter Alt-x Ctrl-a Shift-b",
       {Key(BytesOfKey(PcKey::kTab, {true, false, false})),
        Key(BytesOfKey(PcKey::kEnter, {false, true, false})), Scan(0x2D), Char(0x01), Char('B')}},
      // A character of code page 437, typed as the PC types it.
      {"\xC3\xA9", {Char(static_cast<char>(0x82))}},
  };
  for (const ScriptCase& c : cases) {
    // All cases fail at the same source line, so the trace names the script that did.
    SCOPED_TRACE(c.script);
    EXPECT_EQ(ParseKeysScript(c.script), c.steps);
  }
}

struct ErrorCase {
  const char* script;
  int line;
  int column;
  const char* words;  // in the message
};

TEST(KeysScript, MistakesAreRefusedWithLineAndColumn) {
  // Lines and columns count from 1. An unclosed group is reported at its opening parenthesis, not
  // at the end of the script, and a bad repeat at its '*'. In the last row the third '*', at
  // column 20, would make 100 * 100 * 100 = 1,000,000 steps, so parsing stops there and never
  // reaches the fourth.
  const ErrorCase cases[] = {
      {"Enter Entr", 1, 7, "unknown key 'Entr'"},
      {"Enter\n  Down\n    Dwn", 3, 5, "unknown key 'Dwn'"},
      {"wait", 1, 1, "wait takes a length"},
      {"wait 2", 1, 6, "wait takes a length"},
      {"wait 2h", 1, 6, "wait takes a length"},
      {"wait 5000s", 1, 6, "at most an hour"},
      {"wait Enter", 1, 6, "wait takes a length"},
      {"Down*0", 1, 5, "a repeat is '*'"},
      {"Down*x", 1, 5, "a repeat is '*'"},
      {"Down*99999", 1, 5, "a repeat is '*'"},
      {"Enter\n(Down wait 1s", 2, 1, "'(' with no ')'"},
      {"Enter )", 1, 7, "')' with no '('"},
      {"\"open text", 1, 1, "no closing"},
      {"Ctrl-Alt-x", 1, 1, "Ctrl and Alt together"},
      {"Shift-1", 1, 1, "no key 'Shift-1'"},
      {"wait*2 1s", 1, 5, "repeat the wait's length"},
      {"\"\xC3\xA9\xC3\xA9\" Foo", 1, 6, "unknown key 'Foo'"},  // columns count characters
      {"((((Down)*100)*100)*100)*100", 1, 20, "more than 100000 steps"},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.script);
    try {
      ParseKeysScript(c.script);
      // Reached only when nothing was thrown; the failure is not fatal, so later cases still run.
      ADD_FAILURE() << "accepted";
    } catch (const KeysScriptError& error) {
      EXPECT_EQ(error.line(), c.line);
      EXPECT_EQ(error.column(), c.column);
      // Only a fragment is matched, so the rest of the wording may change.
      EXPECT_NE(std::string(error.what()).find(c.words), std::string::npos) << error.what();
      // Searching backwards from position 0 can match only at the very start, so this demands the
      // position as a prefix.
      EXPECT_EQ(std::string(error.what()).rfind("line " + std::to_string(c.line) + ", column " +
                                                    std::to_string(c.column) + ": ",
                                                0),
                0u)
          << error.what();
    }
  }
}

}  // namespace
}  // namespace cellshow::record
