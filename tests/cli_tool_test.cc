// The cellshow program itself, run as a user runs it: every subcommand with
// bad input must say what is wrong on one line of standard error, end with a
// status a script can use, and leave no output file behind.

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "authoring/datafile/bind.h"
#include "tests/fixtures/authoring/presentations.h"
#include "tests/support/player_harness.h"

#ifndef CELLSHOW_TOOL_PATH
#error "CELLSHOW_TOOL_PATH names the cellshow program under test"
#endif

// POSIX expects a program to declare environ itself. Tool passes it to posix_spawn, so that
// cellshow starts with the same environment as the test.
extern char** environ;

namespace cellshow {
namespace {

using testing::ReadFile;
using testing::ScratchDir;
using testing::WriteFile;

// What one run of the tool left behind. The status starts at -1, which no ended child can give, so
// a run that never started cannot pass for an expected result.
struct ToolRun {
  int status = -1;  // exit status; 128 + signal when killed
  std::string out;
  std::string err;
};

// Copies the whole file through its stream buffer, byte for byte. A file that cannot be opened
// gives an empty string and no error, so missing output reads the same as no output.
std::string Slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs cellshow with `args` in the current directory, standard input from
// /dev/null, the two outputs into files.
ToolRun Tool(const std::vector<std::string>& args) {
  // Outside the current directory, which some runs need empty.
  const std::string stem = "cellshow-cli-" + std::to_string(::getpid());
  // The test's process id is in the names, so test processes running side by side do not write
  // over each other's output. Calls within one process reuse the same two names, one call after
  // the other.
  const std::filesystem::path out = std::filesystem::temp_directory_path() / (stem + ".stdout");
  const std::filesystem::path err = std::filesystem::temp_directory_path() / (stem + ".stderr");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // End of file comes at once, so a tool that reads its input cannot hang the test. It also means
  // that standard input is not a terminal, which the last case of the bad-input table depends on.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Owns the argument strings for as long as the child is being started. The array of pointers is
  // built only after the last insertion, because growing this vector would move the strings and
  // leave the pointers dangling.
  std::vector<std::string> argv_storage = {CELLSHOW_TOOL_PATH};
  argv_storage.insert(argv_storage.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : argv_storage) argv.push_back(arg.data());
  // The child finds the end of its arguments by this null pointer; posix_spawn is given no count.
  argv.push_back(nullptr);
  pid_t pid = 0;
  ToolRun run;
  // posix_spawn returns an error number instead of setting errno, so anything but 0 is a failure.
  // The program is taken by its path, with no search of PATH, and the child inherits the current
  // directory, against which the relative names in `args` resolve.
  if (posix_spawn(&pid, CELLSHOW_TOOL_PATH, &actions, nullptr, argv.data(), environ) != 0) {
    ADD_FAILURE() << "cannot start " << CELLSHOW_TOOL_PATH;
    return run;
  }
  posix_spawn_file_actions_destroy(&actions);
  int wait_status = 0;
  // The outputs are complete only once the child has ended, so this wait has to come before the
  // two files are read.
  waitpid(pid, &wait_status, 0);
  // A child killed by signal 11, for example, gives 139. The tests here expect only 0, 1 or 2, so
  // a crash never counts as a proper refusal.
  run.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
  run.out = Slurp(out);
  run.err = Slurp(err);
  std::filesystem::remove(out);
  std::filesystem::remove(err);
  return run;
}

// Counts line ends, not pieces of text: a message without its final newline counts as 0 lines and
// fails a test that wants exactly one.
size_t Lines(const std::string& text) { return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')); }

// Gives each test its own directory with one example of each kind of input. The tests pass bare
// names such as SHOW.DAT to the tool, so the scratch directory has to be the current one whenever
// Tool runs, unless a test changes it on purpose.
class Cli : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(dir / "SHOW.DAT", fixtures::SmallPresentation());
    auto broken = fixtures::SmallPresentation();
    // One changed byte makes item 2 of menu 1 lead to menu 9, while the file has only two menus.
    // That item was also the only way to menu 2, so `check` reports an error and a warning from
    // this single change.
    broken[fixtures::Menu1Item(2)] = 9;
    WriteFile(dir / "BROKEN.DAT", broken);
    // The refusal quotes this size, so the 100 here and the 100 in the expected message must
    // change together.
    WriteFile(dir / "SHORT.DAT", std::vector<uint8_t>(100, 0));
    WriteFile(dir / "page.bin", fixtures::Rows(3));
    // The smallest manifest that packs: one menu with one item that shows page.bin. It names no
    // data file, so the tests that pack it pass -o.
    std::ofstream(dir / "good.toml") << "[[menu]]\nname = \"m\"\n[[menu.item]]\ncolumn = 1\n"
                                        "row = 1\npage = \"page.bin\"\n";
    // The expected message gives the place as 4:10, the value 99 on the fourth line. Adding a line
    // or a space here moves that position.
    std::ofstream(dir / "bad.toml") << "[[menu]]\nname = \"m\"\n[[menu.item]]\ncolumn = 99\n";
    std::ofstream(dir / "missing-picture.toml")
        << "[[menu]]\nname = \"m\"\n[[menu.item]]\ncolumn = 1\nrow = 1\npage = \"gone.ans\"\n";
    // Files of the wrong kind for a data file, and files that are no files.
    std::ofstream(dir / "art.ans") << "\x1b[31mred art\r\n";
    // The first four bytes are the ELF magic number, by which the tool can tell a program from a
    // data file.
    std::vector<uint8_t> program = {0x7F, 'E', 'L', 'F', 2, 1, 1};
    program.resize(64, 0);  // no trailer: its length byte is 0
    WriteFile(dir / "prog", program);
    ::mkfifo((dir / "fifo").c_str(), 0644);
    // Written before the chmod below it, because a file of mode 0444 can no longer be opened for
    // writing by an ordinary user.
    WriteFile(dir / "LOCKED.DAT", {1});
    ::chmod((dir / "LOCKED.DAT").c_str(), 0444);
  }

  ScratchDir dir;
};

// One command line that must fail, with what it must report and what it must not create.
struct Bad {
  std::vector<std::string> args;
  // In this table 2 stands for a command line that cannot be parsed, such as a missing or unknown
  // option, and 1 for one that parses but fails on a file or a value.
  int status;
  std::string error_start;  // the start of the one line on standard error
  // A path inside the scratch directory. Empty skips the check, as it must where the output named
  // is a file the fixture made, such as LOCKED.DAT or good.toml.
  std::string must_not_exist;
};

// The cases run in order in one directory and reuse the output names OUT.DAT, out and show. An
// output left behind by one case would therefore also fail later cases, so the first failure is
// the one to look at.
TEST_F(Cli, BadInputGivesOneClearLineAndAStatus) {
  const Bad cases[] = {
      {{}, 2, "cellshow: A subcommand is required", ""},
      {{"frobnicate"}, 2, "cellshow: unknown subcommand 'frobnicate'", ""},
      {{"pack"}, 2, "cellshow pack: MANIFEST is required", ""},
      {{"pack", "good.toml", "-o", "page.bin"}, 1,
       "cellshow pack: the data file would overwrite the picture 'page.bin'", ""},
      {{"pack", "good.toml", "-o", "LOCKED.DAT"}, 1, "cellshow pack: 'LOCKED.DAT' is read-only", ""},
      {{"pack", "good.toml", "-o", "fifo"}, 1, "cellshow pack: 'fifo' is not a regular file", ""},
      {{"pack", "fifo", "-o", "OUT.DAT"}, 1, "cellshow pack: 'fifo' is not a regular file",
       "OUT.DAT"},
      {{"pack", "good.toml", "-o", "OUT.DAT", "--colour"}, 2,
       "cellshow pack: The following argument was not expected: --colour", "OUT.DAT"},
      {{"pack", "nope.toml", "-o", "OUT.DAT"}, 1,
       "cellshow pack: cannot open 'nope.toml': No such file or directory", "OUT.DAT"},
      {{"pack", "bad.toml", "-o", "OUT.DAT"}, 1,
       "cellshow pack: bad.toml:4:10: menu 'm', item 1: 'column' must be a whole number from 1 "
       "to 80, not 99",
       "OUT.DAT"},
      {{"pack", "missing-picture.toml", "-o", "OUT.DAT"}, 1,
       "cellshow pack: missing-picture.toml:6:8: menu 'm', item 1, page: cannot open", "OUT.DAT"},
      {{"pack", "good.toml", "-o", "good.toml"}, 1,
       "cellshow pack: the data file would overwrite the manifest 'good.toml'", ""},
      {{"pack", "good.toml", "-o", "no-such-dir/OUT.DAT"}, 1,
       "cellshow pack: cannot create a file beside 'no-such-dir/OUT.DAT'", ""},
      {{"unpack", "SHOW.DAT"}, 2, "cellshow unpack: --output is required", ""},
      {{"unpack", "nope.dat", "-o", "out"}, 1,
       "cellshow unpack: cannot open 'nope.dat': No such file or directory", "out"},
      {{"unpack", "SHORT.DAT", "-o", "out"}, 1,
       "cellshow unpack: 'SHORT.DAT': the file is 100 bytes, too short for a data file", "out"},
      {{"unpack", "SHOW.DAT", "-o", "SHOW.DAT"}, 1,
       "cellshow unpack: 'SHOW.DAT' exists and is not a directory", ""},
      {{"check"}, 2, "cellshow check: FILE is required", ""},
      {{"check", "nope.dat"}, 1, "cellshow check: cannot open 'nope.dat'", ""},
      {{"check", "."}, 1, "cellshow check: '.' is a directory, not a file", ""},
      {{"check", "fifo"}, 1, "cellshow check: 'fifo' is not a regular file (a FIFO", ""},
      {{"check", "good.toml"}, 1,
       "cellshow check: 'good.toml' is a manifest, not a data file; pack it first", ""},
      {{"check", "art.ans"}, 1,
       "cellshow check: 'art.ans' is a picture, not a data file; 'cellshow view art.ans' shows it",
       ""},
      {{"check", "prog"}, 1, "cellshow check: 'prog' is a program, not a data file", ""},
      {{"unpack", "fifo", "-o", "out"}, 1, "cellshow unpack: 'fifo' is not a regular file", "out"},
      {{"unpack", "art.ans", "-o", "out"}, 1, "cellshow unpack: 'art.ans' is a picture", "out"},
      {{"bind", "fifo", "-o", "show"}, 1, "cellshow bind: 'fifo' is not a regular file", "show"},
      {{"bind", ".", "-o", "show"}, 1, "cellshow bind: '.' is a directory, not a file", "show"},
      {{"bind", "good.toml", "-o", "show"}, 1, "cellshow bind: 'good.toml' is a manifest", "show"},
      {{"bind", "SHOW.DAT", "-o", "show", "--player", "good.toml"}, 1,
       "cellshow bind: the player: 'good.toml' is not a program", "show"},
      {{"bind", "SHOW.DAT", "-o", "show", "--player", "fifo"}, 1,
       "cellshow bind: the player: 'fifo' is not a regular file", "show"},
      {{"bind", "SHOW.DAT", "-o", "LOCKED.DAT"}, 1, "cellshow bind: 'LOCKED.DAT' is read-only", ""},
      {{"build", "good.toml", "-o", "LOCKED.DAT"}, 1, "cellshow build: 'LOCKED.DAT' is read-only",
       ""},
      {{"play", "fifo"}, 1, "cellshow play: 'fifo' is not a regular file", ""},
      {{"play", "art.ans"}, 1, "cellshow play: 'art.ans' is a picture, not a data file", ""},
      {{"play", "prog"}, 1, "cellshow play: the program 'prog' carries no usable name trailer", ""},
      {{"view", "fifo"}, 1, "cellshow view: 'fifo' is not a regular file", ""},
      {{"bind", "SHOW.DAT"}, 2, "cellshow bind: --output is required", ""},
      {{"bind", "SHOW.DAT", "-o", "show", "--name", std::string(21, 'x')}, 1,
       "cellshow bind: the data file name 'xxxxxxxxxxxxxxxxxxxxx' has 21 characters", "show"},
      {{"bind", "SHOW.DAT", "-o", "show", "--player", "nope"}, 1,
       "cellshow bind: the player: cannot open 'nope'", "show"},
      {{"bind", "NOPE.DAT", "-o", "show"}, 1,
       "cellshow bind: cannot open 'NOPE.DAT': No such file or directory", "show"},
      {{"play"}, 2, "cellshow play: FILE is required", ""},
      {{"play", "nope.dat"}, 1, "cellshow play: cannot open 'nope.dat'", ""},
      {{"play", "SHOW.DAT", "--as", "picture"}, 2, "cellshow play: --as: picture not in", ""},
      {{"play", "SHOW.DAT"}, 1, "cellshow play: ", ""},  // standard input is not a terminal
  };
  for (const Bad& c : cases) {
    // Rebuilds the command line for the trace, so that a failure in this long table names the run
    // it came from.
    std::string joined;
    for (const auto& arg : c.args) joined += " " + arg;
    SCOPED_TRACE("cellshow" + joined);
    const ToolRun run = Tool(c.args);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(Lines(run.err), 1u) << run.err;
    // substr stops at the end of a shorter text, so an error that is too short fails the
    // comparison and does not throw. Only the start is compared, which lets a case leave out the
    // rest of a message.
    EXPECT_EQ(run.err.substr(0, c.error_start.size()), c.error_start);
    if (!c.must_not_exist.empty()) {
      EXPECT_FALSE(std::filesystem::exists(dir / c.must_not_exist));
    }
    // Looks after each case for temporary files with .tmp- in their names. The iterator does not
    // go down into subdirectories, so only the top level is searched.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos)
          << "left behind: " << entry.path();
    }
  }
}

// Help that was asked for is a success: it goes to standard output with status 0 and leaves
// standard error empty, unlike the usage errors, which end with 2.
TEST_F(Cli, EverySubcommandHelps) {
  for (const char* name : {"play", "view", "pack", "build", "unpack", "check", "bind"}) {
    const std::string sub = name;
    const ToolRun run = Tool({sub, "--help"});
    EXPECT_EQ(run.status, 0) << sub;
    EXPECT_NE(run.out.find("Usage: cellshow " + sub), std::string::npos) << run.out;
    EXPECT_TRUE(run.err.empty()) << run.err;
  }
  const ToolRun root = Tool({"--help"});
  EXPECT_EQ(root.status, 0);
  for (const char* sub : {"play", "view", "pack", "build", "unpack", "check", "bind"}) {
    EXPECT_NE(root.out.find(sub), std::string::npos);
  }
}

TEST_F(Cli, CheckStatusTellsCleanFromBroken) {
  const ToolRun clean = Tool({"check", "SHOW.DAT"});
  EXPECT_EQ(clean.status, 0);
  EXPECT_EQ(clean.out, "SHOW.DAT: no problems found\n");
  const ToolRun broken = Tool({"check", "BROKEN.DAT"});
  EXPECT_EQ(broken.status, 1);
  // The warning is printed but not counted: one error and one warning still add up to "1 problem
  // found".
  EXPECT_EQ(broken.out,
            "BROKEN.DAT: menu 1, item 2: TargetMenu is 9, the menu to open does not exist "
            "(expected 1 to 2)\n"
            "BROKEN.DAT: warning: menu 2: nothing leads to this menu, so it and its 1 item can "
            "never be reached\n"
            "BROKEN.DAT: 1 problem found\n");
  // With --quiet the status alone carries the result, so a script can test the file without
  // filtering any output.
  const ToolRun quiet = Tool({"check", "--quiet", "BROKEN.DAT"});
  EXPECT_EQ(quiet.status, 1);
  EXPECT_TRUE(quiet.out.empty());
  EXPECT_TRUE(quiet.err.empty());
}

// Packs, unpacks and packs again. The second data file must equal the first byte for byte, so
// nothing may be lost or reordered on the way through the manifest. The steps that later ones
// build on use ASSERT, which ends the test before missing files cause more failures.
TEST_F(Cli, PackUnpackPackAndBind) {
  const ToolRun pack = Tool({"pack", "good.toml", "-o", "GOOD.DAT"});
  ASSERT_EQ(pack.status, 0) << pack.err;
  EXPECT_EQ(Tool({"check", "-q", "GOOD.DAT"}).status, 0);
  const ToolRun unpack = Tool({"unpack", "GOOD.DAT", "-o", "out"});
  ASSERT_EQ(unpack.status, 0) << unpack.err;
  EXPECT_EQ(unpack.out, "out: 1 pictures; the manifest packs back to the same bytes\n");
  ASSERT_EQ(Tool({"pack", "out/manifest.toml", "-o", "AGAIN.DAT"}).status, 0);
  EXPECT_EQ(ReadFile(dir / "AGAIN.DAT"), ReadFile(dir / "GOOD.DAT"));

  WriteFile(dir / "player", {0x7F, 'E', 'L', 'F', 1});
  const ToolRun bind = Tool({"bind", "GOOD.DAT", "-o", "good", "--player", "player"});
  ASSERT_EQ(bind.status, 0) << bind.err;
  EXPECT_EQ(TrailerName(ReadFile(dir / "good")), "GOOD.DAT");
  // The word struct is needed, because the function stat hides the type of the same name.
  struct stat info {};
  ASSERT_EQ(::stat((dir / "good").c_str(), &info), 0);
  // Without the owner's execute bit the bound program could not be started directly.
  EXPECT_NE(info.st_mode & S_IXUSR, 0u);
}

TEST_F(Cli, PackListsEveryProblemOfTheBuiltFileOnItsOwnLine) {
  std::ofstream(dir / "two.toml")
      << "[[menu]]\nname = \"a\"\n[[menu.item]]\ncolumn = 1\nrow = 1\nmenu = \"b\"\n"
         "[[menu.item]]\ncolumn = 1\nrow = 2\nmenu = \"c\"\n"
         "[[menu]]\nname = \"b\"\nparent = \"a\"\n[[menu]]\nname = \"c\"\nparent = \"a\"\n";
  const ToolRun run = Tool({"pack", "two.toml", "-o", "TWO.DAT"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "cellshow pack: two.toml:11:1: menu 'b': ItemCount is 0, the menu can be shown but has "
            "no items (expected 1 to 255)\n"
            "cellshow pack: two.toml:14:1: menu 'c': ItemCount is 0, the menu can be shown but has "
            "no items (expected 1 to 255)\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "TWO.DAT"));
}

}  // namespace
}  // namespace cellshow

namespace cellshow {
namespace {

// Nothing the tool prints can act on the terminal: no control character
// (C0, DEL, C1) but the line ends, and nothing that is not UTF-8.
::testing::AssertionResult Printable(const std::string& text) {
  // Takes one whole UTF-8 sequence per round: first the check for control characters, then the
  // length by the lead byte, then the bytes that follow it.
  for (size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // At the end of the text `next` is 0, so a final 0xC2 is not taken for a control character;
    // the length check below reports it as cut off.
    const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
    // UTF-8 writes the C1 controls, U+0080 to U+009F, as 0xC2 followed by 0x80 to 0x9F, so they
    // show only in a pair of bytes. 0xC2 0xA0, the no-break space, passes.
    if ((byte < 0x20 && byte != '\n') || byte == 0x7F || (byte == 0xC2 && next >= 0x80 && next <= 0x9F)) {
      return ::testing::AssertionFailure() << "control byte " << int{byte} << " at " << i;
    }
    // 0x80 to 0xC1 cannot start a sequence and give 0. The ellipsis in shortened names starts with
    // 0xE2 and so gives 3.
    const int length = byte < 0x80 ? 1 : byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC2 ? 2 : 0;
    // Also keeps the loop below inside the text: after this check all `length` bytes are there to
    // be read.
    if (length == 0 || i + length > text.size()) {
      return ::testing::AssertionFailure() << "not UTF-8 at " << i;
    }
    for (int k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) {
        return ::testing::AssertionFailure() << "not UTF-8 at " << i;
      }
    }
    // The loop's own ++i adds the last step: a sequence of 3 bytes moves on by 2 here and by 1
    // there.
    i += length - 1;
  }
  return ::testing::AssertionSuccess();
}

// Puts control characters, invalid bytes and a huge key in the places where a name can reach a
// message. Each control character must come out as one question mark, even U+009B, which takes two
// bytes in UTF-8; in a name that is not UTF-8, each of the two bad bytes gives one.
TEST_F(Cli, NamesFromAManifestOrTheCommandLineArePrintedPrintable) {
  const std::string menu_item = "[[menu.item]]\ncolumn = 1\nrow = 1\n";
  // Must be shown shortened to 80 characters: the first 59, an ellipsis and the last 20, followed
  // by the full size in bytes.
  const std::string long_key(1'000'000, 'k');
  struct Hostile {
    const char* name;
    std::string manifest_name;
    std::string manifest;  // written unless empty
    int status;
    std::string shown;  // in standard error, or standard output for a summary
  };
  const Hostile cases[] = {
      {"title and clear in a menu name and a picture name", "title.toml",
       "[[menu]]\nname = \"m\\u001b]2;pwned\\u0007\"\n" + menu_item +
           "page = \"x\\u001b[2J.ans\"\n",
       1, "menu 'm?]2;pwned?', item 1, page: cannot open 'x?[2J.ans'"},
      {"a C1 control", "c1.toml", "[[menu]]\nname = \"m\"\n" + menu_item + "page = \"\\u009b31m.ans\"\n",
       1, "cannot open '?31m.ans'"},
      {"an unknown key", "key.toml", "[[menu]]\nname = \"m\"\n\"\\u001b[2J\" = 1\n" + menu_item +
           "action = \"quit\"\n",
       1, "menu 'm': unknown key '?[2J'"},
      {"an unknown action", "action.toml",
       "[[menu]]\nname = \"m\"\n" + menu_item + "action = \"qu\\u0007it\"\n", 1,
       "unknown action 'qu?it'"},
      {"an undefined menu", "target.toml",
       "[[menu]]\nname = \"m\"\n" + menu_item + "menu = \"\\u001bc\"\n", 1,
       "target menu '?c' is not defined"},
      {"a key of a million bytes", "long.toml", "[[menu]]\nname = \"m\"\n" + long_key + " = 1\n", 1,
       "unknown key '" + std::string(59, 'k') + "\u2026" + std::string(20, 'k') +
           "' (1000000 bytes)"},
      {"a warning about a picture", "warn.toml",
       "[[menu]]\nname = \"m\"\nbackground = \"tall\\u001b[2J.bin\"\n" + menu_item +
           "page = \"page.bin\"\n",
       0, "'tall?[2J.bin' has 30 rows"},
      {"the summary's data file name", "summary.toml",
       "data_file = \"S\\u001b[2J.DAT\"\n[[menu]]\nname = \"m\"\n" + menu_item +
           "page = \"page.bin\"\n",
       0, "S?[2J.DAT: 1 menus, 1 items"},
      {"a manifest's own name", "\x1b[2Jshow.toml", "[settings\n", 1, "?[2Jshow.toml:1:10: not valid TOML"},
      {"a name that is not UTF-8", "\xff\xfe.toml", "", 1, "cannot open '??.toml'"},
  };
  // The background of the warning case has to exist, or pack would fail on it before it could
  // warn. Its 30 rows are the number the warning quotes.
  WriteFile(dir / "tall\x1b[2J.bin", fixtures::Rows(30));
  for (const Hostile& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.manifest.empty()) std::ofstream(dir / c.manifest_name, std::ios::binary) << c.manifest;
    // Without -o where the manifest names its own data file.
    std::vector<std::string> args = {"pack", c.manifest_name};
    // Without -o the name comes from the manifest's data_file, which is how the control character
    // in it reaches the summary.
    if (c.manifest_name != "summary.toml") args.insert(args.end(), {"-o", "OUT.DAT"});
    const ToolRun run = Tool(args);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_TRUE(Printable(run.err)) << run.err.substr(0, 300);
    EXPECT_TRUE(Printable(run.out)) << run.out.substr(0, 300);
    // Errors and warnings are on standard error and the summary is on standard output, so the two
    // are searched as one text.
    EXPECT_NE((run.err + run.out).find(c.shown), std::string::npos) << run.err.substr(0, 300)
                                                                    << run.out.substr(0, 300);
    // Each message a line, however long the name in it.
    EXPECT_LT(run.err.size(), 400u);
    // Lets no case start with the output of the one before. Removing a file that is not there is
    // no error.
    std::filesystem::remove(dir / "OUT.DAT");
  }
}

TEST_F(Cli, UnpackIntoTheCurrentDirectoryWithTheUsersUmask) {
  std::filesystem::create_directory(dir / "here");
  // Makes "." an empty directory for the first run; the fixture's files are one level up.
  std::filesystem::current_path(dir / "here");
  // The child inherits the umask, so it is fixed here, whatever the user's own is, and put back as
  // soon as both runs are over.
  const mode_t old = ::umask(022);
  const ToolRun run = Tool({"unpack", "../SHOW.DAT", "-o", "."});
  const ToolRun fresh = Tool({"unpack", "../SHOW.DAT", "-o", "../fresh"});
  ::umask(old);
  // Comes before the first ASSERT, which would return from the test and leave the process in the
  // subdirectory.
  std::filesystem::current_path(dir.path());
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(std::filesystem::exists(dir / "here" / "manifest.toml"));
  for (const auto& entry : std::filesystem::directory_iterator(dir / "here")) {
    EXPECT_EQ(entry.path().filename().string().find("unpack-"), std::string::npos) << entry.path();
  }
  ASSERT_EQ(fresh.status, 0) << fresh.err;
  struct stat info {};
  ASSERT_EQ(::stat((dir / "fresh").c_str(), &info), 0);
  // 0777 less the umask 022 is 0755. A directory made with mkdtemp has mode 0700 and would fail
  // here unless its mode were changed.
  EXPECT_EQ(info.st_mode & 0777, 0755u);
}

// The manifest is in a subdirectory and the tool runs in the directory above it, so a data file
// written to the current directory would not be found where the test looks.
TEST_F(Cli, PackWithoutOutputWritesTheManifestsDataFileBesideIt) {
  std::filesystem::create_directory(dir / "show");
  std::filesystem::copy(dir / "page.bin", dir / "show" / "page.bin");
  std::ofstream(dir / "show" / "show.toml")
      << "data_file = \"MINE.DAT\"\n[[menu]]\nname = \"m\"\n[[menu.item]]\ncolumn = 1\nrow = 1\n"
         "page = \"page.bin\"\n[[menu.item]]\ncolumn = 1\nrow = 2\naction = \"quit\"\n";
  const ToolRun pack = Tool({"pack", "show/show.toml"});
  ASSERT_EQ(pack.status, 0) << pack.err;
  EXPECT_TRUE(std::filesystem::exists(dir / "show" / "MINE.DAT"));
  WriteFile(dir / "player", {0x7F, 'E', 'L', 'F', 1});
  const ToolRun build = Tool({"build", "show/show.toml", "--player", "player"});
  ASSERT_EQ(build.status, 0) << build.err;
  // The program's file name is the data file's name in lower case, without its extension, plus
  // "-player". The trailer keeps the name as the manifest spells it.
  EXPECT_EQ(TrailerName(ReadFile(dir / "show" / "mine-player")), "MINE.DAT");
}

// The manifest unpack makes names the data file it came from, so that build
// gives back the names it had; a name pack would refuse is left to the
// default.
TEST_F(Cli, BuildOfAnUnpackedPresentationGivesBackItsNames) {
  ASSERT_EQ(Tool({"pack", "good.toml", "-o", "GOOD.DAT"}).status, 0);
  WriteFile(dir / "player", {0x7F, 'E', 'L', 'F', 1});
  struct Case {
    std::string data_file;
    std::string built;    // the data file build writes beside the manifest
    std::string program;  // and the program
  };
  // The second name has 39 characters, well over the 21 that bind already refuses, so build falls
  // back to SHOW.DAT and names the program after that.
  const Case cases[] = {
      {"AUTHOR.DAT", "AUTHOR.DAT", "author-player"},
      {"a name far too long for the trailer.dat", "SHOW.DAT", "show-player"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data_file);
    // The copy has the same bytes under another name, so any difference between the cases comes
    // from the name alone.
    std::filesystem::copy_file(dir / "GOOD.DAT", dir / c.data_file);
    const std::string out = "out-" + c.program;
    const ToolRun unpack = Tool({"unpack", c.data_file, "-o", out});
    ASSERT_EQ(unpack.status, 0) << unpack.err;
    const ToolRun build = Tool({"build", out + "/manifest.toml", "--player", "player"});
    ASSERT_EQ(build.status, 0) << build.err;
    // The contents must survive unpack and build unchanged, also where the name could not be kept.
    EXPECT_EQ(ReadFile(dir / out / c.built), ReadFile(dir / "GOOD.DAT"));
    EXPECT_EQ(TrailerName(ReadFile(dir / out / c.program)), c.built);
  }
}

}  // namespace
}  // namespace cellshow
