// The cellshow tool's ways of seeing a presentation before it ships, run in
// a pseudo-terminal as an author runs them: `play show.toml` (packed in
// memory, exports beside the manifest), `view PICTURE`, and `play --watch`
// restarting in the same menu when a file changes. And the shipped program
// itself: a copy of the bound player, away from the build, runs on its own,
// also where the build and the C++ runtime are not there at all.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "tests/e2e/player_fixture.h"
#include "tests/support/run_program.h"

namespace cellshow::e2e {
namespace {

namespace fs = std::filesystem;

void WriteText(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

PtyOptions ToolOptions(const std::vector<std::string>& args, const fs::path& cwd) {
  PtyOptions options;
  options.argv = {CELLSHOW_TOOL};
  options.argv.insert(options.argv.end(), args.begin(), args.end());
  options.cwd = cwd;
  options.env = TerminalEnvironment(false);
  return options;
}

// Two menus; the second has a label the tests change.
std::string Manifest(const std::string& second_label) {
  return "[[menu]]\nname = \"main\"\n"
         "[[menu.item]]\nlabel = \"Read page\"\ncolumn = 5\nrow = 3\npage = \"page.txt\"\n"
         "[[menu.item]]\nlabel = \"More\"\ncolumn = 5\nrow = 4\nmenu = \"more\"\n"
         "[[menu]]\nname = \"more\"\nparent = \"main\"\n"
         "[[menu.item]]\nlabel = \"" + second_label + "\"\ncolumn = 9\nrow = 7\naction = \"parent\"\n";
}

TEST(ToolPlay, AManifestPlaysPackedInMemoryAndExportsBesideIt) {
  testing::ScratchDir dir;
  fs::create_directory(dir / "show");
  fs::create_directory(dir / "elsewhere");
  WriteText(dir / "show" / "show.toml", Manifest("Back"));
  WriteText(dir / "show" / "page.txt", "The page text\n");
  PtySession session(ToolOptions({"play", "../show/show.toml"}, dir / "elsewhere"));
  ASSERT_TRUE(session.WaitForText("Read page"));
  session.Send(kEnter);
  ASSERT_TRUE(session.WaitForText("The page text"));
  session.Send("B");
  ASSERT_TRUE(session.WaitQuiet(milliseconds(300)));
  session.Send(kEsc);
  ASSERT_TRUE(session.WaitForText("Read page"));
  session.Send(kEsc);
  const ExitResult end = session.WaitExit();
  ASSERT_TRUE(end.exited) << end.Describe();
  EXPECT_EQ(end.status, 0);
  EXPECT_TRUE(TerminalRestored(session));
  // Nothing written but the export, and that beside the manifest.
  EXPECT_TRUE(fs::exists(dir / "show" / "SHOW1.bin"));
  EXPECT_FALSE(fs::exists(dir / "show" / "SHOW.DAT"));
  EXPECT_TRUE(fs::is_empty(dir / "elsewhere"));
}

TEST(ToolPlay, ViewShowsOnePictureUntilEsc) {
  testing::ScratchDir dir;
  WriteText(dir / "art.ans", "\x1b[1;33mYellow art\r\n\x1b[0;44m on blue \x1b[0m");
  PtySession session(ToolOptions({"view", "art.ans"}, dir.path()));
  ASSERT_TRUE(session.WaitForText("Yellow art"));
  const VtermScreen& screen = session.screen();
  EXPECT_TRUE(ColourIs(screen.CellAt(0, 0).fg, VgaTextColour(14), true));
  EXPECT_TRUE(ColourIs(screen.CellAt(1, 1).bg, VgaTextColour(1), true));
  session.Send(kEsc);
  const ExitResult end = session.WaitExit();
  ASSERT_TRUE(end.exited) << end.Describe();
  EXPECT_EQ(end.status, 0);
  EXPECT_TRUE(TerminalRestored(session));
}

TEST(ToolPlay, WatchRestartsInTheSameMenuWhenAFileChanges) {
  testing::ScratchDir dir;
  WriteText(dir / "show.toml", Manifest("Back"));
  WriteText(dir / "page.txt", "page\n");
  PtySession session(ToolOptions({"play", "--watch", "show.toml"}, dir.path()));
  ASSERT_TRUE(session.WaitForText("Read page"));
  session.Send(kDown);
  session.Send(kEnter);
  ASSERT_TRUE(session.WaitForText("Back"));
  // Saved again with a new label: the same menu, repacked.
  WriteText(dir / "show.toml", Manifest("Go back now"));
  ASSERT_TRUE(session.WaitForText("Go back now"));
  EXPECT_FALSE(session.screen().Find("Read page"));
  // A mistake is shown until the files are mended.
  WriteText(dir / "show.toml", Manifest("Broken\"x"));
  ASSERT_TRUE(session.WaitForText("does not pack"));
  // A key of 150,000 parts is refused in words too, the player still running.
  std::string deep = "[a";
  for (int i = 1; i < 150'000; ++i) deep += ".a";
  WriteText(dir / "show.toml", deep + "]\n");
  ASSERT_TRUE(session.WaitForText("nest more than 64"));
  WriteText(dir / "show.toml", Manifest("Mended"));
  ASSERT_TRUE(session.WaitForText("Mended"));
  session.Send(kEsc);  // to the main menu
  ASSERT_TRUE(session.WaitForText("Read page"));
  session.Send(kEsc);
  const ExitResult end = session.WaitExit();
  ASSERT_TRUE(end.exited) << end.Describe();
  EXPECT_EQ(end.status, 0);
  EXPECT_TRUE(TerminalRestored(session));
}

// Two menus; the second's three items show ">label<" when selected, its
// second with a label the tests change.
std::string ItemsManifest(const std::string& second_label) {
  std::string manifest =
      "[[menu]]\nname = \"main\"\n"
      "[[menu.item]]\nlabel = \"Read page\"\ncolumn = 5\nrow = 3\npage = \"page.txt\"\n"
      "[[menu.item]]\nlabel = \"More\"\ncolumn = 5\nrow = 4\nmenu = \"more\"\n"
      "[[menu]]\nname = \"more\"\nparent = \"main\"\n";
  int row = 7;
  for (const std::string& label : {std::string("First"), second_label, std::string("Third")}) {
    manifest += "[[menu.item]]\nlabel = \" " + label + " \"\nselected_label = \">" + label +
                "<\"\ncolumn = 9\nrow = " + std::to_string(row++) + "\naction = \"parent\"\n";
  }
  return manifest;
}

constexpr std::string_view kProblemTitle = "cellshow play --watch: the presentation does not pack:";

// The rows of the screen that show `text`, 0-based.
std::vector<int> RowsWith(const VtermScreen& screen, std::string_view text) {
  std::vector<int> rows;
  for (int row = 0; row < screen.rows(); ++row) {
    if (screen.RowText(row).find(text) != std::string::npos) rows.push_back(row);
  }
  return rows;
}

// The pack's problem on the PC's screen, with the manifest's line and
// column, and nothing of it anywhere else on the terminal.
::testing::AssertionResult ShowsProblem(const VtermScreen& screen) {
  if (RowsWith(screen, kProblemTitle) != std::vector<int>{0}) {
    return ::testing::AssertionFailure() << "the title is not on the top row alone\n"
                                         << screen.Dump();
  }
  if (RowsWith(screen, "show.toml:") != std::vector<int>{1} ||
      screen.RowText(1).find("show.toml:23:") == std::string::npos) {
    return ::testing::AssertionFailure() << "no line and column on row 2\n" << screen.Dump();
  }
  return ::testing::AssertionSuccess();
}

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

size_t Count(std::string_view text, std::string_view what) {
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, at + 1)) {
    ++count;
  }
  return count;
}

struct WatchProblemCase {
  const char* name;
  bool errors_to_file;  // standard error a file, not the terminal played on
};

class WatchProblem : public ::testing::TestWithParam<WatchProblemCase> {};

// A save that does not pack stays on the screen however long the author
// takes, is told on standard error without writing over the picture, and
// the save that mends it comes back at the menu and item the author was on.
TEST_P(WatchProblem, StaysUntilMendedAndTheRestartKeepsTheItem) {
  const WatchProblemCase& c = GetParam();
  testing::ScratchDir dir;
  WriteText(dir / "show.toml", ItemsManifest("Second"));
  WriteText(dir / "page.txt", "page\n");
  const fs::path errors = dir / "errors.txt";
  PtyOptions options = ToolOptions({"play", "--watch", "show.toml"}, dir.path());
  if (c.errors_to_file) {
    options.argv = {"/bin/sh", "-c",
                    "exec \"$0\" play --watch show.toml 2>errors.txt", CELLSHOW_TOOL};
  }
  PtySession session(options);
  ASSERT_TRUE(session.WaitForText("Read page"));
  session.Send(kDown);
  session.Send(kEnter);
  ASSERT_TRUE(session.WaitForText(">First<"));
  session.Send(kDown);
  ASSERT_TRUE(session.WaitForText(">Second<"));

  // Line 23 holds the second item's label.
  WriteText(dir / "show.toml", ItemsManifest("Broken\"x"));
  ASSERT_TRUE(session.WaitForText(kProblemTitle));
  ASSERT_TRUE(session.WaitForText("show.toml:23:"));
  for (const int wait_ms : {500, 1500}) {
    SCOPED_TRACE(std::to_string(wait_ms) + " ms later");
    session.Pump(milliseconds(wait_ms));
    EXPECT_TRUE(ShowsProblem(session.screen()));
  }
  if (c.errors_to_file) {
    const std::string told = ReadText(errors);
    EXPECT_EQ(Count(told, kProblemTitle), 1u) << told;
    EXPECT_NE(told.find("show.toml:23:"), std::string::npos) << told;
  }

  WriteText(dir / "show.toml", ItemsManifest("Mended"));
  ASSERT_TRUE(session.WaitForText(">Mended<"));
  EXPECT_TRUE(session.screen().Find(" First ")) << session.screen().Dump();
  EXPECT_FALSE(session.screen().Find(">First<")) << session.screen().Dump();
  EXPECT_FALSE(session.screen().Find("Read page")) << session.screen().Dump();
  // The player's own keys from there on.
  session.Send(kDown);
  ASSERT_TRUE(session.WaitForText(">Third<"));

  // Broken again, and left.
  WriteText(dir / "show.toml", ItemsManifest("Broken\"y"));
  ASSERT_TRUE(session.WaitForText(kProblemTitle));
  ASSERT_TRUE(session.WaitForText("show.toml:23:"));
  session.Send(kEsc);
  const ExitResult end = session.WaitExit();
  ASSERT_TRUE(end.exited) << end.Describe();
  EXPECT_EQ(end.status, 0);
  EXPECT_TRUE(TerminalRestored(session));
  const std::vector<int> titles = RowsWith(session.screen(), kProblemTitle);
  if (c.errors_to_file) {
    // Both problems in the file, as they came; the terminal has the picture only.
    const std::string told = ReadText(errors);
    EXPECT_EQ(Count(told, kProblemTitle), 2u) << told;
    EXPECT_EQ(titles, std::vector<int>{0}) << session.screen().Dump();
  } else {
    // The problem stays on the screen where it was drawn, once, and the
    // prompt comes below it.
    EXPECT_EQ(titles, std::vector<int>{0}) << session.screen().Dump();
    EXPECT_LT(session.screen().Cursor().row, kScreenRows) << session.screen().Dump();
  }
}

// Ctrl-C on the problem screen ends as Ctrl-C ends the player anywhere:
// ^C, status 255; the problem stays in view above it.
TEST(ToolPlay, CtrlCOnTheWatchProblemEndsWith255) {
  testing::ScratchDir dir;
  WriteText(dir / "show.toml", ItemsManifest("Second"));
  WriteText(dir / "page.txt", "page\n");
  PtySession session(ToolOptions({"play", "--watch", "show.toml"}, dir.path()));
  ASSERT_TRUE(session.WaitForText("Read page"));
  WriteText(dir / "show.toml", ItemsManifest("Broken\"y"));
  ASSERT_TRUE(session.WaitForText("show.toml:23:"));
  session.Send(kCtrlC);
  const ExitResult end = session.WaitExit();
  ASSERT_TRUE(end.exited) << end.Describe();
  EXPECT_EQ(end.status, 255);
  EXPECT_TRUE(session.screen().Find("^C")) << session.screen().Dump();
  EXPECT_EQ(RowsWith(session.screen(), kProblemTitle), std::vector<int>{0})
      << session.screen().Dump();
  EXPECT_TRUE(TerminalRestored(session));
}

INSTANTIATE_TEST_SUITE_P(ToolPlay, WatchProblem,
                         ::testing::Values(WatchProblemCase{"ErrorsOnTheTerminal", false},
                                           WatchProblemCase{"ErrorsToAFile", true}),
                         [](const auto& p) { return std::string(p.param.name); });

// The program a presentation ships as: its C++ runtime built in, no shared
// library to find but the C library's own, so it runs wherever the kernel
// and a C library of its architecture do. (SDL, for a window, is opened only
// when a window is asked for.)
TEST(ShippedProgram, RunsAloneAwayFromTheBuild) {
  Cells picture = BlankCells(25, 0x07);
  PutText(picture, 3, 2, "Shipped", 0x0E);
  ShowDir show(IntroOnlyShow(picture, 0, 0));
  ASSERT_FALSE(show.program.string().starts_with(fs::path(CELLSHOW_PLAYER).parent_path().string()));
#ifdef CELLSHOW_PLAYER_IS_STATIC
  const auto readelf = testing::FindOnPath("readelf");
  ASSERT_TRUE(readelf) << "readelf (binutils) is not installed";
  const testing::ProgramRun dynamic = testing::RunProgram(*readelf, {"-d", show.program.string()});
  ASSERT_EQ(dynamic.status, 0) << dynamic.err;
  std::istringstream lines(dynamic.out);
  int needed = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.find("(NEEDED)") == std::string::npos) continue;
    ++needed;
    // The C library, its mathematics and its dynamic loader.
    const bool c_library = line.find("[libc.so.") != std::string::npos ||
                           line.find("[libm.so.") != std::string::npos ||
                           line.find("[ld-linux") != std::string::npos;
    EXPECT_TRUE(c_library) << "the player needs a shared library beyond the C library: " << line;
  }
  EXPECT_GT(needed, 0) << dynamic.out;
#endif  // the sanitizers' builds need their shared runtimes

  PtyOptions options = show.Options(false);
  options.env = {"TERM=xterm-256color", "LANG=C.UTF-8"};  // no PATH, no library path
  PtySession session(options);
  ASSERT_TRUE(session.WaitForText("Shipped"));
  session.Send(kEnter);
  const ExitResult end = session.WaitExit();
  ASSERT_TRUE(end.exited) << end.Describe();
  EXPECT_EQ(end.status, 0);
}

#ifdef CELLSHOW_PLAYER_IS_STATIC
// The files of the C++ runtime on this machine, wherever its libraries are.
std::vector<fs::path> CppRuntimeFiles() {
  std::vector<fs::path> files;
  for (const char* top : {"/lib", "/usr/lib", "/lib64", "/usr/lib64"}) {
    std::vector<fs::path> dirs = {top};
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(top, error)) {
      if (entry.is_directory(error)) dirs.push_back(entry.path());
    }
    for (const fs::path& dir : dirs) {
      for (const char* name : {"libstdc++.so.6", "libgcc_s.so.1"}) {
        const fs::path file = fs::canonical(dir / name, error);
        if (!error && std::find(files.begin(), files.end(), file) == files.end()) {
          files.push_back(file);
        }
      }
    }
  }
  return files;
}

// The machine's own file system, but with the build folder emptied and the
// C++ runtime's files made empty, in a mount namespace of the program's own
// (where the machine gives one: as root, with util-linux's unshare).
TEST(ShippedProgram, RunsWithTheBuildAndTheCppRuntimeGone) {
  const auto unshare = testing::FindOnPath("unshare");
  const auto mount = testing::FindOnPath("mount");
  if (!unshare || !mount || testing::RunProgram(*unshare, {"--mount", "true"}).status != 0) {
    GTEST_SKIP() << "no mount namespace on this machine (unshare --mount needs root)";
  }
  Cells picture = BlankCells(25, 0x07);
  PutText(picture, 3, 2, "Alone", 0x0E);
  ShowDir show(IntroOnlyShow(picture, 0, 0));
  std::ofstream(show.dir / "empty").flush();
  const std::vector<fs::path> runtime = CppRuntimeFiles();
  ASSERT_FALSE(runtime.empty()) << "no libstdc++.so.6 found to hide";
  auto quoted = [](const fs::path& path) { return "'" + path.string() + "'"; };
  std::string script = "set -e; " + mount->string() + " -t tmpfs none " +
                       quoted(fs::path(CELLSHOW_PLAYER).parent_path());
  for (const fs::path& file : runtime) {
    script += "; " + mount->string() + " --bind " + quoted(show.dir / "empty") + " " + quoted(file);
  }
  // The player itself is not there either.
  script += "; test ! -e " + quoted(CELLSHOW_PLAYER) + "; exec " + quoted(show.program);
  PtyOptions options = show.Options(false);
  options.argv = {unshare->string(), "--mount", "--", "/bin/sh", "-c", script};
  options.env = {"TERM=xterm-256color", "LANG=C.UTF-8"};
  PtySession session(options);
  ASSERT_TRUE(session.WaitForText("Alone"));
  session.Send(kEnter);
  const ExitResult end = session.WaitExit();
  ASSERT_TRUE(end.exited) << end.Describe();
  EXPECT_EQ(end.status, 0);
}
#endif

}  // namespace
}  // namespace cellshow::e2e
