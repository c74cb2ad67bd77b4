// Which front end the real player and the real tool play in: the terminal
// when they have one, even with a display; a window when there is a display
// and no terminal, or when CELLSHOW_FRONTEND or --window asks; one line on
// standard error when what was asked for is not there.

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "pixels/screen_picture.h"
#include "platform/program_exit.h"
#include "tests/e2e/player_fixture.h"
#include "tests/e2e/x_session.h"

namespace cellshow::e2e {
namespace {

namespace fs = std::filesystem;

Cells Picture() {
  Cells cells = BlankCells(kScreenRows, 0x1E);
  PutText(cells, 10, 5, "Which front end?", 0x4F);
  return cells;
}

class WindowChoiceTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(Started(x_)); }
  XServer x_{1600, 900};
};

TEST_F(WindowChoiceTest, APlayerWithATerminalPlaysThereEvenWithADisplay) {
  ShowDir show(IntroOnlyShow(Picture(), 0, 0));
  PtyOptions options = show.Options(true);
  options.env.push_back("DISPLAY=" + x_.name());
  PtySession session(options);
  ASSERT_TRUE(session.WaitForText("Which front end?"));
  EXPECT_EQ(ShownWindowOf(x_, session.pid()), 0u) << "a window opened beside the terminal";
  session.Send(kEnter);
  const ExitResult end = session.WaitExit();
  ASSERT_TRUE(end.exited) << end.Describe();
  EXPECT_EQ(end.status, 0);
}

TEST_F(WindowChoiceTest, CellshowFrontendWindowOpensAWindowFromATerminal) {
  ShowDir show(IntroOnlyShow(Picture(), 0, 0));
  PtyOptions options = show.Options(true);
  options.env.push_back("DISPLAY=" + x_.name());
  options.env.push_back("SDL_RENDER_DRIVER=software");
  options.env.push_back("CELLSHOW_FRONTEND=window");
  PtySession session(options);
  const auto deadline = std::chrono::steady_clock::now() + kDefaultWait;
  while (ShownWindowOf(x_, session.pid()) == 0 && std::chrono::steady_clock::now() < deadline) {
    session.Pump(milliseconds(10));
  }
  ASSERT_NE(ShownWindowOf(x_, session.pid()), 0u) << "no window";
  session.Pump(milliseconds(200));
  EXPECT_FALSE(session.screen().Find("Which front end?")) << "the terminal was drawn in too";
  session.Signal(SIGTERM);
  const ExitResult end = session.WaitExit();
  ASSERT_TRUE(end.exited) << end.Describe();
  EXPECT_EQ(end.status, 128 + SIGTERM);
}

// Asked for what is not there, or for what is not a front end: one line on
// standard error, status 1, and no window.
TEST_F(WindowChoiceTest, WhatCannotBeHadIsSaidInOneLine) {
  ShowDir show(IntroOnlyShow(Picture(), 0, 0));
  struct Case {
    std::vector<std::string> env;
    bool with_display;
    const char* said;
  };
  const Case cases[] = {
      {{"CELLSHOW_FRONTEND=terminal"}, true, "not a terminal"},
      {{"CELLSHOW_FRONTEND=window"}, false, "no display"},
      {{"CELLSHOW_FRONTEND=screen"}, true, "CELLSHOW_FRONTEND"},
      {{"CELLSHOW_WINDOW=aspect,huge"}, true, "'huge' is not a window option"},
      {{"DISPLAY=:999"}, true, "cannot open a window"},
      // Started with neither a terminal nor a display: both are named.
      {{"CELLSHOW_WINDOW="}, false, "neither a terminal nor a display"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.env[0]);
    WindowedOptions options;
    options.argv = {show.program.string()};
    options.cwd = show.dir.path();
    options.env = c.env;
    options.with_display = c.with_display;
    WindowedProgram player(x_, options);
    const ExitResult end = player.WaitExit();
    ASSERT_TRUE(end.exited) << end.Describe();
    EXPECT_EQ(end.status, 1);
    const std::string err = player.Errors();
    EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
    EXPECT_NE(err.find(c.said), std::string::npos) << err;
    EXPECT_EQ(player.Output(), "");
  }
}

// The tool in a terminal, asked for a window: the picture as the player
// shows a page, pixel for pixel; the window holds it after Esc until a key.
TEST_F(WindowChoiceTest, CellshowViewAndPlayOpenAWindowWhenAsked) {
  testing::ScratchDir dir;
  const Cells cells = Picture();
  testing::WriteFile(dir / "pic.bin", cells);
  PcState state;
  std::copy(cells.begin(), cells.end(), state.text.begin());
  state.cursor_shape |= kCursorOffBit;  // the viewer hides it
  const pixels::Picture want = Scaled(pixels::RenderScreen(state, 0), 2);
  WindowedOptions options;
  options.argv = {CELLSHOW_TOOL, "view", "--window", "pic.bin"};
  options.cwd = dir.path();
  {
    WindowedProgram view(x_, options);
    ASSERT_TRUE(view.WaitForWindow());
    ASSERT_TRUE(WaitForPicture(view, {want}, "the picture"));
    view.Key(XK_Escape);
    std::this_thread::sleep_for(milliseconds(200));
    ASSERT_TRUE(view.Running());
    view.Key(XK_space);
    const ExitResult end = view.WaitExit();
    ASSERT_TRUE(end.exited) << end.Describe();
    EXPECT_EQ(end.status, 0) << view.Errors();
  }
  ShowDir show(IntroOnlyShow(cells, 0, 0));
  options.argv = {CELLSHOW_TOOL, "play", "--window", (show.dir / "SHOW.DAT").string()};
  WindowedProgram play(x_, options);
  ASSERT_TRUE(play.WaitForWindow());
  ASSERT_TRUE(WaitForPicture(play, {want}, "the intro"));
  play.CloseWindow();
  EXPECT_EQ(play.WaitExit().status, kCtrlBreakStatus);
}

}  // namespace
}  // namespace cellshow::e2e
