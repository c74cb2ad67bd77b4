#pragma once
// The presentation and the places that the tests of unplanned ways out
// share: a menu, a page, a page that scrolls itself in slowly, and a page
// that fades out slowly when it is closed; and the checks that the player
// ended promptly and left nothing behind.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/e2e/player_fixture.h"

namespace cellshow::e2e {

// 100 ms a step: a scroll-in of the long page takes about 20 s, a fade
// about 7 s, so a test surely catches either in the middle.
inline constexpr uint8_t kSlowDelayMs = 100;
inline constexpr int kScrollPageRows = 200;
// What the player may take to end once asked to.
inline constexpr milliseconds kPromptly{1000};

// Menu 1 over "MENU SCREEN": "Open page" (shows "PAGE SCREEN"), "Scroll
// page" (rows "Line 1" to "Line 200", scrolled in), "Fade page" ("FADING
// PAGE" in white, faded out on close) and "Quit". The cursor is hidden for
// the whole run, so the terminal's must come back on its own.
std::vector<uint8_t> InterruptShow(uint8_t idle_release = 0);

struct Place {
  const char* name;
  // Brings the player from its start to the place.
  std::function<::testing::AssertionResult(PtySession&)> reach;
  // What the screen shows there, and still shows once the player has ended.
  const char* shows;
  // The lowest row (1-based) of the PC screen that shows anything there,
  // below which the shell's prompt comes.
  int lowest_row;
  // What it shows after Ctrl-C, when that differs: Ctrl-C takes effect at the
  // player's next key read or console write, and a fade that gives way to it
  // is followed by the drawing that comes before that write.
  const char* shows_after_ctrl_c = nullptr;
  int lowest_row_after_ctrl_c = 0;
};
// Names the case in test listings.
inline void PrintTo(const Place& place, std::ostream* out) { *out << place.name; }

// At the menu, in a page, in the middle of a scroll-in, in the middle of a
// fade (the page's text at half brightness or less, not yet black).
const std::vector<Place>& Places();

// The time from `since` to the program's end, whole milliseconds.
long long MillisecondsSince(std::chrono::steady_clock::time_point since, const ExitResult& result);

// No process of the player's session is left.
::testing::AssertionResult NothingLeftBehind(pid_t session);

// Reports a measured figure with the test (in its XML record and on the
// test's output).
void ReportFigure(const std::string& name, const std::string& value);

}  // namespace cellshow::e2e
