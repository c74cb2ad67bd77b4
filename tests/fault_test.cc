// File failures met while playing, injected through the file system beneath
// the file layer: each must stop the player with the right report (in colour
// on the screen, or the platform's line on standard output) and status.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <string>

#include "authoring/datafile/data_file_builder.h"
#include "platform/keys.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/player_harness.h"

namespace cellshow {
namespace {

using testing::FaultyFileSystem;
using testing::Harness;

// One menu with one page item of `rows` rows, unframed.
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

struct FaultCase {
  const char* name;
  std::function<void(FaultyFileSystem&, Harness&)> inject;
  std::string keys;  // plain keys; "\x01" stands for Down
  int status;
  const char* report;  // on the screen, in colour; "" for none
  bool fatal_line;     // "Runtime error NNN at XXXX:YYYY." on standard output
  std::function<void(Harness&)> also = {};
};

class Faults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(Faults, StopWithTheirReportAndStatus) {
  const FaultCase& c = GetParam();
  FaultyFileSystem fs;
  Harness h(OnePage(60), "SHOW.DAT", fs);
  c.inject(fs, h);
  for (const char key : c.keys) {
    key == '\x01' ? h.frontend.Extended(scan::kDown) : h.frontend.Key(static_cast<uint8_t>(key));
  }
  const Outcome outcome = h.Play();
  EXPECT_EQ(outcome.status, c.status);
  const std::string screen = Harness::ScreenText(h.pc.Text());
  if (*c.report != 0) {
    EXPECT_NE(screen.find(c.report), std::string::npos) << screen;
  }
  size_t reports = 0;
  for (size_t at = screen.find(") - "); at != std::string::npos; at = screen.find(") - ", at + 1)) {
    ++reports;
  }
  EXPECT_EQ(reports, *c.report != 0 ? 1u : 0u) << "one report, or none";
  const std::string line = "Runtime error " + std::to_string(c.status) + " at ";
  if (c.fatal_line) {
    EXPECT_EQ(outcome.stdout_text.view().rfind(line, 0), 0u) << outcome.stdout_text;
    EXPECT_EQ(outcome.stdout_text.size(), line.size() + std::string("XXXX:YYYY.\r\n").size());
  } else {
    EXPECT_EQ(outcome.stdout_text, "");
  }
  if (c.also) c.also(h);
}

INSTANTIATE_TEST_SUITE_P(
    Playing, Faults,
    ::testing::Values(
        // The raw export's block writes are unguarded: the platform's stop.
        FaultCase{"FullDiskDuringRawExport",
                  [](FaultyFileSystem& fs, Harness&) { fs.FillDiskAfter(1000); }, "B", 101, "",
                  true,
                  [](Harness& h) {
                    EXPECT_EQ(testing::ReadFile(h.dir / "SHOW1.bin").size(), 1000u)
                        << "what reached the disk stays";
                  }},
        // The whole text stays in the buffer until the close, which reports.
        FaultCase{"FullDiskMetWhenTheTextExportCloses",
                  [](FaultyFileSystem& fs, Harness&) { fs.FillDiskAfter(100); }, "T", 101,
                  "(101) - Disk write error!", false},
        // Both the last write and the close fail: the write's code is told.
        FaultCase{"TextExportsLastWriteAndCloseBothFail",
                  [](FaultyFileSystem& fs, Harness&) {
                    fs.FillDiskAfter(100);
                    fs.FailClose("SHOW1.txt", EBADF);
                  },
                  "T", 101, "(101) - Disk write error!", false},
        FaultCase{"ExportIntoADirectoryThatRefusesFiles",
                  [](FaultyFileSystem& fs, Harness&) { fs.FailCreate(EACCES); }, "b", 5,
                  "(5) - File access denied!", false},
        FaultCase{"OpenFilesLimitAtAnExport",
                  [](FaultyFileSystem& fs, Harness&) { fs.FailCreate(EMFILE); }, "T", 4,
                  "(4) - Too many files opened!", false},
        FaultCase{"OpenFilesLimitAtStart",
                  [](FaultyFileSystem& fs, Harness&) { fs.FailOpen(EMFILE); }, "", 4,
                  "(4) - Too many files opened!", false},
        // Reads: the program file's trailer, the config record, the menu
        // sequence (one read-ahead), the first window; then the file ends
        // just past the menu sequence, and the next window cannot be read.
        FaultCase{"DataFileCutShortWhileAPageIsShown",
                  [](FaultyFileSystem& fs, Harness&) {
                    fs.TruncateAfterReads("SHOW.DAT", 3, 486 + 1032 + 179 + 10);
                  },
                  "\r\x01", 100, "(100) - Disk read error!", false},
        // The trailer reader's size query and the loader's position query
        // are unguarded: the platform's stop, before the screen is touched.
        FaultCase{"SizeOfTheProgramFile", [](FaultyFileSystem& fs, Harness&) { fs.FailSize(EIO); },
                  "", 162, "", true,
                  [](Harness& h) { EXPECT_TRUE(h.player.data_file_name.empty()); }},
        FaultCase{"PositionInTheDataFile", [](FaultyFileSystem& fs, Harness&) { fs.FailTell(EIO); },
                  "", 162, "", true, [](Harness& h) { EXPECT_TRUE(h.player.menus.empty()); }},
        // The guarded closes of the program file and of the data file.
        FaultCase{
            "CloseOfTheProgramFile",
            [](FaultyFileSystem& fs, Harness& h) { fs.FailClose(h.player.program_path, EBADF); },
            "", 6, "(6) - Invalid file handle!", false,
            [](Harness& h) { EXPECT_FALSE(h.player.data_file.IsOpen()) << "not opened yet"; }},
        FaultCase{"CloseOfTheDataFile",
                  [](FaultyFileSystem& fs, Harness&) { fs.FailClose("SHOW.DAT", EIO); }, "\x1b",
                  101, "(101) - Disk write error!", false,
                  [](Harness& h) {
                    EXPECT_TRUE(h.player.menus.empty()) << "released before the close";
                  }}),
    [](const auto& p) { return std::string(p.param.name); });

// A file error met while the palette is faded out (after a menu's fade on
// select) is reported in the report's real colours, not black on black.
TEST(FaultsAfterAFade, AReportIsInItsRealColours) {
  DataFileBuilder b;
  MenuRecord m;
  m.SetNumber(1);
  m.SetParent(1);
  m.SetFadeOnSelect(1);
  const int menu = b.AddMenu(m);
  ItemRecord page;
  page.SetAction(ItemAction::kShowPage);
  page.SetPageStart(100);
  page.SetPageEnd(1'000'000);  // far past the end of the file
  b.AddItem(menu, page);
  Harness h(b.Build());
  h.frontend.Key(key::kEnter);
  const Outcome outcome = h.Play();
  EXPECT_EQ(outcome.status, 100);
  EXPECT_EQ(Harness::RowText(h.pc.Text(), 1).substr(0, 24), "(100) - Disk read error!");
  EXPECT_EQ(h.pc.AttrAt(1, 1), 12);
  ASSERT_FALSE(h.frontend.frames().empty());
  // The frame that showed the report, and every one after it.
  const auto& frames = h.frontend.frames();
  auto shown = std::find_if(frames.begin(), frames.end(), [](const RecordedFrame& f) {
    return f.CharAt(1, 1) == '(' && f.CharAt(2, 1) == '1';
  });
  ASSERT_NE(shown, frames.end());
  for (; shown != frames.end(); ++shown) EXPECT_EQ(shown->dac, h.player.palette.saved());
  EXPECT_FALSE(h.player.palette.faded());
}

// A range that starts before the file's first byte is a read outside the
// file, as one past its end is: code 100 and its words, shown and exported.
TEST(FaultsOfRanges, ARangeBeforeTheStartOfTheFileIsAReadOutsideIt) {
  for (const char key : {'\r', 'B', 'T'}) {
    SCOPED_TRACE(std::string(1, key == '\r' ? 'E' : key));
    DataFileBuilder b;
    MenuRecord m;
    m.SetNumber(1);
    m.SetParent(1);
    const int menu = b.AddMenu(m);
    ItemRecord page;
    page.SetPageStart(-10);
    page.SetPageEnd(4000);
    b.AddItem(menu, page);
    Harness h(b.Build());
    h.frontend.Key(static_cast<uint8_t>(key));
    const Outcome outcome = h.Play();
    EXPECT_EQ(outcome.status, 100);
    if (key == '\r') {
      EXPECT_EQ(Harness::RowText(h.pc.Text(), 1).substr(0, 24), "(100) - Disk read error!");
      EXPECT_EQ(outcome.report_text, "(100) - Disk read error!");
    } else {
      // The export's move is not guarded: the platform's stop.
      EXPECT_EQ(outcome.stdout_text.view().rfind("Runtime error 100 at ", 0), 0u)
          << outcome.stdout_text;
    }
  }
}

// A normal run closes the program file once, after reading its trailer, and
// the data file once, at shutdown: not left to the end of the process.
TEST(Closes, EachFileIsClosedOnceBeforeTheRunEnds) {
  FaultyFileSystem fs;
  Harness h(OnePage(2), "SHOW.DAT", fs);
  h.frontend.Key(key::kEsc);
  ASSERT_EQ(h.Play().status, 0);
  EXPECT_EQ(fs.Closes(h.player.program_path), 1);
  EXPECT_EQ(fs.Closes("SHOW.DAT"), 1);
  EXPECT_FALSE(h.player.data_file.IsOpen());
}

}  // namespace
}  // namespace cellshow
