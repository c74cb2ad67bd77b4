#pragma once
// SDL's key events as the PC's keyboard gives them (platform/pc_keyboard.h).
//
// SDL reports a key press twice: the key (SDL_KEYDOWN, with the modifiers)
// and, for a key that types something, the text it typed (SDL_TEXTINPUT,
// with the layout, Shift, AltGr and dead keys applied). Keys without a
// character, and keys held with Ctrl or left Alt, are taken from the press;
// plain typing from the text, so that every layout types what its keys
// show. The text that follows a press already taken is dropped. Right Alt is
// AltGr on most layouts and only ever types.
//
// The keypad gives the cursor keys when Num Lock is off, digits (as text)
// when it is on. Alt+Enter is the window's own (full screen), not a key.

#include <SDL2/SDL_events.h>

#include <vector>

#include "platform/pc_keyboard.h"

namespace cellshow::window {

struct KeyPress {
  PcKeyBytes bytes;
  bool toggle_full_screen = false;
  // A press of a key that is not a modifier alone (ends the wait after the
  // last picture).
  bool counts_as_press = false;
};

class SdlKeyTranslator {
 public:
  KeyPress KeyDown(const SDL_KeyboardEvent& event);
  // The character bytes of typed text (UTF-8); none after a press that was
  // already taken.
  std::vector<uint8_t> Text(const char* utf8);

 private:
  bool drop_text_ = false;
};

}  // namespace cellshow::window
