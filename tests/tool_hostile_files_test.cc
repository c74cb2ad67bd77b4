// The cellshow program on files and folders that someone else prepared, run
// as a user runs it: a program whose trailer names a file outside its folder
// or no data file, links planted in the folder a command writes, data file
// names that mean something in an address, and a small data file whose
// thousands of items share one large page.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "authoring/datafile/data_file_builder.h"
#include "authoring/render/web_page.h"
#include "tests/fixtures/authoring/presentations.h"
#include "tests/support/player_harness.h"
#include "tests/support/run_program.h"

#ifndef CELLSHOW_TOOL_PATH
#error "CELLSHOW_TOOL_PATH names the cellshow program under test"
#endif

namespace cellshow {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::ScratchDir;
using testing::WriteFile;

testing::ProgramRun Tool(const std::vector<std::string>& args) {
  return testing::RunProgram(CELLSHOW_TOOL_PATH, args);
}

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }
std::string Text(const std::vector<uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

bool IsLink(const fs::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

bool IsRegular(const fs::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// A stand-in for the player program (its first bytes make it one) with a
// trailer naming `name`.
std::vector<uint8_t> ProgramNaming(const std::string& name) {
  std::vector<uint8_t> program = {0x7F, 'E', 'L', 'F', 2, 1, 1, 0};
  const std::vector<uint8_t> trailer = testing::NameTrailer(name);
  program.insert(program.end(), trailer.begin(), trailer.end());
  return program;
}

// The web player's two files, stood in for: the browser tests play the real
// ones.
void WritePlayerFiles(const fs::path& folder) {
  fs::create_directories(folder);
  WriteFile(folder / kWebPlayerScript, Bytes("// js"));
  WriteFile(folder / kWebPlayerWasm, {0, 'a', 's', 'm'});
}

// A folder "show", the current directory, holding a data file, a text file,
// a manifest and a folder; beside it, outside, a secret that is itself a
// data file (so that only the name can tell it apart).
class HostileTrailer : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(dir / "secret.db", secret);
    fs::create_directory(dir / "show");
    fs::create_directory(dir / "show" / "sub");
    WriteFile(dir / "show" / "SHOW.DAT", fixtures::SmallPresentation());
    WriteFile(dir / "show" / "NOTES", Bytes("these are notes\n"));
    WriteFile(dir / "show" / "notes.txt", Bytes("these are notes\n"));
    WriteFile(dir / "show" / "show.toml", Bytes("[settings]\n"));
    WritePlayerFiles(dir / "player");
    fs::current_path(dir / "show");
  }
  void TearDown() override { fs::current_path(dir.path()); }

  ScratchDir dir;
  const std::vector<uint8_t> secret = fixtures::SmallPresentation();
};

struct TrailerCase {
  const char* trailer;  // the name a planted program's trailer holds
  const char* problem;  // what every command says about it
};

// Every command that takes a program refuses these before it writes or
// copies anything.
TEST_F(HostileTrailer, WebRenderAndPlayRefuseATrailerThatLeavesTheFolderOrNamesNoDataFile) {
  const TrailerCase cases[] = {
      {"../secret.db", "the data file name '../secret.db' climbs out of the directory"},
      {"sub/../../secret.db", "the data file name 'sub/../../secret.db' climbs out of"},
      {"/etc/passwd", "the data file name '/etc/passwd' is absolute"},
      {"NOTES", "'NOTES' is text (a manifest or a picture?), not a data file"},
      {"notes.txt", "'notes.txt' is a picture, not a data file"},
      {"show.toml", "'show.toml' is a manifest, not a data file"},
      {"sub", "'sub' is a directory, not a file"},
  };
  for (const TrailerCase& c : cases) {
    SCOPED_TRACE(c.trailer);
    WriteFile(dir / "show" / "prog", ProgramNaming(c.trailer));
    const std::vector<std::vector<std::string>> commands = {
        {"web", "prog", "-o", "site", "--player-dir", "../player"},
        {"web", "prog", "--single-file", "-o", "one.html", "--player-dir", "../player"},
        {"render", "prog", "--menu", "1", "-o", "menu.png"},
        {"play", "prog"},
    };
    for (const std::vector<std::string>& command : commands) {
      std::string shown;
      for (const std::string& word : command) shown += word + " ";
      SCOPED_TRACE(shown);
      const testing::ProgramRun run = Tool(command);
      EXPECT_EQ(run.status, 1);
      EXPECT_NE(run.err.find(c.problem), std::string::npos) << run.err;
      EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
    }
    // Nothing written, nothing copied, the secret where it was.
    EXPECT_FALSE(fs::exists(dir / "show" / "site"));
    EXPECT_FALSE(fs::exists(dir / "show" / "one.html"));
    EXPECT_FALSE(fs::exists(dir / "show" / "menu.png"));
    EXPECT_FALSE(fs::exists(dir / "show" / "secret.db"));
    EXPECT_EQ(ReadFile(dir / "secret.db"), secret);
  }
}

TEST_F(HostileTrailer, BindRefusesANameThatLeavesTheFolder) {
  WriteFile(dir / "show" / "cellshow-player", {0x7F, 'E', 'L', 'F', 1});
  const TrailerCase cases[] = {
      {"../secret.db", "the data file name '../secret.db' climbs out of the directory"},
      {"shows/../../s.db", "the data file name 'shows/../../s.db' climbs out of the directory"},
      {"/etc/passwd", "the data file name '/etc/passwd' is absolute"},
  };
  for (const TrailerCase& c : cases) {
    SCOPED_TRACE(c.trailer);
    const testing::ProgramRun run = Tool(
        {"bind", "SHOW.DAT", "-o", "bound", "--name", c.trailer, "--player", "cellshow-player"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(c.problem), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(dir / "show" / "bound"));
  }
  // A name below the folder is still bound.
  const testing::ProgramRun below = Tool(
      {"bind", "SHOW.DAT", "-o", "bound", "--name", "sub/SHOW.DAT", "--player", "cellshow-player"});
  EXPECT_EQ(below.status, 0) << below.err;
  EXPECT_TRUE(IsRegular(dir / "show" / "bound"));
}

// A folder "site" that someone else could write into, with one link in it
// leading to a file of theirs choosing.
struct PlantedLink {
  const char* name;                // in the output folder
  const char* leads_to;            // from the scratch directory
  bool target_exists;              // false: a dangling link, which must not come to exist
  std::vector<std::string> args;  // after "web SHOW.DAT"
};

TEST(PlantedLinks, WebReplacesEveryLinkInItsFolderAndNeverWritesThroughOne) {
  const std::vector<std::string> folder = {"-o", "site", "--player-dir", "player"};
  const std::vector<std::string> single = {"--single-file", "-o", "site", "--player-dir", "player"};
  const PlantedLink cases[] = {
      {"index.html", "victim", true, folder},
      {kWebPlayerScript, "victim", true, folder},
      {kWebPlayerWasm, "victim", true, folder},
      {"SHOW.DAT", "victim", true, folder},
      {kWebPreviewName, "victim", true, folder},
      {kWebPreviewName, "made-by-the-link", false, folder},
      {".cellshow-preview.png", "victim", true, folder},
      {"index.html", "victim", true, single},
      {"index.html", "made-by-the-link", false, single},
  };
  const std::vector<uint8_t> precious = Bytes("precious\n");
  for (const PlantedLink& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " -> " + c.leads_to + (c.args == single ? " (single)" : ""));
    ScratchDir dir;
    WriteFile(dir / "SHOW.DAT", fixtures::SmallPresentation());
    WritePlayerFiles(dir / "player");
    if (c.target_exists) WriteFile(dir / c.leads_to, precious);
    fs::create_directory(dir / "site");
    fs::create_symlink(dir / c.leads_to, dir / "site" / c.name);

    std::vector<std::string> args = {"web", "SHOW.DAT"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const testing::ProgramRun run = Tool(args);
    ASSERT_EQ(run.status, 0) << run.err;

    if (c.target_exists) {
      EXPECT_EQ(ReadFile(dir / c.leads_to), precious);
    } else {
      EXPECT_FALSE(fs::exists(dir / c.leads_to));
    }
    const bool scratch_name = std::string(c.name) == ".cellshow-preview.png";
    if (scratch_name) {
      // Not a name the command writes: the link is left as it was.
      EXPECT_TRUE(IsLink(dir / "site" / c.name));
    } else {
      EXPECT_TRUE(IsRegular(dir / "site" / c.name)) << "the link is still there";
    }
    EXPECT_EQ(ReadFile(dir / "site" / "index.html").at(0), '<');
    if (c.args == folder) {
      EXPECT_EQ(ReadFile(dir / "site" / "SHOW.DAT"), fixtures::SmallPresentation());
      EXPECT_EQ(Text(ReadFile(dir / "site" / kWebPreviewName)).substr(1, 3), "PNG");
      EXPECT_EQ(ReadFile(dir / "site" / kWebPlayerWasm), (std::vector<uint8_t>{0, 'a', 's', 'm'}));
    }
  }
}

// A file the user names with -o is theirs: a link they made there is followed,
// as every other command follows it.
TEST(PlantedLinks, WebFollowsALinkTheUserNamesWithOutput) {
  ScratchDir dir;
  WriteFile(dir / "SHOW.DAT", fixtures::SmallPresentation());
  WritePlayerFiles(dir / "player");
  fs::create_directory(dir / "pages");
  WriteFile(dir / "pages" / "real.html", Bytes("old"));
  fs::create_symlink("pages/real.html", dir / "mine.html");
  const testing::ProgramRun run =
      Tool({"web", "SHOW.DAT", "--single-file", "-o", "mine.html", "--player-dir", "player"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(IsLink(dir / "mine.html"));
  EXPECT_EQ(Text(ReadFile(dir / "pages" / "real.html")).substr(0, 15), "<!DOCTYPE html>");
}

// unpack writes its files into a folder of its own and renames them into
// place: a link planted where it writes is refused, never followed.
TEST(PlantedLinks, UnpackRefusesAFolderWithALinkAndLeavesItsTargetAlone) {
  ScratchDir dir;
  WriteFile(dir / "SHOW.DAT", fixtures::SmallPresentation());
  WriteFile(dir / "victim", Bytes("precious\n"));
  fs::create_directory(dir / "here");
  fs::create_symlink(dir / "victim", dir / "here" / "manifest.toml");
  const testing::ProgramRun run = Tool({"unpack", "SHOW.DAT", "-o", "here"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("already holds files"), std::string::npos) << run.err;
  EXPECT_EQ(ReadFile(dir / "victim"), Bytes("precious\n"));
  EXPECT_TRUE(IsLink(dir / "here" / "manifest.toml"));
}

// The inverse of UrlPathSegment, as a browser takes an address apart.
std::string PercentDecoded(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(text[i + 1]) != 0 &&
        std::isxdigit(text[i + 2]) != 0) {
      out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The value of the first attribute `name` after `tag` in `page`.
std::string Attribute(const std::string& page, const std::string& tag, const std::string& name) {
  const size_t at = page.find(tag);
  if (at == std::string::npos) return "(no " + tag + ")";
  const size_t start = page.find(name + "=\"", at);
  if (start == std::string::npos) return "(no " + name + ")";
  const size_t from = start + name.size() + 2;
  return page.substr(from, page.find('"', from) - from);
}

TEST(WebNames, TheDataFileIsServedUnderItsOwnNameWhateverItHolds) {
  const std::string names[] = {"SHOW.DAT", "my show.dat", "a#1.dat", "what?.dat", "100%.dat",
                               "it's \"it\".dat", "a&b<c>.dat", "caf\xC3\xA9.dat"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    ScratchDir dir;
    WriteFile(dir / name, fixtures::SmallPresentation());
    WritePlayerFiles(dir / "player");
    const testing::ProgramRun run = Tool({"web", name, "-o", "site", "--player-dir", "player"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadFile(dir / "site" / name), fixtures::SmallPresentation());
    const std::string page = Text(ReadFile(dir / "site" / "index.html"));
    const std::string src = Attribute(page, "<cellshow-player", "src");
    // The preload that follows the module's is the data file's.
    const std::string preload = Attribute(page, "type=\"application/wasm\"", "href");
    // Only characters that mean nothing in an address or an attribute.
    for (const std::string& address : {src, preload}) {
      EXPECT_EQ(address.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                          "0123456789-._~%"),
                std::string::npos)
          << address;
      EXPECT_EQ(PercentDecoded(address), name);
    }
  }
}

// How the items of a presentation name their pages.
enum class SharedRange {
  kOnePage,       // one page of 1,225 rows that every item shows
  kEmpty,         // every item an empty range
  kOutsideFile,   // every item the same range, far past the end of the file
};

// 30 menus of 255 items, every item naming the same range (a data file of
// 1.6 MB with the one page). `page_bytes` gets the bytes of that page.
std::vector<uint8_t> EveryItemNaming(SharedRange range, uint64_t& page_bytes) {
  DataFileBuilder b;
  const std::vector<uint8_t> rows = fixtures::Rows(1225);
  page_bytes = range == SharedRange::kOnePage ? rows.size() : 0;
  const DataFileBuilder::PictureId page = range == SharedRange::kOnePage ? b.AddPicture(rows) : -1;
  for (int m = 1; m <= 30; ++m) {
    MenuRecord menu;
    menu.SetNumber(static_cast<uint8_t>(m));
    menu.SetParent(1);
    const int number = b.AddMenu(menu);
    for (int i = 1; i <= 255; ++i) {
      ItemRecord item = fixtures::Item(ItemAction::kShowPage, 1, 1, "p");
      if (range == SharedRange::kOutsideFile) {
        item.SetPageStart(100'000'000);
        item.SetPageEnd(100'000'000 + 160 * 25);
      }
      const int index = b.AddItem(number, item);
      if (page >= 0) b.SetPage(number, index, page);
    }
  }
  return b.Build();
}

struct SharedCase {
  const char* what;
  SharedRange range;
  const char* format;
  const char* verdict;  // how close the round trip comes, as unpack says
};

TEST(SharedRanges, UnpackWritesARangeThatEveryItemNamesOnce) {
  const SharedCase cases[] = {
      {"one page", SharedRange::kOnePage, "bin", "packs back to the same bytes"},
      {"one page", SharedRange::kOnePage, "ans", "packs back to the same bytes"},
      {"one page", SharedRange::kOnePage, "txt", "packs back to the same bytes"},
      // Pack gives the empty range an offset of its own: other bytes.
      {"empty", SharedRange::kEmpty, "bin", "packs back to a file that plays the same"},
      {"outside the file", SharedRange::kOutsideFile, "bin",
       "packs back to a file that plays the same"},
  };
  for (const SharedCase& c : cases) {
    SCOPED_TRACE(std::string(c.what) + ", " + c.format);
    ScratchDir dir;
    uint64_t page_bytes = 0;
    const std::vector<uint8_t> data = EveryItemNaming(c.range, page_bytes);
    WriteFile(dir / "SHARED.DAT", data);
    const testing::ProgramRun run =
        Tool({"unpack", "SHARED.DAT", "-o", "out", "--format", c.format});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "out: 1 pictures; the manifest " + std::string(c.verdict) + "\n");
    int files = 0;
    uint64_t picture_bytes = 0;
    for (const auto& entry : fs::directory_iterator(dir / "out")) {
      ++files;
      if (entry.path().filename() != "manifest.toml") picture_bytes += entry.file_size();
    }
    EXPECT_EQ(files, 2) << "the manifest and one picture";
    // The one picture holds the page once (a .bin as it is; ANSI or text
    // not much larger than its cells).
    EXPECT_GE(picture_bytes, std::string(c.format) == "bin" ? page_bytes : page_bytes / 4);
    EXPECT_LE(picture_bytes, page_bytes + page_bytes / 4);
    EXPECT_LT(fs::file_size(dir / "out" / "manifest.toml"), 2 * data.size());
    // Every item names a page.
    const std::string manifest = Text(ReadFile(dir / "out" / "manifest.toml"));
    size_t pages = 0;
    for (size_t at = manifest.find("\npage = "); at != std::string::npos;
         at = manifest.find("\npage = ", at + 1)) {
      ++pages;
    }
    EXPECT_EQ(pages, 30u * 255u);
    const testing::ProgramRun pack = Tool({"pack", "-q", "out/manifest.toml", "-o", "AGAIN.DAT"});
    ASSERT_EQ(pack.status, 0) << pack.err;
    if (c.range == SharedRange::kOnePage) {
      EXPECT_EQ(ReadFile(dir / "AGAIN.DAT"), data);
    }
  }
}

// 30 menus of 255 items whose pages all end at the end of the file and
// start 1,000 to 2,999 rows before it: 2,000 ranges that overlap, each a
// picture of its own beside the page itself, some 610 MB from a data file
// of 1.6 MB.
std::vector<uint8_t> OverlappingPages() {
  const std::vector<uint8_t> rows = fixtures::Rows(1225);
  const auto build = [&rows](uint64_t file_bytes) {
    DataFileBuilder b;
    const DataFileBuilder::PictureId page = b.AddPicture(rows);
    const uint64_t end = file_bytes / 160 * 160;
    for (int m = 1; m <= 30; ++m) {
      MenuRecord menu;
      menu.SetNumber(static_cast<uint8_t>(m));
      menu.SetParent(1);
      const int number = b.AddMenu(menu);
      for (int i = 1; i <= 255; ++i) {
        ItemRecord item = fixtures::Item(ItemAction::kShowPage, 1, 1, "p");
        const int k = (m - 1) * 255 + i;
        item.SetPageStart(static_cast<int32_t>(end - 160ull * (1000 + k % 2000)));
        item.SetPageEnd(static_cast<int32_t>(end));
        const int index = b.AddItem(number, item);
        // One item shows the page itself, so that it is in the file.
        if (k == 1) b.SetPage(number, index, page);
      }
    }
    return b.Build();
  };
  // The records' size does not depend on the ranges they hold.
  return build(build(0).size());
}

// What the disk cannot hold is refused before anything is written: on a
// file system of 16 MB (a tmpfs in a mount namespace of the test's own).
TEST(SharedRanges, UnpackRefusesPicturesTheDiskCannotHold) {
  const auto unshare = testing::FindOnPath("unshare");
  const auto mount = testing::FindOnPath("mount");
  if (!unshare || !mount || testing::RunProgram(*unshare, {"--mount", "true"}).status != 0) {
    GTEST_SKIP() << "no mount namespace on this machine (unshare --mount needs root)";
  }
  ScratchDir dir;
  WriteFile(dir / "OVER.DAT", OverlappingPages());
  fs::create_directory(dir / "small");
  const std::string script = "set -u; " + mount->string() +
                             " -t tmpfs -o size=16m none small || exit 99; " +
                             std::string(CELLSHOW_TOOL_PATH) +
                             " unpack OVER.DAT -o small/out; echo \"status $?\"; ls -A small";
  const testing::ProgramRun run =
      testing::RunProgram(*unshare, {"--mount", "--", "/bin/sh", "-c", script});
  ASSERT_EQ(run.status, 0) << run.err;
  // Refused with status 1, and nothing left in the folder: no out, no
  // temporary folder, no picture.
  EXPECT_EQ(run.out, "status 1\n") << run.err;
  EXPECT_NE(run.err.find("the 2001 pictures to unpack take"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("has 16 MB free; nothing was written"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace cellshow
