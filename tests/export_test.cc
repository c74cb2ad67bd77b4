// Page export: the names of the files, the shared counter and its wrap, what
// the raw and the text file hold, and how a failed export ends the program.

#include "navigation/export.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "authoring/data_file_builder.h"
#include "platform/program_exit.h"
#include "platform/keys.h"
#include "presentation/loader.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/player_harness.h"

namespace cellshow {
namespace {

using testing::FaultyFileSystem;
using testing::Harness;
using testing::ReadFile;

// Cell i holds every byte value in turn as its character, control bytes and
// line ends included, and an attribute that differs from it.
std::vector<uint8_t> PageBytes(size_t bytes, uint8_t seed = 3) {
  std::vector<uint8_t> page(bytes);
  for (size_t i = 0; i < bytes; ++i) {
    const size_t cell = i / 2;
    page[i] =
        i % 2 == 0 ? static_cast<uint8_t>(cell * 7 + seed) : static_cast<uint8_t>(0xA5 ^ cell);
  }
  return page;
}

// One menu whose item 1 shows `page`; item 2 quits.
std::vector<uint8_t> Presentation(const std::vector<uint8_t>& page,
                                  const std::vector<uint8_t>& intro = {}) {
  DataFileBuilder b;
  MenuRecord m;
  m.SetNumber(1);
  m.SetParent(1);
  const int menu = b.AddMenu(m);
  ItemRecord show;
  show.SetFramed(1);
  b.SetPage(menu, b.AddItem(menu, show), b.AddPicture(page));
  ItemRecord quit;
  quit.SetAction(ItemAction::kQuit);
  b.AddItem(menu, quit);
  if (!intro.empty()) b.SetIntro(b.AddPicture(intro));
  b.config().SetWindowTop(3);
  b.SetFrame(b.AddPicture(std::vector<uint8_t>(kScreenBytes, 0x20)));
  return b.Build();
}

void Load(Player& player) {
  player.export_counter = 1;
  player.current_menu = 1;
  ReadNameTrailer(player);
  LoadPresentation(player);
}

int32_t PageStart(const Player& p) { return p.Item(1, 1)->PageStart(); }
int32_t PageEnd(const Player& p) { return p.Item(1, 1)->PageEnd(); }

enum class Kind { kBinary, kText };

void Export(Player& player, Kind kind, int32_t start, int32_t end) {
  kind == Kind::kBinary ? ExportBinary(player, start, end) : ExportText(player, start, end);
}

// Runs an export that must end the program; returns how it ended.
ProgramExit FailingExport(Player& player, Kind kind, int32_t start, int32_t end) {
  try {
    Export(player, kind, start, end);
  } catch (const ProgramExit& stop) {
    return stop;
  }
  ADD_FAILURE() << "the export did not stop the program";
  return {};
}

// The line the coloured report left on the screen, from its "(".
std::string ReportLine(const Harness& h) {
  for (int row = 1; row <= kScreenRows; ++row) {
    const std::string text = Harness::RowText(h.pc.Text(), row);
    const size_t at = text.find('(');
    if (at != std::string::npos) return text.substr(at, text.find_last_not_of(' ') + 1 - at);
  }
  return "";
}

const std::regex kFatalLine(R"(Runtime error (\d{3}) at [0-9A-F]{4}:[0-9A-F]{4}\.\r\n)");

// ---------------------------------------------------------------------------
// Names.

struct NameCase {
  const char* data_file;
  const char* first_export;
};

class ExportNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(ExportNames, ComeFromTheDataFileNameBesideIt) {
  const NameCase& c = GetParam();
  Harness h(Presentation(PageBytes(320)), c.data_file);
  const std::filesystem::path data = h.dir / c.data_file;
  std::filesystem::create_directories(data.parent_path());
  if (c.data_file != std::string("SHOW.DAT")) std::filesystem::copy_file(h.dir / "SHOW.DAT", data);
  Load(h.player);
  ExportBinary(h.player, PageStart(h.player), PageEnd(h.player));
  ExportText(h.player, PageStart(h.player), PageEnd(h.player));
  std::string second = c.first_export;
  second.replace(second.find("1.bin"), 5, "2.txt");
  EXPECT_EQ(ReadFile(h.dir / c.first_export), PageBytes(320));
  EXPECT_EQ(ReadFile(h.dir / second).size(), 164u);
}

INSTANTIATE_TEST_SUITE_P(Export, ExportNames,
                         ::testing::Values(NameCase{"SHOW.DAT", "SHOW1.bin"},
                                           NameCase{"show.dat", "show1.bin"},
                                           NameCase{"PRESENTS.DAT", "PRESENT1.bin"},
                                           NameCase{"PRESENTSX.DAT", "PRESENTSX1.bin"},
                                           NameCase{"SHOWDATA", "SHOW1.bin"},
                                           NameCase{"ABCD", "1.bin"}, NameCase{"A.B", "1.bin"},
                                           NameCase{"data/SHOW.DAT", "data/SHOW1.bin"},
                                           NameCase{"ab/show.dat", "ab/show1.bin"},
                                           // Twelve characters, the directory included.
                                           NameCase{"a/b/talk.dat", "a/b/tal1.bin"}));

TEST(ExportNames, CarryTheCounterInDecimal) {
  EXPECT_EQ(ExportFileName("SHOW.DAT", 0, ".bin"), "SHOW0.bin");
  EXPECT_EQ(ExportFileName("SHOW.DAT", 9, ".txt"), "SHOW9.txt");
  EXPECT_EQ(ExportFileName("SHOW.DAT", 10, ".bin"), "SHOW10.bin");
  EXPECT_EQ(ExportFileName("SHOW.DAT", 255, ".txt"), "SHOW255.txt");
}

// ---------------------------------------------------------------------------
// The counter.

TEST(ExportCounter, IsSharedAndWrapsAfter255ReplacingTheFirstFile) {
  Harness h(Presentation(PageBytes(160)));
  Load(h.player);
  const int32_t start = PageStart(h.player);
  const int32_t end = PageEnd(h.player);
  ExportBinary(h.player, start, end);
  ExportText(h.player, start, end);
  EXPECT_TRUE(std::filesystem::exists(h.dir / "SHOW1.bin"));
  EXPECT_TRUE(std::filesystem::exists(h.dir / "SHOW2.txt"));
  EXPECT_FALSE(std::filesystem::exists(h.dir / "SHOW1.txt"));
  EXPECT_EQ(h.player.export_counter, 3);

  for (int n = 3; n <= 256; ++n) ExportBinary(h.player, start, start);  // numbers 3 to 255, then 0
  EXPECT_EQ(ReadFile(h.dir / "SHOW255.bin").size(), 0u);
  EXPECT_EQ(ReadFile(h.dir / "SHOW0.bin").size(), 0u);
  EXPECT_FALSE(std::filesystem::exists(h.dir / "SHOW256.bin"));
  EXPECT_EQ(h.player.export_counter, 1);
  EXPECT_EQ(ReadFile(h.dir / "SHOW1.bin").size(), 160u);
  ExportBinary(h.player, start, start);
  EXPECT_EQ(ReadFile(h.dir / "SHOW1.bin").size(), 0u) << "number 1 again replaces the first file";
  EXPECT_EQ(h.player.export_counter, 2);
}

// B and T in the intro, in the menu and in the viewer share one counter, and
// each saves the whole page from the data file, wherever the window stands.
TEST(ExportCounter, RunsThroughIntroMenuAndViewer) {
  const std::vector<uint8_t> page = PageBytes(100 * kRowBytes);
  const std::vector<uint8_t> intro = PageBytes(30 * kRowBytes, 11);
  Harness h(Presentation(page, intro));
  h.frontend.Key('b').Key(key::kEsc);                                          // intro
  h.frontend.Key('T').Key(key::kEnter).Extended(scan::kPgDn).Key('B').Key('t');  // menu, then page
  h.frontend.Key(key::kEsc).Extended(scan::kDown).Key(key::kEnter);                     // back, quit
  const Outcome outcome = h.Play();
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(ReadFile(h.dir / "SHOW1.bin"), intro);
  EXPECT_EQ(ReadFile(h.dir / "SHOW2.txt").size(), 100u * 82);
  EXPECT_EQ(ReadFile(h.dir / "SHOW3.bin"), page);
  EXPECT_EQ(ReadFile(h.dir / "SHOW4.txt"), ReadFile(h.dir / "SHOW2.txt"));
  EXPECT_EQ(h.player.export_counter, 5);
}

// ---------------------------------------------------------------------------
// Contents.

struct ContentCase {
  size_t bytes;
  size_t bin_bytes;
  size_t txt_bytes;
};

class ExportContents : public ::testing::TestWithParam<ContentCase> {};

TEST_P(ExportContents, HoldWholeRowsOrEveryCharacterWithALineEndAfterEach80th) {
  const ContentCase& c = GetParam();
  const std::vector<uint8_t> page = PageBytes(c.bytes);
  Harness h(Presentation(page));
  Load(h.player);
  ExportBinary(h.player, PageStart(h.player), PageEnd(h.player));
  ExportText(h.player, PageStart(h.player), PageEnd(h.player));
  const std::vector<uint8_t> bin = ReadFile(h.dir / "SHOW1.bin");
  const std::vector<uint8_t> txt = ReadFile(h.dir / "SHOW2.txt");
  EXPECT_EQ(bin, std::vector<uint8_t>(page.begin(), page.begin() + c.bin_bytes));
  ASSERT_EQ(txt.size(), c.txt_bytes);
  for (size_t at = 0, cell = 0; at < txt.size(); ++at) {
    if (at % 82 >= 80) {
      ASSERT_EQ(txt[at], at % 82 == 80 ? 0x0D : 0x0A) << "line end at " << at;
    } else {
      ASSERT_EQ(txt[at], page[cell * 2]) << "character of cell " << cell;
      ++cell;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Export, ExportContents,
                         ::testing::Values(ContentCase{0, 0, 0}, ContentCase{1, 0, 0},
                                           ContentCase{3, 0, 1}, ContentCase{159, 0, 79},
                                           ContentCase{160, 160, 82}, ContentCase{161, 160, 82},
                                           ContentCase{319, 160, 161},
                                           ContentCase{4000, 4000, 2050},
                                           ContentCase{4001, 4000, 2050}),
                         [](const auto& p) { return "Bytes" + std::to_string(p.param.bytes); });

TEST(ExportContents, AnExistingFileIsEmptiedFirst) {
  Harness h(Presentation(PageBytes(160)));
  testing::WriteFile(h.dir / "SHOW1.bin", std::vector<uint8_t>(10'000, 'x'));
  testing::WriteFile(h.dir / "SHOW2.txt", std::vector<uint8_t>(10'000, 'x'));
  Load(h.player);
  ExportBinary(h.player, PageStart(h.player), PageEnd(h.player));
  ExportText(h.player, PageStart(h.player), PageEnd(h.player));
  EXPECT_EQ(ReadFile(h.dir / "SHOW1.bin"), PageBytes(160));
  EXPECT_EQ(ReadFile(h.dir / "SHOW2.txt").size(), 82u);
}

TEST(ExportContents, AReversedRangeGivesAnEmptyFileAndTheCounterAdvances) {
  Harness h(Presentation(PageBytes(800)));
  Load(h.player);
  ExportBinary(h.player, PageEnd(h.player), PageStart(h.player));
  ExportText(h.player, PageEnd(h.player), PageStart(h.player));
  ExportText(h.player, -5, -900);
  EXPECT_EQ(ReadFile(h.dir / "SHOW1.bin").size(), 0u);
  EXPECT_EQ(ReadFile(h.dir / "SHOW2.txt").size(), 0u);
  EXPECT_EQ(ReadFile(h.dir / "SHOW3.txt").size(), 0u);
  EXPECT_EQ(h.player.export_counter, 4);
}

TEST(ExportContents, APageOfMoreThan65535RowsIsExportedWhole) {
  constexpr size_t kRows = 65'600;
  const std::vector<uint8_t> page = PageBytes(kRows * kRowBytes);
  Harness h(Presentation(page));
  Load(h.player);
  ExportBinary(h.player, PageStart(h.player), PageEnd(h.player));
  ExportText(h.player, PageStart(h.player), PageEnd(h.player));
  EXPECT_EQ(ReadFile(h.dir / "SHOW1.bin"), page);
  const std::vector<uint8_t> txt = ReadFile(h.dir / "SHOW2.txt");
  ASSERT_EQ(txt.size(), kRows * 82);
  EXPECT_EQ(txt[(kRows - 1) * 82 + 79], page[(kRows * 80 - 1) * 2]);
}

// ---------------------------------------------------------------------------
// Failures.

TEST(ExportFailure, AFileThatCannotBeCreatedGivesCode5) {
  for (const Kind kind : {Kind::kBinary, Kind::kText}) {
    // Root may write a read-only file, so that case is only run for others;
    // a directory of the name refuses everyone.
    for (const bool read_only_file : {false, true}) {
      if (read_only_file && ::geteuid() == 0) continue;
      SCOPED_TRACE(std::string(kind == Kind::kBinary ? "bin " : "txt ") +
                   (read_only_file ? "read-only file" : "directory"));
      Harness h(Presentation(PageBytes(320)));
      const auto name = h.dir / (kind == Kind::kBinary ? "SHOW1.bin" : "SHOW1.txt");
      if (read_only_file) {
        testing::WriteFile(name, {'k', 'e', 'e', 'p'});
        std::filesystem::permissions(name, std::filesystem::perms::owner_read);
      } else {
        std::filesystem::create_directory(name);
      }
      Load(h.player);
      const ProgramExit stop =
          FailingExport(h.player, kind, PageStart(h.player), PageEnd(h.player));
      EXPECT_EQ(stop.status, 5);
      EXPECT_EQ(stop.stdout_text, "");
      EXPECT_EQ(ReportLine(h), "(5) - File access denied!");
      EXPECT_EQ(h.player.export_counter, 1);
      if (read_only_file) {
        EXPECT_EQ(ReadFile(name), (std::vector<uint8_t>{'k', 'e', 'e', 'p'}));
      }
    }
  }
}

// A twelve-character name can export to the data file's own name; that file
// is refused with code 5 and the presentation stays whole.
TEST(ExportFailure, TheDataFileItselfIsNeverOverwritten) {
  struct Case {
    const char* data_file;
    Kind kind;
    uint8_t counter;
  };
  const Case cases[] = {{"PRESENT1.bin", Kind::kBinary, 1},
                        {"PRESENT1.txt", Kind::kText, 1},
                        {"PRESEN10.bin", Kind::kBinary, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data_file);
    Harness h(Presentation(PageBytes(320)), c.data_file);
    std::filesystem::copy_file(h.dir / "SHOW.DAT", h.dir / c.data_file);
    const std::vector<uint8_t> data = ReadFile(h.dir / c.data_file);
    Load(h.player);
    h.player.export_counter = c.counter;
    const ProgramExit stop =
        FailingExport(h.player, c.kind, PageStart(h.player), PageEnd(h.player));
    EXPECT_EQ(stop.status, 5);
    EXPECT_EQ(ReportLine(h), "(5) - File access denied!");
    EXPECT_EQ(ReadFile(h.dir / c.data_file), data);
    EXPECT_EQ(h.player.export_counter, c.counter);
  }
  // The next number is free again.
  Harness h(Presentation(PageBytes(320)), "PRESENT1.bin");
  std::filesystem::copy_file(h.dir / "SHOW.DAT", h.dir / "PRESENT1.bin");
  Load(h.player);
  h.player.export_counter = 2;
  ExportBinary(h.player, PageStart(h.player), PageEnd(h.player));
  EXPECT_EQ(ReadFile(h.dir / "PRESENT2.bin"), PageBytes(320));
}

TEST(ExportFailure, TheReportIsInTheReportColours) {
  Harness h(Presentation(PageBytes(320)));
  std::filesystem::create_directory(h.dir / "SHOW1.bin");
  Load(h.player);
  h.pc.SetCursor(1, 10);
  FailingExport(h.player, Kind::kBinary, PageStart(h.player), PageEnd(h.player));
  EXPECT_EQ(Harness::RowText(h.pc.Text(), 10).substr(0, 25), "(5) - File access denied!");
  const uint8_t expected[] = {12, 7, 12, 12, 12};  // "(", "5", ")", " ", "-"
  for (int i = 0; i < 5; ++i) EXPECT_EQ(h.pc.AttrAt(1 + i, 10), expected[i]) << "column " << 1 + i;
  EXPECT_EQ(h.pc.AttrAt(7, 10), h.player.console.CurrentAttr());
}

// The page asks for ten rows where the file holds three and a half: the fatal
// stop with code 100; the raw file keeps the whole rows read before it.
TEST(ExportFailure, ARangePastTheEndOfTheFileStopsWithCode100) {
  for (const Kind kind : {Kind::kBinary, Kind::kText}) {
    SCOPED_TRACE(kind == Kind::kBinary ? "bin" : "txt");
    Harness h(Presentation(PageBytes(kRowBytes)));
    Load(h.player);
    // The range starts three and a half rows before the end of the file.
    const auto file_size = static_cast<int32_t>(std::filesystem::file_size(h.dir / "SHOW.DAT"));
    const int32_t start = file_size - 3 * kRowBytes - 50;
    const ProgramExit stop = FailingExport(h.player, kind, start, start + 10 * kRowBytes);
    EXPECT_EQ(stop.status, 100);
    std::smatch match;
    ASSERT_TRUE(std::regex_match(stop.stdout_text, match, kFatalLine)) << stop.stdout_text;
    EXPECT_EQ(match[1], "100");
    EXPECT_EQ(ReportLine(h), "") << "the fatal stop writes nothing on the screen";
    EXPECT_EQ(h.player.export_counter, 1);
    if (kind == Kind::kBinary) {
      const std::vector<uint8_t> data = ReadFile(h.dir / "SHOW.DAT");
      EXPECT_EQ(ReadFile(h.dir / "SHOW1.bin"),
                std::vector<uint8_t>(data.end() - 3 * kRowBytes - 50, data.end() - 50));
    }
  }
}

enum class Fault { kWrite, kClose };

struct FaultCase {
  const char* name;
  Kind kind;
  Fault fault;
  size_t rows;
  bool fatal;  // the plain fatal-error line, else the coloured report
};

class ExportFaults : public ::testing::TestWithParam<FaultCase> {};

// A block write that fails is the fatal stop; the text export's last write,
// made when the file is closed, and a failed close are reported in colour.
// Either way the counter stays: it is raised only after the close.
TEST_P(ExportFaults, EndTheProgramWithCode101AndKeepTheCounter) {
  const FaultCase& c = GetParam();
  Harness h(Presentation(PageBytes(c.rows * kRowBytes)));
  FaultyFileSystem fs;
  Player player(h.pc, fs);
  player.program_path = h.player.program_path;
  Load(player);
  if (c.fault == Fault::kWrite) {
    fs.FillDiskAfter(0);
  } else {
    fs.FailClose(c.kind == Kind::kBinary ? "SHOW1.bin" : "SHOW1.txt", EIO);
  }
  const ProgramExit stop = FailingExport(player, c.kind, PageStart(player), PageEnd(player));
  EXPECT_EQ(stop.status, 101);
  EXPECT_EQ(player.export_counter, 1);
  if (c.fatal) {
    std::smatch match;
    ASSERT_TRUE(std::regex_match(stop.stdout_text, match, kFatalLine)) << stop.stdout_text;
    EXPECT_EQ(match[1], "101");
    EXPECT_EQ(ReportLine(h), "");
  } else {
    EXPECT_EQ(stop.stdout_text, "");
    EXPECT_EQ(ReportLine(h), "(101) - Disk write error!");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Export, ExportFaults,
    ::testing::Values(
        FaultCase{"BinaryWrite", Kind::kBinary, Fault::kWrite, 2, true},
        FaultCase{"BinaryClose", Kind::kBinary, Fault::kClose, 2, false},
        FaultCase{"TextLastWriteAtClose", Kind::kText, Fault::kWrite, 25, false},
        FaultCase{"TextWriteOfAFullBuffer", Kind::kText, Fault::kWrite, 1000,
                  true},
        FaultCase{"TextClose", Kind::kText, Fault::kClose, 2, false}),
    [](const auto& p) { return std::string(p.param.name); });

// The text export reads and writes through buffers, not a call per byte.
TEST(ExportFaults, TheTextExportMakesFewSystemCalls) {
  Harness h(Presentation(PageBytes(100 * kRowBytes)));
  FaultyFileSystem fs;
  Player player(h.pc, fs);
  player.program_path = h.player.program_path;
  Load(player);
  const int reads_before = fs.reads();
  ExportText(player, PageStart(player), PageEnd(player));
  EXPECT_LT(fs.reads() - reads_before, 10);
  EXPECT_LT(fs.writes(), 10);
  EXPECT_EQ(ReadFile(h.dir / "SHOW1.txt").size(), 100u * 82);
}

}  // namespace
}  // namespace cellshow
