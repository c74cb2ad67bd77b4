#pragma once
// What the player's thread and the window's display thread hand each other,
// under one lock: the PC state to show one way; keys, the window's close,
// the end signals and the display's own end the other. The player's thread
// waits on `changed`; the display thread is woken through SDL's event queue
// (Display::Wake).

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>

#include "platform/pc_state.h"
#include "platform/pointer_keys.h"

namespace cellshow::window {

struct WindowLink {
  std::mutex mutex;
  std::condition_variable changed;

  // Player to display.
  PcState state;
  uint64_t state_serial = 0;  // counts the states handed over
  bool stop = false;          // close the window and end the thread
  std::string title;          // the window's title from now on, when
  uint64_t title_serial = 0;  // this counts a new one

  // Display to player.
  bool opened = false;       // the window is up (or `failure` says why not)
  std::string failure;       // the display could not start, or gave up
  // The display thread ran out of memory and has ended: the run ends as it
  // does when the player's thread runs out. Set without asking for memory.
  bool out_of_memory = false;
  bool ended = false;        // the display thread has left its loop
  // The window was lost without anyone here closing it (another program
  // destroyed it, its display went away): `failure` has the line to end with.
  bool lost = false;
  std::deque<uint8_t> keys;  // key bytes, as the PC's buffer takes them
  std::deque<PointerEvent> pointer;  // clicks, wheel steps, taps on the cells
  bool ctrl_break = false;
  uint64_t presses = 0;  // key presses of any key, counted
  bool closed = false;   // the window was closed by its user
  int end_signal = 0;    // SIGINT, SIGTERM or SIGHUP from outside
};

}  // namespace cellshow::window
