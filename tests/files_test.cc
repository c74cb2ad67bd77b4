#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <string>

#include "console/screen.h"
#include "files/guarded.h"
#include "files/messages.h"
#include "platform/fatal_stop.h"
#include "platform/memory_file_system.h"
#include "platform/program_exit.h"
#include "tests/support/player_harness.h"
#include "tests/support/screen_rig.h"

namespace cellshow {
namespace {

using testing::ScratchDir;
using testing::ScreenRig;
using testing::WriteFile;

// Every text of the message table as the player has always shown it,
// misspellings included, and no text for any other code.
TEST(Messages, EveryCodeHasItsTextAndNoOtherCodeHasOne) {
  const std::map<int, std::string> table = {
      {1, " Invalid function number!"},
      {2, " File not found!"},
      {3, " Path not found!"},
      {4, " Too many files opened|07!"},
      {5, " File access denied!"},
      {6, " Invalid file handle!"},
      {12, " Invalid file accesss code!"},
      {15, " Invalid drive number!"},
      {16, " Cannot remove current directory!"},
      {17, " Cannot rename across drives!"},
      {18, " No more files!"},
      {100, " Disk read error!"},
      {101, " Disk write error!"},
      {102, " File not assigned!"},
      {103, " File not opened!"},
      {104, " File not opened for input!"},
      {105, " File not opened for output!"},
      {106, " Invalid numeric format!"},
      {150, " Disk is write protected!"},
      {151, " Bad drive request stuct length!"},
      {152, " Drive not ready!"},
      {154, " CRC error in data!"},
      {156, " Disk seek error!"},
      {157, " Unknown media type!"},
      {158, " Sector not found!"},
      {159, " Printer out of paper!"},
      {160, " Device write fault!"},
      {161, " Device read fault!"},
      {162, " Hardware failure!"},
      {200, " Division by zero!"},
      {201, " Range checking error!"},
      {202, " Stack overflow!"},
      {203, " Heap overflow!"},
      {204, " Invalid pointer operation!"},
      {205, " Floating point overflow!"},
      {206, " Floating point underflow!"},
      {207, " Invalid floating point operation!"},
      {208, " Overlay manager not installed!"},
      {209, " Overlay file read error!"},
      {210, " Object not initialized!"},
      {211, " Call to abstract method!"},
      {212, " Stream registration error!"},
      {213, " Collection index out of range!"},
      {214, " Collection overflow error!"},
      {215, " Arithmetic overflow error!"},
      {216, " General protection fault!"},
  };
  ASSERT_EQ(table.size(), 46u);
  for (int code = 0; code <= 255; ++code) {
    const auto message = ErrorMessage(static_cast<uint8_t>(code));
    const auto expected = table.find(code);
    if (expected == table.end()) {
      EXPECT_FALSE(message) << code << " has a text: " << *message;
    } else {
      ASSERT_TRUE(message) << code;
      EXPECT_EQ(*message, expected->second) << code;
    }
  }
}

// The report as it lands on the screen, from the cursor at (1, 1).
struct Report {
  std::string line1;
  std::vector<uint8_t> attrs;
  int status = -1;
  int cursor_row = 0;
};

Report ReportOf(uint8_t code, uint8_t attr) {
  ScreenRig rig;
  rig.console.SetCurrentAttr(attr);
  Report report;
  try {
    ReportError(rig.console, code, true);
  } catch (const ProgramExit& exit) {
    report.status = exit.status;
  }
  report.line1 = rig.Chars(1, 1, 40);
  report.line1.erase(report.line1.find_last_not_of(' ') + 1);
  report.attrs = rig.Attrs(1, 1, static_cast<int>(report.line1.size()));
  report.cursor_row = rig.pc.CursorRow();
  return report;
}

TEST(ReportError, WritesCodeAndMessageInColourAndStops) {
  const Report r = ReportOf(2, 0x1E);
  EXPECT_EQ(r.line1, "(2) - File not found!");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.cursor_row, 2) << "the message ends with a line break";
  const std::vector<uint8_t> expected_prefix = {12, 7, 12, 12, 12};  // "(2) -"
  EXPECT_EQ(std::vector<uint8_t>(r.attrs.begin(), r.attrs.begin() + 5), expected_prefix);
  for (size_t i = 5; i < r.attrs.size(); ++i) EXPECT_EQ(r.attrs[i], 0x1E) << i;
}

TEST(ReportError, CodeWithoutMessageWritesOnlyThePrefix) {
  for (const uint8_t code : {uint8_t{7}, uint8_t{153}}) {
    const Report r = ReportOf(code, 0x07);
    EXPECT_EQ(r.line1, "(" + std::to_string(code) + ") -");
    EXPECT_EQ(r.status, code);
    EXPECT_EQ(r.cursor_row, 1) << "no line break";
  }
}

TEST(ReportError, CodeFourEndsInAttribute7) {
  const Report r = ReportOf(4, 0x0E);
  EXPECT_EQ(r.line1, "(4) - Too many files opened!");
  EXPECT_EQ(r.attrs.back(), 0x07);
  EXPECT_EQ(r.attrs[r.attrs.size() - 2], 0x0E);
}

TEST(CheckIO, LowByteZeroIsSuccess) {
  ScreenRig rig;
  EXPECT_FALSE(CheckIO(rig.console, 0, true));
  EXPECT_FALSE(CheckIO(rig.console, 256, true));
  EXPECT_TRUE(CheckIO(rig.console, 0x0105, false));  // reports 5, does not stop
  EXPECT_EQ(rig.Chars(1, 1, 5), "(5) -");
}

TEST(FatalStop, LineHasThreeDigitsAndTheCheckPlace) {
  EXPECT_EQ(FatalStopLine(100, 0x0012ABCD), "Runtime error 100 at 0012:ABCD.\r\n");
  EXPECT_EQ(FatalStopLine(5, 0xFFFF0000), "Runtime error 005 at FFFF:0000.\r\n");
  try {
    FatalStop(203);
    FAIL();
  } catch (const ProgramExit& exit) {
    EXPECT_EQ(exit.status, 203);
    EXPECT_EQ(exit.stdout_text.view().rfind("Runtime error 203 at ", 0), 0u);
    EXPECT_EQ(exit.stdout_text.size(), std::string("Runtime error 203 at XXXX:YYYY.\r\n").size());
  }
}

// The file layer against the real file system.
class FileLayerTest : public ::testing::Test {
 protected:
  IoCode OpenResult(const std::string& name) {
    File file;
    files_.OpenExisting(file, name);
    return files_.TakeIoResult();
  }
  IoCode CreateResult(const std::string& name) {
    File file;
    files_.Create(file, name);
    return files_.TakeIoResult();
  }

  ScratchDir dir_;
  FileLayer files_{PosixFileSystem()};
};

TEST_F(FileLayerTest, OpenFailuresMapToThePlayersCodes) {
  WriteFile(dir_ / "there", {1, 2, 3});
  std::filesystem::create_directory(dir_ / "folder");
  EXPECT_EQ(OpenResult("there"), IoCode::kOk);
  EXPECT_EQ(OpenResult("missing"), IoCode::kFileNotFound);
  EXPECT_EQ(OpenResult("nodir/missing"), IoCode::kPathNotFound);
  EXPECT_EQ(OpenResult("there/below"), IoCode::kPathNotFound);
  EXPECT_EQ(OpenResult(""), IoCode::kFileNotFound);
  EXPECT_EQ(OpenResult(std::string("there\0x", 7)), IoCode::kFileNotFound) << "a NUL must not cut the name";
  EXPECT_EQ(CreateResult("nodir/new"), IoCode::kPathNotFound);
}

// The plain report of a failed open names the file and the directory it was
// looked in, with nothing in either that could act on a terminal: the name's
// bytes as their code page 437 glyphs, the directory's controls and what is
// not UTF-8 (a lone byte, an overlong form) as "?".
TEST_F(FileLayerTest, TheReportOfAFailedOpenSaysWhereInPrintableWords) {
  const std::filesystem::path odd = dir_ / "in\x1b]0;title\x07 caf\xc3\xa9 \xc2\x9b x\xff \xe0\x80\xaf";
  std::filesystem::create_directory(odd);
  const std::filesystem::path back = std::filesystem::current_path();
  std::filesystem::current_path(odd);
  ScreenRig rig;
  File file;
  std::string report;
  try {
    OpenForRead(Guard{files_, rig.console}, file, "NO\x1b[2J\x82.DAT");
  } catch (const ProgramExit& stop) {
    EXPECT_EQ(stop.status, 2);
    report = stop.report_text;
  }
  std::filesystem::current_path(back);
  EXPECT_EQ(report, "(2) - File not found! Looked for \"NO\u2190[2J\u00e9.DAT\" in " + dir_.path().string() +
                        "/in?]0;title? caf\u00e9 ? x? ???.");
}

// The stop carries the row the report began on, so that the program can
// tell whether the terminal still shows it once given back.
TEST_F(FileLayerTest, TheStopCarriesTheRowTheReportBeganOn) {
  for (const int row : {1, 7, 25}) {
    SCOPED_TRACE(row);
    ScreenRig rig;
    rig.console.MoveCursor(1, row);
    File file;
    int report_row = 0;
    try {
      OpenForRead(Guard{files_, rig.console}, file, (dir_ / "missing").string());
    } catch (const ProgramExit& stop) {
      report_row = stop.report_row;
    }
    EXPECT_EQ(report_row, row);
  }
}

// Only a regular file is opened, and the open never waits: a FIFO with no
// writer would hold a blocking open for ever.
TEST_F(FileLayerTest, WhatIsNotARegularFileIsRefusedAtOnce) {
  std::filesystem::create_directory(dir_ / "folder");
  ASSERT_EQ(::mkfifo((dir_ / "pipe").c_str(), 0600), 0);
  WriteFile(dir_ / "there", {1, 2, 3});
  std::filesystem::create_symlink("there", dir_ / "link");
  EXPECT_EQ(OpenResult("folder"), IoCode::kAccessDenied);
  EXPECT_EQ(OpenResult((dir_ / "pipe").string()), IoCode::kAccessDenied);
  EXPECT_EQ(OpenResult("/dev/null"), IoCode::kAccessDenied);
  EXPECT_EQ(OpenResult("link"), IoCode::kOk) << "a link to a regular file is one";
}

// A new file is made only where nothing is: a file, a directory, a link
// (even one that leads nowhere) is left as it is.
TEST_F(FileLayerTest, CreateTouchesNothingThatExists) {
  WriteFile(dir_ / "there", {1, 2, 3});
  std::filesystem::create_directory(dir_ / "folder");
  std::filesystem::create_symlink("nowhere", dir_ / "dangling");
  for (const char* name : {"there", "folder", "dangling"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(CreateResult(name), IoCode::kFileExists);
  }
  EXPECT_EQ(testing::ReadFile(dir_ / "there"), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "nowhere"));
  EXPECT_EQ(CreateResult("new"), IoCode::kOk);
}

// Nothing lies before the first byte: a move there is a read outside the
// file, code 100, which has its words ("Disk read error!").
TEST_F(FileLayerTest, AMoveBeforeTheStartIsAReadOutsideTheFile) {
  WriteFile(dir_ / "five", {1, 2, 3, 4, 5});
  File file;
  files_.OpenExisting(file, "five");
  ASSERT_EQ(files_.TakeIoResult(), IoCode::kOk);
  for (const int64_t position : {int64_t{-1}, int64_t{-2'147'483'648}}) {
    files_.Seek(file, position);
    EXPECT_EQ(files_.TakeIoResult(), IoCode::kDiskRead) << position;
  }
  EXPECT_TRUE(ErrorMessage(Code(IoCode::kDiskRead)).has_value());
}

// Files are opened for reading only, so a read-only presentation plays. Root
// may open a read-only file for writing too, so the proof is one that holds
// for root as well: the descriptor refuses a write, and the running program
// file, which nobody may open for writing, opens.
TEST_F(FileLayerTest, FilesOpenForReadingOnly) {
  WriteFile(dir_ / "ro", {1, 2, 3});
  ::chmod((dir_ / "ro").c_str(), 0444);
  EXPECT_EQ(OpenResult("ro"), IoCode::kOk);
  EXPECT_EQ(OpenResult("/proc/self/exe"), IoCode::kOk);
  WriteFile(dir_ / "rw", {1, 2, 3});
  File file;
  files_.OpenExisting(file, "rw");
  ASSERT_EQ(files_.TakeIoResult(), IoCode::kOk);
  const uint8_t byte = 9;
  files_.Write(file, &byte, 1);
  EXPECT_EQ(files_.TakeIoResult(), IoCode::kInvalidHandle);
  EXPECT_EQ(testing::ReadFile(dir_ / "rw"), (std::vector<uint8_t>{1, 2, 3}));
}

TEST_F(FileLayerTest, UnreadableFileIsAccessDenied) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads any file";
  WriteFile(dir_ / "secret", {1});
  ::chmod((dir_ / "secret").c_str(), 0);
  EXPECT_EQ(OpenResult("secret"), IoCode::kAccessDenied);
}

TEST_F(FileLayerTest, ShortReadIs100AndOperationsOnAClosedFileAre103) {
  WriteFile(dir_ / "five", {1, 2, 3, 4, 5});
  File file;
  files_.OpenExisting(file, "five");
  ASSERT_EQ(files_.TakeIoResult(), IoCode::kOk);
  uint8_t buffer[8] = {};
  files_.Seek(file, 3);
  EXPECT_EQ(files_.TakeIoResult(), IoCode::kOk);
  EXPECT_EQ(files_.Read(file, buffer, 8), 2u);
  EXPECT_EQ(files_.TakeIoResult(), IoCode::kDiskRead);
  EXPECT_EQ(buffer[0], 4);
  EXPECT_EQ(files_.TakeIoResult(), IoCode::kOk) << "taking the result clears it";
  files_.Close(file);
  EXPECT_EQ(files_.TakeIoResult(), IoCode::kOk);
  files_.Read(file, buffer, 1);
  EXPECT_EQ(files_.TakeIoResult(), IoCode::kFileNotOpened);
}

TEST(ErrnoMapping, EveryKnownErrorHasItsCode) {
  struct Case {
    int error;
    IoDirection direction;
    int code;
  };
  // The numbers themselves, not the names: they are the exit statuses.
  const Case cases[] = {
      {EMFILE, IoDirection::kOpen, 4},    {ENFILE, IoDirection::kOpen, 4},
      {EACCES, IoDirection::kOpen, 5},    {EROFS, IoDirection::kOpen, 5},
      {EISDIR, IoDirection::kOpen, 5},    {EBADF, IoDirection::kRead, 6},
      {ENOSPC, IoDirection::kWrite, 101}, {EDQUOT, IoDirection::kWrite, 101},
      {EIO, IoDirection::kRead, 100},     {EIO, IoDirection::kWrite, 101},
      {ENOTDIR, IoDirection::kOpen, 3},   {EOVERFLOW, IoDirection::kRead, 162},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Code(ErrorCodeForErrno(c.error, c.direction, PosixFileSystem(), "x")), c.code)
        << c.error;
  }
}

TEST(ReadAt, NeverWritesPastItsDestination) {
  ScratchDir dir;
  WriteFile(dir / "big", std::vector<uint8_t>(9000, 0xAB));
  ScreenRig rig;
  FileLayer files(PosixFileSystem());
  File file;
  files.OpenExisting(file, "big");
  std::array<uint8_t, 20> buffer{};
  ReadAt(Guard{files, rig.console}, file, 0, std::span<uint8_t>(buffer.data(), 10), 60000);
  EXPECT_EQ(buffer[9], 0xAB);
  EXPECT_EQ(buffer[10], 0) << "the count is cut to the destination";
}

}  // namespace
}  // namespace cellshow

namespace cellshow {
namespace {

// Read-ahead must be invisible: the same moves, reads and position queries
// give the same bytes and results with it and without it.
TEST(ReadAhead, GivesTheSameResultsAsDirectReads) {
  std::vector<uint8_t> bytes(200'000);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 251);
  MemoryFileSystem fs;
  fs.Put("data", bytes);
  FileLayer direct(fs);
  FileLayer ahead(fs);
  File a;
  File b;
  direct.OpenExisting(a, "data");
  ahead.OpenExisting(b, "data");
  ahead.SetReadAhead(b, true);
  ASSERT_EQ(ahead.TakeIoResult(), IoCode::kOk);
  uint32_t seed = 12345;
  auto next = [&](uint32_t range) { return (seed = seed * 1103515245u + 12345u) % range; };
  for (int step = 0; step < 3000; ++step) {
    switch (next(3)) {
      case 0: {
        const int64_t position = static_cast<int64_t>(next(210'000)) - 1000;
        direct.Seek(a, position);
        ahead.Seek(b, position);
        break;
      }
      case 1: {
        const uint32_t count = next(4) == 0 ? next(70'000) : next(1100);
        std::vector<uint8_t> from_direct(count), from_ahead(count);
        ASSERT_EQ(direct.Read(a, from_direct.data(), count), ahead.Read(b, from_ahead.data(), count));
        ASSERT_EQ(from_direct, from_ahead) << "step " << step;
        break;
      }
      default:
        ASSERT_EQ(direct.Position(a), ahead.Position(b)) << "step " << step;
        break;
    }
    ASSERT_EQ(direct.TakeIoResult(), ahead.TakeIoResult()) << "step " << step;
  }
  ahead.SetReadAhead(b, false);
  EXPECT_EQ(direct.Position(a), ahead.Position(b)) << "the OS position follows the user's";
}

}  // namespace
}  // namespace cellshow
