// The cellshow program on big presentations, run as a user runs it: the
// largest presentation the format holds (and one long page) packs to the
// very bytes it always did and comes back from unpack in every picture
// format; a signal in the middle of an unpack (SIGINT, SIGTERM, SIGHUP)
// leaves nothing behind.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "authoring/datafile/data_file_builder.h"
#include "tests/support/player_harness.h"
#include "tests/support/run_program.h"

#ifndef CELLSHOW_TOOL_PATH
#error "CELLSHOW_TOOL_PATH names the cellshow program under test"
#endif

extern char** environ;

namespace cellshow {
namespace {

using testing::ReadFile;
using testing::RunProgram;
using testing::ScratchDir;
using testing::WriteFile;

testing::ProgramRun Tool(const std::vector<std::string>& args) {
  return RunProgram(CELLSHOW_TOOL_PATH, args);
}

// The manifests of tests/fixtures/authoring/make_large_manifests.py, with
// what pack wrote for them before pictures were shared and streamed: the
// layout must never change under the same manifest.
struct LargeCase {
  const char* manifest;
  const char* sha256;
  int pictures;
};
const LargeCase kLargeCases[] = {
#ifndef CELLSHOW_SANITIZED
    // 255 menus of 255 items, every label and title full, ten shared pages
    // and a frame; minutes under the sanitizers, so left to the plain build.
    {"largest/show.toml", "016a49b40c9149b0b7fc0a2d802fd3f06e4044bae924308fdd0fa3049c5b7526", 11},
#endif
    // A page of 10,000 rows of ANSI art.
    {"long/show.toml", "f501fc0c61ac21a1813f9b305889aab6350dba4ef173237956583863ed81edec", 1},
};

TEST(LargePresentations, PackToTheSameBytesAndComeBackFromEveryFormat) {
  ScratchDir dir;
  const auto python = testing::FindOnPath("python3");
  ASSERT_TRUE(python) << "python3 makes the manifests (scripts/setup test installs it)";
  ASSERT_EQ(RunProgram(*python, {std::string(CELLSHOW_SOURCE_DIR) +
                                     "/tests/fixtures/authoring/make_large_manifests.py",
                                 "in"})
                .status,
            0);
  const auto sha = testing::FindOnPath("sha256sum");
  ASSERT_TRUE(sha);
  for (const LargeCase& c : kLargeCases) {
    SCOPED_TRACE(c.manifest);
    const testing::ProgramRun pack =
        Tool({"pack", "-q", std::string("in/") + c.manifest, "-o", "L.DAT"});
    ASSERT_EQ(pack.status, 0) << pack.err;
    EXPECT_EQ(RunProgram(*sha, {"L.DAT"}).out.substr(0, 64), c.sha256);
    const std::vector<uint8_t> packed = ReadFile(dir / "L.DAT");

    for (const std::string format : {"bin", "ans", "txt"}) {
      SCOPED_TRACE(format);
      const std::string out = "U-" + format;
      std::filesystem::remove_all(dir / out);
      const testing::ProgramRun unpack = Tool({"unpack", "L.DAT", "-o", out, "--format", format});
      ASSERT_EQ(unpack.status, 0) << unpack.err;
      EXPECT_EQ(unpack.out, out + ": " + std::to_string(c.pictures) +
                                " pictures; the manifest packs back to the same bytes\n");
      // A page that many items show is one file.
      EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / out),
                              std::filesystem::directory_iterator()),
                c.pictures + 1);
      ASSERT_EQ(Tool({"pack", "-q", out + "/manifest.toml", "-o", out + ".DAT"}).status, 0);
      EXPECT_EQ(ReadFile(dir / (out + ".DAT")), packed);
    }
  }
}

// 255 menus of 255 items, every item a page of its own (one row each): an
// unpack that writes 65,025 files, long enough to be interrupted.
std::vector<uint8_t> ManyPages() {
  DataFileBuilder b;
  for (int m = 1; m <= 255; ++m) {
    MenuRecord menu;
    menu.SetNumber(static_cast<uint8_t>(m));
    menu.SetParent(1);
    const int number = b.AddMenu(menu);
    for (int i = 1; i <= 255; ++i) {
      ItemRecord item;
      item.SetAction(ItemAction::kShowPage);
      item.SetLabelCol(1);
      item.SetLabelRow(1);
      const int index = b.AddItem(number, item);
      std::vector<uint8_t> row(kRowBytes, 0x07);
      row[0] = static_cast<uint8_t>(m);
      row[2] = static_cast<uint8_t>(i);
      b.SetPage(number, index, b.AddPicture(row));
    }
  }
  return b.Build();
}

// Entries of `directory` whose names hold `part`.
int EntriesNamed(const std::filesystem::path& directory, const std::string& part) {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    if (entry.path().filename().string().find(part) != std::string::npos) ++count;
  }
  return count;
}

struct Interruption {
  int signal_number;
  const char* output;          // unpack's -o, from the scratch directory
  const char* temporary_part;  // in the name of the directory unpack works in
};

// Starts `cellshow unpack -q MANY.DAT -o output`, its outputs to /dev/null.
pid_t StartUnpack(const std::string& output) {
  std::string tool = CELLSHOW_TOOL_PATH;
  std::vector<std::string> storage = {tool, "unpack", "-q", "MANY.DAT", "-o", output};
  std::vector<char*> argv;
  for (std::string& arg : storage) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int started = posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return started == 0 ? pid : -1;
}

// Whether unpack got to writing pictures: the directory it works in, in
// `parent`, holds some of them.
bool WaitUntilWriting(const std::filesystem::path& parent, const std::string& temporary_part) {
  for (int waited_ms = 0; waited_ms < 60'000; ++waited_ms) {
    for (const auto& entry : std::filesystem::directory_iterator(parent)) {
      const std::string name = entry.path().filename().string();
      std::error_code error;
      if (name.find(temporary_part) != std::string::npos &&
          std::distance(std::filesystem::directory_iterator(entry.path(), error),
                        std::filesystem::directory_iterator()) > 100) {
        return true;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

TEST(UnpackInterrupted, LeavesNoTemporaryDirectory) {
  ScratchDir dir;
  WriteFile(dir / "MANY.DAT", ManyPages());
  std::filesystem::create_directory(dir / "here");
  const Interruption cases[] = {
      {SIGINT, "out", ".tmp-"},       // a new directory, made beside its place
      {SIGTERM, "here", ".unpack-"},  // an empty one, filled from inside
      {SIGHUP, "out", ".tmp-"},       // the terminal it was started from closed
      {SIGHUP, "here", ".unpack-"},
  };
  for (const Interruption& c : cases) {
    SCOPED_TRACE(strsignal(c.signal_number));
    const std::filesystem::path parent = std::string(c.output) == "out" ? dir.path() : dir / "here";
    const pid_t pid = StartUnpack(c.output);
    ASSERT_GT(pid, 0);
    // The signal comes while the pictures are written.
    ASSERT_TRUE(WaitUntilWriting(parent, c.temporary_part))
        << "unpack never got to writing pictures";
    ASSERT_EQ(::kill(pid, c.signal_number), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // Ended by the signal, as it would have been, and after cleaning up.
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), c.signal_number);
    EXPECT_EQ(EntriesNamed(dir.path(), ".tmp-"), 0);
    EXPECT_EQ(EntriesNamed(dir / "here", ".unpack-"), 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "out"));
    EXPECT_TRUE(std::filesystem::is_empty(dir / "here"));
  }
}

// Started with SIGHUP ignored (as nohup starts it), unpack keeps it ignored:
// a hangup on the way does not stop it.
TEST(UnpackInterrupted, AHangupThatIsIgnoredLetsItFinish) {
  ScratchDir dir;
  WriteFile(dir / "MANY.DAT", ManyPages());
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  struct sigaction old {};
  ::sigaction(SIGHUP, &ignore, &old);
  const pid_t pid = StartUnpack("out");
  ::sigaction(SIGHUP, &old, nullptr);
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(WaitUntilWriting(dir.path(), ".tmp-")) << "unpack never got to writing pictures";
  ASSERT_EQ(::kill(pid, SIGHUP), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(EntriesNamed(dir.path(), ".tmp-"), 0);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "out"),
                          std::filesystem::directory_iterator()),
            255 * 255 + 1);
}

}  // namespace
}  // namespace cellshow
