// Ways out that the presentation did not plan: Ctrl-C typed at a menu or a
// page, and signals sent from outside. Each ends the player promptly and gives
// the terminal back with the last picture still on it.

#include <gtest/gtest.h>
#include <signal.h>

#include <ostream>
#include <string>

#include "authoring/data_file_builder.h"
#include "tests/e2e/player_fixture.h"

namespace cellshow::e2e {
namespace {

ItemRecord Label(const std::string& text, uint8_t row, ItemAction action) {
  ItemRecord item;
  item.SetLabelNormal("|07 " + text + " ");
  item.SetLabelSelected("|15|B1>" + text + "<");
  item.SetLabelCol(30);
  item.SetLabelRow(row);
  item.SetAction(action);
  return item;
}

// One menu over a background, a page behind its first item; the cursor is
// hidden for the whole run, so the terminal's must come back on its own.
std::vector<uint8_t> MenuAndPage() {
  DataFileBuilder b;
  b.config().SetCursorVisible(0);
  MenuRecord menu;
  menu.SetNumber(1);
  menu.SetParent(1);
  const int m = b.AddMenu(menu);
  Cells background = BlankCells(kPcRows, 0x17);
  PutText(background, 30, 5, "MENU SCREEN", 0x1E);
  b.SetBackground(m, b.AddPicture(background));
  const int page = b.AddItem(m, Label("Open page", 10, ItemAction::kShowPage));
  Cells text = BlankCells(kPcRows, 0x07);
  PutText(text, 30, 12, "PAGE SCREEN", 0x0F);
  b.SetPage(m, page, b.AddPicture(text));
  b.AddItem(m, Label("Quit", 12, ItemAction::kQuit));
  return b.Build();
}

struct Place {
  const char* name;
  std::string_view keys;  // from the first menu to the place
  const char* shows;
};
// Names the case in test listings.
void PrintTo(const Place& c, std::ostream* out) { *out << c.name; }

const Place kPlaces[] = {
    {"Menu", "", "MENU SCREEN"},
    {"Page", kEnter, "PAGE SCREEN"},
};

// Brings the player to `place` and returns once its picture is on screen.
::testing::AssertionResult GoTo(PtySession& session, const Place& place) {
  auto shown = session.WaitForText(">Open page<");
  if (!shown) return shown;
  session.Send(place.keys);
  return session.WaitForText(place.shows);
}

class CtrlCTest : public ::testing::TestWithParam<Place> {};

TEST_P(CtrlCTest, EndsWithCaretCAndStatus255) {
  ShowDir show(MenuAndPage());
  PtySession session(show.Options(true));
  ASSERT_TRUE(GoTo(session, GetParam()));
  EXPECT_FALSE(session.screen().cursor_visible()) << "the presentation hides the cursor";
  session.Send(kCtrlC);
  const ExitResult result = session.WaitExit();
  ASSERT_TRUE(result.ended) << result.Describe();
  EXPECT_TRUE(result.exited) << result.Describe();
  EXPECT_EQ(result.status, 255);
  const VtermScreen& screen = session.screen();
  CursorPos at;
  ASSERT_TRUE(screen.Find("^C", &at)) << screen.Dump();
  // Then a line break: the cursor at the start of the next row.
  EXPECT_EQ(screen.Cursor(), (CursorPos{at.row + 1, 0})) << screen.Dump();
  EXPECT_TRUE(screen.Find(GetParam().shows)) << "the last picture is gone\n" << screen.Dump();
  EXPECT_TRUE(TerminalRestored(session));
}

INSTANTIATE_TEST_SUITE_P(Places, CtrlCTest, ::testing::ValuesIn(kPlaces),
                         [](const auto& test) { return std::string(test.param.name); });

struct SignalCase {
  const char* name;
  int signal;
  Place place;
};
// Names the case in test listings.
void PrintTo(const SignalCase& c, std::ostream* out) { *out << c.name; }

const SignalCase kSignals[] = {
    {"TermAtMenu", SIGTERM, kPlaces[0]},
    {"HupAtMenu", SIGHUP, kPlaces[0]},
    {"IntAtMenu", SIGINT, kPlaces[0]},
    {"TermAtPage", SIGTERM, kPlaces[1]},
};

class SignalTest : public ::testing::TestWithParam<SignalCase> {};

TEST_P(SignalTest, EndsPromptlyWithTheTerminalRestored) {
  const SignalCase& c = GetParam();
  ShowDir show(MenuAndPage());
  PtySession session(show.Options(true));
  ASSERT_TRUE(GoTo(session, c.place));
  session.Signal(c.signal);
  const ExitResult result = session.WaitExit(milliseconds(2000));
  ASSERT_TRUE(result.ended) << "still running 2 s after signal " << c.signal;
  // The front end ends the way a shell reports a program that a signal
  // stopped: status 128 + the signal's number.
  EXPECT_TRUE(result.exited) << result.Describe();
  EXPECT_EQ(result.status, 128 + c.signal) << result.Describe();
  EXPECT_TRUE(session.screen().Find(c.place.shows)) << "the last picture is gone\n"
                                                    << session.screen().Dump();
  EXPECT_TRUE(TerminalRestored(session));
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalTest, ::testing::ValuesIn(kSignals),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace cellshow::e2e
