// Where the shell's prompt comes back after the player, in a window just as
// large as the PC screen: on the line below the lowest row of the last
// picture that shows anything, whichever way the run ended. A report on an
// otherwise cleared screen stays in view; only a picture that fills all 25
// rows gives its top row up to the prompt's line. The report's plain words
// go to standard error too, unless standard error is that very screen.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/e2e/interrupt_fixture.h"
#include "tests/e2e/process_probe.h"

namespace cellshow::e2e {
namespace {

namespace fs = std::filesystem;

// What a shell prints once it has the terminal back.
constexpr std::string_view kPrompt = "user@host:~$ ";

PtyOptions InAPcSizedWindow(PtyOptions options) {
  options.rows = kScreenRows;
  options.cols = kScreenColumns;
  options.screen_before = "earlier shell output\r\n";
  options.limits.push_back({RLIMIT_CORE, 0});
  return options;
}

// Three lines at the top of an otherwise blank screen, or text on the first
// and the last of 25 rows of colour.
Cells ThreeLines() {
  Cells cells = BlankCells(kScreenRows, 0x07);
  PutText(cells, 10, 1, "first line", 0x0F);
  PutText(cells, 10, 2, "second line", 0x0F);
  PutText(cells, 10, 3, "third line", 0x0F);
  return cells;
}
Cells FullScreen() {
  Cells cells = BlankCells(kScreenRows, 0x1F);
  PutText(cells, 10, 1, "top row", 0x1F);
  PutText(cells, 10, kScreenRows, "bottom row", 0x1F);
  return cells;
}

// How the run is brought to its end once the picture is up.
enum class Ending { kByItself, kCtrlC, kSigterm, kSigquit };

struct PromptCase {
  const char* name;
  // The data file's picture; none: the trailer names a file that is not there.
  std::function<Cells()> picture;
  const char* trailer;  // the data file's name
  Ending ending;
  std::vector<std::string> visible;  // still on the screen with the prompt
  const char* scrolled_away;         // the top row's text, gone; null: nothing gone
  int prompt_row;                    // 0-based
};
void PrintTo(const PromptCase& c, std::ostream* out) { *out << c.name; }

const PromptCase kCases[] = {
    {"MissingDataFile", nullptr, "NOPE.DAT", Ending::kByItself, {"(2) - File not found!"},
     nullptr, 1},
    {"MissingFolder", nullptr, "nodir/SHOW.DAT", Ending::kByItself, {"(3) - Path not found!"},
     nullptr, 1},
    {"ShortPictureSigterm", ThreeLines, "SHOW.DAT", Ending::kSigterm,
     {"first line", "second line", "third line"}, nullptr, 3},
    // The handler's own way out: the bytes it was armed with follow the
    // picture too.
    {"ShortPictureSigquit", ThreeLines, "SHOW.DAT", Ending::kSigquit,
     {"first line", "second line", "third line"}, nullptr, 3},
    // ^C and its line break come at the cursor, the top left.
    {"ShortPictureCtrlC", ThreeLines, "SHOW.DAT", Ending::kCtrlC,
     {"^C", "second line", "third line"}, nullptr, 3},
    {"FullPictureSigterm", FullScreen, "SHOW.DAT", Ending::kSigterm, {"bottom row"}, "top row",
     kScreenRows - 1},
};

class PromptPlaceTest : public ::testing::TestWithParam<PromptCase> {};

TEST_P(PromptPlaceTest, ThePromptComesBelowTheLowestRowThatShowsAnything) {
  const PromptCase& c = GetParam();
  testing::ScratchDir dir;
  if (c.picture) testing::WriteFile(dir / "SHOW.DAT", IntroOnlyShow(c.picture(), 0, 0));
  const fs::path program = BindPlayer(dir.path(), c.trailer);
  PtySession session(InAPcSizedWindow(PlayerOptions(program, dir.path(), /*truecolor=*/true)));
  if (c.picture) {
    ASSERT_TRUE(session.WaitForText(c.visible.back()));
    ASSERT_TRUE(session.WaitQuiet(milliseconds(100)));
  }
  switch (c.ending) {
    case Ending::kByItself:
      break;
    case Ending::kCtrlC:
      session.Send(kCtrlC);
      break;
    case Ending::kSigterm:
      session.Signal(SIGTERM);
      break;
    case Ending::kSigquit:
      session.Signal(SIGQUIT);
      break;
  }
  const ExitResult result = session.WaitExit();
  ASSERT_TRUE(result.ended) << result.Describe();
  EXPECT_EQ(session.screen().Cursor(), BelowRow(c.prompt_row)) << session.screen().Dump();
  VtermScreen& screen = session.screen();
  screen.Feed(kPrompt);
  CursorPos prompt;
  ASSERT_TRUE(screen.Find(kPrompt, &prompt)) << screen.Dump();
  EXPECT_EQ(prompt, BelowRow(c.prompt_row)) << screen.Dump();
  for (const std::string& text : c.visible) {
    CursorPos at;
    EXPECT_TRUE(screen.Find(text, &at)) << "\"" << text << "\" is gone\n" << screen.Dump();
    EXPECT_LT(at.row, prompt.row) << text;
  }
  EXPECT_EQ(screen.scrolled_off_lines(), c.scrolled_away != nullptr ? 1 : 0) << screen.Dump();
  if (c.scrolled_away != nullptr) {
    EXPECT_FALSE(screen.Find(c.scrolled_away)) << screen.Dump();
  }
}

INSTANTIATE_TEST_SUITE_P(Ends, PromptPlaceTest, ::testing::ValuesIn(kCases),
                         [](const auto& test) { return std::string(test.param.name); });

// How often `text` stands on the screen.
int Occurrences(const VtermScreen& screen, std::string_view text) {
  int count = 0;
  for (int row = 0; row < screen.rows(); ++row) {
    const std::string line = screen.RowText(row, screen.cols());
    for (size_t at = line.find(text); at != std::string::npos; at = line.find(text, at + 1)) {
      ++count;
    }
  }
  return count;
}

// The player, and cellshow play, with standard error the terminal or a log
// file (as `2>log` makes it): the report stays on the screen once, the
// prompt below it, and the log holds its plain words (for a file that is
// not there, with its name and the folder it was looked for in).
TEST(PromptPlaceReportTest, StandardErrorGetsThePlainWordsOnlyWhenItIsNotTheScreen) {
  struct Case {
    const char* name;
    bool tool;
    bool to_log;
    const char* trailer;
  };
  const Case cases[] = {{"Player", false, false, "NOPE.DAT"},
                        {"PlayerToALog", false, true, "NOPE.DAT"},
                        {"PlayerWithoutTheFolderToALog", false, true, "nodir/SHOW.DAT"},
                        {"ToolPlay", true, false, "NOPE.DAT"},
                        {"ToolPlayToALog", true, true, "NOPE.DAT"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::ScratchDir dir;
    const fs::path program = BindPlayer(dir.path(), c.trailer);
    const fs::path log = dir / "errors.log";
    PtyOptions options = InAPcSizedWindow(PlayerOptions(program, dir.path(), true));
    const bool no_folder = std::string_view(c.trailer).starts_with("nodir/");
    std::string report = no_folder ? "(3) - Path not found!" : "(2) - File not found!";
    std::string words = report + " Looked for \"" + c.trailer + "\" in " + dir.path().string() + ".";
    int status = no_folder ? 3 : 2;
    if (c.tool) {
      // cellshow play finds a missing file before it takes the terminal:
      // its player meets a data file too short to read.
      testing::WriteFile(dir / "SHORT.DAT", std::vector<uint8_t>(485, 0));
      options.argv = {CELLSHOW_TOOL, "play", "--as", "data", "SHORT.DAT"};
      report = words = "(100) - Disk read error!";
      status = 100;
    }
    if (c.to_log) {
      std::vector<std::string> argv = {"/bin/sh", "-c", "exec \"$@\" 2>\"$LOG\"", "sh"};
      argv.insert(argv.end(), options.argv.begin(), options.argv.end());
      options.argv = argv;
      options.env.push_back("LOG=" + log.string());
    }
    PtySession session(options);
    const ExitResult result = session.WaitExit();
    ASSERT_TRUE(result.exited) << result.Describe();
    EXPECT_EQ(result.status, status);
    session.screen().Feed(kPrompt);
    EXPECT_EQ(Occurrences(session.screen(), report), 1) << session.screen().Dump();
    EXPECT_EQ(Occurrences(session.screen(), "Looked for"), 0) << session.screen().Dump();
    CursorPos prompt;
    ASSERT_TRUE(session.screen().Find(kPrompt, &prompt));
    EXPECT_EQ(prompt, BelowRow(1)) << session.screen().Dump();
    if (c.to_log) {
      const std::vector<uint8_t> logged = testing::ReadFile(log);
      EXPECT_EQ(std::string(logged.begin(), logged.end()), words + "\n");
    }
  }
}

// The platform's stop line comes on the line below the picture's lowest
// row that shows anything, and the prompt below it.
TEST(PromptPlaceStopLineTest, TheStopLineStandsBelowThePictureAndAboveThePrompt) {
  ShowDir show(testing::ShowWithAPagePastTheEnd());
  PtySession session(InAPcSizedWindow(show.Options(true)));
  ASSERT_TRUE(session.WaitForText("the page"));
  session.Send("B");
  const ExitResult result = session.WaitExit();
  ASSERT_TRUE(result.exited) << result.Describe();
  EXPECT_EQ(result.status, 100);
  session.screen().Feed(kPrompt);
  CursorPos menu;
  CursorPos line;
  CursorPos prompt;
  ASSERT_TRUE(session.screen().Find("the page", &menu)) << session.screen().Dump();
  ASSERT_TRUE(session.screen().Find("Runtime error 100 at ", &line)) << session.screen().Dump();
  ASSERT_TRUE(session.screen().Find(kPrompt, &prompt)) << session.screen().Dump();
  EXPECT_EQ(menu.row, 0) << session.screen().Dump();
  EXPECT_EQ(line, BelowRow(1)) << session.screen().Dump();
  EXPECT_EQ(prompt, BelowRow(2)) << session.screen().Dump();
}

// A stop from outside gives the shell the terminal with its prompt below
// the picture's lowest row that shows anything.
TEST(PromptPlaceStopTest, AStopPutsTheShellsPromptBelowThePicture) {
  ShowDir show(IntroOnlyShow(ThreeLines(), 0, 0));
  PtyOptions options = InAPcSizedWindow(show.Options(true));
  options.job_control = true;
  PtySession session(options);
  ASSERT_TRUE(session.WaitForText("third line"));
  ASSERT_TRUE(session.WaitQuiet(milliseconds(100)));
  session.Signal(SIGTSTP);
  ASSERT_TRUE(WaitForState(session.pid(), 'T', kPromptly));
  ASSERT_TRUE(session.WaitQuiet(milliseconds(100)));
  EXPECT_EQ(session.screen().Cursor(), BelowRow(3)) << session.screen().Dump();
  EXPECT_TRUE(session.screen().Find("first line")) << session.screen().Dump();
  EXPECT_EQ(session.screen().scrolled_off_lines(), 0);
  session.Signal(SIGCONT);
  ASSERT_TRUE(session.WaitQuiet(milliseconds(100)));
  session.Signal(SIGTERM);
  const ExitResult result = session.WaitExit();
  EXPECT_TRUE(result.exited) << result.Describe();
  EXPECT_EQ(session.screen().Cursor(), BelowRow(3)) << session.screen().Dump();
}

// cellshow view clears the screen when it is left; ended from outside, it
// leaves its picture above the prompt as the player does.
TEST(PromptPlaceStopTest, ViewEndedFromOutsideLeavesItsPictureAboveThePrompt) {
  testing::ScratchDir dir;
  const std::string text = "first line\r\nsecond line\r\nthird line\r\n";
  testing::WriteFile(dir / "short.txt", std::vector<uint8_t>(text.begin(), text.end()));
  PtyOptions options = InAPcSizedWindow(PlayerOptions(CELLSHOW_TOOL, dir.path(), true));
  options.argv = {CELLSHOW_TOOL, "view", "short.txt"};
  PtySession session(options);
  ASSERT_TRUE(session.WaitForText("third line"));
  ASSERT_TRUE(session.WaitQuiet(milliseconds(100)));
  session.Signal(SIGTERM);
  const ExitResult result = session.WaitExit();
  ASSERT_TRUE(result.exited) << result.Describe();
  EXPECT_EQ(result.status, 128 + SIGTERM);
  session.screen().Feed(kPrompt);
  CursorPos prompt;
  ASSERT_TRUE(session.screen().Find(kPrompt, &prompt));
  EXPECT_EQ(prompt, BelowRow(3)) << session.screen().Dump();
  EXPECT_TRUE(session.screen().Find("first line")) << session.screen().Dump();
}

}  // namespace
}  // namespace cellshow::e2e
