// The start-up probe: what is asked in which environment, and what the
// answers of different terminals make of the front end. The answers are
// fed through the key decoder, as the front end does, so that what a
// terminal sends is tested as bytes, not as ready-made replies.

#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "frontends/terminal/capability_probe.h"
#include "frontends/terminal/key_decoder.h"

namespace cellshow::terminal {
namespace {

// A null `colorterm` leaves the field as ProbeEnvironment makes it, which stands for COLORTERM not
// being set.
ProbeEnvironment Env(const std::string& term, const char* colorterm) {
  ProbeEnvironment environment;
  environment.term = term;
  if (colorterm != nullptr) environment.colorterm = colorterm;
  return environment;
}

// Feeds all the bytes in one call and notes the replies in the order they were decoded. That order
// matters to the tests below, since a reply that follows the primary device attributes (DA1) is
// not counted.
ProbeAnswers AnswersFrom(const std::string& bytes) {
  KeyDecoder decoder;
  DecodedKeys decoded;
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  decoder.Feed(std::span<const uint8_t>(data, bytes.size()), 0, decoded);
  // Each test that calls this thus also checks that no reply leaks through as a key press. It is
  // an EXPECT because an ASSERT cannot be used in a function that returns a value.
  EXPECT_TRUE(decoded.bytes.empty()) << "replies turned into keys";
  ProbeAnswers answers;
  for (const TerminalReply& reply : decoded.replies) answers.Note(reply);
  return answers;
}

// DA1 has to be the last question: practically every terminal answers it, and terminals answer in
// order, so its reply tells that nothing more is to be waited for.
TEST(CapabilityProbeTest, QueriesEndWithDeviceAttributes) {
  const std::string all = ProbeQueries(Env("xterm-256color", nullptr));
  // In turn: the synchronized output mode, palette entry 1, the terminal's name and version, the
  // secondary attributes, the keyboard flags and the current text attributes. Each is searched for
  // by itself, so this loop says nothing about their order.
  for (const char* query :
       {"\x1b[?2026$p", "\x1b]4;1;?\x1b\\", "\x1b[>0q", "\x1b[>c", "\x1b[?u", "\x1bP$qm\x1b\\"}) {
    EXPECT_NE(all.find(query), std::string::npos) << query;
  }
  // Every palette entry, one query each.
  std::string palette;
  // Joined into one string, so the search below passes only if the 16 queries stand together, in
  // order from 0 to 15.
  for (int entry = 0; entry < 16; ++entry) palette += "\x1b]4;" + std::to_string(entry) + ";?\x1b\\";
  EXPECT_NE(all.find(palette), std::string::npos);
  // The secondary device attributes next to last, then DA1.
  EXPECT_EQ(all.substr(all.size() - 7), "\x1b[>c\x1b[c");
  // Two entries in one query, after the single ones; the cursor's colour.
  EXPECT_GT(all.find("\x1b]4;14;?;15;?\x1b\\"), all.find(palette));
  EXPECT_NE(all.find("\x1b]12;?\x1b\\"), std::string::npos);
  // The colour set for the 24-bit question is reset before DA1.
  EXPECT_NE(all.find("\x1b[38;2;1;2;3m\x1bP$qm\x1b\\\x1b[0m"), std::string::npos);
  // COLORTERM already says 24-bit: that question is not asked.
  for (const char* colorterm : {"truecolor", "24bit"}) {
    const std::string fewer = ProbeQueries(Env("xterm-256color", colorterm));
    // This is the tail of the request for the current text attributes, which serves only to read
    // the test colour back.
    EXPECT_EQ(fewer.find("$qm"), std::string::npos) << colorterm;
    // The last 7 characters are ESC [ > c, which is 4, and ESC [ c, which is 3: leaving a question
    // out must not change how the queries end.
    EXPECT_EQ(fewer.substr(fewer.size() - 7), "\x1b[>c\x1b[c");
  }
  // Nothing at all on the Linux console.
  EXPECT_EQ(ProbeQueries(Env("linux", nullptr)), "");
  // A TERM that goes on after "linux" with a dash counts as the console too.
  EXPECT_EQ(ProbeQueries(Env("linux-16color", nullptr)), "");
}

// Checks each reply alone and in combination. A reply for palette entry 1 leads to the palette
// mode, the test colour read back exactly or COLORTERM leads to 24-bit colour, and with neither
// the result is 256 colours.
TEST(CapabilityProbeTest, TerminalsAnswersDecideTheCapabilities) {
  struct Case {
    const char* name;
    const char* colorterm;
    std::string answers;
    // The mode pictures are drawn in; it differs from `direct` only where the terminal's palette
    // can be set.
    ColourMode mode;
    // The mode for drawing without changing the palette, decided by COLORTERM or the colour read
    // back.
    ColourMode direct;
    bool synchronized;
    bool kitty;
  };
  // Its place in a row decides what counts: the same reply for palette entry 1 gives
  // kTerminalPalette before it and kPalette256 after it.
  const std::string da1 = "\x1b[?62;22c";
  // For mode 2026, the states 1 (set) and 2 (reset) mean that the terminal can switch it, while 0
  // (unknown) and 4 (permanently reset) mean that it cannot. The colour sent is 1, 2, 3, so a
  // reply with 38;5;16 or with 1;2;4 shows that it was not kept. In "everything" the palette reply
  // picks the mode, while the colour reply still sets `direct` to 24-bit.
  const Case cases[] = {
      {"silent", nullptr, "", ColourMode::kPalette256, ColourMode::kPalette256, false, false},
      {"only DA1", nullptr, da1, ColourMode::kPalette256, ColourMode::kPalette256, false, false},
      {"only DA1, COLORTERM", "truecolor", da1, ColourMode::kTrueColour, ColourMode::kTrueColour,
       false, false},
      {"everything", nullptr,
       "\x1b[?2026;2$y\x1b]4;1;rgb:cdcd/0000/0000\x1b\\\x1bP>|aterm(1.2)\x1b\\\x1b[?0u"
       "\x1bP1$r0;38:2::1:2:3m\x1b\\" + da1,
       ColourMode::kTerminalPalette, ColourMode::kTrueColour, true, true},
      {"emulator library", nullptr, "\x1b[?2026;0$y\x1bP1$r38:2:1:2:3m\x1b\\" + da1,
       ColourMode::kTrueColour, ColourMode::kTrueColour, false, false},
      {"synchronized set now", nullptr, "\x1b[?2026;1$y" + da1, ColourMode::kPalette256,
       ColourMode::kPalette256, true, false},
      {"synchronized permanently reset", nullptr, "\x1b[?2026;4$y" + da1,
       ColourMode::kPalette256, ColourMode::kPalette256, false, false},
      {"rounds 24-bit colour", nullptr, "\x1bP1$r0;38;5;16m\x1b\\" + da1, ColourMode::kPalette256,
       ColourMode::kPalette256, false, false},
      {"24-bit with semicolons", nullptr, "\x1bP1$r0;38;2;1;2;3m\x1b\\" + da1,
       ColourMode::kTrueColour, ColourMode::kTrueColour, false, false},
      {"other colour kept", nullptr, "\x1bP1$r38;2;1;2;4m\x1b\\" + da1, ColourMode::kPalette256,
       ColourMode::kPalette256, false, false},
      {"invalid DECRQSS", nullptr, "\x1bP0$r\x1b\\" + da1, ColourMode::kPalette256,
       ColourMode::kPalette256, false, false},
      {"palette, BEL", nullptr, "\x1b]4;1;rgb:aa/00/00\x07" + da1, ColourMode::kTerminalPalette,
       ColourMode::kPalette256, false, false},
      {"palette but draws without it", "truecolor",
       "\x1b]4;1;rgb:aa/00/00\x1b\\\x1bP>|Konsole 23.08.1\x1b\\" + da1, ColourMode::kTrueColour,
       ColourMode::kTrueColour, false, false},
      {"palette reply after DA1", nullptr, da1 + "\x1b]4;1;rgb:aa/00/00\x1b\\",
       ColourMode::kPalette256, ColourMode::kPalette256, false, false},
      {"other palette entry", nullptr, "\x1b]4;2;rgb:aa/00/00\x1b\\" + da1,
       ColourMode::kPalette256, ColourMode::kPalette256, false, false},
      {"keyboard flags reply", nullptr, "\x1b[?1u" + da1, ColourMode::kPalette256,
       ColourMode::kPalette256, false, true},
      {"not a flags reply", nullptr, "\x1b[?1;2u" + da1, ColourMode::kPalette256,
       ColourMode::kPalette256, false, false},
  };
  for (const Case& c : cases) {
    const ProbeEnvironment environment = Env("xterm-256color", c.colorterm);
    const ProbeAnswers answers = AnswersFrom(c.answers);
    // Only the "silent" row lacks DA1 and stays incomplete; a decision is still made from what is
    // there, as after a wait that ran out.
    EXPECT_EQ(answers.Complete(), c.answers.find(da1) != std::string::npos) << c.name;
    const TerminalCapabilities caps = DecideCapabilities(environment, answers);
    EXPECT_EQ(caps.colour_mode, c.mode) << c.name;
    EXPECT_EQ(caps.direct_colour_mode, c.direct) << c.name;
    // kOsc4Joined cannot come up here, as no row answers the query for entries 14 and 15. Where a
    // terminal reports a palette but is drawn in 24-bit colour, the palette must be left alone.
    EXPECT_EQ(caps.palette, c.mode == ColourMode::kTerminalPalette ? PaletteControl::kOsc4
                                                                    : PaletteControl::kNone)
        << c.name;
    EXPECT_EQ(caps.synchronized_output, c.synchronized) << c.name;
    EXPECT_EQ(caps.kitty_keyboard, c.kitty) << c.name;
    // Holds even for the silent terminal: the cursor's shape does not depend on an answer.
    EXPECT_TRUE(caps.cursor_shape) << c.name;
  }
}

// COLORTERM is unset in all rows and none reads the test colour back unchanged, so 24-bit colour
// can come only from recognising the terminal. The secondary attributes tell rxvt-unicode and
// mlterm; st is told by its TERM together with the bare DA1 reply ESC [ ? 6 c, and neither of the
// two is enough alone.
TEST(CapabilityProbeTest, TerminalsThatCannotBeAskedAreKnownToDrawTrueColourByWhoTheyAre) {
  // Each as it answers (its palette, its cursor colour where it reports
  // one, its attributes), with the TERM it sets.
  const std::string palette = "\x1b]4;1;rgb:cdcd/0000/0000\x1b\\";
  struct Case {
    const char* name;
    const char* term;
    std::string answers;
    ColourMode direct;
  };
  // The first row ends its palette reply with a lone ESC, directly followed by the ESC that opens
  // the next reply, so the decoder must not swallow the second one. The mlterm row reads back
  // 38;5;16, which by itself would mean 256 colours; who it is outweighs that. In the last row the
  // identity comes after DA1 and is too late.
  const Case cases[] = {
      {"rxvt-unicode", "rxvt-unicode-256color",
       "\x1b]4;1;rgb:cdcd/0000/0000\x1b\x1b[?2026;0$y\x1b[>85;95;0c\x1b[?1;2c",
       ColourMode::kTrueColour},
      {"rxvt-unicode, TERM from elsewhere", "xterm", "\x1b[>85;95;0c\x1b[?1;2c",
       ColourMode::kTrueColour},
      {"mlterm, which rounds the colour asked back", "mlterm",
       palette + "\x1b[>24;279;0c\x1bP1$r0;38;5;16m\x1b\\\x1b[?63;1;2;3;4;6;7;15;18;22;29c",
       ColourMode::kTrueColour},
      {"st", "st-256color", "\x1b]12;rgb:cccc/cccc/cccc\x07" + palette + "\x1b[?6c",
       ColourMode::kTrueColour},
      {"st, plain TERM", "st", "\x1b[?6c", ColourMode::kTrueColour},
      {"st answering the secondary query as DA1", "st-256color", "\x1b[?6c\x1b[?6c",
       ColourMode::kTrueColour},
      // Not these: the multiplexer in between answers for itself; a TERM
      // of st's in another terminal; st's attributes under another TERM.
      {"tmux in rxvt-unicode", "tmux-256color", palette + "\x1b[>84;0;0c\x1b[?1;2;4c",
       ColourMode::kPalette256},
      {"screen in st", "screen-256color", "\x1b[>83;40800;0c\x1b[?1;2c", ColourMode::kPalette256},
      {"TERM st elsewhere", "st-256color", "\x1b[>41;379;0c\x1b[?64;1;2c",
       ColourMode::kPalette256},
      {"st's attributes under another TERM", "xterm", "\x1b[?6c", ColourMode::kPalette256},
      {"stterm is not st-", "sterm", "\x1b[?6c", ColourMode::kPalette256},
      {"another VT320", "xterm", "\x1b[>24;100;0c\x1b[?63c", ColourMode::kPalette256},
      {"xterm's attributes", "xterm-256color", "\x1b[>41;379;0c\x1b[?64;1;2c",
       ColourMode::kPalette256},
      {"secondary attributes after DA1", "xterm", "\x1b[?1;2c\x1b[>85;95;0c",
       ColourMode::kPalette256},
  };
  for (const Case& c : cases) {
    const TerminalCapabilities caps =
        DecideCapabilities(Env(c.term, nullptr), AnswersFrom(c.answers));
    EXPECT_EQ(caps.direct_colour_mode, c.direct) << c.name;
    // Only st reports its cursor colour, which it gets back; rxvt-unicode
    // and mlterm report none and keep theirs.
    EXPECT_EQ(caps.cursor_colour, c.answers.find("\x1b]12;") != std::string::npos) << c.name;
    // The palette path is kept where the palette can be set: only the
    // last picture, kept after the end, is drawn in direct colour.
    if (c.answers.find(palette.substr(0, 6)) != std::string::npos) {
      // The condition looks for the first six characters only, ESC ] 4 ; 1 ; because the first row
      // ends its reply without the backslash and would not match the whole of `palette`.
      EXPECT_EQ(caps.colour_mode, ColourMode::kTerminalPalette) << c.name;
    } else {
      // With no palette to set there is one way to draw, so both modes agree: true colour for
      // plain "st", 256 colours for "sterm".
      EXPECT_EQ(caps.colour_mode, c.direct) << c.name;
    }
  }
}

// Entries 14 and 15 are asked about twice, once singly and once together in one query. Only a
// terminal that reports both a second time has shown that it reads every pair in a sequence, and
// only then may several changes be sent in one.
TEST(CapabilityProbeTest, PaletteChangesAreJoinedWhereEveryPairOfAQueryIsAnswered) {
  const std::string da1 = "\x1b[?62;22c";
  // What the single queries bring. Entry 1 has to be among them, since without it there is no
  // palette path at all; 14 and 15 are each reported once here, which is not yet enough for
  // kOsc4Joined.
  const std::string singles = "\x1b]4;1;rgb:aa/00/00\x1b\\\x1b]4;14;rgb:55/ff/ff\x1b\\"
                              "\x1b]4;15;rgb:ff/ff/ff\x1b\\";
  struct Case {
    const char* name;
    std::string answers;
    PaletteControl want;
  };
  // The second reports may come as two replies or as one reply holding both pairs. In the last row
  // entry 15 is repeated only after DA1, so just 14 counts as answered twice.
  const Case cases[] = {
      {"only the single queries answered", singles + da1, PaletteControl::kOsc4},
      {"only the first pair of the pair query", singles + "\x1b]4;14;rgb:55/ff/ff\x1b\\" + da1,
       PaletteControl::kOsc4},
      {"both pairs, a reply each",
       singles + "\x1b]4;14;rgb:55/ff/ff\x1b\\\x1b]4;15;rgb:ff/ff/ff\x1b\\" + da1,
       PaletteControl::kOsc4Joined},
      {"both pairs in one reply", singles + "\x1b]4;14;rgb:55/ff/ff;15;rgb:ff/ff/ff\x07" + da1,
       PaletteControl::kOsc4Joined},
      {"the second pair after DA1", singles + "\x1b]4;14;rgb:55/ff/ff\x1b\\" + da1 +
       "\x1b]4;15;rgb:ff/ff/ff\x1b\\", PaletteControl::kOsc4},
  };
  for (const Case& c : cases) {
    const ProbeAnswers answers = AnswersFrom(c.answers);
    const TerminalCapabilities caps = DecideCapabilities(Env("xterm-256color", nullptr), answers);
    EXPECT_EQ(caps.palette, c.want) << c.name;
    // The same in every row, since the single replies already bring both colours; a missing or
    // late second report must not erase them.
    EXPECT_EQ(caps.reported_palette[15], "rgb:ff/ff/ff") << c.name;
    EXPECT_EQ(caps.reported_palette[14], "rgb:55/ff/ff") << c.name;
  }
}

// A cursor colour may be changed only if it can be put back, so `cursor_colour` is true only with
// a reported value that can be sent again as it came.
TEST(CapabilityProbeTest, ACursorColourReportedIsTakenAndKept) {
  const std::string da1 = "\x1b[?62;22c";
  struct Case {
    const char* name;
    std::string answers;
    bool cursor_colour;
    const char* reported;
  };
  // Either ending, ST or BEL, is accepted. A colour in the # form is not taken, though it is a
  // reply, and one after DA1 comes too late.
  const Case cases[] = {
      {"no reply", da1, false, ""},
      {"ST", "\x1b]12;rgb:3030/2828/2020\x1b\\" + da1, true, "rgb:3030/2828/2020"},
      {"BEL", "\x1b]12;rgb:00/00/00\x07" + da1, true, "rgb:00/00/00"},
      {"a form not sent back", "\x1b]12;#302820\x1b\\" + da1, false, ""},
      {"after DA1", da1 + "\x1b]12;rgb:00/00/00\x1b\\", false, ""},
  };
  for (const Case& c : cases) {
    const TerminalCapabilities caps =
        DecideCapabilities(Env("xterm-256color", nullptr), AnswersFrom(c.answers));
    EXPECT_EQ(caps.cursor_colour, c.cursor_colour) << c.name;
    // The text is kept as sent, not rescaled: 3030/2828/2020 stays four digits to a part.
    EXPECT_EQ(caps.reported_cursor_colour, c.reported) << c.name;
  }
}

// Checks when the player draws a cursor itself and when it colours the terminal's. No row expects
// both.
TEST(CapabilityProbeTest, ThePlayerDrawsTheCursorWhereTheTerminalsCannotBeSeenOrGivenBack) {
  const std::string urxvt = "\x1b[>85;95;0c\x1b[?1;2c";
  const std::string mlterm = "\x1b[>24;279;0c\x1b[?63;1;2;3;4;6;7;15;18;22;29c";
  const std::string xterm = "\x1b]12;rgb:0000/0000/0000\x1b\\\x1b[>41;379;0c\x1b[?64;1;2c";
  // No cursor colour is reported here either, as with `urxvt` and `mlterm`; what differs is the
  // identity in the secondary attributes.
  const std::string konsole = "\x1b[>1;115;0c\x1b[?62;1;4c";
  struct Case {
    const char* name;
    const char* term;
    std::string answers;
    CursorChoice choice;
    bool drawn;
    bool cursor_colour;
  };
  // With kAuto a drawn cursor needs a recognised rxvt-unicode or mlterm; a missing colour report
  // alone is not enough, as the konsole and "no answer" rows show. kDrawn also turns
  // `cursor_colour` off where xterm did report its colour.
  const Case cases[] = {
      {"rxvt-unicode", "rxvt-unicode-256color", urxvt, CursorChoice::kAuto, true, false},
      {"mlterm", "mlterm", mlterm, CursorChoice::kAuto, true, false},
      // Where the colour is reported, it is set and given back.
      {"xterm", "xterm-256color", xterm, CursorChoice::kAuto, false, true},
      // A cursor of its own colour, which shows on the cells, stays.
      {"konsole, no colour reported", "xterm-256color", konsole, CursorChoice::kAuto, false,
       false},
      {"tmux in rxvt-unicode", "tmux-256color", "\x1b[>84;0;0c\x1b[?1;2;4c",
       CursorChoice::kAuto, false, false},
      {"no answer", "xterm", "", CursorChoice::kAuto, false, false},
      // The setting decides either way; a drawn cursor needs no colour.
      {"rxvt-unicode, terminal's", "rxvt-unicode", urxvt, CursorChoice::kTerminal, false, false},
      {"xterm, drawn", "xterm-256color", xterm, CursorChoice::kDrawn, true, false},
      {"konsole, drawn", "xterm-256color", konsole, CursorChoice::kDrawn, true, false},
      {"xterm, terminal's", "xterm-256color", xterm, CursorChoice::kTerminal, false, true},
  };
  for (const Case& c : cases) {
    ProbeEnvironment environment = Env(c.term, nullptr);
    environment.cursor = c.choice;
    const TerminalCapabilities caps = DecideCapabilities(environment, AnswersFrom(c.answers));
    EXPECT_EQ(caps.drawn_cursor, c.drawn) << c.name;
    EXPECT_EQ(caps.cursor_colour, c.cursor_colour) << c.name;
  }
  EXPECT_EQ(CursorChoiceNamed("terminal"), CursorChoice::kTerminal);
  EXPECT_EQ(CursorChoiceNamed("drawn"), CursorChoice::kDrawn);
  // The match is exact, in case and in blanks. Even "auto" is no name here: it gives no choice,
  // just as an empty setting does.
  for (const char* other : {"", "Drawn", "auto", "drawn "}) {
    EXPECT_EQ(CursorChoiceNamed(other), std::nullopt) << other;
  }
}

// The terminal is asked only where the locale does not already say UTF-8, and the answer is read
// from how far the cursor moved.
TEST(CapabilityProbeTest, WhereTheLocaleIsNotUtf8TheTerminalIsAskedWhetherItShowsIt) {
  ProbeEnvironment utf8 = Env("xterm", nullptr);
  ProbeEnvironment other = utf8;
  other.utf8_locale = false;
  // Goes to the start of row 2, writes the two bytes of one UTF-8 letter and asks for the cursor's
  // position. A terminal that reads UTF-8 moves one column, to 2; one that takes the bytes as two
  // characters ends in column 3.
  constexpr std::string_view kTest = "\x1b[2H\xc3\xa9\x1b[?6n";
  EXPECT_EQ(ProbeQueries(utf8).find(kTest), std::string::npos);
  const std::string queries = ProbeQueries(other);
  EXPECT_NE(queries.find(kTest), std::string::npos);
  // The added question must not displace DA1 from the end.
  EXPECT_EQ(queries.substr(queries.size() - 3), "\x1b[c");
  const std::string da1 = "\x1b[?62;22c";
  struct Case {
    const char* name;
    std::string answers;
    bool utf8;
  };
  // Only a reported column 3 turns UTF-8 off; without a report, or with one that lacks the column,
  // it stays on. The "with the page" row has row 12, column 3 and page 1, so the column must be
  // taken from the second field and not from the last.
  const Case cases[] = {
      {"one column: UTF-8", "\x1b[?2;2R" + da1, true},
      {"two columns: the bytes as characters", "\x1b[?2;3R" + da1, false},
      // A plain cursor report on row 2 is neither a key nor an answer.
      {"plain report", "\x1b[2;3R" + da1, true},
      {"with the page", "\x1b[?12;3;1R" + da1, false},
      {"no report", da1, true},
      {"no column", "\x1b[?2R" + da1, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DecideCapabilities(other, AnswersFrom(c.answers)).utf8, c.utf8) << c.name;
  }
}

// Colours the player overwrites have to be restored, so each usable report is kept as text under
// its entry number.
TEST(CapabilityProbeTest, ThePaletteReportedIsKeptToBeSetBack) {
  // As rxvt-unicode answers: each reply ended by a lone ESC; entry 3 in a
  // form that is not sent back, entry 20 not asked for, entry 7 after DA1.
  std::string answers;
  // The digit before the 0 is the entry modulo 10, to tell the entries apart: entry 15 reports
  // rgb:50/cdcd/0000.
  for (int entry : {0, 1, 2, 15, 20}) {
    answers += "\x1b]4;" + std::to_string(entry) + ";rgb:" + std::to_string(entry % 10) +
               "0/cdcd/0000\x1b";
  }
  answers += "\x1b]4;3;#cd0000\x1b";
  answers += "\x1b[?1;2c\x1b]4;7;rgb:e5e5/e5e5/e5e5\x1b\\";
  const TerminalCapabilities caps =
      DecideCapabilities(Env("rxvt-unicode-256color", nullptr), AnswersFrom(answers));
  // Stops here on failure, as reported colours are kept only where the palette can be set.
  ASSERT_EQ(caps.palette, PaletteControl::kOsc4);
  // Entries not filled in below stay empty, so the comparison also proves that 3 and 7 were not
  // taken.
  ReportedPalette want;
  want[0] = "rgb:00/cdcd/0000";
  want[1] = "rgb:10/cdcd/0000";
  want[2] = "rgb:20/cdcd/0000";
  want[15] = "rgb:50/cdcd/0000";
  EXPECT_EQ(caps.reported_palette, want);
  // No palette path, nothing to set back.
  const TerminalCapabilities silent =
      DecideCapabilities(Env("xterm", nullptr), AnswersFrom("\x1b]4;0;rgb:0/0/0\x1b\\\x1b[?1c"));
  // Entry 0 was reported, but entry 1 decides whether the palette path is used. Without it the
  // report for entry 0 is dropped as well.
  EXPECT_EQ(silent.palette, PaletteControl::kNone);
  EXPECT_EQ(silent.reported_palette, ReportedPalette{});
}

TEST(CapabilityProbeTest, LinuxConsoleTakesItsOwnPalette) {
  // The cast gives both elements one type; a bare nullptr beside a string would not compile in
  // this list.
  for (const char* colorterm : {static_cast<const char*>(nullptr), "truecolor"}) {
    // Empty answers are the real case, since nothing is asked on this console. TERM alone decides,
    // and COLORTERM does not change the outcome.
    const TerminalCapabilities caps = DecideCapabilities(Env("linux", colorterm), ProbeAnswers{});
    EXPECT_EQ(caps.colour_mode, ColourMode::kTerminalPalette);
    EXPECT_EQ(caps.palette, PaletteControl::kLinuxConsole);
    EXPECT_FALSE(caps.cursor_shape);
    EXPECT_FALSE(caps.synchronized_output);
    EXPECT_FALSE(caps.kitty_keyboard);
  }
}

// Covers the questions that decide whether and how large pictures can be shown: kitty graphics,
// sixel, the sizes in pixels and the default background.
TEST(CapabilityProbeTest, TheAnswersAboutPictures) {
  ProbeEnvironment xterm;
  xterm.term = "xterm-256color";
  const std::string queries = ProbeQueries(xterm);
  for (const char* query : {"\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\", "\x1b[16t", "\x1b[14t",
                            "\x1b]11;?\x1b\\"}) {
    EXPECT_NE(queries.find(query), std::string::npos) << query;
  }
  // Asked after DA1, the cell size would be answered too late to count.
  EXPECT_LT(queries.find("\x1b[16t"), queries.find("\x1b[c"));
  ProbeEnvironment screen;
  screen.term = "screen.xterm-256color";
  EXPECT_EQ(ProbeQueries(screen).find("\x1b_G"), std::string::npos) << "an APC is screen's";
  EXPECT_EQ(ProbeQueries(screen).find("\x1b]11;?"), std::string::npos)
      << "passed on, answered after the multiplexer's own device attributes";

  // Size reports give the height before the width: 6;26;11 is a cell 26 high and 11 wide,
  // 4;780;1100 a text area 780 high and 1100 wide. The DA1 reply ends in an empty field, which
  // must not pass for sixel.
  const ProbeAnswers kitty = AnswersFrom(
      "\x1b]11;rgb:f0f0/ecec/d8d8\x1b\\\x1b_Gi=31;OK\x1b\\\x1b[6;26;11t\x1b[4;780;1100t"
      "\x1b[?62;c");
  EXPECT_TRUE(kitty.kitty_graphics());
  EXPECT_FALSE(kitty.sixel());
  EXPECT_EQ(kitty.cell_width_px(), 11);
  EXPECT_EQ(kitty.cell_height_px(), 26);
  EXPECT_EQ(kitty.text_area_width_px(), 1100);
  EXPECT_EQ(kitty.text_area_height_px(), 780);
  // Four digits to a part are brought down to 8 bits: f0f0 becomes F0.
  EXPECT_EQ(kitty.default_background(), (Rgb{0xF0, 0xEC, 0xD8}));
  const TerminalCapabilities caps = DecideCapabilities(xterm, kitty);
  EXPECT_TRUE(caps.kitty_graphics);
  EXPECT_EQ(caps.cell_width_px, 11);

  // The 4 among the attributes means sixel. The background has one digit to a part, which is
  // scaled to the full range: f becomes FF and 8 becomes 88.
  const ProbeAnswers vt340 = AnswersFrom("\x1b]11;rgb:f/0/8\x1b\\\x1b[?63;1;2;4;6;9;15;16;22;28c");
  EXPECT_TRUE(vt340.sixel());
  EXPECT_FALSE(vt340.kitty_graphics());
  EXPECT_EQ(vt340.default_background(), (Rgb{0xFF, 0x00, 0x88}));
  // 4 only counts among the attributes, not as the class; an error is no.
  EXPECT_FALSE(AnswersFrom("\x1b[?4;1c").sixel());
  // The reply carries the id that was asked with, 31, but only the text OK counts as support.
  EXPECT_FALSE(AnswersFrom("\x1b_Gi=31;ENOTSUPPORTED:no\x1b\\\x1b[?62c").kitty_graphics());
  // The height is what is too large, yet the width of 11 is refused with it: a size report is
  // taken whole or not at all.
  EXPECT_EQ(AnswersFrom("\x1b[6;999999;11t\x1b[?62c").cell_width_px(), 0) << "too large";
  EXPECT_EQ(AnswersFrom("\x1b[6;20t\x1b[?62c").cell_width_px(), 0) << "a field missing";
}

}  // namespace
}  // namespace cellshow::terminal
