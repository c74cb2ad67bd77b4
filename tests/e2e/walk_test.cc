// One walk through a presentation with a submenu, a framed page that scrolls,
// and exports from the page and from the menu, in a real terminal: the screens
// along the way and the files left beside the data file.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "authoring/datafile/data_file_builder.h"
#include "tests/e2e/player_fixture.h"

namespace cellshow::e2e {
namespace {

namespace fs = std::filesystem;

constexpr int kPageRows = 60;
constexpr uint8_t kWindowTop = 3;  // the window holds rows 3-24: 22 rows
constexpr int kWindowRows = kScreenRows - kWindowTop;
constexpr uint8_t kBarLength = 10;

Cells Background(const std::string& title) {
  Cells cells = BlankCells(kScreenRows, 0x17);
  PutText(cells, 30, 4, title, 0x1E);
  return cells;
}

Cells Page() {
  Cells cells = BlankCells(kPageRows, 0x07);
  for (int row = 1; row <= kPageRows; ++row) {
    // Each row different, with a few graphic bytes and attributes that vary.
    PutText(cells, 3, row, "Line " + std::to_string(row) + " \x10\xb1\x01",
            static_cast<uint8_t>(0x01 + row % 15));
  }
  return cells;
}

Cells Frame() {
  Cells cells = BlankCells(kScreenRows, 0x1F);
  PutText(cells, 1, 2, std::string(80, '\xcd'), 0x1B);
  return cells;
}

std::vector<uint8_t> Show() {
  DataFileBuilder b;
  ConfigRecord& c = b.config();
  c.SetCursorVisible(1);
  c.SetWindowTop(kWindowTop);
  c.SetTitle1Pos(3, 1);
  c.SetTitle2Pos(50, 1);
  c.SetBarPos(35, 25);
  c.SetBarLength(kBarLength);
  c.SetBarFilled("|14#");
  c.SetBarEmpty("|08-");
  b.SetFrame(b.AddPicture(Frame()));

  MenuRecord main;
  main.SetNumber(1);
  main.SetParent(1);
  const int top = b.AddMenu(main);
  b.SetBackground(top, b.AddPicture(Background("MAIN MENU")));
  ItemRecord chapters = MenuLabel("Chapters", 10, ItemAction::kOpenMenu);
  b.AddItem(top, chapters);
  b.AddItem(top, MenuLabel("Quit", 12, ItemAction::kQuit));

  MenuRecord sub;
  sub.SetNumber(2);
  sub.SetParent(1);
  const int second = b.AddMenu(sub);
  b.SetBackground(second, b.AddPicture(Background("CHAPTER MENU")));
  ItemRecord page = MenuLabel("Long page", 10, ItemAction::kShowPage);
  page.SetFramed(1);
  page.SetTitle1("|14First title");
  page.SetTitle2("|11Second title");
  const int page_item = b.AddItem(second, page);
  b.SetPage(second, page_item, b.AddPicture(Page()));
  b.AddItem(second, MenuLabel("Back", 12, ItemAction::kParentMenu));
  // An OpenMenu item names its menu in the first byte of its range.
  b.item(top, 1).SetTargetMenu(static_cast<uint8_t>(second));
  return b.Build();
}

std::string PageText(const Cells& page) {
  std::string text;
  for (size_t i = 0; i < page.size(); i += 2) {
    text.push_back(static_cast<char>(page[i]));
    if ((i / 2 + 1) % 80 == 0) text += "\r\n";
  }
  return text;
}

// The page's row `row` (1-based) shown at screen row `screen_row` (0-based)?
bool ShowsLine(const VtermScreen& screen, int screen_row, int row) {
  return screen.RowText(screen_row, 40).find("Line " + std::to_string(row) + " ") == 2;
}

::testing::AssertionResult WaitForFile(PtySession& session, const fs::path& path, size_t size) {
  return session.WaitUntil(
      [&](const VtermScreen&) {
        std::error_code error;
        return fs::file_size(path, error) == size && !error;
      },
      path.filename().string() + " of " + std::to_string(size) + " bytes");
}

std::string Bar(int filled) {
  return std::string(static_cast<size_t>(filled), '#') +
         std::string(static_cast<size_t>(kBarLength - filled), '-');
}

TEST(WalkTest, SubmenuFramedPageAndExports) {
  const std::vector<uint8_t> data = Show();
  ShowDir show(data);
  const Cells page = Page();
  PtySession session(show.Options(kSilentXterm256));
  const VtermScreen& screen = session.screen();

  ASSERT_TRUE(session.WaitForText("MAIN MENU"));
  ASSERT_TRUE(session.WaitForText(">Chapters<"));
  EXPECT_TRUE(screen.Find(" Quit ")) << screen.Dump();

  session.Send(kEnter);
  ASSERT_TRUE(session.WaitForText("CHAPTER MENU"));
  ASSERT_TRUE(session.WaitForText(">Long page<"));
  EXPECT_FALSE(screen.Find("MAIN MENU")) << screen.Dump();

  session.Send(kEnter);
  ASSERT_TRUE(session.WaitForText("Second title"));
  ASSERT_TRUE(
      session.WaitUntil([](const VtermScreen& s) { return ShowsLine(s, kWindowTop - 1, 1); },
                        "page row 1 at the window's top"));
  ASSERT_TRUE(session.WaitQuiet(milliseconds(100)));
  EXPECT_TRUE(screen.Find("First title")) << screen.Dump();
  EXPECT_TRUE(ShowsLine(screen, kScreenRows - 2, kWindowRows)) << screen.Dump();
  std::string double_line;
  for (int i = 0; i < kScreenColumns; ++i) double_line += "\u2550";
  EXPECT_EQ(screen.RowText(1, kScreenColumns), double_line) << "the frame's second row";
  // 22 of 60 rows: 3.67 of 10 pieces rounds to 4.
  EXPECT_EQ(screen.RowText(kScreenRows - 1).substr(34, kBarLength), Bar(4)) << screen.Dump();
  const Cell title = screen.CellAt(0, 2);
  EXPECT_TRUE(ColourIs(title.fg, VgaTextColour(14), kSilentXterm256.truecolor))
      << "first title's colour";

  session.Send("B");
  const fs::path bin = show.dir / "SHOW1.bin";
  ASSERT_TRUE(WaitForFile(session, bin, page.size()));

  session.Send(kEnd);
  ASSERT_TRUE(
      session.WaitUntil([](const VtermScreen& s) { return ShowsLine(s, kScreenRows - 2, kPageRows); },
                        "the page's last row at the window's bottom"));
  EXPECT_TRUE(ShowsLine(screen, kWindowTop - 1, kPageRows - kWindowRows + 1)) << screen.Dump();
  ASSERT_TRUE(session.WaitUntil(
      [](const VtermScreen& s) { return s.RowText(kScreenRows - 1).substr(34, kBarLength) == Bar(10); },
      "a full position bar"));

  session.Send("t");
  const fs::path txt = show.dir / "SHOW2.txt";
  const std::string text = PageText(page);
  ASSERT_TRUE(WaitForFile(session, txt, text.size()));

  session.Send(kEsc);
  ASSERT_TRUE(session.WaitForText("CHAPTER MENU"));
  ASSERT_TRUE(session.WaitForText(">Long page<"));
  // From the menu, B saves the selected item's page.
  session.Send("b");
  const fs::path bin_from_menu = show.dir / "SHOW3.bin";
  ASSERT_TRUE(WaitForFile(session, bin_from_menu, page.size()));

  session.Send(kDown);
  ASSERT_TRUE(session.WaitForText(">Back<"));
  session.Send(kEnter);
  ASSERT_TRUE(session.WaitForText("MAIN MENU"));
  ASSERT_TRUE(session.WaitForText(">Chapters<"));
  session.Send(kEsc);
  const ExitResult result = session.WaitExit();
  ASSERT_TRUE(result.exited && result.status == 0) << result.Describe() << "\n" << screen.Dump();

  EXPECT_EQ(testing::ReadFile(bin), page);
  const std::vector<uint8_t> txt_bytes = testing::ReadFile(txt);
  EXPECT_EQ(std::string(txt_bytes.begin(), txt_bytes.end()), text);
  EXPECT_EQ(testing::ReadFile(bin_from_menu), page);
  // Nothing else was written beside the data file, and the data file is as it was.
  EXPECT_EQ(testing::ReadFile(show.dir / "SHOW.DAT"), data);
  int files = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(show.dir.path())) ++files;
  EXPECT_EQ(files, 5);  // SHOW.DAT, the program, three exports

  // The player cleared its screen on the way out: the terminal is cleared in
  // its own colours, the prompt at the top.
  EXPECT_TRUE(ErasedInTerminalColours(screen));
  EXPECT_EQ(screen.Cursor(), (CursorPos{0, 0}));
  EXPECT_TRUE(TerminalRestored(session));
}

// Data files named with a folder: the exports go into that folder whatever
// the file's own name, short or without an extension, and never beside it.
TEST(WalkTest, ExportsStayInTheDataFilesFolder) {
  struct Case {
    const char* data_file;
    const char* bin;
    const char* txt;
  };
  const Case cases[] = {{"sub/AB", "sub/1.bin", "sub/2.txt"},
                        {"a.b/c", "a.b/1.bin", "a.b/2.txt"},
                        {"sub/SHOW.DAT", "sub/SHOW1.bin", "sub/SHOW2.txt"}};
  const std::vector<uint8_t> data = Show();
  const Cells page = Page();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data_file);
    ShowDir show(data, c.data_file);
    const fs::path data_file = show.dir / c.data_file;
    fs::create_directories(data_file.parent_path());
    fs::rename(show.dir / "SHOW.DAT", data_file);
    PtySession session(show.Options(kSilentXterm256));
    ASSERT_TRUE(session.WaitForText(">Chapters<"));
    session.Send(kEnter);
    ASSERT_TRUE(session.WaitForText(">Long page<"));
    session.Send("B");
    ASSERT_TRUE(WaitForFile(session, show.dir / c.bin, page.size()));
    session.Send("T");
    ASSERT_TRUE(WaitForFile(session, show.dir / c.txt, PageText(page).size()));
    session.Send(kCtrlC);
    const ExitResult result = session.WaitExit();
    EXPECT_TRUE(result.exited && result.status == 255) << result.Describe();

    EXPECT_EQ(testing::ReadFile(show.dir / c.bin), page);
    const std::vector<uint8_t> txt = testing::ReadFile(show.dir / c.txt);
    EXPECT_EQ(std::string(txt.begin(), txt.end()), PageText(page));
    // Beside the folder: the program and the folder, nothing more.
    int beside = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(show.dir.path())) ++beside;
    EXPECT_EQ(beside, 2);
    int inside = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(data_file.parent_path())) {
      ++inside;
    }
    EXPECT_EQ(inside, 3);  // the data file and the two exports
  }
}

}  // namespace
}  // namespace cellshow::e2e
