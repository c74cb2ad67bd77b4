/*
 * Checks how the player finds its data file and reads it into memory. The file name comes from a
 * trailer on the "player" file, and only then can the menus and items be loaded from the file it
 * names. The cases make data bytes by hand or with DataFileBuilder, give them to a Harness, and
 * look at the player's state, or at the stop status and the message on the screen.
 */
#include "presentation/loader.h"

#include <gtest/gtest.h>

#include "authoring/datafile/data_file_builder.h"
#include "console/screen.h"
#include "platform/program_exit.h"
#include "tests/support/player_harness.h"

namespace cellshow {
namespace {

using testing::Harness;

// Runs ReadNameTrailer and LoadPresentation; returns the status of a stop, or
// -1 when both completed.
int Load(Harness& h) {
  // A stop arrives as a ProgramExit exception. The -1 for success cannot be confused with the
  // stops expected here, 2 and 100.
  try {
    ReadNameTrailer(h.player);
    LoadPresentation(h.player);
  } catch (const ProgramExit& exit) {
    return exit.status;
  }
  return -1;
}

// The menu count is the last of the 486 bytes and no records follow, so any count above zero
// promises menus that are not there.
std::vector<uint8_t> ConfigOnly(uint8_t menu_count) {
  std::vector<uint8_t> data(486, 0);
  data[485] = menu_count;
  return data;
}

TEST(Loader, ReadsTheNameFromTheTrailer) {
  Harness h(ConfigOnly(0));
  ASSERT_EQ(Load(h), -1);
  EXPECT_EQ(h.player.data_file_name, "SHOW.DAT");
  EXPECT_TRUE(h.player.data_file.IsOpen());
}

TEST(Loader, LengthByteOverCapacityCountsAsTwenty) {
  Harness h(ConfigOnly(0));
  auto trailer = testing::NameTrailer("ABCDEFGHIJKLMNOPQRST");
  // The first byte is the length. The name has exactly 20 letters, so a length of 200 cut to 20
  // gives it back whole.
  trailer[0] = 200;
  testing::WriteFile(h.dir / "player", trailer);
  // Called alone, since the harness's data file is not stored under this name.
  ReadNameTrailer(h.player);
  EXPECT_EQ(h.player.data_file_name, "ABCDEFGHIJKLMNOPQRST");
}

TEST(Loader, MenuCountZeroLoadsNothing) {
  Harness h(ConfigOnly(0));
  ASSERT_EQ(Load(h), -1);
  EXPECT_TRUE(h.player.menus.empty());
}

TEST(Loader, StopsWith100WhenTheMenuSequenceIsCutShort) {
  Harness one(ConfigOnly(1));
  EXPECT_EQ(Load(one), 100);
  EXPECT_NE(testing::Harness::RowText(one.pc.Text(), 1).find("(100) - Disk read error!"),
            std::string::npos);
  // Here the file ends at 100 bytes, inside the 486 of the config itself, and the status is the
  // same.
  Harness tiny(std::vector<uint8_t>(100, 0));
  EXPECT_EQ(Load(tiny), 100);
}

TEST(Loader, MissingOrEmptyNameStopsWith2) {
  for (const std::string name : {"NOPE.DAT", ""}) {
    Harness h(ConfigOnly(0), name);
    EXPECT_EQ(Load(h), 2) << "'" << name << "'";
    // The message is 21 characters long; the cut drops the rest of the row.
    EXPECT_EQ(testing::Harness::RowText(h.pc.Text(), 1).substr(0, 21), "(2) - File not found!");
  }
}

TEST(Loader, ReadsMenusAndItemsBackToBack) {
  DataFileBuilder b;
  MenuRecord m;
  m.SetNumber(1);
  m.SetParent(1);
  b.AddMenu(m);  // no items: the next record follows at once
  m.SetNumber(2);
  m.SetFadeOnSelect(9);
  const int second = b.AddMenu(m);
  for (int j = 1; j <= 3; ++j) {
    ItemRecord item;
    item.SetLabelNormal("item " + std::to_string(j));
    item.SetLabelCol(static_cast<uint8_t>(j));
    b.AddItem(second, item);
  }
  auto data = b.Build();
  data[0] = 0xEE;  // the reserved byte is never read
  Harness h(data);
  ASSERT_EQ(Load(h), -1);
  ASSERT_EQ(h.player.menus.size(), 2u);
  EXPECT_TRUE(h.player.Menu(1)->items.empty());
  EXPECT_EQ(h.player.Menu(2)->record.FadeOnSelect(), 9);
  ASSERT_EQ(h.player.Menu(2)->items.size(), 3u);
  EXPECT_EQ(h.player.Item(2, 3)->LabelNormal(), "item 3");
  EXPECT_EQ(h.player.Item(2, 3)->LabelCol(), 3);
  // Items count from 1, so 4 is just past the last of three and gives null.
  EXPECT_EQ(h.player.Item(2, 4), nullptr);
  FreePresentation(h.player);
  EXPECT_EQ(h.player.Menu(1), nullptr);
}

TEST(Loader, SavesThePaletteAsFoundBeforeAnythingIsDrawn) {
  Harness h(ConfigOnly(0));
  FadeOutAndMark(h.player);  // a mark left from before must not survive loading
  h.pc.Dac() = StandardVgaPalette();
  // Each colour has three bytes, so this is the first component of colour 7. The changed value
  // shows that the palette in force is saved, not the standard one.
  h.pc.Dac()[7 * 3] = 0x11;
  ASSERT_EQ(Load(h), -1);
  EXPECT_EQ(h.player.palette.saved()[7 * 3], 0x11);
  EXPECT_FALSE(h.player.palette.faded());
}

TEST(Loader, LoadsTheLargestLegalPresentation) {
  DataFileBuilder b;
  for (int i = 1; i <= 255; ++i) {
    MenuRecord m;
    m.SetNumber(static_cast<uint8_t>(i));
    m.SetParent(1);
    const int menu = b.AddMenu(m);
    // The counter is an int because a uint8_t would wrap from 255 to 0 and never end the loop. In
    // all 255 * 255 = 65,025 items are added.
    for (int j = 1; j <= 255; ++j) b.AddItem(menu, ItemRecord{});
  }
  Harness h(b.Build());
  ASSERT_EQ(Load(h), -1);
  EXPECT_EQ(h.player.menus.size(), 255u);
  EXPECT_EQ(h.player.Menu(255)->items.size(), 255u);
}

}  // namespace
}  // namespace cellshow
