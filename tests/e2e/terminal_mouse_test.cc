// The mouse in a real terminal session: off unless CELLSHOW_MOUSE=on, so
// that the terminal's own selection keeps working; with it on, the SGR
// reports the terminal sends for a click, the wheel and the right button
// reach the presentation as the keys they stand for, and the reporting is
// switched off again on every way out.

#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "authoring/datafile/data_file_builder.h"
#include "tests/e2e/interrupt_fixture.h"
#include "tests/e2e/player_fixture.h"
#include "tests/e2e/process_probe.h"

namespace cellshow::e2e {
namespace {

constexpr std::string_view kReportsOn = "\x1b[?1000h\x1b[?1006h";
constexpr std::string_view kReportsOff = "\x1b[?1006l\x1b[?1000l";
constexpr int kLabelColumn = 30;  // 1-based, as the terminal counts

ItemRecord Label(const std::string& text, uint8_t row, ItemAction action) {
  ItemRecord item;
  item.SetLabelNormal("|07 " + text + " ");
  item.SetLabelSelected("|15|B1>" + text + "<");
  item.SetLabelCol(kLabelColumn);
  item.SetLabelRow(row);
  item.SetAction(action);
  return item;
}

Cells Page() {
  Cells cells = BlankCells(60, 0x07);
  for (int row = 1; row <= 60; ++row) PutText(cells, 2, row, "Page row " + std::to_string(row), 0x0A);
  return cells;
}

// A menu of four: two pages, a spare label and Quit (rows 10-13).
std::vector<uint8_t> Show() {
  DataFileBuilder b;
  MenuRecord menu;
  menu.SetNumber(1);
  menu.SetParent(1);
  const int m = b.AddMenu(menu);
  b.SetBackground(m, b.AddPicture(BlankCells(kScreenRows, 0x17)));
  b.SetPage(m, b.AddItem(m, Label("First page", 10, ItemAction::kShowPage)), b.AddPicture(Page()));
  b.SetPage(m, b.AddItem(m, Label("Second page", 11, ItemAction::kShowPage)),
            b.AddPicture(Page()));
  b.SetPage(m, b.AddItem(m, Label("Third page", 12, ItemAction::kShowPage)),
            b.AddPicture(Page()));
  b.AddItem(m, Label("Quit", 13, ItemAction::kQuit));
  return b.Build();
}

// What the terminal sends for a press of `button` at a 1-based cell.
std::string Press(int button, int column, int row) {
  return "\x1b[<" + std::to_string(button) + ";" + std::to_string(column) + ";" +
         std::to_string(row) + "M";
}
std::string Click(int column, int row) {
  return Press(0, column, row) + "\x1b[<0;" + std::to_string(column) + ";" +
         std::to_string(row) + "m";
}

// The number of the page row at the top of the screen; 0 for none.
int TopPageRow(const VtermScreen& screen) {
  const std::string row = VisibleRow(screen, 0);
  const size_t at = row.find("Page row ");
  return at == std::string::npos ? 0 : std::atoi(row.c_str() + at + 9);
}

PtyOptions WithMouse(const ShowDir& show, const char* setting) {
  PtyOptions options = show.Options(/*truecolor=*/true);
  if (setting != nullptr) options.env.push_back(std::string("CELLSHOW_MOUSE=") + setting);
  return options;
}

TEST(TerminalMouseTest, ClicksTheWheelAndTheRightButtonAreTheKeysAndTheModesGoBack) {
  ShowDir show(Show());
  PtySession session(WithMouse(show, "on"));
  ASSERT_TRUE(session.WaitForText(">First page<"));
  ASSERT_TRUE(session.WaitQuiet(milliseconds(200)));
  EXPECT_NE(session.raw().find(kReportsOn), std::string::npos) << "reporting asked for";
  // The highlight is seen moving once; then a click on a label walks it there.
  session.Send("\x1b[B");
  ASSERT_TRUE(session.WaitForText(">Second page<"));
  session.Send(Click(kLabelColumn + 3, 12));
  ASSERT_TRUE(session.WaitForText(">Third page<"));
  // A click on the highlighted label chooses it.
  session.Send(Click(kLabelColumn + 3, 12));
  ASSERT_TRUE(session.WaitForText("Page row 1"));
  // The wheel: a notch a row, with Shift a windowful.
  session.Send(Press(65, 40, 12));
  ASSERT_TRUE(session.WaitUntil([](const VtermScreen& s) { return TopPageRow(s) == 2; },
                                "the page a row down"));
  session.Send(Press(69, 40, 12));
  ASSERT_TRUE(session.WaitUntil([](const VtermScreen& s) { return TopPageRow(s) > 20; },
                                "the page a windowful down"));
  // The right button is Esc: back at the menu, where Quit ends the run.
  session.Send(Press(2, 40, 12));
  ASSERT_TRUE(session.WaitForText(">Third page<"));
  session.Send("\x1b[B");
  ASSERT_TRUE(session.WaitForText(">Quit<"));
  session.Send(Click(kLabelColumn + 2, 13));
  const ExitResult result = session.WaitExit();
  ASSERT_TRUE(result.exited) << result.Describe();
  EXPECT_EQ(result.status, 0);
  const std::string& raw = session.raw();
  EXPECT_GT(raw.rfind(kReportsOff), raw.rfind(kReportsOn)) << "reporting switched off at the end";
}

TEST(TerminalMouseTest, ReportingIsSwitchedOffOnEveryWayOut) {
  const struct {
    const char* what;
    int signo;  // 0: Ctrl-C typed
  } cases[] = {{"Ctrl-C", 0}, {"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}, {"SIGQUIT", SIGQUIT}};
  for (const auto& c : cases) {
    ShowDir show(Show());
    PtySession session(WithMouse(show, "on"));
    ASSERT_TRUE(session.WaitForText(">First page<")) << c.what;
    ASSERT_TRUE(session.WaitQuiet(milliseconds(200))) << c.what;
    if (c.signo == 0) {
      session.Send("\x03");
    } else {
      session.Signal(c.signo);
    }
    session.WaitExit();
    const std::string& raw = session.raw();
    ASSERT_NE(raw.rfind(kReportsOn), std::string::npos) << c.what;
    EXPECT_GT(raw.rfind(kReportsOff), raw.rfind(kReportsOn)) << c.what;
  }
}

// A stop from outside gives the shell a terminal without reporting; the
// continue asks for it again.
TEST(TerminalMouseTest, AStopSwitchesReportingOffAndTheContinueOnAgain) {
  ShowDir show(Show());
  PtyOptions options = WithMouse(show, "on");
  options.job_control = true;
  PtySession session(options);
  ASSERT_TRUE(session.WaitForText(">First page<"));
  ASSERT_TRUE(session.WaitQuiet(milliseconds(200)));
  session.Signal(SIGTSTP);
  ASSERT_TRUE(WaitForState(session.pid(), 'T', kPromptly));
  ASSERT_TRUE(session.WaitQuiet(milliseconds(100)));
  EXPECT_GT(session.raw().rfind(kReportsOff), session.raw().rfind(kReportsOn));
  const size_t stopped_at = session.raw().size();
  session.Signal(SIGCONT);
  ASSERT_TRUE(session.WaitForText(">First page<"));
  ASSERT_TRUE(session.WaitQuiet(milliseconds(100)));
  EXPECT_GT(session.raw().rfind(kReportsOn), stopped_at);
  session.Send("\x1b[B");
  ASSERT_TRUE(session.WaitForText(">Second page<"));
  session.Send(Click(kLabelColumn + 3, 10));
  ASSERT_TRUE(session.WaitForText(">First page<")) << "clicks work after the continue";
  session.Send("\x03");
  session.WaitExit();
}

TEST(TerminalMouseTest, WithoutTheSettingTheMouseStaysTheTerminals) {
  for (const char* setting : {static_cast<const char*>(nullptr), "off", "1"}) {
    const std::string what = setting != nullptr ? setting : "unset";
    ShowDir show(Show());
    PtySession session(WithMouse(show, setting));
    ASSERT_TRUE(session.WaitForText(">First page<")) << what;
    ASSERT_TRUE(session.WaitQuiet(milliseconds(200))) << what;
    EXPECT_EQ(session.raw().find("\x1b[?1000h"), std::string::npos) << what;
    EXPECT_EQ(session.raw().find("\x1b[?1006h"), std::string::npos) << what;
    session.Send("\x03");
    session.WaitExit();
  }
}

}  // namespace
}  // namespace cellshow::e2e
