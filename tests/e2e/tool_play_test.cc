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
