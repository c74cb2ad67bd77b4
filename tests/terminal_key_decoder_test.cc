// Terminal key sequences to PC key bytes: one table of inputs, each decoded
// whole, split at every position, and byte by byte; the Esc timeout; the
// keyboard protocol's CSI u keys; and the terminal's replies to queries,
// which are handed back and never become keys.

#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/keys.h"
#include "frontends/terminal/key_decoder.h"

namespace cellshow::terminal {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Ext(uint8_t scan_code) { return {0, scan_code}; }

struct KeyCase {
  std::string input;
  Bytes want;
  bool ctrl_break = false;
};

const std::vector<KeyCase>& Cases() {
  static const std::vector<KeyCase> cases = {
      // Plain bytes.
      {"a", {'a'}},
      {"Zz9 ", {'Z', 'z', '9', ' '}},
      {"\r", {13}},
      // A line feed is Enter: keypads send it (Ctrl-J cannot be told from it).
      {"\n", {13}},
      {"\t", {9}},
      {"\x7f", {8}},
      {"\x08", {8}},
      {std::string("\0", 1), Ext(0x03)},
      {"\x03", {}, true},
      {"a\x03" "b", {'a', 'b'}, true},
      // Arrows: CSI and SS3, with modifiers, and rxvt's lower-case forms.
      {"\x1b[A", Ext(scan::kUp)},
      {"\x1b[B", Ext(scan::kDown)},
      {"\x1b[C", Ext(scan::kRight)},
      {"\x1b[D", Ext(scan::kLeft)},
      {"\x1bOA", Ext(scan::kUp)},
      {"\x1bOB", Ext(scan::kDown)},
      {"\x1bOC", Ext(scan::kRight)},
      {"\x1bOD", Ext(scan::kLeft)},
      {"\x1b[1;5A", Ext(0x8D)},  // Ctrl-Up, as on a PC
      {"\x1b[1;2D", Ext(scan::kLeft)},
      {"\x1b[a", Ext(scan::kUp)},
      {"\x1bOb", Ext(0x91)},
      {"\x1bO5C", Ext(0x74)},
      // Home and End in all their forms.
      {"\x1b[H", Ext(scan::kHome)},
      {"\x1bOH", Ext(scan::kHome)},
      {"\x1b[1~", Ext(scan::kHome)},
      {"\x1b[7~", Ext(scan::kHome)},
      {"\x1b[1;5H", Ext(0x77)},
      {"\x1b[F", Ext(scan::kEnd)},
      {"\x1bOF", Ext(scan::kEnd)},
      {"\x1b[4~", Ext(scan::kEnd)},
      {"\x1b[8~", Ext(scan::kEnd)},
      // The editing keys, plain and modified (xterm ;n, rxvt ^ $ @).
      {"\x1b[5~", Ext(scan::kPgUp)},
      {"\x1b[6~", Ext(scan::kPgDn)},
      {"\x1b[2~", Ext(scan::kInsert)},
      {"\x1b[3~", Ext(scan::kDelete)},
      {"\x1b[5;5~", Ext(0x84)},
      {"\x1b[6^", Ext(0x76)},
      {"\x1b[3$", Ext(scan::kDelete)},
      {"\x1b[2@", Ext(0x92)},
      // Function keys: SS3, CSI number ~, the Linux console's CSI [ letter.
      {"\x1bOP", Ext(scan::kF1)},
      {"\x1bOQ", Ext(scan::kF2)},
      {"\x1bOR", Ext(scan::kF3)},
      {"\x1bOS", Ext(scan::kF4)},
      {"\x1b[1;2P", Ext(0x54)},
      {"\x1b[11~", Ext(scan::kF1)},
      {"\x1b[12~", Ext(scan::kF2)},
      {"\x1b[13~", Ext(scan::kF3)},
      {"\x1b[14~", Ext(scan::kF4)},
      {"\x1b[15~", Ext(scan::kF5)},
      {"\x1b[17~", Ext(scan::kF6)},
      {"\x1b[18~", Ext(scan::kF7)},
      {"\x1b[19~", Ext(scan::kF8)},
      {"\x1b[20~", Ext(scan::kF9)},
      {"\x1b[21~", Ext(scan::kF10)},
      {"\x1b[23~", Ext(scan::kF11)},
      {"\x1b[24~", Ext(scan::kF12)},
      {"\x1b[15;5~", Ext(0x62)},
      {"\x1b[[A", Ext(scan::kF1)},
      {"\x1b[[B", Ext(scan::kF2)},
      {"\x1b[[C", Ext(scan::kF3)},
      {"\x1b[[D", Ext(scan::kF4)},
      {"\x1b[[E", Ext(scan::kF5)},
      // Esc on its own, and twice.
      {"\x1b", {27}},
      {"\x1b\x1b", {27, 27}},
      {"\x1b\r", {27, 13}},
      // Sequences that are no key: swallowed whole, the next key intact.
      {"\x1b[99~a", {'a'}},
      {"\x1b[16~", {}},
      {"\x1b[2A", {}},
      {"\x1b[?1;2c", {}},
      {"\x1b[<0;10;5M", {}},
      {"\x1b[I\x1b[O", {}},
      {"\x1b[200~", {}},
      {"\x1b[1 q", {}},
      {"\x1b[[Z", {}},
      {"\x1bOx", {}},
      {"\x1bx", Ext(0x2D)},  // Alt-X
      {"\x1b[" + std::string(40, '1') + "~b", {'b'}},
      // A sequence cut off by a byte that cannot be part of it.
      {"\x1b[1\x1b[B", Ext(scan::kDown)},
      {"\x1b[1\r", {13}},
      {"\x1bO\x03", {}, true},
      // Typed characters: code page 437 where it has them, else nothing.
      {"\xc3\xa9", {0x82}},
      {"\xc3\xbc", {0x81}},
      {"\xe2\x96\x91", {0xB0}},
      {"\xe2\x82\xac", {}},
      {"\xf0\x9f\x98\x80", {}},
      {"\xc0\x81", {}},
      {"\xe0\x83\xa9", {}},
      {"\xe9", {}},
      {"\xc3" "a", {'a'}},
      {"\xff\xfe" "b", {'b'}},
      {"\xc2\xa0", {0xFF}},
      {"\xed\xa0\x80" "c", {'c'}},
      {"\xf4\x90\x80\x80", {}},
      {"\xe0\x80" "d", {'d'}},
      {"\xf0\x9f\x98" "e", {'e'}},
      // Several keys at once.
      {"ab\x1b[Bc\x1bOP", {'a', 'b', 0, scan::kDown, 'c', 0, scan::kF1}},
      // The keyboard protocol's first flag: CSI code ; modifiers u.
      {"\x1b[27u", {27}},
      {"\x1b[27u\x1b[27u", {27, 27}},
      {"\x1b[27;1u", {27}},
      {"\x1b[13u", {13}},
      {"\x1b[13;5u", {10}},
      {"\x1b[9;2u", Ext(0x0F)},
      {"\x1b[127u", {8}},
      {"\x1b[97;5u", {1}},
      {"\x1b[122;5u", {26}},
      {"\x1b[99;5u", {}, true},
      {"\x1b[67;6u", {}, true},  // Ctrl-Shift-C
      {"\x1b[32;5u", {0x20}},   // Ctrl-Space: a space, as the BIOS gives it,
      {"\x1b[91;5u", {27}},
      {"\x1b[97;3u", Ext(0x1E)},  // Alt-a
      {"\x1b[97;9u", {}},        // Super-a
      {"\x1b[98;65u", {'b'}},    // Caps Lock does not count
      {"\x1b[233u", {0x82}},     // e acute
      {"\x1b[8364u", {}},        // the euro sign: not in the code page
      {"\x1b[57414u", {13}},     // keypad Enter
      {"\x1b[57419u", Ext(scan::kUp)},
      {"\x1b[57422;1u", Ext(scan::kPgDn)},
      {"\x1b[57399u", {'0'}},
      {"\x1b[57441;2u", {}},     // Shift on its own
      {"\x1b[97;1:3u", {}},      // a release
      {"\x1b[97;1:1u", {'a'}},   // a press
      {"\x1b[97:65;2u", {'a'}},  // alternate key codes are ignored
      {"\x1b[u", {}},
      {"\x1b[99999999u", {}},
      {"\x1b[1;5A", Ext(0x8D)},
      // Modifiers as a PC gives them (platform/pc_keyboard.h), from every
      // form a terminal sends them in.
      {"\x1b[1;3B", Ext(0xA0)},       // xterm's Alt-Down
      {"\x1b\x1b[B", Ext(0xA0)},      // rxvt-unicode's Alt-Down
      {"\x1b\x1b[A", Ext(0x98)},
      {"\x1b\x1bOD", Ext(0x9B)},
      {"\x1b\x1b[5~", Ext(0x99)},
      {"\x1b\x1b[11~", Ext(0x68)},
      {"\x1b\x1b" "a", {27, 0, 0x1E}},   // Esc, then Alt-A
      {"\x1b\x1b\x1b", {27, 27, 27}},
      {"\x1b\x1b\r", {27, 27, 13}},
      {"\x1b\x1b[?1;2c", {27}},       // Esc typed just before a reply
      {"\x1b ", {' '}},                // Alt-Space is a space, no Esc
      {"\x1b" "A", Ext(0x1E)},            // Alt-Shift-A
      {"\x1b!", Ext(0x78)},            // Alt-Shift-1
      {"\x1b[Z", Ext(0x0F)},           // Shift-Tab
      {"\x1b[1;9A", {}},               // Super-Up: the desktop's
      {"\x1b[1;7A", {}},               // Ctrl-Alt-Up: none on a PC
      {"\x1c\x1d\x1e\x1f", {0x1C, 0x1D, 0x1E, 0x1F}},
      {"\x1b[54;5u", {0x1E}},          // Ctrl-6
      {"\x1b[45;5u", {0x1F}},          // Ctrl--
      {"\x1b[50;5u", Ext(0x03)},       // Ctrl-2
      {"\x1b[106;5u", {10}},           // Ctrl-J, told from a line feed
      {"\x1b[13;3u", Ext(0x1C)},       // Alt-Enter
      {"\x1b[57414;5u", {10}},         // Ctrl with the keypad's Enter
      {"\x1b[57400;5u", {}},           // Ctrl with the keypad's 1
      // Replies to queries: never keys.
      {"\x1b[?2026;2$y", {}},
      {"\x1b[?62;22c", {}},
      {"\x1b[?1u", {}},
      {"\x1b]4;1;rgb:aaaa/0000/0000\x1b\\q", {'q'}},
      {"\x1b]4;1;rgb:aaaa/0000/0000\x07q", {'q'}},
      {"\x1bP>|a terminal 1.0\x1b\\w", {'w'}},
      {"\x1bP1$r38:2::1:2:3m\x1b\\", {}},
      {"\x1b_apc text\x1b\\x", {'x'}},
      {"\x1b^pm\x1b\\\x1bXsos\x1b\\y", {'y'}},
      // rxvt-unicode ends its replies with a lone ESC: the next reply's ESC,
      // or an Esc pressed after it, is no second Esc key.
      {"\x1b]4;1;rgb:cdcd/0000/0000\x1b\x1b[?1;2c", {}},
      {"\x1b]4;1;rgb:cdcd/0000/0000\x1bq", {'q'}},
      {"\x1b]4;1;rgb:cdcd/0000/0000\x1b", {}},
      {"\x1b]4;1;rgb:cdcd/0000/0000\x1b\x1b", {27}},
      {"\x1b]4;1;rgb:cdcd/0000/0000\x1b\r", {13}},
      // A string cut short by a new sequence, or cancelled.
      {"\x1b]4;1;rgb\x1b[B", Ext(scan::kDown)},
      {"\x1bPq\x18z", {'z'}},
      {"\x1b]" + std::string(600, 'x') + "\x07k", {'k'}},
  };
  return cases;
}

std::string Describe(const std::string& input) {
  std::string out;
  for (const char c : input) {
    const auto b = static_cast<uint8_t>(c);
    if (b >= 0x20 && b < 0x7F) {
      out += c;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", b);
      out += hex;
    }
  }
  return out;
}

std::span<const uint8_t> Span(const std::string& s, size_t from, size_t to) {
  return {reinterpret_cast<const uint8_t*>(s.data()) + from, to - from};
}

constexpr uint64_t kLater = 10'000'000;

TEST(KeyDecoderTest, WholeInput) {
  for (const KeyCase& c : Cases()) {
    KeyDecoder decoder;
    DecodedKeys out;
    decoder.Feed(Span(c.input, 0, c.input.size()), 1000, out);
    decoder.Expire(kLater, out);
    EXPECT_EQ(out.bytes, c.want) << Describe(c.input);
    EXPECT_EQ(out.ctrl_break, c.ctrl_break) << Describe(c.input);
    EXPECT_FALSE(decoder.DeadlineUs().has_value()) << Describe(c.input);
  }
}

TEST(KeyDecoderTest, SplitAtEveryPosition) {
  for (const KeyCase& c : Cases()) {
    for (size_t split = 1; split < c.input.size(); ++split) {
      KeyDecoder decoder;
      DecodedKeys out;
      decoder.Feed(Span(c.input, 0, split), 1000, out);
      // The rest arrives well within the timeout.
      decoder.Feed(Span(c.input, split, c.input.size()), 1000 + KeyDecoder::kEscTimeoutUs / 2,
                   out);
      decoder.Expire(kLater, out);
      EXPECT_EQ(out.bytes, c.want) << Describe(c.input) << " split at " << split;
      EXPECT_EQ(out.ctrl_break, c.ctrl_break) << Describe(c.input) << " split at " << split;
    }
  }
}

TEST(KeyDecoderTest, ByteByByte) {
  for (const KeyCase& c : Cases()) {
    KeyDecoder decoder;
    DecodedKeys out;
    uint64_t now = 1000;
    for (size_t i = 0; i < c.input.size(); ++i) {
      decoder.Feed(Span(c.input, i, i + 1), now, out);
      now += 2000;
    }
    decoder.Expire(kLater, out);
    EXPECT_EQ(out.bytes, c.want) << Describe(c.input);
  }
}

// Mouse reports: the SGR form always, the older CSI M form once the front
// end asked for reports; each whole, split at every position, with a key
// on each side that must come through untouched.
TEST(KeyDecoderTest, MouseReportsArePointerEventsNeverKeys) {
  const struct {
    std::string input;
    bool asked;
    std::vector<PointerEvent> want;
  } cases[] = {
      {"\x1b[<0;13;7M", false, {PointerEvent::Press(12, 6)}},
      {"\x1b[<0;13;7M\x1b[<0;13;7m", false, {PointerEvent::Press(12, 6)}},  // and its release
      {"\x1b[<2;40;12M", false, {PointerEvent::Cancel()}},
      {"\x1b[<64;40;12M", false, {PointerEvent::Scroll(-1, false)}},
      {"\x1b[<65;40;12M", false, {PointerEvent::Scroll(1, false)}},
      {"\x1b[<69;40;12M", false, {PointerEvent::Scroll(1, true)}},   // Shift
      {"\x1b[<80;40;12M", false, {PointerEvent::Scroll(-1, true)}},  // Ctrl
      {"\x1b[<16;3;4M", false, {PointerEvent::Press(2, 3)}},         // Ctrl and a click
      {"\x1b[<1;3;4M", false, {}},                                   // the middle button
      {"\x1b[<32;3;4M", false, {}},                                  // a drag
      {"\x1b[<66;3;4M", false, {}},                                  // the wheel sideways
      {"\x1b[<0;3M", false, {}},                                     // cut short
      {"\x1b[<0;3;4;5M", false, {}},
      {"\x1b[<0;200;100M", false, {PointerEvent::Press(199, 99)}},   // beyond the picture
      {"\x1b[M #'", true, {PointerEvent::Press(2, 6)}},
      {"\x1b[M\x22#'", true, {PointerEvent::Cancel()}},
      {"\x1b[Ma#'", true, {PointerEvent::Scroll(1, false)}},
      {"\x1b[M##'", true, {}},  // a release
  };
  auto same = [](const std::vector<PointerEvent>& a, const std::vector<PointerEvent>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
      if (a[i].action != b[i].action || a[i].column != b[i].column || a[i].row != b[i].row ||
          a[i].steps != b[i].steps || a[i].paged != b[i].paged) {
        return false;
      }
    }
    return true;
  };
  for (const auto& c : cases) {
    const std::string input = "a" + c.input + "b";
    for (size_t split = 0; split < input.size(); ++split) {
      KeyDecoder decoder;
      decoder.ExpectMouseReports(c.asked);
      DecodedKeys out;
      decoder.Feed(Span(input, 0, split), 1000, out);
      decoder.Feed(Span(input, split, input.size()), 2000, out);
      decoder.Expire(kLater, out);
      EXPECT_EQ(out.bytes, (Bytes{'a', 'b'})) << Describe(c.input) << " split at " << split;
      EXPECT_TRUE(same(out.pointer, c.want)) << Describe(c.input) << " split at " << split;
      EXPECT_TRUE(out.replies.empty()) << Describe(c.input);
    }
  }
}

TEST(KeyDecoderTest, LoneEscWaitsForSilence) {
  KeyDecoder decoder;
  DecodedKeys out;
  decoder.Feed(Span("\x1b", 0, 1), 5000, out);
  ASSERT_EQ(decoder.DeadlineUs(), std::optional<uint64_t>(5000 + KeyDecoder::kEscTimeoutUs));
  decoder.Expire(5000 + KeyDecoder::kEscTimeoutUs - 1, out);
  EXPECT_TRUE(out.bytes.empty());
  decoder.Expire(5000 + KeyDecoder::kEscTimeoutUs, out);
  EXPECT_EQ(out.bytes, Bytes{27});
  EXPECT_FALSE(decoder.DeadlineUs().has_value());
}

TEST(KeyDecoderTest, LateRestAfterEscIsTypedText) {
  // Esc, then "[A" after the timeout: the user pressed Esc, [ and A.
  KeyDecoder decoder;
  DecodedKeys out;
  decoder.Feed(Span("\x1b", 0, 1), 0, out);
  const std::string rest = "[A";
  decoder.Feed(Span(rest, 0, rest.size()), KeyDecoder::kEscTimeoutUs + 1000, out);
  EXPECT_EQ(out.bytes, (Bytes{27, '[', 'A'}));
}

TEST(KeyDecoderTest, SilenceCountsFromTheLastByte) {
  // Each piece comes within the timeout of the previous one, though the whole
  // sequence takes longer than the timeout.
  KeyDecoder decoder;
  DecodedKeys out;
  const std::string parts[] = {"\x1b[", "1", ";5", "B"};
  uint64_t now = 0;
  for (const std::string& part : parts) {
    decoder.Expire(now, out);
    decoder.Feed(Span(part, 0, part.size()), now, out);
    now += KeyDecoder::kEscTimeoutUs - 5000;
  }
  EXPECT_EQ(out.bytes, Ext(0x91));  // Ctrl-Down
}

TEST(KeyDecoderTest, RepliesAreHandedBackWhole) {
  struct Case {
    std::string input;
    TerminalReply reply;
  };
  using Kind = TerminalReply::Kind;
  const Case cases[] = {
      {"\x1b[?2026;2$y", {Kind::kCsi, "?2026;2$y"}},
      {"\x1b[?62;1;22c", {Kind::kCsi, "?62;1;22c"}},
      {"\x1b[?5u", {Kind::kCsi, "?5u"}},
      {"\x1b[>1;10;0c", {Kind::kCsi, ">1;10;0c"}},
      {"\x1b]4;1;rgb:aaaa/0000/0000\x1b\\", {Kind::kOsc, "4;1;rgb:aaaa/0000/0000"}},
      {"\x1b]4;1;rgb:aa/00/00\x07", {Kind::kOsc, "4;1;rgb:aa/00/00"}},
      {"\x1bP>|Terminal 3.2\x1b\\", {Kind::kDcs, ">|Terminal 3.2"}},
      {"\x1bP1$r0;38;2;1;2;3m\x1b\\", {Kind::kDcs, "1$r0;38;2;1;2;3m"}},
      // Every intermediate byte is kept.
      {"\x1b[?12 $y", {Kind::kCsi, "?12 $y"}},
      // The cell size in pixels, and the kitty graphics protocol's answer.
      {"\x1b[6;20;10t", {Kind::kCsi, "6;20;10t"}},
      {"\x1b_Gi=31;OK\x1b\\", {Kind::kApc, "Gi=31;OK"}},
  };
  for (const Case& c : cases) {
    for (size_t split = 0; split < c.input.size(); ++split) {
      KeyDecoder decoder;
      DecodedKeys out;
      decoder.Feed(Span(c.input, 0, split), 1000, out);
      decoder.Feed(Span(c.input, split, c.input.size()), 2000, out);
      ASSERT_EQ(out.replies.size(), 1u) << Describe(c.input) << " split at " << split;
      EXPECT_EQ(out.replies[0], c.reply) << Describe(c.input);
      EXPECT_TRUE(out.bytes.empty()) << Describe(c.input);
    }
  }
  // Swallowed strings are no replies; nor is an over-long one.
  const std::string swallowed[] = {"\x1b^x\x1b\\", "\x1bXx\x1b\\", "\x1b]" + std::string(600, '4') + "\x07"};
  for (const std::string& input : swallowed) {
    KeyDecoder decoder;
    DecodedKeys out;
    decoder.Feed(Span(input, 0, input.size()), 0, out);
    EXPECT_TRUE(out.replies.empty()) << Describe(input);
  }
}

TEST(KeyDecoderTest, RepliesEndedByALoneEscAreReplies) {
  // rxvt-unicode's answer to a palette query and DA1, as it sends them.
  using Kind = TerminalReply::Kind;
  const std::string answer = "\x1b]4;1;rgb:cdcd/0000/0000\x1b\x1b[?1;2c";
  KeyDecoder decoder;
  DecodedKeys out;
  decoder.Feed(Span(answer, 0, answer.size()), 1000, out);
  EXPECT_EQ(out.replies, (std::vector<TerminalReply>{{Kind::kOsc, "4;1;rgb:cdcd/0000/0000"},
                                                      {Kind::kCsi, "?1;2c"}}));
  EXPECT_TRUE(out.bytes.empty());
  // The last reply of all: its ESC is settled as the reply's end, not a key.
  const std::string last = "\x1b]4;15;rgb:ffff/ffff/ffff\x1b";
  DecodedKeys end;
  decoder.Feed(Span(last, 0, last.size()), 2000, end);
  ASSERT_EQ(decoder.DeadlineUs(), std::optional<uint64_t>(2000 + KeyDecoder::kEscTimeoutUs));
  decoder.Expire(2000 + KeyDecoder::kEscTimeoutUs, end);
  EXPECT_EQ(end.replies, (std::vector<TerminalReply>{{Kind::kOsc, "4;15;rgb:ffff/ffff/ffff"}}));
  EXPECT_TRUE(end.bytes.empty());
  EXPECT_FALSE(decoder.DeadlineUs().has_value());
}

TEST(KeyDecoderTest, StringWaitsLongerThanEscButNotForever) {
  KeyDecoder decoder;
  DecodedKeys out;
  const std::string start = "\x1b]4;1;rgb:aa";
  decoder.Feed(Span(start, 0, start.size()), 0, out);
  EXPECT_EQ(decoder.DeadlineUs(), std::optional<uint64_t>(KeyDecoder::kStringTimeoutUs));
  // Past the Esc timeout the reply is still being read: its rest is no key.
  const std::string rest = "aa/0000/0000\x1b\\";
  decoder.Feed(Span(rest, 0, rest.size()), KeyDecoder::kEscTimeoutUs * 2, out);
  EXPECT_TRUE(out.bytes.empty());
  EXPECT_EQ(out.replies.size(), 1u);
  // A string that never ends is given up after its timeout.
  decoder.Feed(Span(start, 0, start.size()), 1'000'000, out);
  decoder.Expire(1'000'000 + KeyDecoder::kStringTimeoutUs, out);
  EXPECT_FALSE(decoder.DeadlineUs().has_value());
  const std::string next = "n";
  decoder.Feed(Span(next, 0, 1), 2'000'000, out);
  EXPECT_EQ(out.bytes, Bytes{'n'});
}

// Alt+Shift+X, Alt+Shift+P, Alt+], Alt+_ and Alt+^ send what starts a
// terminal's string; Ctrl-C typed next (in the same read, as keys typed
// during a fade arrive) is no part of any answer and must end the player
// at once, not be swallowed until the string's timeout. CAN and SUB only
// cancel the string. Whatever follows is a key again.
TEST(KeyDecoderTest, ControlBytesEndAStringThatNoAnswerBegan) {
  struct Case {
    std::string input;
    bool ctrl_break;
  };
  const std::string introducers[] = {"X", "P", "]", "_", "^"};
  const std::string texts[] = {"", "q1;2"};
  const Case endings[] = {{"\x03", true}, {"\x18", false}, {"\x1a", false}};
  for (const std::string& introducer : introducers) {
    for (const std::string& text : texts) {
      for (const Case& ending : endings) {
        const std::string input = "\x1b" + introducer + text + ending.input + "k";
        KeyDecoder decoder;
        DecodedKeys out;
        decoder.Feed(Span(input, 0, input.size()), 1000, out);
        // Settled by the bytes alone, with no wait for silence.
        EXPECT_EQ(out.ctrl_break, ending.ctrl_break) << Describe(input);
        EXPECT_EQ(out.bytes, Bytes{'k'}) << Describe(input);
        EXPECT_TRUE(out.replies.empty()) << Describe(input);
        EXPECT_FALSE(decoder.DeadlineUs().has_value()) << Describe(input);
      }
    }
  }
}

TEST(KeyDecoderTest, UnfinishedSequenceIsDroppedAfterSilence) {
  for (const std::string input : {"\x1b[", "\x1b[1;5", "\x1bO", "\x1b[[", "\xe2\x96"}) {
    KeyDecoder decoder;
    DecodedKeys out;
    decoder.Feed(Span(input, 0, input.size()), 0, out);
    EXPECT_TRUE(decoder.DeadlineUs().has_value()) << Describe(input);
    decoder.Expire(KeyDecoder::kEscTimeoutUs, out);
    const std::string next = "x";
    decoder.Feed(Span(next, 0, 1), KeyDecoder::kEscTimeoutUs + 1, out);
    EXPECT_EQ(out.bytes, Bytes{'x'}) << Describe(input);
  }
}

}  // namespace
}  // namespace cellshow::terminal
