// A data file that cannot be read stops the player with its coloured report,
// the code as exit status, and the terminal given back with the report still
// on the screen and the cursor below it.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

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
    {"Unreadable",
     [](const fs::path& dir) {
       testing::WriteFile(dir / "LOCKED.DAT", std::vector<uint8_t>(2000, 0));
       fs::permissions(dir / "LOCKED.DAT", fs::perms::none);
       return std::string("LOCKED.DAT");
     },
     5, " File access denied!", true},
};

class ErrorStopTest : public ::testing::TestWithParam<StopCase> {};

TEST_P(ErrorStopTest, ReportsInColourAndExitsWithTheCode) {
  const StopCase& c = GetParam();
  // Root reads a file whatever its mode says.
  if (c.needs_non_root && ::geteuid() == 0) GTEST_SKIP() << "running as root";
  testing::ScratchDir dir;
  const std::string trailer_name = c.arrange(dir.path());
  const fs::path program = BindPlayer(dir.path(), trailer_name);
  PtySession session(PlayerOptions(program, dir.path(), /*truecolor=*/true));

  const std::string prefix = "(" + std::to_string(c.code) + ") -";
  const std::string line = prefix + c.message;
  const ExitResult result = session.WaitExit();
  ASSERT_TRUE(result.ended) << result.Describe() << "\n" << session.screen().Dump();
  EXPECT_TRUE(result.exited) << result.Describe();
  EXPECT_EQ(result.status, c.code);

  const VtermScreen& screen = session.screen();
  CursorPos at;
  ASSERT_TRUE(screen.Find(line, &at)) << "no \"" << line << "\"\n" << screen.Dump();
  EXPECT_EQ(at.col, 0);
  // The report's colours: brackets and dash light red, the code and the
  // message light grey (the attribute the console found under the cursor).
  const Rgb light_red = RgbFromHex(0xFF5555);
  const Rgb light_grey = RgbFromHex(0xAAAAAA);
  const int digits = static_cast<int>(std::to_string(c.code).size());
  for (int col = 0; col < static_cast<int>(line.size()); ++col) {
    const bool red = col == 0 || (col > digits && col < static_cast<int>(prefix.size()) &&
                                  line[static_cast<size_t>(col)] != ' ');
    const Cell cell = screen.CellAt(at.row, col);
    if (cell.IsBlank()) continue;
    EXPECT_TRUE(ColourIs(cell.fg, red ? light_red : light_grey, true))
        << "column " << col << " '" << line[static_cast<size_t>(col)] << "'";
    EXPECT_TRUE(ColourIs(cell.bg, Rgb{}, true)) << "column " << col;
  }
  // The shell's prompt comes below the picture that holds the message.
  EXPECT_EQ(screen.Cursor(), kBelowThePicture) << screen.Dump();
  EXPECT_TRUE(TerminalRestored(session));
}

INSTANTIATE_TEST_SUITE_P(DataFiles, ErrorStopTest, ::testing::ValuesIn(kStops),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace cellshow::e2e
