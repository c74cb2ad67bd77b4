/*
 * Builds a small menu show in memory and drives a player to four spots in it, so that tests can
 * interrupt it there. The builder and the places depend on each other: labels, item order, text
 * columns and colours set while building are what the helpers look for on the terminal's screen.
 * Each place starts from a fresh player, sends keys and waits for the screen to prove arrival. The
 * remaining functions measure and report how the player ended.
 */
#include "tests/e2e/interrupt_fixture.h"

#include <cstdio>
#include <cstdlib>

#include "authoring/datafile/data_file_builder.h"
#include "tests/e2e/process_probe.h"

namespace cellshow::e2e {
namespace {

// The row of a page's one line of text.
constexpr int kPageTextRow = 12;

Cells Screen(const std::string& text, uint8_t attr) {
  Cells cells = BlankCells(kScreenRows, 0x07);
  PutText(cells, 30, kPageTextRow, text, attr);
  return cells;
}

Cells ScrollPage() {
  Cells cells = BlankCells(kScrollPageRows, 0x07);
  // Rows count from 1 and each line names its own row, so the top line of the screen tells how far
  // the scroll has come.
  for (int row = 1; row <= kScrollPageRows; ++row) {
    PutText(cells, 3, row, "Line " + std::to_string(row) + " ", 0x0A);
  }
  return cells;
}

// The first page row the screen shows at its top, 0 if none.
int TopLine(const VtermScreen& screen) {
  const std::string row = screen.RowText(0, 20);
  if (row.rfind("  Line ", 0) != 0) return 0;
  return std::atoi(row.c_str() + 7);
}

::testing::AssertionResult Select(PtySession& session, int downs, const std::string& label) {
  auto shown = session.WaitForText(">Open page<");
  if (!shown) return shown;
  // The first item must be selected at the start, as the wait above ensures; the count is then the
  // item's distance from it.
  for (int i = 0; i < downs; ++i) session.Send(kDown);
  return session.WaitForText(">" + label + "<");
}

// The red component of the first letter of `text` on screen; -1 if absent.
int RedOf(const VtermScreen& screen, const std::string& text) {
  CursorPos at;
  if (!screen.Find(text, &at)) return -1;
  return screen.CellAt(at.row, at.col).fg.rgb.red;
}

}  // namespace

std::vector<uint8_t> InterruptShow(uint8_t idle_release) {
  DataFileBuilder b;
  b.config().SetCursorVisible(0);
  b.config().SetIdleRelease(idle_release);
  b.config().SetScrollDelay(kSlowDelayMs);
  b.config().SetFadeDelay(kSlowDelayMs);
  MenuRecord menu;
  menu.SetNumber(1);
  menu.SetParent(1);
  const int m = b.AddMenu(menu);
  Cells background = BlankCells(kScreenRows, 0x17);
  PutText(background, 30, 5, "MENU SCREEN", 0x1E);
  b.SetBackground(m, b.AddPicture(background));
  // The order of the items matters: Places() reaches them by 0, 1 and 2 presses of Down.
  const int page = b.AddItem(m, MenuLabel("Open page", 10, ItemAction::kShowPage));
  b.SetPage(m, page, b.AddPicture(Screen("PAGE SCREEN", 0x0F)));
  ItemRecord scroll = MenuLabel("Scroll page", 11, ItemAction::kShowPage);
  scroll.SetScrollIn(1);
  b.SetPage(m, b.AddItem(m, scroll), b.AddPicture(ScrollPage()));
  ItemRecord fade = MenuLabel("Fade page", 12, ItemAction::kShowPage);
  fade.SetFadeOnClose(1);
  b.SetPage(m, b.AddItem(m, fade), b.AddPicture(Screen("FADING PAGE", 0x0F)));
  b.AddItem(m, MenuLabel("Quit", 13, ItemAction::kQuit));
  return b.Build();
}

const std::vector<Place>& Places() {
  // Built on the first call, so callers may ask for it even during static initialization.
  static const std::vector<Place> places = {
      {"Menu", [](PtySession& s) { return s.WaitForText(">Open page<"); }, "MENU SCREEN", kScreenRows},
      {"Page",
       [](PtySession& s) {
         auto selected = Select(s, 0, "Open page");
         if (!selected) return selected;
         s.Send(kEnter);
         return s.WaitForText("PAGE SCREEN");
       },
       "PAGE SCREEN", kPageTextRow},
      {"ScrollIn",
       [](PtySession& s) {
         auto selected = Select(s, 1, "Scroll page");
         if (!selected) return selected;
         s.Send(kEnter);
         return s.WaitUntil([](const VtermScreen& v) { return TopLine(v) >= 3; },
                            "the scroll-in under way (Line 3 at the top)");
       },
       "Line ", kScreenRows},
      {"Fade",
       [](PtySession& s) {
         auto selected = Select(s, 2, "Fade page");
         if (!selected) return selected;
         s.Send(kEnter);
         // The page's text is white, so full brightness reads 255. Closing it only then makes the
         // later drop in red the fade-out's.
         auto full = s.WaitUntil([](const VtermScreen& v) { return RedOf(v, "FADING") == 255; },
                                 "the fading page at full brightness");
         if (!full) return full;
         s.Send(kEnter);
         return s.WaitUntil(
             [](const VtermScreen& v) {
               // Above 0 rules out both black and the -1 of absent text; 128 is half of 255.
               const int red = RedOf(v, "FADING");
               return red > 0 && red <= 128;
             },
             "the fade half way", milliseconds(8000));
       },
       "FADING PAGE", kPageTextRow, "MENU SCREEN", kScreenRows},
  };
  return places;
}

long long MillisecondsSince(std::chrono::steady_clock::time_point since, const ExitResult& result) {
  // Counts to the recorded end, not to now, and drops fractions: 1000.9 ms gives 1000.
  return std::chrono::duration_cast<milliseconds>(result.ended_at - since).count();
}

::testing::AssertionResult NothingLeftBehind(pid_t session) {
  const std::vector<pid_t> left = SessionMembers(session);
  if (left.empty()) return ::testing::AssertionSuccess();
  auto failure = ::testing::AssertionFailure() << "processes left in the player's session:";
  for (const pid_t pid : left) failure << " " << pid;
  return failure;
}

void ReportFigure(const std::string& name, const std::string& value) {
  ::testing::Test::RecordProperty(name, value);
  std::printf("[ figure   ] %s = %s\n", name.c_str(), value.c_str());
}

}  // namespace cellshow::e2e
