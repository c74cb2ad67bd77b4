#include "navigation/driver.h"

#include <gtest/gtest.h>

#include "authoring/data_file_builder.h"
#include "platform/keys.h"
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
  for (size_t i = 0; i < first_words.size(); ++i) cells[i * 2] = static_cast<uint8_t>(first_words[i]);
  return cells;
}

struct Shape {
  bool intro = true;
  bool closing = true;
  uint8_t cursor_visible = 1;
  uint8_t idle = 0;
  uint8_t bright = 0;
  uint8_t fade_on_select = 0;
};

std::vector<uint8_t> Presentation(const Shape& s) {
  DataFileBuilder b;
  b.config().SetCursorVisible(s.cursor_visible);
  b.config().SetIdleRelease(s.idle);
  b.config().SetBrightBack(s.bright);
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
  h.frontend.Key(key::kEnter).Key(key::kEnter).Key(key::kEnter);  // leave the intro, quit, leave the closing screen
  const Outcome outcome = h.Play();
  EXPECT_EQ(outcome.status, 0);
  const std::vector<std::string> expected = {
      "ReadNameTrailer", "LoadPresentation", "ClearScreen", "SetBrightBack(off)",
      "Intro",           "ClearScreen",      "ClearScreen", "MenuLoop",
      "ClearScreen",     "Shutdown",         "ClearScreen", "Closing",
      "ClearScreen",     "ClearScreen",      "FreePresentation", "CloseDataFile",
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
  const std::vector<std::string> expected = {
      "ReadNameTrailer", "LoadPresentation", "DetectMultitasker", "ClearScreen",
      "SetBrightBack(on)", "HideCursor", "Intro", "MenuLoop", "ClearScreen", "FadeOut",
      "Shutdown", "ClearScreen", "Closing", "FadeIn", "FreePresentation", "CloseDataFile",
      "ShowCursor", "SetBrightBack(off)"};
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

TEST(Driver, ScriptThatRunsDryFailsInsteadOfHanging) {
  Harness h(Presentation({}));
  EXPECT_THROW(h.Play(), ScriptExhausted);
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
