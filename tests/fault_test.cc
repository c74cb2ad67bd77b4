// File failures met while playing, injected through the file system beneath
// the file layer: each must stop the player with the right report and status.

#include <gtest/gtest.h>

#include "authoring/data_file_builder.h"
#include "platform/keys.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/player_harness.h"

namespace cellshow {
namespace {

using testing::FaultyFileSystem;
using testing::Harness;

// One menu with one framed-less page item of `rows` rows.
std::vector<uint8_t> OnePage(int rows) {
  DataFileBuilder b;
  MenuRecord m;
  m.SetNumber(1);
  m.SetParent(1);
  const int menu = b.AddMenu(m);
  ItemRecord page;
  page.SetAction(ItemAction::kShowPage);
  page.SetLabelNormal("page");
  const int item = b.AddItem(menu, page);
  std::vector<uint8_t> cells(static_cast<size_t>(rows) * kRowBytes, 'x');
  b.SetPage(menu, item, b.AddPicture(cells));
  return b.Build();
}

std::string FirstRow(const Harness& h) { return Harness::RowText(h.pc.Text(), 1); }

TEST(Faults, FullDiskDuringRawExportIsTheFatalStop) {
  FaultyFileSystem fs;
  fs.FillDiskAfter(1000);
  Harness h(OnePage(40), "SHOW.DAT", fs);
  h.frontend.Key('B');
  const Outcome outcome = h.Play();
  EXPECT_EQ(outcome.status, 101);
  EXPECT_EQ(outcome.stdout_text.rfind("Runtime error 101 at ", 0), 0u) << outcome.stdout_text;
  EXPECT_EQ(testing::ReadFile(h.dir / "SHOW1.bin").size(), 1000u) << "what reached the disk stays";
}

TEST(Faults, FullDiskMetOnlyWhenTheTextExportClosesIsReportedInColour) {
  FaultyFileSystem fs;
  fs.FillDiskAfter(100);  // the whole text stays in the buffer until the close
  Harness h(OnePage(40), "SHOW.DAT", fs);
  h.frontend.Key('T');
  const Outcome outcome = h.Play();
  EXPECT_EQ(outcome.status, 101);
  EXPECT_TRUE(outcome.stdout_text.empty());
  EXPECT_NE(FirstRow(h).find("(101) - Disk write error!"), std::string::npos) << FirstRow(h);
}

TEST(Faults, ExportIntoADirectoryThatRefusesFilesIsAccessDenied) {
  FaultyFileSystem fs;
  fs.FailCreate(EACCES);
  Harness h(OnePage(2), "SHOW.DAT", fs);
  h.frontend.Key('b');
  EXPECT_EQ(h.Play().status, 5);
  EXPECT_NE(FirstRow(h).find("(5) - File access denied!"), std::string::npos) << FirstRow(h);
}

TEST(Faults, DataFileCutShortWhileAPageIsShownStopsAtTheNextRead) {
  FaultyFileSystem fs;
  const auto data = OnePage(60);
  // Reads: the config record, the menu sequence (one read-ahead), the first
  // window; then the file ends
  // just past the menu sequence.
  fs.TruncateAfterReads("SHOW.DAT", 3, 486 + 1032 + 179 + 10);
  Harness h(data, "SHOW.DAT", fs);
  h.frontend.Key(key::kEnter).Extended(scan::kDown);
  const Outcome outcome = h.Play();
  EXPECT_EQ(outcome.status, 100);
  EXPECT_NE(Harness::ScreenText(h.pc.Text()).find("(100) - Disk read error!"), std::string::npos);
}

TEST(Faults, OpenFilesLimitIsCodeFour) {
  FaultyFileSystem fs;
  fs.FailCreate(EMFILE);
  Harness h(OnePage(2), "SHOW.DAT", fs);
  h.frontend.Key('T');
  EXPECT_EQ(h.Play().status, 4);
  EXPECT_NE(FirstRow(h).find("(4) - Too many files opened!"), std::string::npos) << FirstRow(h);
  FaultyFileSystem at_start;
  at_start.FailOpen(EMFILE);
  Harness h2(OnePage(2), "SHOW.DAT", at_start);
  EXPECT_EQ(h2.Play().status, 4);
}

}  // namespace
}  // namespace cellshow
