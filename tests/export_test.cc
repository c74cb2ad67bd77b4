// Page export: the names of the files, the shared counter and its wrap, what
// the raw and the text file hold, and how a failed export ends the program.

#include "navigation/export.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <filesystem>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "authoring/datafile/data_file_builder.h"
#include "platform/keys.h"
#include "platform/program_exit.h"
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
// Names the case in failure messages.
void PrintTo(const NameCase& c, std::ostream* out) { *out << c.data_file; }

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
                                           // Five to seven characters keep all but
                                           // the extension.
                                           NameCase{"A.DAT", "A1.bin"},
                                           NameCase{"ABC.DAT", "ABC1.bin"},
                                           NameCase{"sub/AB.DAT", "sub/AB1.bin"},
                                           NameCase{"data/SHOW.DAT", "data/SHOW1.bin"},
                                           NameCase{"ab/show.dat", "ab/show1.bin"},
                                           // The folder's characters do not count.
                                           NameCase{"a/b/talk.dat", "a/b/talk1.bin"},
                                           NameCase{"sub/PRESENTS.DAT", "sub/PRESENT1.bin"},
                                           // Short, or without an extension: still
                                           // in the folder, never beside it.
                                           NameCase{"sub/AB", "sub/1.bin"},
                                           NameCase{"sub/ABCDEFGH", "sub/ABCD1.bin"},
                                           NameCase{"a.b/c", "a.b/1.bin"},
                                           NameCase{"a.b/show.dat", "a.b/show1.bin"}));

TEST(ExportNames, CarryTheCounterInDecimal) {
  struct Case {
    const char* data_file;
    uint8_t counter;
    const char* extension;
    const char* name;
  };
  const Case cases[] = {
      {"SHOW.DAT", 0, ".bin", "SHOW0.bin"},        {"SHOW.DAT", 9, ".txt", "SHOW9.txt"},
      {"SHOW.DAT", 10, ".bin", "SHOW10.bin"},      {"SHOW.DAT", 255, ".txt", "SHOW255.txt"},
      {"sub/AB", 255, ".bin", "sub/255.bin"},      {"sub/AB", 0, ".txt", "sub/0.txt"},
      {"a.b/c", 1, ".txt", "a.b/1.txt"},           {"x/PRESENTS.DAT", 0, ".bin", "x/PRESENT0.bin"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ExportFileName(c.data_file, c.counter, c.extension), c.name)
        << c.data_file << " " << int{c.counter};
  }
}

// ---------------------------------------------------------------------------
// The counter.

TEST(ExportCounter, IsSharedAndWrapsAfter255NeverReplacingAFile) {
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
  // Number 1 is taken: the first file stays, the export takes 2, the one
  // number a raw file does not have yet.
  ExportBinary(h.player, start, start);
  EXPECT_EQ(ReadFile(h.dir / "SHOW1.bin").size(), 160u) << "the first file was replaced";
  EXPECT_EQ(ReadFile(h.dir / "SHOW2.bin").size(), 0u);
  EXPECT_EQ(h.player.export_counter, 3);
  // Every raw name is taken now: refused, nothing written, nothing replaced.
  const ProgramExit stop = FailingExport(h.player, Kind::kBinary, start, end);
  EXPECT_EQ(stop.status, 5);
  EXPECT_EQ(ReportLine(h), "(5) - File access denied!");
  EXPECT_EQ(stop.report_text, "(5) - File access denied! Every export name is taken.");
  EXPECT_EQ(ReadFile(h.dir / "SHOW3.bin").size(), 0u);
  EXPECT_EQ(ReadFile(h.dir / "SHOW1.bin").size(), 160u);
  // The text names are another matter.
  ExportText(h.player, start, end);
  EXPECT_EQ(ReadFile(h.dir / "SHOW3.txt").size(), 82u);
}

// With every name but one taken, the one left is found, however far the
// counter has to go round for it: the last of the 256 numbers tried.
TEST(ExportCounter, TheOneNameLeftIsFoundAfterAllTheOthers) {
  struct Case {
    Kind kind;
    uint8_t counter;
    int free_number;  // tried last from `counter` on
    size_t bytes;     // of the export from a page of 160
  };
  const Case cases[] = {{Kind::kBinary, 1, 0, 160}, {Kind::kText, 0, 255, 82}};
  for (const Case& c : cases) {
    const char* extension = c.kind == Kind::kBinary ? ".bin" : ".txt";
    SCOPED_TRACE(extension);
    Harness h(Presentation(PageBytes(160)));
    const std::vector<uint8_t> earlier = {'x'};
    for (int n = 0; n <= UINT8_MAX; ++n) {
      if (n != c.free_number) {
        testing::WriteFile(h.dir / ("SHOW" + std::to_string(n) + extension), earlier);
      }
    }
    Load(h.player);
    h.player.export_counter = c.counter;
    Export(h.player, c.kind, PageStart(h.player), PageEnd(h.player));
    EXPECT_EQ(ReadFile(h.dir / ("SHOW" + std::to_string(c.free_number) + extension)).size(),
              c.bytes);
    EXPECT_EQ(ReadFile(h.dir / ("SHOW" + std::to_string(c.counter) + extension)), earlier);
    // 255 names passed over and the export itself: round to where it began.
    EXPECT_EQ(h.player.export_counter, c.counter);
  }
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

// The files an earlier session saved (its counter also began at 1) are
// passed over, never emptied.
TEST(ExportContents, AFileOfAnEarlierSessionSurvives) {
  Harness h(Presentation(PageBytes(160)));
  const std::vector<uint8_t> earlier(10'000, 'x');
  testing::WriteFile(h.dir / "SHOW1.bin", earlier);
  testing::WriteFile(h.dir / "SHOW2.txt", earlier);
  Load(h.player);
  ExportBinary(h.player, PageStart(h.player), PageEnd(h.player));
  ExportText(h.player, PageStart(h.player), PageEnd(h.player));
  EXPECT_EQ(ReadFile(h.dir / "SHOW1.bin"), earlier);
  EXPECT_EQ(ReadFile(h.dir / "SHOW2.txt"), earlier);
  EXPECT_EQ(ReadFile(h.dir / "SHOW2.bin"), PageBytes(160));
  EXPECT_EQ(ReadFile(h.dir / "SHOW3.txt").size(), 82u);
  EXPECT_EQ(h.player.export_counter, 4);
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
    SCOPED_TRACE(kind == Kind::kBinary ? "bin" : "txt");
    Harness h(Presentation(PageBytes(320)));
    testing::FaultyFileSystem fs;
    Player player(h.pc, fs);
    player.program_path = h.player.program_path;
    Load(player);
    fs.FailCreate(EACCES);
    h.pc.SetCursor(1, 10);
    const ProgramExit stop = FailingExport(player, kind, PageStart(player), PageEnd(player));
    EXPECT_EQ(stop.status, 5);
    EXPECT_EQ(stop.stdout_text, "");
    EXPECT_EQ(ReportLine(h), "(5) - File access denied!");
    const std::string name = kind == Kind::kBinary ? "SHOW1.bin" : "SHOW1.txt";
    EXPECT_EQ(stop.report_text, "(5) - File access denied! Could not create \"" + name + "\" in " +
                                    std::filesystem::current_path().string() + ".");
    EXPECT_EQ(player.export_counter, 1);
    // In the report's colours.
    const uint8_t expected[] = {12, 7, 12, 12, 12};  // "(", "5", ")", " ", "-"
    for (int i = 0; i < 5; ++i) EXPECT_EQ(h.pc.AttrAt(1 + i, 10), expected[i]) << "column " << 1 + i;
    EXPECT_EQ(h.pc.AttrAt(7, 10), player.console.CurrentAttr());
  }
}

// The real file system with every name folded to lower case on the way, as
// a FAT or exFAT stick (or ext4 with case folding) takes names.
class CaseFoldingFileSystem final : public FileSystem {
 public:
  int OpenRead(const std::string& path) override { return real_.OpenRead(Folded(path)); }
  int CreateNew(const std::string& path) override { return real_.CreateNew(Folded(path)); }
  int64_t Read(int fd, void* buffer, size_t count) override { return real_.Read(fd, buffer, count); }
  int64_t Write(int fd, const void* buffer, size_t count) override {
    return real_.Write(fd, buffer, count);
  }
  int64_t Seek(int fd, int64_t offset) override { return real_.Seek(fd, offset); }
  int64_t Size(int fd) override { return real_.Size(fd); }
  int64_t Tell(int fd) override { return real_.Tell(fd); }
  int Close(int fd) override { return real_.Close(fd); }
  bool DirectoryExists(const std::string& path) override {
    return real_.DirectoryExists(Folded(path));
  }
  std::string CurrentDirectory() override { return real_.CurrentDirectory(); }

 private:
  static std::string Folded(std::string path) {
    for (char& c : path) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return path;
  }
  FileSystem& real_ = PosixFileSystem();
};

// The data file reached under an export's name — its own twelve-character
// name, the same name in other letters on a disk that does not tell them
// apart, a hard link, a symbolic link — is passed over like any file that
// exists: the presentation stays whole and the export takes the next number.
TEST(ExportFailure, TheDataFileUnderAnyNameIsPassedOver) {
  enum class Way { kItsOwnName, kCaseFolded, kHardLink, kSymbolicLink };
  struct Case {
    const char* name;
    Way way;
    const char* trailer;    // the data file's name as the trailer gives it
    const char* on_disk;    // where its bytes are
    const char* taken;      // the export name that reaches it
    Kind kind;
    uint8_t counter;
    const char* exported;  // where the export goes instead, as the disk has it
  };
  const Case cases[] = {
      {"OwnName", Way::kItsOwnName, "PRESENT1.bin", "PRESENT1.bin", "PRESENT1.bin", Kind::kBinary,
       1, "PRESENT2.bin"},
      {"OwnNameText", Way::kItsOwnName, "PRESENT1.txt", "PRESENT1.txt", "PRESENT1.txt",
       Kind::kText, 1, "PRESENT2.txt"},
      {"OwnNameCounter0", Way::kItsOwnName, "PRESEN10.bin", "PRESEN10.bin", "PRESEN10.bin",
       Kind::kBinary, 0, "PRESEN11.bin"},
      {"CaseFolded", Way::kCaseFolded, "PRESENT1.BIN", "present1.bin", "present1.bin",
       Kind::kBinary, 1, "present2.bin"},
      {"HardLink", Way::kHardLink, "SHOW.DAT", "SHOW.DAT", "SHOW1.bin", Kind::kBinary, 1,
       "SHOW2.bin"},
      {"SymbolicLink", Way::kSymbolicLink, "SHOW.DAT", "SHOW.DAT", "SHOW1.txt", Kind::kText, 1,
       "SHOW2.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h(Presentation(PageBytes(320)), c.trailer);
    if (std::string(c.on_disk) != "SHOW.DAT") {
      std::filesystem::rename(h.dir / "SHOW.DAT", h.dir / c.on_disk);
    }
    if (c.way == Way::kHardLink) std::filesystem::create_hard_link(h.dir / c.on_disk, h.dir / c.taken);
    if (c.way == Way::kSymbolicLink) std::filesystem::create_symlink(c.on_disk, h.dir / c.taken);
    const std::vector<uint8_t> data = ReadFile(h.dir / c.on_disk);
    CaseFoldingFileSystem folding;
    Player player(h.pc, c.way == Way::kCaseFolded ? static_cast<FileSystem&>(folding)
                                                  : PosixFileSystem());
    player.program_path = h.player.program_path;
    Load(player);
    player.export_counter = c.counter;
    Export(player, c.kind, PageStart(player), PageEnd(player));
    EXPECT_EQ(ReadFile(h.dir / c.on_disk), data) << "the presentation was changed";
    EXPECT_EQ(ReadFile(h.dir / c.exported).size(), c.kind == Kind::kBinary ? 320u : 164u);
    EXPECT_EQ(player.export_counter, static_cast<uint8_t>(c.counter + 2));
  }
}

// The page asks for more rows than the file holds from its start on: the
// fatal stop with code 100; the raw file keeps the whole rows read before
// it, the text file the characters of every cell read before it (of a short
// range, and of one longer than a read's buffer).
TEST(ExportFailure, ARangePastTheEndOfTheFileStopsWithCode100) {
  struct Case {
    Kind kind;
    int32_t rows_there;  // whole rows, and 50 bytes more, from the start to the file's end
    int32_t rows_asked;
  };
  const Case cases[] = {{Kind::kBinary, 3, 10}, {Kind::kText, 3, 10},
                        {Kind::kBinary, 450, 900}, {Kind::kText, 450, 900}};
  for (const Case& c : cases) {
    const Kind kind = c.kind;
    SCOPED_TRACE(std::string(kind == Kind::kBinary ? "bin " : "txt ") +
                 std::to_string(c.rows_there));
    Harness h(Presentation(PageBytes(static_cast<size_t>(c.rows_there + 1) * kRowBytes)));
    Load(h.player);
    const auto file_size = static_cast<int32_t>(std::filesystem::file_size(h.dir / "SHOW.DAT"));
    const int32_t start = file_size - c.rows_there * kRowBytes - 50;
    const ProgramExit stop =
        FailingExport(h.player, kind, start, start + c.rows_asked * kRowBytes);
    EXPECT_EQ(stop.status, 100);
    const std::string line(stop.stdout_text.view());
    std::smatch match;
    ASSERT_TRUE(std::regex_match(line, match, kFatalLine)) << line;
    EXPECT_EQ(match[1], "100");
    EXPECT_EQ(ReportLine(h), "") << "the fatal stop writes nothing on the screen";
    EXPECT_EQ(h.player.export_counter, 1);
    const std::vector<uint8_t> data = ReadFile(h.dir / "SHOW.DAT");
    const std::vector<uint8_t> there(data.end() - c.rows_there * kRowBytes - 50, data.end());
    if (kind == Kind::kBinary) {
      EXPECT_EQ(ReadFile(h.dir / "SHOW1.bin"),
                std::vector<uint8_t>(there.begin(), there.end() - 50));
    } else {
      // The character of each cell that is there, a line end after each 80th.
      std::vector<uint8_t> want;
      for (size_t cell = 0; cell < there.size() / 2; ++cell) {
        want.push_back(there[cell * 2]);
        if (cell % kScreenColumns == kScreenColumns - 1) want.insert(want.end(), {0x0D, 0x0A});
      }
      EXPECT_EQ(ReadFile(h.dir / "SHOW1.txt"), want);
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
    const std::string line(stop.stdout_text.view());
    std::smatch match;
    ASSERT_TRUE(std::regex_match(line, match, kFatalLine)) << line;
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
