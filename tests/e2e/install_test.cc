// cellshow installed as its users install it: with `cmake --install` into a
// fresh prefix, and from the Debian package, unpacked into a scratch root with
// dpkg -x. From there every installed program runs: cellshow tells its
// version and that of the installed player, packs and checks the installed
// demo and binds it without being told where the player is; the bound program
// plays the demo to its end in a terminal, `cellshow play` plays it too, and
// the player on its own says that it has no data file.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/player_fixture.h"
#include "tests/e2e/pty_session.h"
#include "tests/support/player_harness.h"
#include "tests/support/run_program.h"

namespace cellshow::e2e {
namespace {

namespace fs = std::filesystem;
using cellshow::testing::ReadFile;
using cellshow::testing::Describe;
using cellshow::testing::RunCommand;

const fs::path kBuild = CELLSHOW_BUILD_DIR;
const fs::path kSource = CELLSHOW_SOURCE_DIR;
const std::string kVersion = CELLSHOW_VERSION;

// What an install holds, relative to its prefix.
const char* const kInstalledFiles[] = {
    "bin/cellshow",
    "lib/cellshow/cellshow-player",
    "share/man/man1/cellshow.1.gz",
    "share/man/man1/cellshow-player.1.gz",
    "share/man/man5/cellshow-manifest.5.gz",
    "share/bash-completion/completions/cellshow",
    // Debian's zsh looks here under /usr; both installs here end in usr.
    "share/zsh/vendor-completions/_cellshow",
    "share/doc/cellshow/README.md",
    "share/doc/cellshow/manifest.md",
    "share/doc/cellshow/examples/demo/demo.toml",
    "share/doc/cellshow/examples/demo/DEMO.DAT",
    "share/doc/cellshow/examples/demo/art/intro.ans",
};

// The demo's screens, as a person sees them.
constexpr std::string_view kIntro = "text-mode presentations, in today's terminals";
constexpr std::string_view kMainMenu = "A tour of cellshow";
constexpr std::string_view kClosing = "Thank you for watching";
constexpr milliseconds kFadeWait{10000};

// Desktop entries in the source tree, which an install must carry.
std::vector<std::string> DesktopEntries() {
  std::vector<std::string> names;
  for (auto it = fs::recursive_directory_iterator(kSource); it != fs::recursive_directory_iterator();
       ++it) {
    const std::string name = it->path().filename().string();
    if (it->is_directory() && (name.rfind("build", 0) == 0 || name[0] == '.')) {
      it.disable_recursion_pending();
    } else if (it->path().extension() == ".desktop") {
      names.push_back(name);
    }
  }
  return names;
}

PtyOptions InTerminal(const std::vector<std::string>& argv, const fs::path& cwd) {
  PtyOptions options = PlayerOptions(argv[0], cwd, false);
  options.argv = argv;
  return options;
}

// Everything that is checked on an installed tree, whoever installed it.
void CheckInstalledTree(const fs::path& prefix) {
  for (const char* file : kInstalledFiles) {
    EXPECT_TRUE(fs::is_regular_file(prefix / file)) << "not installed: " << prefix / file;
  }
  for (const std::string& entry : DesktopEntries()) {
    EXPECT_TRUE(fs::is_regular_file(prefix / "share/applications" / entry))
        << "the desktop entry " << entry << " is not installed in share/applications";
  }
  EXPECT_EQ(ReadFile(prefix / "share/bash-completion/completions/cellshow"),
            ReadFile(kBuild / "completions/cellshow"));
  const fs::path tool = prefix / "bin/cellshow";
  const fs::path player = prefix / "lib/cellshow/cellshow-player";
  ASSERT_TRUE(fs::exists(tool) && fs::exists(player));

  const auto man = RunCommand({"man", "-l", (prefix / "share/man/man1/cellshow.1.gz").string()},
                              {"MANWIDTH=80", "MANPAGER=cat", "PAGER=cat", "LC_ALL=C.UTF-8"});
  EXPECT_EQ(man.status, 0) << Describe(man);
  EXPECT_NE(man.out.find("cellshow - write, inspect and play"), std::string::npos) << man.out;

  testing::ScratchDir work;
  const auto version = RunCommand({tool.string(), "--version"});
  EXPECT_EQ(version.status, 0) << Describe(version);
  EXPECT_EQ(version.out, "cellshow " + kVersion + "\ncellshow-player " + kVersion + " (" +
                             fs::canonical(player).string() + ", which 'cellshow bind' copies)\n");

  const fs::path demo = prefix / "share/doc/cellshow/examples/demo";
  const auto pack = RunCommand({tool.string(), "pack", "--quiet", (demo / "demo.toml").string(), "-o",
                         "DEMO.DAT"});
  ASSERT_EQ(pack.status, 0) << Describe(pack);
  EXPECT_EQ(ReadFile(work / "DEMO.DAT"), ReadFile(demo / "DEMO.DAT"))
      << "the installed demo packs to the data file installed beside it";
  const auto check = RunCommand({tool.string(), "check", "DEMO.DAT"});
  EXPECT_EQ(check.status, 0) << Describe(check);
  const auto bind = RunCommand({tool.string(), "bind", "DEMO.DAT", "-o", "demo"});
  ASSERT_EQ(bind.status, 0) << Describe(bind);
  std::vector<uint8_t> bound = ReadFile(work / "demo");
  const std::vector<uint8_t> installed_player = ReadFile(player);
  ASSERT_EQ(bound.size(), installed_player.size() + 21) << "the installed player and a trailer";
  bound.resize(installed_player.size());
  EXPECT_TRUE(bound == installed_player) << "bind copied another player than the installed one";

  {
    SCOPED_TRACE("the bound demo, from its intro to its end");
    PtySession session(InTerminal({(work / "demo").string()}, work.path()));
    ASSERT_TRUE(session.WaitForText(kIntro));
    session.Send(kEnter);
    ASSERT_TRUE(session.WaitForText(kMainMenu, kFadeWait));
    ASSERT_TRUE(session.WaitQuiet(milliseconds(300)));
    session.Send(kEsc);
    ASSERT_TRUE(session.WaitForText(kClosing, kFadeWait));
    ASSERT_TRUE(session.WaitQuiet(milliseconds(300)));
    session.Send(kEnter);
    const ExitResult end = session.WaitExit(kFadeWait);
    EXPECT_TRUE(end.exited && end.status == 0) << end.Describe();
    EXPECT_TRUE(TerminalRestored(session));
  }
  {
    SCOPED_TRACE("cellshow play, stopped with Ctrl-C");
    PtySession session(InTerminal({tool.string(), "play", "DEMO.DAT"}, work.path()));
    ASSERT_TRUE(session.WaitForText(kIntro));
    session.Send(kCtrlC);
    const ExitResult end = session.WaitExit();
    EXPECT_TRUE(end.exited && end.status == 255) << end.Describe();
    EXPECT_TRUE(TerminalRestored(session));
  }
  // The web player, when the build made it: installed beside the player,
  // where the installed cellshow web finds it.
  if (fs::exists(kBuild / "web/cellshow-player.js")) {
    SCOPED_TRACE("cellshow web with the installed web player");
    EXPECT_EQ(ReadFile(prefix / "lib/cellshow/web/cellshow-player.wasm"),
              ReadFile(kBuild / "web/cellshow-player.wasm"));
    const auto web = RunCommand({tool.string(), "web", "DEMO.DAT", "-o", "site"});
    EXPECT_EQ(web.status, 0) << Describe(web);
    for (const char* file : {"index.html", "cellshow-player.js", "cellshow-player.wasm"}) {
      EXPECT_TRUE(fs::is_regular_file(work / "site" / file)) << file;
    }
  }
  {
    SCOPED_TRACE("the installed player itself, which names no data file");
    PtySession session(InTerminal({player.string()}, work.path()));
    ASSERT_TRUE(session.WaitForText("File not found!"));
    const ExitResult end = session.WaitExit();
    EXPECT_TRUE(end.exited && end.status == 2) << end.Describe();
  }
}

TEST(Install, IntoAPrefixRunsFromThere) {
  testing::ScratchDir root;
  const fs::path prefix = root / "usr";
  const auto install = RunCommand({CELLSHOW_CMAKE, "--install", kBuild.string(), "--prefix",
                            prefix.string()});
  ASSERT_EQ(install.status, 0) << Describe(install);
  CheckInstalledTree(prefix);

  // A cellshow copied away from its player says where it looked, and binds
  // only when told which player to copy.
  fs::create_directories(root / "elsewhere/bin");
  fs::copy_file(prefix / "bin/cellshow", root / "elsewhere/bin/cellshow");
  const std::string lonely = (root / "elsewhere/bin/cellshow").string();
  const auto version = RunCommand({lonely, "--version"});
  EXPECT_EQ(version.status, 0) << Describe(version);
  const fs::path elsewhere = fs::canonical(root / "elsewhere");
  EXPECT_NE(version.out.find("cellshow-player: not found; looked for " +
                             (elsewhere / "bin/cellshow-player").string() + " and " +
                             (elsewhere / "lib/cellshow/cellshow-player").string()),
            std::string::npos)
      << version.out;
  const fs::path data = prefix / "share/doc/cellshow/examples/demo/DEMO.DAT";
  const auto refused = RunCommand({lonely, "bind", data.string(), "-o", "demo"});
  EXPECT_EQ(refused.status, 1) << Describe(refused);
  EXPECT_NE(refused.err.find("cannot find cellshow-player"), std::string::npos) << refused.err;
  EXPECT_FALSE(fs::exists(root / "demo"));
  const auto told = RunCommand({lonely, "bind", data.string(), "-o", "demo", "--player",
                           (prefix / "lib/cellshow/cellshow-player").string()});
  EXPECT_EQ(told.status, 0) << Describe(told);
}

TEST(Install, FromTheDebianPackage) {
#if defined(__SANITIZE_ADDRESS__)
  // A package is made from a plain build; from this one it would only repeat
  // that test at ten times the cost, the programs' memory being checked by
  // the install into a prefix above.
  GTEST_SKIP() << "packaging is tested in the build without sanitizers";
#endif
  ASSERT_TRUE(cellshow::testing::FindOnPath("dpkg-shlibdeps"))
      << "dpkg-dev is missing: scripts/setup test installs it";
  testing::ScratchDir root;
  const auto cpack = RunCommand({CELLSHOW_CPACK, "-G", "DEB", "--config",
                          (kBuild / "CPackConfig.cmake").string(), "-B", (root / "out").string()});
  ASSERT_EQ(cpack.status, 0) << Describe(cpack);
  fs::path deb;
  for (const auto& entry : fs::directory_iterator(root / "out")) {
    if (entry.path().extension() == ".deb") deb = entry.path();
  }
  ASSERT_FALSE(deb.empty()) << Describe(cpack);
  EXPECT_EQ(deb.filename().string().rfind("cellshow_" + kVersion + "_", 0), 0u) << deb;

  const auto fields =
      RunCommand({"dpkg-deb", "-f", deb.string(), "Package", "Version", "Depends", "Recommends"});
  ASSERT_EQ(fields.status, 0) << Describe(fields);
  EXPECT_NE(fields.out.find("Package: cellshow\n"), std::string::npos) << fields.out;
  EXPECT_NE(fields.out.find("Version: " + kVersion + "\n"), std::string::npos) << fields.out;
  EXPECT_NE(fields.out.find("libc6"), std::string::npos) << "dependencies declared:\n"
                                                         << fields.out;
  // The window's library, which the player opens at run time.
  EXPECT_NE(fields.out.find("Recommends: libsdl2-2.0-0"), std::string::npos) << fields.out;

  const auto contents = RunCommand({"dpkg-deb", "--contents", deb.string()});
  ASSERT_EQ(contents.status, 0) << Describe(contents);
  std::istringstream lines(contents.out);
  for (std::string line; std::getline(lines, line);) {
    EXPECT_NE(line.find(" ./usr/"), std::string::npos) << "outside /usr: " << line;
  }

  const auto unpack = RunCommand({"dpkg", "-x", deb.string(), (root / "root").string()});
  ASSERT_EQ(unpack.status, 0) << Describe(unpack);
  CheckInstalledTree(root / "root/usr");
}

}  // namespace
}  // namespace cellshow::e2e
