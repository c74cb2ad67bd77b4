// cellshow record's asciicast, replayed as a user replays it: `asciinema
// cat` in a pseudo-terminal leaves the screen the player leaves there after
// the same keys, cell for cell, in glyph and colours; and `asciinema play`
// takes the file.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/e2e/player_fixture.h"
#include "tests/support/player_harness.h"
#include "tests/support/run_program.h"

namespace cellshow::e2e {
namespace {

namespace fs = std::filesystem;

// The top-left 80 x 25 cells, as a person sees them: glyph, colours.
::testing::AssertionResult SameScreens(const VtermScreen& got, const VtermScreen& want) {
  for (int row = 0; row < kScreenRows; ++row) {
    for (int column = 0; column < kScreenColumns; ++column) {
      const Cell a = got.CellAt(row, column);
      const Cell b = want.CellAt(row, column);
      const bool same_glyph = a.code_point == b.code_point || (a.IsBlank() && b.IsBlank());
      if (!same_glyph || a.bg.rgb != b.bg.rgb || (!a.IsBlank() && a.fg.rgb != b.fg.rgb)) {
        return ::testing::AssertionFailure()
               << "row " << row + 1 << ", column " << column + 1 << ": the cast shows U+"
               << std::hex << static_cast<uint32_t>(a.code_point) << " " << ToString(a.fg.rgb)
               << " on " << ToString(a.bg.rgb) << ", the player U+"
               << static_cast<uint32_t>(b.code_point) << " " << ToString(b.fg.rgb) << " on "
               << ToString(b.bg.rgb) << std::dec << "\ncast:   " << got.RowText(row, 80)
               << "\nplayer: " << want.RowText(row, 80);
      }
    }
  }
  return ::testing::AssertionSuccess();
}

TEST(RecordCast, AsciinemaCatLeavesThePlayersLastScreen) {
  ShowDir show(testing::ReadFile(fs::path(CELLSHOW_BUILD_DIR) / "demo" / "DEMO.DAT"),
               "DEMO.DAT");
  fs::copy_file(show.dir / "SHOW.DAT", show.dir / "DEMO.DAT");
  const auto asciinema = testing::FindOnPath("asciinema");
  ASSERT_TRUE(asciinema) << "asciinema is not installed (scripts/setup test)";

  // The player itself, in a terminal that takes 24-bit colour: past the
  // intro, into the gallery, one item down.
  PtySession player(show.Options(true));
  ASSERT_TRUE(player.WaitQuiet(milliseconds(700)));
  player.Send(kEnter);
  ASSERT_TRUE(player.WaitQuiet(milliseconds(700)));
  player.Send(kDown);
  player.Send(kEnter);
  ASSERT_TRUE(player.WaitQuiet(milliseconds(700)));
  player.Send(kDown);
  ASSERT_TRUE(player.WaitQuiet(milliseconds(700)));

  const testing::ProgramRun record = testing::RunProgram(
      CELLSHOW_TOOL, {"record", (show.dir / "DEMO.DAT").string(), "--keys",
                      "idle Enter idle Down Enter idle Down", "--colours", "true", "-o",
                      (show.dir / "run.cast").string(), "--quiet"});
  ASSERT_EQ(record.status, 0) << testing::Describe(record);

  PtyOptions cat_options = show.Options(true);
  cat_options.argv = {asciinema->string(), "cat", (show.dir / "run.cast").string()};
  PtySession cat(cat_options);
  const ExitResult end = cat.WaitExit();
  ASSERT_TRUE(end.exited && end.status == 0) << end.Describe();
  EXPECT_TRUE(SameScreens(cat.screen(), player.screen()));

  // asciinema play reads the whole file and replays it, at any speed.
  const testing::ProgramRun play = testing::RunCommand(
      {"timeout", "60", asciinema->string(), "play", "-s", "50", (show.dir / "run.cast").string()});
  EXPECT_EQ(play.status, 0) << testing::Describe(play);
}

}  // namespace
}  // namespace cellshow::e2e
