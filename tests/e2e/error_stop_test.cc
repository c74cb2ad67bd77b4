// A data file that cannot be read stops the player with its coloured report,
// the code as exit status, and the terminal given back with the report still
// on the screen and the cursor below it.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

#include "authoring/datafile/data_file_builder.h"
#include "tests/e2e/player_fixture.h"

namespace cellshow::e2e {
namespace {

namespace fs = std::filesystem;

struct StopCase {
  const char* name;
  // Makes the data file's trouble in the scratch directory; returns the name
  // for the trailer.
  std::function<std::string(const fs::path& dir)> arrange;
  int code;
  const char* message;
  bool needs_non_root;
};
// Names the case in test listings.
void PrintTo(const StopCase& c, std::ostream* out) { *out << c.name; }

const StopCase kStops[] = {
    {"Missing", [](const fs::path&) { return std::string("NOPE.DAT"); }, 2, " File not found!",
     false},
    {"MissingDirectory", [](const fs::path&) { return std::string("nodir/SHOW.DAT"); }, 3,
     " Path not found!", false},
    {"Short",
     [](const fs::path& dir) {
       // One byte short of the reserved byte and the settings record.
       testing::WriteFile(dir / "SHORT.DAT", std::vector<uint8_t>(485, 0));
       return std::string("SHORT.DAT");
     },
     100, " Disk read error!", false},
    {"Empty",
     [](const fs::path& dir) {
       testing::WriteFile(dir / "EMPTY.DAT", {});
       return std::string("EMPTY.DAT");
     },
     100, " Disk read error!", false},
    {"Directory",
     [](const fs::path& dir) {
       fs::create_directory(dir / "FOLDER.DAT");
       return std::string("FOLDER.DAT");
     },
     5, " File access denied!", false},
    // A FIFO with no writer would hold a blocking open for ever.
    {"Fifo",
     [](const fs::path& dir) {
       ::mkfifo((dir / "PIPE.DAT").c_str(), 0600);
       return std::string("PIPE.DAT");
     },
     5, " File access denied!", false},
    {"Unreadable",
     [](const fs::path& dir) {
       testing::WriteFile(dir / "LOCKED.DAT", std::vector<uint8_t>(2000, 0));
       fs::permissions(dir / "LOCKED.DAT", fs::perms::none);
       return std::string("LOCKED.DAT");
     },
     5, " File access denied!", true},
};

// The report's line is on the screen in its colours: brackets and dash
// light red, the code and the message light grey (the attribute the console
// found under the cursor), all on black; the shell's prompt right below it.
void ExpectReport(const VtermScreen& screen, int code, const char* message) {
  const std::string prefix = "(" + std::to_string(code) + ") -";
  const std::string line = prefix + message;
  CursorPos at;
  ASSERT_TRUE(screen.Find(line, &at)) << "no \"" << line << "\"\n" << screen.Dump();
  EXPECT_EQ(at.col, 0);
  const Rgb light_red = RgbFromHex(0xFF5555);
  const Rgb light_grey = RgbFromHex(0xAAAAAA);
  const int digits = static_cast<int>(std::to_string(code).size());
  for (int col = 0; col < static_cast<int>(line.size()); ++col) {
    const bool red = col == 0 || (col > digits && col < static_cast<int>(prefix.size()) &&
                                  line[static_cast<size_t>(col)] != ' ');
    const Cell cell = screen.CellAt(at.row, col);
    if (cell.IsBlank()) continue;
    EXPECT_TRUE(ColourIs(cell.fg, red ? light_red : light_grey, true))
        << "column " << col << " '" << line[static_cast<size_t>(col)] << "'";
    EXPECT_TRUE(ColourIs(cell.bg, Rgb{}, true)) << "column " << col;
  }
  // Nothing but the report is left on the screen: the prompt comes right
  // below it, and the report stays in view.
  EXPECT_EQ(screen.Cursor(), BelowRow(at.row + 1)) << screen.Dump();
}

class ErrorStopTest : public ::testing::TestWithParam<StopCase> {};

TEST_P(ErrorStopTest, ReportsInColourAndExitsWithTheCode) {
  const StopCase& c = GetParam();
  // Root reads a file whatever its mode says.
  if (c.needs_non_root && ::geteuid() == 0) GTEST_SKIP() << "running as root";
  testing::ScratchDir dir;
  const std::string trailer_name = c.arrange(dir.path());
  const fs::path program = BindPlayer(dir.path(), trailer_name);
  PtySession session(PlayerOptions(program, dir.path(), /*truecolor=*/true));

  const ExitResult result = session.WaitExit();
  ASSERT_TRUE(result.ended) << result.Describe() << "\n" << session.screen().Dump();
  EXPECT_TRUE(result.exited) << result.Describe();
  EXPECT_EQ(result.status, c.code);
  ExpectReport(session.screen(), c.code, c.message);
  EXPECT_TRUE(TerminalRestored(session));
}

// A read that fails while the palette is faded out (the menu fades on
// select) is reported in the report's colours, not black on black.
TEST(ErrorStopAfterAFadeTest, ReportsInTheReportsRealColours) {
  DataFileBuilder b;
  MenuRecord menu;
  menu.SetNumber(1);
  menu.SetParent(1);
  menu.SetFadeOnSelect(1);
  const int m = b.AddMenu(menu);
  b.SetBackground(m, b.AddPicture(BlankCells(kScreenRows, 0x1F)));
  ItemRecord item;
  item.SetLabelNormal("|07 Broken ");
  item.SetLabelSelected("|15>Broken<");
  item.SetLabelCol(30);
  item.SetLabelRow(10);
  item.SetPageStart(1'000'000);  // far past the end of the file
  item.SetPageEnd(2'000'000);
  b.AddItem(m, item);
  ShowDir show(b.Build());
  PtySession session(show.Options(/*truecolor=*/true));
  ASSERT_TRUE(session.WaitForText(">Broken<"));
  session.Send(kEnter);
  const ExitResult result = session.WaitExit();
  EXPECT_TRUE(result.exited && result.status == 100) << result.Describe();
  ExpectReport(session.screen(), 100, " Disk read error!");
  EXPECT_TRUE(TerminalRestored(session));
}

INSTANTIATE_TEST_SUITE_P(DataFiles, ErrorStopTest, ::testing::ValuesIn(kStops),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace cellshow::e2e
