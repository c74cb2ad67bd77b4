// The real player in a real window: an X server of the test's own, keys
// through its test extension, and every picture the window shows compared,
// pixel for pixel, with the picture of pixels/ for the PC state that the
// same keys give on the scripted front end.

#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <thread>

#include "authoring/base/tool_error.h"
#include "authoring/datafile/data_file_builder.h"
#include "authoring/play_source.h"
#include "frontends/window/held_end.h"
#include "frontends/window/teletype.h"
#include "frontends/window/window_icon.h"
#include "pixels/screen_picture.h"
#include "platform/keys.h"
#include "platform/program_exit.h"
#include "platform/scripted_frontend.h"
#include "tests/e2e/player_fixture.h"
#include "tests/e2e/x_session.h"
#include "tests/support/player_harness.h"
#include "tests/support/png_image.h"
#include "tests/support/run_program.h"

namespace cellshow::e2e {
namespace {

// A screen of 1600 x 900: the window opens at twice the picture's size.
constexpr int kScreenWidth = 1600;
constexpr int kScreenHeight = 900;
constexpr int kScale = 2;
constexpr uint8_t kFadeDelayMs = 40;

struct ShowSettings {
  uint8_t cursor_visible = 0;
  uint8_t bright_back = 0;
};

ItemRecord Label(const std::string& text, uint8_t row, ItemAction action) {
  ItemRecord item;
  item.SetLabelNormal("|07 " + text + " ");
  item.SetLabelSelected("|15|B1>" + text + "<");
  item.SetLabelCol(30);
  item.SetLabelRow(row);
  item.SetAction(action);
  return item;
}

// Every character in every attribute somewhere: 16 rows of 16 cells, each
// cell's character and attribute from its place, with bit 7 in half of
// them (blinking, or bright backgrounds), and line-drawing characters whose
// ninth column repeats the eighth.
Cells IntroPicture() {
  Cells cells = BlankCells(kScreenRows, 0x07);
  PutText(cells, 3, 2, "Every character, every attribute", 0x0F);
  for (int r = 0; r < 16; ++r) {
    for (int k = 0; k < 16; ++k) {
      const size_t at = static_cast<size_t>(PcState::Offset(4 + k * 4, 4 + r));
      for (int i = 0; i < 3; ++i) {
        cells[at + 2 * i] = static_cast<uint8_t>(r * 16 + k + i * 0x40);
        cells[at + 2 * i + 1] = static_cast<uint8_t>(k * 16 + r);
      }
    }
  }
  return cells;
}

Cells Frame() {
  Cells cells = BlankCells(kScreenRows, 0x1F);
  for (int column = 1; column <= kScreenColumns; ++column) {
    PutText(cells, column, 3, "\xCD", 0x1B);
    PutText(cells, column, 24, "\xCD", 0x1B);
  }
  return cells;
}

Cells LongPage() {
  Cells cells = BlankCells(60, 0x07);
  for (int row = 1; row <= 60; ++row) {
    PutText(cells, 2, row, "Row " + std::to_string(row) + " \xB0\xB1\xB2\xDB", 0x0A);
  }
  return cells;
}

// An intro, one menu with a framed page, a page that fades out as it
// closes, and Quit.
std::vector<uint8_t> WindowShow(const ShowSettings& settings = {}) {
  DataFileBuilder b;
  ConfigRecord& c = b.config();
  c.SetCursorVisible(settings.cursor_visible);
  c.SetBrightBack(settings.bright_back);
  c.SetFadeDelay(kFadeDelayMs);
  c.SetWindowTop(4);
  c.SetTitle1Pos(3, 2);
  c.SetTitle2Pos(50, 2);
  c.SetBarPos(60, 25);
  c.SetBarLength(12);
  c.SetBarFilled("|14\xDB");
  c.SetBarEmpty("|08\xB0");
  b.SetIntro(b.AddPicture(IntroPicture()));
  b.SetFrame(b.AddPicture(Frame()));
  MenuRecord menu;
  menu.SetNumber(1);
  menu.SetParent(1);
  const int m = b.AddMenu(menu);
  Cells background = BlankCells(kScreenRows, 0x17);
  PutText(background, 30, 5, "MENU SCREEN \xC9\xCD\xBB", 0x1E);
  b.SetBackground(m, b.AddPicture(background));
  ItemRecord framed = Label("Framed page", 10, ItemAction::kShowPage);
  framed.SetFramed(1);
  framed.SetTitle1("|14First title");
  framed.SetTitle2("|11Second title");
  b.SetPage(m, b.AddItem(m, framed), b.AddPicture(LongPage()));
  ItemRecord fading = Label("Fading page", 11, ItemAction::kShowPage);
  fading.SetFadeOnClose(1);
  b.SetPage(m, b.AddItem(m, fading), b.AddPicture(IntroPicture()));
  b.AddItem(m, Label("Quit", 12, ItemAction::kQuit));
  return b.Build();
}

using Script = std::function<void(ScriptedFrontend&)>;

// The PC state the player shows after `keys`, on the scripted front end: the
// last frame when the run ends or waits for a key that the script lacks.
PcState StateAfter(const std::vector<uint8_t>& data, const Script& keys) {
  testing::Harness harness(data);
  keys(harness.frontend);
  try {
    harness.Play();
  } catch (const ScriptExhausted&) {
  }
  EXPECT_FALSE(harness.frontend.frames().empty());
  if (harness.frontend.frames().empty()) return PcState{};
  return harness.frontend.frames().back();
}

// The pictures the window may show of a state: one for each phase of the
// cursor and of blinking characters, at the window's scale.
std::vector<pixels::Picture> Looks(const PcState& state) {
  std::vector<pixels::Picture> looks;
  for (const uint32_t frame : {0u, 8u, 16u, 24u}) {
    pixels::Picture picture = Scaled(pixels::RenderScreen(state, frame), kScale);
    if (std::find(looks.begin(), looks.end(), picture) == looks.end()) {
      looks.push_back(std::move(picture));
    }
  }
  return looks;
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(Started(x_)); }

  WindowedOptions Options(const ShowDir& show) const {
    WindowedOptions options;
    options.argv = {show.program.string()};
    options.cwd = show.dir.path();
    return options;
  }

  XServer x_{kScreenWidth, kScreenHeight};
};

TEST_F(WindowTest, ShowsEveryScreenAsThePcDoesAndHoldsTheLastOne) {
  const std::vector<uint8_t> data = WindowShow();
  ShowDir show(data);
  WindowedProgram player(x_, Options(show));
  ASSERT_TRUE(player.WaitForWindow());
  EXPECT_EQ(player.Width(), 720 * kScale);
  EXPECT_EQ(player.Height(), 400 * kScale);
  // One class for every presentation's window, whatever its program is
  // called (the desktop entry names it), and the window's own icon.
  EXPECT_EQ(player.WindowClass(), "cellshow-player/cellshow-player");
  const std::vector<unsigned long> icon = player.Icon();
  const pixels::Picture want_icon = window::WindowIcon();
  ASSERT_EQ(icon.size(), 2 + static_cast<size_t>(want_icon.width) * want_icon.height);
  EXPECT_EQ(icon[0], static_cast<unsigned long>(want_icon.width));
  EXPECT_EQ(icon[1], static_cast<unsigned long>(want_icon.height));
  int wrong = 0;
  for (int y = 0; y < want_icon.height; ++y) {
    for (int x = 0; x < want_icon.width; ++x) {
      const uint8_t* p = want_icon.Row(y) + 4 * x;
      const unsigned long argb =
          static_cast<unsigned long>(p[3]) << 24 | p[0] << 16 | p[1] << 8 | p[2];
      const unsigned long got = icon[2 + static_cast<size_t>(y) * want_icon.width + x];
      if (got != argb && wrong++ == 0) {
        ADD_FAILURE() << "icon pixel (" << x << ", " << y << ") is " << std::hex << got << " for "
                      << argb;
      }
    }
  }
  EXPECT_EQ(wrong, 0) << "pixels of the icon differ";

  struct Step {
    const char* what;
    KeySym key;
    Script script;
  };
  const Step steps[] = {
      {"the intro", 0, [](ScriptedFrontend&) {}},
      {"the menu", XK_Return, [](ScriptedFrontend& f) { f.Key(key::kEnter); }},
      {"the framed page", XK_Return,
       [](ScriptedFrontend& f) { f.Key(key::kEnter).Key(key::kEnter); }},
      {"the framed page, a window down", XK_Next,
       [](ScriptedFrontend& f) { f.Key(key::kEnter).Key(key::kEnter).Extended(scan::kPgDn); }},
      {"the framed page at its end", XK_End,
       [](ScriptedFrontend& f) {
         f.Key(key::kEnter).Key(key::kEnter).Extended(scan::kPgDn).Extended(scan::kEnd);
       }},
      {"the menu again", XK_Escape,
       [](ScriptedFrontend& f) {
         f.Key(key::kEnter)
             .Key(key::kEnter)
             .Extended(scan::kPgDn)
             .Extended(scan::kEnd)
             .Key(key::kEsc);
       }},
      {"the screen after the end", XK_Escape,
       [](ScriptedFrontend& f) {
         f.Key(key::kEnter)
             .Key(key::kEnter)
             .Extended(scan::kPgDn)
             .Extended(scan::kEnd)
             .Key(key::kEsc)
             .Key(key::kEsc);
       }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    if (step.key != 0) player.Key(step.key);
    const PcState state = StateAfter(data, step.script);
    ASSERT_TRUE(WaitForPicture(player, Looks(state), step.what));
  }
  // The run is over, and its last picture stays until a key.
  std::this_thread::sleep_for(milliseconds(300));
  ASSERT_TRUE(player.Running()) << "the window closed before a key";
  player.Key(XK_space);
  const ExitResult end = player.WaitExit();
  ASSERT_TRUE(end.exited) << end.Describe();
  EXPECT_EQ(end.status, 0);
  EXPECT_EQ(player.Errors(), "");
}

// Sampled over a second: every picture the window shows is one of the phases
// of the cursor and of blinking, and each phase shows.
// The mouse as keys: a click on a label walks the highlight there and a
// second one chooses it, the wheel scrolls (a windowful with Shift), the
// right button is Esc; each picture the same as the keys give.
TEST_F(WindowTest, ClicksTheWheelAndTheRightButtonAreTheKeysTheyStandFor) {
  const ShowDir show(WindowShow());
  const std::vector<uint8_t> data = WindowShow();
  WindowedProgram player(x_, Options(show));
  ASSERT_TRUE(player.WaitForWindow());
  ASSERT_TRUE(WaitForPicture(player, Looks(StateAfter(data, [](ScriptedFrontend&) {})), "intro"));
  // The window's pixel at the middle of a 1-based cell.
  const auto at = [](int column, int row) {
    return std::pair{((column - 1) * 9 + 4) * kScale, ((row - 1) * 16 + 8) * kScale};
  };
  std::vector<std::function<void(ScriptedFrontend&)>> keys = {
      [](ScriptedFrontend& f) { f.Key(key::kEnter); },
      [](ScriptedFrontend& f) { f.Extended(scan::kDown); }};
  const auto expect = [&](const char* what) {
    return WaitForPicture(player, Looks(StateAfter(data, [&](ScriptedFrontend& f) {
                            for (const auto& k : keys) k(f);
                          })),
                          what);
  };
  player.Key(XK_Return);
  player.Key(XK_Down);  // the highlight seen moving: on "Fading page"
  ASSERT_TRUE(expect("the highlight on the second label"));
  const struct {
    const char* what;
    int column;
    int row;
    unsigned button;
    std::vector<KeySym> held;
    std::function<void(ScriptedFrontend&)> keys;
  } steps[] = {
      {"a click on the first label: Up", 34, 10, 1, {},
       [](ScriptedFrontend& f) { f.Extended(scan::kUp); }},
      {"a click on it again: Enter", 34, 10, 1, {},
       [](ScriptedFrontend& f) { f.Key(key::kEnter); }},
      {"the wheel down: Down", 40, 12, 5, {},
       [](ScriptedFrontend& f) { f.Extended(scan::kDown); }},
      {"the wheel down with Shift: PgDn", 40, 12, 5, {XK_Shift_L},
       [](ScriptedFrontend& f) { f.Extended(scan::kPgDn); }},
      {"the wheel up: Up", 40, 12, 4, {},
       [](ScriptedFrontend& f) { f.Extended(scan::kUp); }},
      {"the right button: Esc", 40, 12, 3, {},
       [](ScriptedFrontend& f) { f.Key(key::kEsc); }},
  };
  for (const auto& step : steps) {
    const auto [x, y] = at(step.column, step.row);
    if (step.held.empty()) {
      player.Click(x, y, step.button);
    } else {
      player.Click(x, y, step.button, {step.held[0]});
    }
    keys.push_back(step.keys);
    ASSERT_TRUE(expect(step.what)) << step.what << player.Errors();
  }
  // And the keyboard goes on from there: Esc ends the run. The held last
  // picture waits for a key: a click and the wheel stand for none there,
  // the right button for Esc, which closes the window as the key does.
  player.Key(XK_Escape);
  std::this_thread::sleep_for(milliseconds(300));
  ASSERT_TRUE(player.Running()) << "the last picture is held until a key";
  const auto [x, y] = at(40, 12);
  player.Click(x, y, 1);
  player.Click(x, y, 5);
  std::this_thread::sleep_for(milliseconds(300));
  ASSERT_TRUE(player.Running()) << "a click or the wheel closed the held last picture";
  player.Click(x, y, 3);
  const ExitResult result = player.WaitExit();
  EXPECT_TRUE(result.exited && result.status == 0) << result.Describe();
}

// Whether the window's cell rows [first_row, end_row) show as in `want`
// (a picture at the window's scale) before the wait is over.
bool WaitForRows(WindowedProgram& player, const pixels::Picture& want, int first_row, int end_row) {
  const int cell_height = want.height / kScreenRows;
  const auto deadline = std::chrono::steady_clock::now() + kDefaultWait;
  while (std::chrono::steady_clock::now() < deadline) {
    const pixels::Picture got = player.Screenshot();
    bool same = got.width == want.width && got.height == want.height && got.format == want.format;
    for (int y = first_row * cell_height; same && y < end_row * cell_height; ++y) {
      same = std::equal(want.Row(y), want.Row(y) + want.Stride(), got.Row(y));
    }
    if (same) return true;
    std::this_thread::sleep_for(milliseconds(20));
  }
  return false;
}

// The first thing many do with a menu is click it: on the demo's main menu
// just drawn, before any key, a click on the third label walks the bar
// there and a second click opens its menu.
TEST_F(WindowTest, AClickOnAMenuJustDrawnSelectsTheLabelAndASecondChoosesIt) {
  const std::vector<uint8_t> demo =
      testing::ReadFile(std::filesystem::path(CELLSHOW_BUILD_DIR) / "demo" / "DEMO.DAT");
  const ShowDir show(demo);
  WindowedProgram player(x_, Options(show));
  ASSERT_TRUE(player.WaitForWindow());
  // The state after `keys`: E for Enter, D for Down.
  const auto after = [&](const std::string& keys) {
    return StateAfter(demo, [&](ScriptedFrontend& f) {
      for (const char k : keys) k == 'E' ? f.Key(key::kEnter) : f.Extended(scan::kDown);
    });
  };
  ASSERT_TRUE(WaitForPicture(player, Looks(after("")), "the intro"));
  player.Key(XK_Return);
  ASSERT_TRUE(WaitForPicture(player, Looks(after("E")), "the main menu just drawn"));
  // "Colour codes", at column 26 of row 12 (1-based), three cells into its label.
  const int x = (28 * 9 + 4) * kScale;
  const int y = (11 * 16 + 8) * kScale;
  player.Click(x, y, 1);
  ASSERT_TRUE(WaitForPicture(player, Looks(after("EDD")),
                             "the bar walked to the third label"))
      << player.Errors();
  player.Click(x, y, 1);
  // Its menu's labels take random colours as they are drawn: the rows
  // above them, its header and title, are the same in every run.
  const PcState codes = after("EDDE");
  EXPECT_TRUE(WaitForRows(player, Looks(codes).front(), 0, 7)) << "the colour codes menu opened";
  // Esc goes back up to the main menu, its bar on the first label again.
  player.Key(XK_Escape);
  ASSERT_TRUE(WaitForPicture(player, Looks(after("E")), "back at the main menu"));
  player.Signal(SIGTERM);
  player.WaitExit();
}

TEST_F(WindowTest, BlinkAndCursorPhasesInBlinkAndBrightBackgroundModes) {
  for (const uint8_t bright : {uint8_t{0}, uint8_t{1}}) {
    SCOPED_TRACE(bright ? "bright backgrounds" : "blinking");
    const std::vector<uint8_t> data = WindowShow({1, bright});
    ShowDir show(data);
    WindowedProgram player(x_, Options(show));
    ASSERT_TRUE(player.WaitForWindow());
    const std::vector<pixels::Picture> looks = Looks(StateAfter(data, [](ScriptedFrontend&) {}));
    // Four phases when blinking (cursor on and off, characters shown and
    // gone), two with bright backgrounds (the cursor alone).
    EXPECT_EQ(looks.size(), bright ? 2u : 4u);
    ASSERT_TRUE(WaitForPicture(player, looks, "the intro"));
    std::set<size_t> seen;
    const auto until = std::chrono::steady_clock::now() + milliseconds(1500);
    while (std::chrono::steady_clock::now() < until && seen.size() < looks.size()) {
      size_t which = 0;
      ASSERT_TRUE(WaitForPicture(player, looks, "a phase of the intro", &which, milliseconds(100)));
      seen.insert(which);
    }
    EXPECT_EQ(seen.size(), looks.size());
    player.CloseWindow();
    EXPECT_EQ(player.WaitExit().status, kCtrlBreakStatus) << player.Errors();
  }
}

// A fade out seen step by step: each picture taken during it is the page's
// picture with the DAC at one level of the fade.
TEST_F(WindowTest, FadeStepsShowTheDacLevels) {
  const std::vector<uint8_t> data = WindowShow();
  ShowDir show(data);
  WindowedProgram player(x_, Options(show));
  ASSERT_TRUE(player.WaitForWindow());
  const Script to_page = [](ScriptedFrontend& f) {
    f.Key(key::kEnter).Extended(scan::kDown).Key(key::kEnter);
  };
  for (const KeySym key : {XK_Return, XK_Down, XK_Return}) player.Key(key);
  const PcState page = StateAfter(data, to_page);
  ASSERT_TRUE(WaitForPicture(player, Looks(page), "the fading page"));
  player.Key(XK_Escape);
  // The level of a picture, read from a cell's white: component 63 at level
  // L is L, shown as round(L x 255 / 63).
  std::set<int> levels;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (std::chrono::steady_clock::now() < until && levels.size() < 3) {
    const pixels::Picture shot = player.Screenshot();
    // The top-left pixel of the title's first letter, drawn in white (0Fh).
    const int column = 2;  // 0-based
    int white = -1;
    for (int y = 16 * 1 * kScale; y < 16 * 2 * kScale && white < 0; ++y) {
      for (int x = 9 * column * kScale; x < 9 * (column + 1) * kScale; ++x) {
        const cellshow::Rgb c = shot.PixelAt(x, y);
        if (c.red == c.green && c.green == c.blue && c.red != 0) {
          white = c.red;
          break;
        }
      }
    }
    if (white <= 0 || white >= 255) continue;
    const int level = (white * 63 + 127) / 255;
    PcState faded = page;
    const PcState full = page;
    for (size_t i = 0; i < faded.dac.size(); ++i) {
      faded.dac[i] = static_cast<uint8_t>(full.dac[i] * level / 63);
    }
    // Blinking characters may be in either phase.
    for (const uint32_t frame : {0u, 16u}) {
      if (shot == Scaled(pixels::RenderScreen(faded, frame), kScale)) levels.insert(level);
    }
  }
  EXPECT_GE(levels.size(), 2u) << "no picture of the fade matched a DAC level exactly";
  player.CloseWindow();
  EXPECT_EQ(player.WaitExit().status, kCtrlBreakStatus) << player.Errors();
}

// Closing the window is Ctrl-Break while the presentation runs; after its
// end it only closes the window.
TEST_F(WindowTest, ClosingTheWindowEndsTheRunWith255UnlessItHasEnded) {
  ShowDir show(WindowShow());
  {
    WindowedProgram player(x_, Options(show));
    ASSERT_TRUE(player.WaitForWindow());
    player.Key(XK_Return);  // to the menu
    std::this_thread::sleep_for(milliseconds(200));
    player.CloseWindow();
    const ExitResult end = player.WaitExit(milliseconds(2000));
    ASSERT_TRUE(end.exited) << end.Describe();
    EXPECT_EQ(end.status, kCtrlBreakStatus);
  }
  {
    WindowedProgram player(x_, Options(show));
    ASSERT_TRUE(player.WaitForWindow());
    for (const KeySym key : {XK_Return, XK_Escape}) {
      player.Key(key);
      std::this_thread::sleep_for(milliseconds(300));
    }
    ASSERT_TRUE(player.Running());
    player.CloseWindow();
    const ExitResult end = player.WaitExit(milliseconds(2000));
    ASSERT_TRUE(end.exited) << end.Describe();
    EXPECT_EQ(end.status, 0);
  }
}

// Ctrl-C is Ctrl-Break: the caret and C at the cursor, status 255 once the
// last picture has been seen. SIGTERM from outside ends the run at once.
TEST_F(WindowTest, CtrlCAndSignalsEndTheRun) {
  const std::vector<uint8_t> data = WindowShow();
  ShowDir show(data);
  {
    WindowedProgram player(x_, Options(show));
    ASSERT_TRUE(player.WaitForWindow());
    player.Key(XK_Return);
    const PcState menu = StateAfter(data, [](ScriptedFrontend& f) { f.Key(key::kEnter); });
    ASSERT_TRUE(WaitForPicture(player, Looks(menu), "the menu"));
    player.Key(XK_c, {XK_Control_L});
    const PcState stopped =
        StateAfter(data, [](ScriptedFrontend& f) { f.Key(key::kEnter).CtrlBreak(); });
    ASSERT_TRUE(WaitForPicture(player, Looks(stopped), "the stop"));
    player.Key(XK_Return);
    EXPECT_EQ(player.WaitExit().status, kCtrlBreakStatus) << player.Errors();
  }
  {
    WindowedProgram player(x_, Options(show));
    ASSERT_TRUE(player.WaitForWindow());
    player.Signal(SIGTERM);
    const ExitResult end = player.WaitExit(milliseconds(2000));
    ASSERT_TRUE(end.exited) << end.Describe();
    EXPECT_EQ(end.status, 128 + SIGTERM);
  }
}

// A report in the player's own words shows in the window as on the PC, and
// the run ends with its code once it has been seen.
TEST_F(WindowTest, ErrorReportShowsInTheWindow) {
  const std::vector<uint8_t> data = WindowShow();
  ShowDir show(data, "MISSING.DAT");
  WindowedProgram player(x_, Options(show));
  ASSERT_TRUE(player.WaitForWindow());
  testing::Harness harness(data, "MISSING.DAT");
  const Outcome outcome = harness.Play();
  ASSERT_EQ(outcome.status, 2);
  // Held after the run, the report is followed by its plain words (the
  // file and the folder it was looked for in): nobody may be reading
  // standard error.
  const std::string words = "(2) - File not found! Looked for \"MISSING.DAT\" in " +
                            show.dir.path().string() + ".";
  const PcState held = window::HeldPicture(harness.frontend.frames().back(), "", words);
  ASSERT_NE(held, harness.frontend.frames().back());
  ASSERT_TRUE(WaitForPicture(player, Looks(held), "the report and its words"));
  // And the title says that the run ended, and how.
  EXPECT_NE(player.Title().find("ended with status 2"), std::string::npos) << player.Title();
  player.Key(XK_Return);
  EXPECT_EQ(player.WaitExit().status, 2);
  // And its plain words on standard error, for whoever started the window.
  EXPECT_EQ(player.Errors(), words + "\n");
}

// Drawn by SDL's renderer (here OpenGL in software, where a desktop has its
// GPU) instead of the window's own pixels, the picture is the same.
TEST_F(WindowTest, TheRendererDrawsTheSamePixels) {
#if defined(__SANITIZE_ADDRESS__)
  // Mesa's software OpenGL leaves blocks behind in a driver that is unloaded
  // before the leak check runs, where no suppression can name it.
  GTEST_SKIP() << "OpenGL's own leaks cannot be told apart under LeakSanitizer";
#endif
  const std::vector<uint8_t> data = WindowShow({1, 0});
  ShowDir show(data);
  WindowedOptions options = Options(show);
  options.env = {"SDL_RENDER_DRIVER=opengl"};
  WindowedProgram player(x_, options);
  ASSERT_TRUE(player.WaitForWindow());
  const std::vector<pixels::Picture> looks = Looks(StateAfter(data, [](ScriptedFrontend&) {}));
  ASSERT_TRUE(WaitForPicture(player, looks, "the intro"));
  player.Key(XK_Return);
  const PcState menu = StateAfter(data, [](ScriptedFrontend& f) { f.Key(key::kEnter); });
  ASSERT_TRUE(WaitForPicture(player, Looks(menu), "the menu"));
  player.CloseWindow();
  EXPECT_EQ(player.WaitExit().status, kCtrlBreakStatus) << player.Errors();
}

// With the monitor's aspect the 400 lines fill a 4:3 shape, 540 rows for
// each multiple, stretched as `cellshow render --aspect` stretches them:
// the window's picture and the rendered PNG of the same cells are the same
// pixel for pixel.
TEST_F(WindowTest, TheMonitorsAspectStretchesTheLinesToFourByThree) {
  const std::vector<uint8_t> data = WindowShow();
  ShowDir show(data);
  WindowedOptions options = Options(show);
  options.env = {"CELLSHOW_WINDOW=aspect"};
  WindowedProgram player(x_, options);
  ASSERT_TRUE(player.WaitForWindow());
  // 1600 x 900 holds 720 x 540 once.
  ASSERT_EQ(player.Width(), 720);
  ASSERT_EQ(player.Height(), 540);
  player.Key(XK_Return);
  const PcState menu = StateAfter(data, [](ScriptedFrontend& f) { f.Key(key::kEnter); });
  // The menu's cells as a screen file, rendered by the authoring tool.
  const std::filesystem::path cells = show.dir.path() / "menu.bin";
  std::ofstream(cells, std::ios::binary)
      .write(reinterpret_cast<const char*>(menu.text.data()),
             static_cast<std::streamsize>(menu.text.size()));
  const std::filesystem::path png = show.dir.path() / "menu.png";
  const testing::ProgramRun render = testing::RunProgram(
      CELLSHOW_TOOL, {"render", cells.string(), "--aspect", "-o", png.string()});
  ASSERT_EQ(render.status, 0) << render.err;
  const pixels::Picture want = testing::ReadPng(png);
  ASSERT_EQ(want.height, 540);
  ASSERT_TRUE(WaitForPicture(player, {want}, "the stretched menu"));
  player.CloseWindow();
  EXPECT_EQ(player.WaitExit().status, kCtrlBreakStatus) << player.Errors();
}

// The platform's own stop: its line is written on the PC's screen at the
// cursor, as DOS writes a program's last words, and on standard output.
TEST_F(WindowTest, TheFatalStopLineShowsInTheWindowAndOnStandardOutput) {
  const std::vector<uint8_t> data = testing::ShowWithAPagePastTheEnd();
  ShowDir show(data);
  WindowedProgram player(x_, Options(show));
  ASSERT_TRUE(player.WaitForWindow());
  testing::Harness harness(data);
  harness.frontend.Keys("B");
  const Outcome outcome = harness.Play();
  ASSERT_EQ(outcome.status, 100);
  PcState last = harness.frontend.frames().back();
  window::WriteTeletype(last, outcome.stdout_text);
  player.Key(XK_b);
  ASSERT_TRUE(WaitForPicture(player, Looks(last), "the stop"));
  player.Key(XK_Return);
  EXPECT_EQ(player.WaitExit().status, 100);
  EXPECT_EQ(player.Output(), std::string(outcome.stdout_text));
  EXPECT_TRUE(std::string(outcome.stdout_text).starts_with("Runtime error 100 at "));
}

// Resized, the picture keeps a whole scale, centred in black; full screen
// (Alt+Enter) it takes the largest whole scale the screen holds.
TEST(WindowManagedTest, ResizedAndFullScreenThePictureKeepsAWholeScale) {
  XServer x(kScreenWidth, kScreenHeight, /*window_manager=*/true);
  ASSERT_TRUE(Started(x));
  const std::vector<uint8_t> data = WindowShow();
  ShowDir show(data);
  WindowedOptions options;
  options.argv = {show.program.string()};
  options.cwd = show.dir.path();
  WindowedProgram player(x, options);
  ASSERT_TRUE(player.WaitForWindow());
  player.Key(XK_Return);
  const PcState menu = StateAfter(data, [](ScriptedFrontend& f) { f.Key(key::kEnter); });
  const pixels::Picture picture = pixels::RenderScreen(menu, 0);
  auto framed = [&picture](int width, int height, int scale) {
    pixels::Picture whole;
    whole.Resize(width, height, pixels::PixelFormat::kRgb24);
    std::fill(whole.pixels.begin(), whole.pixels.end(), 0);
    const pixels::Picture scaled = Scaled(picture, scale);
    const int left = (width - scaled.width) / 2;
    const int top = (height - scaled.height) / 2;
    for (int y = 0; y < scaled.height; ++y) {
      std::copy(scaled.Row(y), scaled.Row(y) + scaled.Stride(),
                whole.Row(top + y) + static_cast<size_t>(left) * 3);
    }
    return whole;
  };
  ASSERT_TRUE(WaitForPicture(player, {framed(1440, 800, 2)}, "the menu"));
  player.Resize(1000, 700);
  ASSERT_TRUE(WaitForPicture(player, {framed(1000, 700, 1)}, "the menu in a resized window"));
  player.Key(XK_Return, {XK_Alt_L});
  ASSERT_TRUE(
      WaitForPicture(player, {framed(kScreenWidth, kScreenHeight, 2)}, "the menu in full screen"));
  player.CloseWindow();
  EXPECT_EQ(player.WaitExit().status, kCtrlBreakStatus) << player.Errors();
}

// `cellshow play --watch --window`: a save that does not pack stays in the
// window until the next save, and the save that mends it comes back at the
// item that was selected.
std::string WatchedManifest(const std::string& second_label) {
  std::string manifest = "[[menu]]\nname = \"main\"\n";
  int row = 5;
  for (const std::string& label : {std::string("One"), second_label, std::string("Three")}) {
    manifest += "[[menu.item]]\nlabel = \" " + label + " \"\nselected_label = \"|15|B1>" +
                label + "<\"\ncolumn = 30\nrow = " + std::to_string(row++) +
                "\naction = \"quit\"\n";
  }
  return manifest;
}

void WriteFile(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// What the window shows for a manifest that does not pack: the title in
// white, the error in light red, cut into rows of 80, then how to go on.
PcState ProblemScreen(const std::string& error) {
  Cells cells = BlankCells(kScreenRows, 0x07);
  int row = 1;
  auto line = [&](const std::string& text, uint8_t attribute) {
    for (size_t at = 0; at < text.size(); at += kScreenColumns) {
      PutText(cells, 1, row++, text.substr(at, kScreenColumns), attribute);
    }
  };
  line("cellshow play --watch: the presentation does not pack:", 0x0F);
  line(error, 0x0C);
  ++row;
  line("Save the files again to restart; Esc leaves.", 0x07);
  PcState state;
  std::copy(cells.begin(), cells.end(), state.text.begin());
  // The cursor waits below the words.
  state.cursor_row = std::min(row, kScreenRows);
  return state;
}

TEST_F(WindowTest, WatchKeepsAProblemInTheWindowAndComesBackAtTheItem) {
  testing::ScratchDir dir;
  const std::filesystem::path manifest = dir / "show.toml";
  WriteFile(manifest, WatchedManifest("Two"));
  WindowedOptions options;
  // By its whole path, as the messages name it.
  options.argv = {CELLSHOW_TOOL, "play", "--watch", "--window", manifest.string()};
  options.cwd = dir.path();
  WindowedProgram tool(x_, options);
  ASSERT_TRUE(tool.WaitForWindow());
  const std::vector<uint8_t> first = ExaminePlayFile(manifest.string()).packed;
  const Script down = [](ScriptedFrontend& f) { f.Extended(scan::kDown); };
  tool.Key(XK_Down);
  ASSERT_TRUE(WaitForPicture(tool, Looks(StateAfter(first, down)), "the second item"));

  WriteFile(manifest, WatchedManifest("Broken\"x"));
  std::string error;
  try {
    ExaminePlayFile(manifest.string());
  } catch (const ToolError& e) {
    error = e.what();
  }
  ASSERT_NE(error.find("show.toml:10:"), std::string::npos) << error;
  const std::vector<pixels::Picture> problem = Looks(ProblemScreen(error));
  ASSERT_TRUE(WaitForPicture(tool, problem, "the problem"));
  for (const int wait_ms : {500, 1500}) {
    std::this_thread::sleep_for(milliseconds(wait_ms));
    ASSERT_TRUE(WaitForPicture(tool, problem, "the problem, " + std::to_string(wait_ms) +
                                                  " ms later", nullptr, milliseconds(50)));
  }
  // Standard error is not the window: the problem is there at once.
  EXPECT_EQ(tool.Errors(),
            "cellshow play --watch: the presentation does not pack:\n" + error + "\n");

  WriteFile(manifest, WatchedManifest("Mended"));
  const std::vector<uint8_t> mended = ExaminePlayFile(manifest.string()).packed;
  ASSERT_TRUE(WaitForPicture(tool, Looks(StateAfter(mended, down)), "the mended second item"));
  tool.CloseWindow();
  const ExitResult end = tool.WaitExit();
  ASSERT_TRUE(end.exited) << end.Describe();
  EXPECT_EQ(end.status, kCtrlBreakStatus);
}

// Memory that runs out on the window's own thread ends the run as it does on
// the player's: the heap overflow's line on standard output and its status,
// nothing on standard error. Before the window is up (the first allocation
// of that thread fails), and once it is (the picture the window is drawn
// from, 720 x 400 colour numbers of a byte, is the first block past 200 kB).
struct DisplayMemoryCase {
  const char* name;
  const char* budget_bytes;  // what the window's thread may have
};

class WindowMemory : public ::testing::TestWithParam<DisplayMemoryCase> {
 protected:
  void SetUp() override { ASSERT_TRUE(Started(x_)); }
  XServer x_{kScreenWidth, kScreenHeight};
};

TEST_P(WindowMemory, RunningOutOnTheWindowsThreadStopsWith203) {
  constexpr std::string_view kFailingAllocator = CELLSHOW_FAILING_ALLOCATOR;
  constexpr std::string_view kSharedPlayer = CELLSHOW_SHARED_PLAYER;
  if (kFailingAllocator.empty() || kSharedPlayer.empty()) {
    GTEST_SKIP() << "the sanitizers bring their own allocator";
  }
  ShowDir show(WindowShow());
  // The shipped player takes no preloads: the one linked with the shared
  // C and C++ libraries.
  show.program = BindPlayer(show.dir.path(), "SHOW.DAT", std::string(kSharedPlayer));
  WindowedOptions options;
  options.argv = {show.program.string()};
  options.cwd = show.dir.path();
  options.env = {"LD_PRELOAD=" + std::string(kFailingAllocator),
                 "CELLSHOW_TEST_ALLOCATION_THREAD=cellshow-window",
                 std::string("CELLSHOW_TEST_ALLOCATION_BUDGET=") + GetParam().budget_bytes};
  WindowedProgram player(x_, options);
  const ExitResult end = player.WaitExit(milliseconds(10000));
  ASSERT_TRUE(end.ended) << end.Describe();
  ASSERT_TRUE(end.exited) << end.Describe() << "\n" << player.Errors();
  EXPECT_EQ(end.status, 203) << player.Errors();
  const std::regex line(R"(^Runtime error 203 at [0-9A-F]{4}:[0-9A-F]{4}\.\r\n$)");
  EXPECT_TRUE(std::regex_match(player.Output(), line)) << player.Output();
  EXPECT_EQ(player.Errors(), "");
  EXPECT_FALSE(player.HasWindow());
}

INSTANTIATE_TEST_SUITE_P(
    WindowTest, WindowMemory,
    ::testing::Values(DisplayMemoryCase{"BeforeTheWindowIsUp", "0"},
                      DisplayMemoryCase{"ForTheWindowsPicture", "200000"}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace cellshow::e2e
