#include "navigation/driver.h"

#include "console/screen.h"
#include "navigation/menu.h"
#include "navigation/viewer.h"
#include "presentation/loader.h"

namespace cellshow {
namespace {

// The intro or closing screen; its frame, when framed, carries the screen
// record's own titles, as no menu item stands behind it.
void ViewScreen(Player& player, const ItemRecord& screen) {
  // Inequality, not order: a reversed range is still a screen to show.
  if (screen.PageStart() == screen.PageEnd()) return;
  ViewPage(player, PageOf(screen));
}

// Run's steps; `start_menu` 0 is the ordinary start, with the intro.
void RunFrom(Player& player, uint8_t start_menu, uint8_t start_item) {
  player.export_counter = 1;
  player.current_menu = 1;
  if (!player.data_file_name_given) {
    player.pc.Note("ReadNameTrailer");
    ReadNameTrailer(player);
  }
  player.pc.Note("LoadPresentation");
  LoadPresentation(player);
  if (player.config.IdleRelease() != 0) {
    player.pc.Note("DetectMultitasker");
    player.multitasker_kind = DetectMultitasker();
  }
  ClearScreen(player.pc);
  SetBrightBack(player.pc, player.config.BrightBack());
  if (player.config.CursorVisible() == 0) HideCursor(player.pc);
  if (start_menu >= 1 && start_menu <= player.config.MenuCount()) {
    player.current_menu = start_menu;
  } else {
    start_item = 1;
    player.pc.Note("Intro");
    ViewScreen(player, player.config.IntroScreen());
  }
  player.pc.Note("MenuLoop");
  MenuLoop(player, start_item);
  Shutdown(player);
}

}  // namespace

void Run(Player& player) { RunFrom(player, 0, 1); }

void RunAtMenu(Player& player, uint8_t menu, uint8_t item) { RunFrom(player, menu, item); }

void Shutdown(Player& player) {
  player.pc.Note("Shutdown");
  ClearScreen(player.pc);
  player.pc.Note("Closing");
  ViewScreen(player, player.config.ClosingScreen());
  FadeInIfFaded(player);
  // A Ctrl-Break that a fade gave way to (the fade-out of a Quit, or of a
  // closing screen) ends the run as Ctrl-Break always does, although no
  // console write or key read is left to notice it.
  player.console.CheckBreak();
  player.pc.Note("FreePresentation");
  FreePresentation(player);
  player.pc.Note("CloseDataFile");
  CloseChecked(player.guard(), player.data_file);
  if (player.config.CursorVisible() == 0) ShowCursor(player.pc);
  SetBrightBack(player.pc, 0);
}

}  // namespace cellshow
