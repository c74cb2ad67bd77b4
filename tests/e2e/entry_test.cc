// The player's program entry as a user meets it: the command line changes
// nothing, and the platform's fatal-error line reaches standard output (the
// terminal) once the terminal has been given back, with the code as status.

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "tests/e2e/player_fixture.h"

namespace cellshow::e2e {
namespace {

Cells Words(std::string_view text) {
  Cells cells = BlankCells(kScreenRows, 0x07);
  PutText(cells, 1, 1, text, 0x07);
  return cells;
}

// Whatever it is given on its command line, the player plays the data file
// its trailer names: here not the file the arguments name, and no usage text.
TEST(Entry, TheCommandLineIsIgnored) {
  ShowDir show(IntroOnlyShow(Words("the trailer's show"), 1, 0));
  testing::WriteFile(show.dir / "OTHER.DAT", IntroOnlyShow(Words("the other show"), 1, 0));
  PtyOptions options = show.Options(true);
  for (const char* arg : {"--help", "OTHER.DAT", "-v", ""}) options.argv.push_back(arg);
  PtySession session(options);
  ASSERT_TRUE(session.WaitForText("the trailer's show"));
  session.Send(kEnter);
  const ExitResult result = session.WaitExit();
  ASSERT_TRUE(result.exited) << result.Describe();
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(session.raw().find("the other show"), std::string::npos);
  EXPECT_EQ(session.raw().find("sage"), std::string::npos);
  EXPECT_TRUE(TerminalRestored(session));
}

// B on an item whose page runs past the end of the data file: the export's
// read is unguarded, so the platform's own stop ends the run.
TEST(Entry, TheFatalStopLineComesOnStandardOutputAfterTheTerminalIsBack) {
  ShowDir show(testing::ShowWithAPagePastTheEnd());
  PtySession session(show.Options(true));
  ASSERT_TRUE(session.WaitForText("the page"));
  session.Send("B");
  const ExitResult result = session.WaitExit();
  ASSERT_TRUE(result.exited) << result.Describe();
  EXPECT_EQ(result.status, 100);
  // The line is the last thing sent, after the front end's restoring
  // sequences, at the start of a line of its own (the terminal, back in its
  // own mode, turns the line feed into a carriage return and a line feed).
  static const std::regex kTail("Runtime error 100 at [0-9A-F]{4}:[0-9A-F]{4}\\.\r\r?\n$");
  EXPECT_TRUE(std::regex_search(session.raw(), kTail)) << session.raw().substr(
      session.raw().size() > 200 ? session.raw().size() - 200 : 0);
  EXPECT_LT(session.raw().rfind("\x1b[?25h"), session.raw().rfind("Runtime error"))
      << "the cursor is shown again before the line";
  CursorPos at;
  ASSERT_TRUE(session.screen().Find("Runtime error 100 at ", &at)) << session.screen().Dump();
  EXPECT_EQ(at.col, 0);
  EXPECT_TRUE(TerminalRestored(session));
}

}  // namespace
}  // namespace cellshow::e2e
