// The real player's window as a desktop treats it, on an X server of the
// test's own, with and without a window manager: full screen toggled while
// the picture moves by itself, the window destroyed by another program and
// its connection lost, full screen with nobody to grant it, a screen smaller
// than the picture, and what the painter chosen without a render driver
// costs in threads and memory.

#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <chrono>
#include <functional>
#include <thread>

#include "authoring/datafile/data_file_builder.h"
#include "frontends/window/x11_watch.h"
#include "pixels/screen_picture.h"
#include "platform/program_exit.h"
#include "platform/scripted_frontend.h"
#include "tests/e2e/interrupt_fixture.h"
#include "tests/e2e/player_fixture.h"
#include "tests/e2e/x_session.h"
#include "tests/support/player_harness.h"

namespace cellshow::e2e {
namespace {

constexpr int kScreenWidth = 1600;
constexpr int kScreenHeight = 900;

// Cells that differ from row to row and column to column, none blinking.
Cells Busy(int rows, uint8_t attribute_base) {
  Cells cells = BlankCells(rows, 0x07);
  for (size_t i = 0; i < cells.size(); i += 2) {
    const size_t cell = i / 2;
    cells[i] = static_cast<uint8_t>(cell % 5 == 0 ? 0xB1 : 'A' + (cell * 7 + cell / 80) % 26);
    cells[i + 1] = static_cast<uint8_t>(attribute_base + (cell / 80) % 7);
  }
  return cells;
}

// One menu whose item scrolls a long page in, one row a frame, under a
// blinking cursor: the picture changes by itself for seconds.
std::vector<uint8_t> ScrollShow() {
  DataFileBuilder b;
  b.config().SetCursorVisible(1);
  b.config().SetScrollDelay(0);
  MenuRecord menu;
  menu.SetNumber(1);
  menu.SetParent(1);
  const int m = b.AddMenu(menu);
  b.SetBackground(m, b.AddPicture(Busy(kScreenRows, 0x17)));
  ItemRecord scroll = MenuLabel("Scroll in", 10, ItemAction::kShowPage);
  scroll.SetScrollIn(1);
  b.SetPage(m, b.AddItem(m, scroll), b.AddPicture(Busy(400, 0x20)));
  return b.Build();
}

// The state the player shows first of `data` (no key pressed).
PcState FirstState(const std::vector<uint8_t>& data) {
  testing::Harness harness(data);
  try {
    harness.Play();
  } catch (const ScriptExhausted&) {
  }
  EXPECT_FALSE(harness.frontend.frames().empty());
  if (harness.frontend.frames().empty()) return PcState{};
  return harness.frontend.frames().back();
}

WindowedOptions Options(const ShowDir& show, std::vector<std::string> env = {}) {
  WindowedOptions options;
  options.argv = {show.program.string()};
  options.cwd = show.dir.path();
  options.env = std::move(env);
  return options;
}

// `picture` in a black drawable of `size`, at `rect`, each drawable pixel
// the picture pixel under its centre.
pixels::Picture Placed(const pixels::Picture& picture, int width, int height, int left, int top,
                       int rect_width, int rect_height) {
  pixels::Picture whole;
  whole.Resize(width, height, pixels::PixelFormat::kRgb24);
  std::fill(whole.pixels.begin(), whole.pixels.end(), 0);
  for (int y = 0; y < rect_height; ++y) {
    const int source_y = (2 * y + 1) * picture.height / (2 * rect_height);
    for (int x = 0; x < rect_width; ++x) {
      const int source_x = (2 * x + 1) * picture.width / (2 * rect_width);
      std::copy_n(picture.Row(source_y) + static_cast<size_t>(source_x) * 3, 3,
                  whole.Row(top + y) + static_cast<size_t>(left + x) * 3);
    }
  }
  return whole;
}

// Where the window's top-left corner is on the screen.
std::pair<int, int> ScreenPosition(XServer& x, Window window) {
  int left = 0;
  int top = 0;
  Window child = 0;
  XTranslateCoordinates(x.display(), window, DefaultRootWindow(x.display()), 0, 0, &left, &top,
                        &child);
  return {left, top};
}

std::string Line(const char* text) { return std::string(text) + "\n"; }

class WindowDesktopTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { ASSERT_TRUE(Started(x_)); }
  XServer x_{kScreenWidth, kScreenHeight, /*window_manager=*/GetParam()};
};

// Full screen and back, again and again, while a page scrolls in and the
// cursor blinks: the window keeps drawing (a surface gone stale with the
// size change is taken again), and the run goes on until it is closed.
TEST_P(WindowDesktopTest, AltEnterWhileThePictureMovesKeepsTheWindow) {
  for (const char* painter : {"", "software"}) {
    SCOPED_TRACE(*painter ? "CELLSHOW_WINDOW=software" : "the default painter");
    ShowDir show(ScrollShow());
    WindowedProgram player(x_, Options(show, {std::string("CELLSHOW_WINDOW=") + painter}));
    ASSERT_TRUE(player.WaitForWindow());
    player.Key(XK_Return);  // the scroll-in starts
    for (int toggle = 0; toggle < 6; ++toggle) {
      player.Key(XK_Return, {XK_Alt_L});
      std::this_thread::sleep_for(std::chrono::milliseconds(120));
      ASSERT_TRUE(player.Running()) << "after " << toggle + 1 << " toggles: " << player.Errors();
    }
    player.CloseWindow();
    const ExitResult end = player.WaitExit();
    ASSERT_TRUE(end.exited) << end.Describe();
    EXPECT_EQ(end.status, kCtrlBreakStatus) << player.Errors();
    EXPECT_EQ(player.Errors(), "");
  }
}

// Another program destroys the window, or has the server close the player's
// connection (xkill): the run ends as on a lost terminal, with the hang-up's
// status and one plain line.
TEST_P(WindowDesktopTest, TheWindowTakenAwayEndsTheRunAsAHangUp) {
  struct Case {
    const char* what;
    void (WindowedProgram::*take_away)();
    const char* line;
  };
  const Case cases[] = {
      {"destroyed", &WindowedProgram::DestroyWindow, window::kWindowDestroyedLine},
      {"its connection closed", &WindowedProgram::KillConnection, window::kDisplayLostLine},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ShowDir show(ScrollShow());
    WindowedProgram player(x_, Options(show));
    ASSERT_TRUE(player.WaitForWindow());
    player.Key(XK_Return);  // while the page scrolls in
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    (player.*c.take_away)();
    const ExitResult end = player.WaitExit();
    ASSERT_TRUE(end.exited) << end.Describe() << "\n" << player.Errors();
    EXPECT_EQ(end.status, 128 + SIGHUP);
    EXPECT_EQ(player.Errors(), Line(c.line));
  }
}

// Full screen asked for from the start: with a window manager it grants it;
// without one the window covers the screen itself. Either way the picture
// takes the largest whole scale the screen holds, and Alt+Enter gives the
// window back its size.
// Whether `holds` comes true within two seconds.
bool WaitFor(const std::function<bool()>& holds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (!holds()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

TEST_P(WindowDesktopTest, FullScreenCoversTheScreenWithOrWithoutAManager) {
  const std::vector<uint8_t> data = IntroOnlyShow(Busy(kScreenRows, 0x17), 0, 0);
  ShowDir show(data);
  WindowedProgram player(x_, Options(show, {"CELLSHOW_WINDOW=fullscreen"}));
  ASSERT_TRUE(player.WaitForWindow());
  const pixels::Picture picture = pixels::RenderScreen(FirstState(data), 0);
  const pixels::Picture covering = Placed(picture, kScreenWidth, kScreenHeight, 80, 50, 1440, 800);
  ASSERT_TRUE(WaitForPicture(player, {covering}, "the intro over the whole screen"));
  EXPECT_EQ(ScreenPosition(x_, ShownWindowOf(x_, player.pid())), std::make_pair(0, 0));
  // The pointer hides over the picture until the mouse is used, and again
  // at a key.
  player.MovePointer(700, 300);
  EXPECT_TRUE(WaitFor([&] { return player.PointerShows(); })) << "hidden after the mouse moved";
  player.Key(XK_Shift_L);
  EXPECT_TRUE(WaitFor([&] { return !player.PointerShows(); })) << "shown after a key";
  player.MovePointer(710, 310);
  EXPECT_TRUE(WaitFor([&] { return player.PointerShows(); })) << "hidden after the mouse moved";
  player.Key(XK_Return, {XK_Alt_L});
  ASSERT_TRUE(WaitForPicture(player, {Scaled(picture, 2)}, "the intro in its window again"));
  player.CloseWindow();
  EXPECT_EQ(player.WaitExit().status, kCtrlBreakStatus) << player.Errors();
}

// The X server itself goes (it crashed, the session ended).
TEST(WindowLossTest, TheServerGoneEndsTheRunAsAHangUp) {
  XServer x(kScreenWidth, kScreenHeight);
  ASSERT_TRUE(Started(x));
  ShowDir show(ScrollShow());
  WindowedProgram player(x, Options(show));
  ASSERT_TRUE(player.WaitForWindow());
  player.Key(XK_Return);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  x.Kill();
  const ExitResult end = player.WaitExit();
  ASSERT_TRUE(end.exited) << end.Describe() << "\n" << player.Errors();
  EXPECT_EQ(end.status, 128 + SIGHUP);
  EXPECT_EQ(player.Errors(), Line(window::kDisplayLostLine));
}

// A screen smaller than the picture (640 x 480): the window fits on it, the
// picture shrunk with its shape kept; full screen shows all of it.
TEST_P(WindowDesktopTest, OnASmallScreenThePictureShrinksToFit) {
  XServer small(640, 480, /*window_manager=*/GetParam());
  ASSERT_TRUE(Started(small));
  const std::vector<uint8_t> data = IntroOnlyShow(Busy(kScreenRows, 0x17), 0, 0);
  ShowDir show(data);
  WindowedProgram player(small, Options(show));
  ASSERT_TRUE(player.WaitForWindow());
  const pixels::Picture picture = pixels::RenderScreen(FirstState(data), 0);
  // 640 x 480 less room for a frame: 624 x 432, which holds 624 x 346; the
  // picture's shape in that is 622 x 346.
  ASSERT_TRUE(WaitForPicture(player, {Placed(picture, 624, 346, 1, 0, 622, 346)},
                             "the intro, shrunk"));
  const auto [left, top] = ScreenPosition(small, ShownWindowOf(small, player.pid()));
  EXPECT_GE(left, 0);
  EXPECT_GE(top, 0);
  EXPECT_LE(left + player.Width(), 640);
  EXPECT_LE(top + player.Height(), 480);
  player.Key(XK_Return, {XK_Alt_L});
  ASSERT_TRUE(WaitForPicture(player, {Placed(picture, 640, 480, 0, 62, 640, 355)},
                             "the intro in full screen"));
  player.CloseWindow();
  EXPECT_EQ(player.WaitExit().status, kCtrlBreakStatus) << player.Errors();
}

// (Values, not Bool: Xlib's headers make Bool a macro.)
INSTANTIATE_TEST_SUITE_P(Desktop, WindowDesktopTest, ::testing::Values(false, true),
                         [](const auto& p) {
                           return std::string(p.param ? "WithWindowManager" : "Bare");
                         });

// The painter chosen when nothing names a render driver, on a server with
// no GPU (Xvfb), against the surface painter asked for: the threads and the
// memory the player keeps once its first picture is up. No software OpenGL
// driver is kept: none of its threads run.
struct Kept {
  int threads = 0;
  long rss_kb = 0;
  int renderer_threads = 0;  // Mesa's llvmpipe threads
};

Kept KeptBy(pid_t pid) {
  Kept kept;
  const std::filesystem::path proc = "/proc/" + std::to_string(pid);
  for (const auto& task : std::filesystem::directory_iterator(proc / "task")) {
    ++kept.threads;
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    if (name.find("llvmpipe") != std::string::npos) ++kept.renderer_threads;
  }
  std::ifstream status(proc / "status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmRSS:")) std::istringstream(line.substr(6)) >> kept.rss_kb;
  }
  return kept;
}

TEST(WindowPainterTest, WithoutAGpuNoSoftwareOpenGlIsKept) {
  XServer x(kScreenWidth, kScreenHeight);
  ASSERT_TRUE(Started(x));
  const std::vector<uint8_t> data = IntroOnlyShow(Busy(kScreenRows, 0x17), 0, 0);
  ShowDir show(data);
  const pixels::Picture picture = Scaled(pixels::RenderScreen(FirstState(data), 0), 2);
  struct Case {
    const char* name;
    std::vector<std::string> env;
  };
  const Case cases[] = {{"auto", {"SDL_RENDER_DRIVER="}}, {"surface", {"CELLSHOW_WINDOW=software"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WindowedProgram player(x, Options(show, c.env));
    ASSERT_TRUE(player.WaitForWindow());
    ASSERT_TRUE(WaitForPicture(player, {picture}, "the intro"));
    const Kept kept = KeptBy(player.pid());
    ReportFigure(std::string("WindowPainter_") + c.name + "_threads", std::to_string(kept.threads));
    ReportFigure(std::string("WindowPainter_") + c.name + "_rss_kb", std::to_string(kept.rss_kb));
    EXPECT_EQ(kept.renderer_threads, 0) << kept.threads << " threads";
    player.CloseWindow();
    EXPECT_EQ(player.WaitExit().status, kCtrlBreakStatus) << player.Errors();
  }
}

}  // namespace
}  // namespace cellshow::e2e
