// Writes the small sample presentation that the build binds and the README
// plays: a framed intro that scrolls in and fades, one menu, a page, and a
// closing screen. Every record and picture is made here, in code.

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "authoring/datafile/data_file_builder.h"
#include "platform/pc_state.h"

namespace {

using cellshow::DataFileBuilder;
using cellshow::ItemAction;
using cellshow::ItemRecord;
using cellshow::MenuRecord;

using Cells = std::vector<uint8_t>;

// Two bytes for each cell, the character and then its attribute, row after row.
Cells Blank(int rows, uint8_t attr) {
  Cells cells;
  for (int i = 0; i < rows * cellshow::kScreenColumns; ++i) {
    cells.push_back(' ');
    cells.push_back(attr);
  }
  return cells;
}

void Put(Cells& cells, int column, int row, const std::string& text, uint8_t attr) {
  // Columns count from 1, so kScreenColumns is the last one, and text beyond it is cut off. The
  // row must lie within the rows that cells was made with.
  for (size_t i = 0; i < text.size() && column + static_cast<int>(i) <= cellshow::kScreenColumns; ++i) {
    const size_t at =
        static_cast<size_t>(cellshow::PcState::Offset(column + static_cast<int>(i), row));
    cells[at] = static_cast<uint8_t>(text[i]);
    cells[at + 1] = attr;
  }
}

// A double-line box in code page 437.
void Box(Cells& cells, int left, int top, int right, int bottom, uint8_t attr) {
  // right must be greater than left: columns 20 to 60 take 39 line characters between the two
  // corners.
  Put(cells, left, top, "\xC9" + std::string(right - left - 1, '\xCD') + "\xBB", attr);
  Put(cells, left, bottom, "\xC8" + std::string(right - left - 1, '\xCD') + "\xBC", attr);
  for (int row = top + 1; row < bottom; ++row) {
    Put(cells, left, row, "\xBA", attr);
    Put(cells, right, row, "\xBA", attr);
  }
}

Cells Frame() {
  Cells cells = Blank(cellshow::kScreenRows, 0x1F);
  // With the bottom right below the top, Box draws two edges and no sides. The titles that main
  // places in rows 1 and 2 lie on these edges, and the window begins at row 3.
  Box(cells, 1, 1, cellshow::kScreenColumns, 2, 0x1B);
  Put(cells, 1, cellshow::kScreenRows, std::string(cellshow::kScreenColumns, '\xDF'), 0x13);
  return cells;
}

Cells IntroPage() {
  Cells cells = Blank(40, 0x07);
  const char* lines[] = {
      "",
      "        \xDB\xDB\xDB \xDB\xDB\xDB \xDB   \xDB   \xDB\xDB\xDB \xDB \xDB \xDB\xDB\xDB \xDB \xDB \xDB",
      "        \xDB   \xDB\xDB  \xDB   \xDB   \xDB\xDB\xDB \xDB\xDB\xDB \xDB \xDB \xDB\xDB\xDB\xDB",
      "        \xDB\xDB\xDB \xDB\xDB\xDB \xDB\xDB\xDB \xDB\xDB\xDB \xDB\xDB\xDB \xDB \xDB \xDB\xDB\xDB \xDB \xDB \xDB",
      "",
      "        Text-mode presentations, played in today's terminals.",
      "",
      "        This sample is made in code by the build. It scrolls in row by",
      "        row, fades out when you leave it, and the menu after it fades",
      "        back in.",
      "",
      "        \x10 Use the cursor keys to scroll, Enter or Esc to go on.",
      "        \x10 B or T saves this page as SAMPLE1.bin or SAMPLE1.txt.",
  };
  // The 13 lines fill rows 1 to 13, of which 2 to 4, the big letters, get their own colour; the
  // numbered rows start at 15.
  int row = 1;
  for (const char* line : lines) {
    Put(cells, 1, row, line, row >= 2 && row <= 4 ? 0x0E : 0x07);
    ++row;
  }
  for (int r = 15; r <= 40; ++r) {
    // Dots and attribute vary with the row: row 29 has 29 dots, row 30 none and row 40 ten, while
    // the attribute runs from 0x08 to 0x0F and starts again at each multiple of 8.
    Put(cells, 9, r, "Row " + std::to_string(r) + " of 40  " + std::string(static_cast<size_t>(r % 30), '\xFA'),
        static_cast<uint8_t>(0x08 + r % 8));
  }
  return cells;
}

Cells Background() {
  Cells cells = Blank(cellshow::kScreenRows, 0x17);
  Box(cells, 20, 7, 60, 17, 0x1F);
  Put(cells, 30, 8, "The cellshow sample", 0x1E);
  Put(cells, 22, 23, "Up/Down choose  Enter opens  Esc leaves", 0x13);
  return cells;
}

Cells ClosingPage() {
  Cells cells = Blank(cellshow::kScreenRows, 0x07);
  Put(cells, 26, 12, "Thank you for watching.", 0x0F);
  Put(cells, 24, 14, "Press Enter to return to the shell.", 0x07);
  return cells;
}

ItemRecord MenuItem(const std::string& label, uint8_t row, ItemAction action) {
  ItemRecord item;
  // Both labels have one character on each side of the text, spaces here and \x10 and \x11 when
  // selected, so the text stays in place as the selection moves.
  item.SetLabelNormal("|07|B1 " + label + " ");
  item.SetLabelSelected("|14|B4\x10" + label + "\x11");
  item.SetLabelCol(32);
  item.SetLabelRow(row);
  item.SetAction(action);
  return item;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make-sample OUTPUT\n");
    return 2;
  }
  DataFileBuilder b;
  // A reference, so that changes made through it land in b itself; a copy would lose them.
  auto& config = b.config();
  config.SetIdleRelease(1);
  config.SetFadeDelay(8);
  config.SetScrollDelay(25);
  config.SetWindowTop(3);
  config.SetTitle1Pos(4, 1);
  config.SetTitle2Pos(50, 2);
  config.SetBarPos(30, cellshow::kScreenRows);
  config.SetBarLength(20);
  config.SetBarFilled("|11\xDB");
  config.SetBarEmpty("|03\xB0");

  ItemRecord intro;
  intro.SetFramed(1);
  intro.SetScrollIn(1);
  intro.SetFadeOnClose(1);
  intro.SetTitle1("|11\xB5 |15Welcome|11 to |14cellshow |11\xC6");
  intro.SetTitle2("|03a sample in code");
  config.SetIntroScreen(intro);
  ItemRecord closing;
  config.SetClosingScreen(closing);

  // The setters take what AddPicture returns, so each picture is added first.
  b.SetFrame(b.AddPicture(Frame()));
  b.SetIntro(b.AddPicture(IntroPage()));
  b.SetClosing(b.AddPicture(ClosingPage()));

  MenuRecord main_menu;
  main_menu.SetNumber(1);
  main_menu.SetParent(1);
  main_menu.SetFadeOnSelect(1);
  // The background, items and page below are all attached through this value, so the menu has to
  // be added before them.
  const int menu = b.AddMenu(main_menu);
  b.SetBackground(menu, b.AddPicture(Background()));
  ItemRecord page = MenuItem("Read the intro again", 11, ItemAction::kShowPage);
  page.SetFramed(1);
  page.SetTitle1("|11\xB5 |15The intro|11 \xC6");
  page.SetTitle2("|03framed, no scroll-in");
  const int page_item = b.AddItem(menu, page);
  b.SetPage(menu, page_item, b.AddPicture(IntroPage()));
  // Padded with four spaces to the 20 characters of the other label, so that both selection bars
  // are equally wide.
  b.AddItem(menu, MenuItem("Leave the sample    ", 13, ItemAction::kQuit));

  const auto bytes = b.Build();
  // Binary mode, since newline translation would change the bytes of the data file.
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "make-sample: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
