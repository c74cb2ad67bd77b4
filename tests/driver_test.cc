#include "navigation/driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "authoring/datafile/data_file_builder.h"
#include "platform/keys.h"
#include "platform/program_exit.h"
#include "tests/support/player_harness.h"

namespace cellshow {
namespace {

using testing::Harness;

std::vector<uint8_t> Page(const std::string& first_words) {
  std::vector<uint8_t> cells(kScreenBytes, 0);
  for (int i = 0; i < kScreenBytes; i += 2) {
    cells[i] = ' ';
    cells[i + 1] = 0x07;
  }
  for (size_t i = 0; i < first_words.size(); ++i)
    cells[i * 2] = static_cast<uint8_t>(first_words[i]);
  return cells;
}

struct Shape {
  bool intro = true;
  bool closing = true;
  uint8_t cursor_visible = 1;
  uint8_t idle = 0;
  uint8_t bright = 0;
  uint8_t fade_on_select = 0;
  uint8_t closing_fades = 0;  // the closing screen fades out when left
  uint8_t fade_delay_ms = 0;
};

std::vector<uint8_t> Presentation(const Shape& s) {
  DataFileBuilder b;
  b.config().SetCursorVisible(s.cursor_visible);
  b.config().SetIdleRelease(s.idle);
  b.config().SetBrightBack(s.bright);
  b.config().SetFadeDelay(s.fade_delay_ms);
  if (s.closing_fades != 0) {
    ItemRecord closing = b.config().ClosingScreen();
    closing.SetFadeOnClose(s.closing_fades);
    b.config().SetClosingScreen(closing);
  }
  if (s.intro) b.SetIntro(b.AddPicture(Page("intro")));
  if (s.closing) b.SetClosing(b.AddPicture(Page("closing")));
  MenuRecord m;
  m.SetNumber(1);
  m.SetParent(1);
  m.SetFadeOnSelect(s.fade_on_select);
  const int menu = b.AddMenu(m);
  b.SetBackground(menu, b.AddPicture(Page("menu")));
  ItemRecord quit;
  quit.SetAction(ItemAction::kQuit);
  b.AddItem(menu, quit);
  ItemRecord cursor;
  cursor.SetAction(ItemAction::kToggleCursor);
  b.AddItem(menu, cursor);
  return b.Build();
}

TEST(Driver, RunsStartUpAndShutdownInTheirOrder) {
  Harness h(Presentation({}));
  h.frontend.Key(key::kEnter)
      .Key(key::kEnter)
      .Key(key::kEnter);  // leave the intro, quit, leave the closing screen
  const Outcome outcome = h.Play();
  EXPECT_EQ(outcome.status, 0);
  const std::vector<std::string> expected = {"ReadNameTrailer",
                                             "LoadPresentation",
                                             "ClearScreen",
                                             "SetBrightBack(off)",
                                             "Intro",
                                             "ClearScreen",
                                             "ClearScreen",
                                             "MenuLoop",
                                             "ClearScreen",
                                             "Shutdown",
                                             "ClearScreen",
                                             "Closing",
                                             "ClearScreen",
                                             "ClearScreen",
                                             "FreePresentation",
                                             "CloseDataFile",
                                             "SetBrightBack(off)"};
  EXPECT_EQ(h.frontend.trace(), expected);
}

TEST(Driver, SettingsChangeWhatStartUpAndShutdownDo) {
  Shape s;
  s.intro = false;
  s.closing = false;
  s.cursor_visible = 0;
  s.idle = 1;
  s.bright = 7;
  s.fade_on_select = 1;
  Harness h(Presentation(s));
  h.frontend.Key(key::kEnter);  // quit, fading out first
  EXPECT_EQ(h.Play().status, 0);
  const std::vector<std::string> expected = {"ReadNameTrailer",
                                             "LoadPresentation",
                                             "DetectMultitasker",
                                             "ClearScreen",
                                             "SetBrightBack(on)",
                                             "HideCursor",
                                             "Intro",
                                             "MenuLoop",
                                             "ClearScreen",
                                             "FadeOut",
                                             "Shutdown",
                                             "ClearScreen",
                                             "Closing",
                                             "FadeIn",
                                             "FreePresentation",
                                             "CloseDataFile",
                                             "ShowCursor",
                                             "SetBrightBack(off)"};
  EXPECT_EQ(h.frontend.trace(), expected);
  EXPECT_EQ(h.pc.Dac(), h.player.palette.saved()) << "a normal end restores the palette";
}

TEST(Driver, ShutdownReadsCursorVisibleAsItIsAtTheEnd) {
  // Hidden at start, made visible by a toggle: the cursor is never shown again.
  Shape s;
  s.intro = false;
  s.closing = false;
  s.cursor_visible = 0;
  Harness hidden(Presentation(s));
  hidden.frontend.Extended(scan::kDown).Key(key::kEnter).Key(key::kEsc);
  EXPECT_EQ(hidden.Play().status, 0);
  EXPECT_TRUE(hidden.pc.CursorHidden());
  // Visible at start, switched off: ShowCursor runs though nothing hid it.
  s.cursor_visible = 1;
  Harness shown(Presentation(s));
  shown.frontend.Extended(scan::kDown).Key(key::kEnter).Key(key::kEsc);
  EXPECT_EQ(shown.Play().status, 0);
  EXPECT_EQ(shown.pc.CursorShape(), 0x0506);
}

TEST(Driver, MissingDataFileStopsBeforeTheScreenIsTouched) {
  Harness h(Presentation({}), "GONE.DAT");
  for (int i = 0; i < kScreenBytes; i += 2) h.pc.Text()[i] = 'z';
  const Outcome outcome = h.Play();
  EXPECT_EQ(outcome.status, 2);
  EXPECT_EQ(Harness::RowText(h.pc.Text(), 1).substr(0, 23), "(2) - File not found!zz");
  const std::vector<std::string> expected = {"ReadNameTrailer", "LoadPresentation"};
  EXPECT_EQ(h.frontend.trace(), expected);
}

// CursorVisible is a flag: any value but 0 is on, and leaves the cursor alone
// at start and at the end.
TEST(Driver, CursorVisibleIsOnForEveryValueButZero) {
  for (const int value : {0, 1, 2, 127, 255}) {
    SCOPED_TRACE(value);
    Shape s;
    s.intro = false;
    s.closing = false;
    s.cursor_visible = static_cast<uint8_t>(value);
    Harness h(Presentation(s));
    h.frontend.Key(key::kEsc);
    ASSERT_EQ(h.Play().status, 0);
    const auto& trace = h.frontend.trace();
    const bool hidden = std::find(trace.begin(), trace.end(), "HideCursor") != trace.end();
    const bool shown = std::find(trace.begin(), trace.end(), "ShowCursor") != trace.end();
    EXPECT_EQ(hidden, value == 0);
    EXPECT_EQ(shown, value == 0);
  }
}

// The steps the trace holds between two of its labels.
std::vector<std::string> Between(const std::vector<std::string>& trace, const std::string& from,
                                 const std::string& to) {
  const auto begin = std::find(trace.begin(), trace.end(), from);
  const auto end = std::find(begin, trace.end(), to);
  if (begin == trace.end() || end == trace.end()) return {"<" + from + " or " + to + " missing>"};
  return {begin + 1, end};
}

// Page rows that say which screen and which row they are: "intro 07".
std::vector<uint8_t> ScreenPage(const std::string& name, int rows) {
  std::vector<uint8_t> cells;
  for (int r = 1; r <= rows; ++r) {
    const std::vector<uint8_t> row = Page(name + " " + (r < 10 ? "0" : "") + std::to_string(r));
    cells.insert(cells.end(), row.begin(), row.begin() + kRowBytes);
  }
  return cells;
}

// A presentation of one top menu (Esc leaves it) between an intro and a
// closing screen of 40 rows each, and a frame whose last row reads "frame".
struct Screens {
  ItemRecord intro;
  ItemRecord closing;
  bool intro_range = true;  // point the intro at its page; else keep its own range
  bool closing_range = true;
};

std::vector<uint8_t> ScreensPresentation(const Screens& s) {
  DataFileBuilder b;
  b.config().SetWindowTop(3);
  b.config().SetIntroScreen(s.intro);
  b.config().SetClosingScreen(s.closing);
  std::vector<uint8_t> frame = Page("");
  for (int i = 0; i < 5; ++i) frame[(kScreenRows - 1) * kRowBytes + i * 2] = "frame"[i];
  b.SetFrame(b.AddPicture(frame));
  const auto intro = b.AddPicture(ScreenPage("intro", 40));
  const auto closing = b.AddPicture(ScreenPage("close", 40));
  if (s.intro_range) b.SetIntro(intro);
  if (s.closing_range) b.SetClosing(closing);
  MenuRecord m;
  m.SetNumber(1);
  m.SetParent(1);
  b.SetBackground(b.AddMenu(m), b.AddPicture(Page("menu")));
  return b.Build();
}

// A screen is shown when its start and end differ, whatever their order.
TEST(Driver, IntroAndClosingAreShownWhenTheirEndsDiffer) {
  struct Case {
    const char* name;
    int32_t start, end;
    bool shown;
  };
  const Case cases[] = {{"BothZero", 0, 0, false},
                        {"EqualNotZero", 5000, 5000, false},
                        {"Reversed", 9000, 500, true},
                        {"InOrder", 500, 9000, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Screens s;
    s.intro_range = s.closing_range = false;
    for (ItemRecord* screen : {&s.intro, &s.closing}) {
      screen->SetPageStart(c.start);
      screen->SetPageEnd(c.end);
    }
    Harness h(ScreensPresentation(s));
    if (c.shown) h.frontend.Key(key::kEnter);
    h.frontend.Key(key::kEsc);
    if (c.shown) h.frontend.Key(key::kEnter);
    ASSERT_EQ(h.Play().status, 0);
    // The viewer clears the screen as it opens and as it closes.
    const std::vector<std::string> viewed = {"ClearScreen", "ClearScreen"};
    const std::vector<std::string> none = {};
    EXPECT_EQ(Between(h.frontend.trace(), "Intro", "MenuLoop"), c.shown ? viewed : none);
    EXPECT_EQ(Between(h.frontend.trace(), "Closing", "FreePresentation"), c.shown ? viewed : none);
  }
}

// Framed, ScrollIn and FadeOnClose of each screen reach the viewer, each as
// itself.
TEST(Driver, EachFlagOfIntroAndClosingReachesTheViewer) {
  enum class Flag { kFramed, kScrollIn, kFadeOnClose };
  for (const bool closing : {false, true}) {
    for (const Flag flag : {Flag::kFramed, Flag::kScrollIn, Flag::kFadeOnClose}) {
      SCOPED_TRACE(std::string(closing ? "closing " : "intro ") + (flag == Flag::kFramed ? "Framed"
                                                                   : flag == Flag::kScrollIn
                                                                       ? "ScrollIn"
                                                                       : "FadeOnClose"));
      Screens s;
      ItemRecord& screen = closing ? s.closing : s.intro;
      if (flag == Flag::kFramed) screen.SetFramed(1);
      if (flag == Flag::kScrollIn) screen.SetScrollIn(1);
      if (flag == Flag::kFadeOnClose) screen.SetFadeOnClose(1);
      Harness h(ScreensPresentation(s));
      h.frontend.Key(key::kEnter, 10'000'000).Key(key::kEsc).Key(key::kEnter, 10'000'000);
      ASSERT_EQ(h.Play().status, 0);
      const std::string name = closing ? "close" : "intro";
      bool framed = false;
      bool scrolled = false;
      for (const RecordedFrame& f : h.frontend.frames()) {
        const std::string text = Harness::ScreenText(f.text);
        if (text.find(name) == std::string::npos) continue;
        framed = framed || Harness::RowText(f.text, kScreenRows).rfind("frame", 0) == 0;
        scrolled = scrolled || text.find(name + " 40") != std::string::npos;
      }
      const auto viewer = closing ? Between(h.frontend.trace(), "Closing", "FreePresentation")
                                  : Between(h.frontend.trace(), "Intro", "MenuLoop");
      const bool faded = std::find(viewer.begin(), viewer.end(), "FadeOut") != viewer.end();
      EXPECT_EQ(framed, flag == Flag::kFramed);
      EXPECT_EQ(scrolled, flag == Flag::kScrollIn);
      EXPECT_EQ(faded, flag == Flag::kFadeOnClose);
    }
  }
}

TEST(Driver, MissingDataFileSaysWhatItLookedForAndWhere) {
  Harness h(Presentation({}), "GONE.DAT");
  const Outcome outcome = h.Play();
  EXPECT_EQ(outcome.status, 2);
  // The screen keeps the report's own words; the plain text, for a screen
  // that could not show it, says where the file was looked for.
  EXPECT_EQ(Harness::RowText(h.pc.Text(), 1).substr(0, 21), "(2) - File not found!");
  EXPECT_EQ(outcome.report_text, "(2) - File not found! Looked for \"GONE.DAT\" in " +
                                     h.dir.path().string() + ".");
}

// A Ctrl-Break that a fade gives way to ends the run with ^C and 255, also
// when no console write or key read is left to come: the fade-out of a Quit,
// or of a closing screen that fades on close.
TEST(Driver, CtrlBreakInTheLastFadeEndsWith255) {
  struct Case {
    const char* name;
    bool closing;
  };
  for (const Case& c : {Case{"Quit", false}, Case{"ClosingScreen", true}}) {
    SCOPED_TRACE(c.name);
    Shape s;
    s.intro = false;
    s.closing = c.closing;
    s.fade_on_select = c.closing ? 0 : 1;
    s.closing_fades = c.closing ? 1 : 0;
    s.fade_delay_ms = 10;  // 64 steps of more than 10 ms
    Harness h(Presentation(s));
    h.frontend.Key(key::kEnter);                 // Quit
    if (c.closing) h.frontend.Key(key::kEnter);  // leave the closing screen
    h.frontend.CtrlBreak(300'000);               // in the middle of the fade
    const Outcome outcome = h.Play();
    EXPECT_EQ(outcome.status, kCtrlBreakStatus);
    EXPECT_EQ(Harness::RowText(h.pc.Text(), 1).substr(0, 2), "^C") << Harness::ScreenText(h.pc.Text());
    EXPECT_EQ(h.pc.CursorRow(), 2) << "a line break after ^C";
    EXPECT_NE(h.pc.Dac(), h.player.palette.saved()) << "the fade gave way half way";
  }
}

TEST(Driver, CommandLineIsNotNeeded) {
  // The name comes only from the trailer: a trailer naming another file in
  // the directory plays that file.
  Harness h(Presentation({}), "OTHER.DAT");
  testing::WriteFile(h.dir / "OTHER.DAT", Presentation({.intro = false, .closing = false}));
  h.frontend.Key(key::kEsc);
  EXPECT_EQ(h.Play().status, 0);
}

}  // namespace
}  // namespace cellshow
