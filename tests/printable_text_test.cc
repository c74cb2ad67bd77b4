// Outside text as the tools and the player print it: controls and bytes that
// are not UTF-8 as "?", UTF-8 kept, a value longer than a line cut at
// characters with its length told.

#include "platform/printable_text.h"

#include <gtest/gtest.h>

#include <string>

namespace cellshow {
namespace {

TEST(PrintableText, ControlsAndBytesThatAreNotUtf8BecomeQuestionMarks) {
  struct Case {
    std::string text;
    std::string shown;
  };
  const Case cases[] = {
      {"plain", "plain"},
      {"\x1b]2;title\x07", "?]2;title?"},
      {"tab\there\nnew line\x7f", "tab?here?new line?"},
      {"\xc2\x9b" "31m", "?31m"},                     // C1 CSI, as UTF-8
      {"\x9b" "31m", "?31m"},                         // C1 CSI, a lone byte
      {"caf\xc3\xa9 \xe2\x95\x90", "caf\xc3\xa9 \xe2\x95\x90"},
      // Overlong, a surrogate, past U+10FFFF, cut short: a "?" a byte.
      {"\xc0\xaf \xed\xa0\x80 \xf4\x90\x80\x80", "?? ??? ????"},
      {"cut \xe2\x95", "cut ??"},
      {std::string("nul\0byte", 8), "nul?byte"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Printable(c.text), c.shown) << c.shown;
    EXPECT_EQ(Printable(c.shown), c.shown) << "printable text changes again";
  }
}

TEST(PrintableText, ALongValueIsCutAtCharactersWithItsLength) {
  const std::string line(kMaxShownCharacters, 'a');
  EXPECT_EQ(QuotedText(line), "'" + line + "'");
  EXPECT_EQ(QuotedText("\x1b[2J"), "'?[2J'");
  // One character more: 59 from the start, 20 from the end.
  const std::string longer = std::string(59, 'h') + "-" + std::string(20, 't') + "!";
  EXPECT_EQ(QuotedText(longer),
            "'" + std::string(59, 'h') + "\u2026" + std::string(19, 't') + "!' (81 bytes)");
  // Characters, not bytes: 80 box characters of three bytes each stay whole,
  // and a cut never splits one.
  std::string boxes;
  for (size_t i = 0; i < kMaxShownCharacters; ++i) boxes += "\xe2\x95\x90";
  EXPECT_EQ(QuotedText(boxes), "'" + boxes + "'");
  const std::string shown = QuotedText(boxes + "\xe2\x95\x90");
  EXPECT_EQ(shown.find('?'), std::string::npos) << shown;
  EXPECT_NE(shown.find("' (243 bytes)"), std::string::npos) << shown;
  const std::string huge(100'000'000, 'k');
  EXPECT_EQ(QuotedText(huge), "'" + std::string(59, 'k') + "\u2026" + std::string(20, 'k') +
                                  "' (100000000 bytes)");
}

}  // namespace
}  // namespace cellshow
