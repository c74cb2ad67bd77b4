#pragma once
// Full screen, as the desktop has it: a window manager takes the window to
// full screen when asked (SDL asks it); where none runs (a kiosk session on
// a bare X server), nobody would, and the window itself covers the screen,
// without a border, and goes back to its place and size after.
//
// In full screen the mouse pointer hides while the keys are used and shows
// again when the mouse moves: nothing covers the picture while it is
// watched, and a click can still be aimed.

#include <SDL2/SDL_video.h>

namespace cellshow::window {

struct SdlLibrary;
class X11Watch;

class FullScreen {
 public:
  // `x11` is null when the window is not on X (a compositor does it there).
  FullScreen(const SdlLibrary& sdl, SDL_Window* window, const X11Watch* x11)
      : sdl_(sdl), window_(window), x11_(x11) {}

  void Set(bool on);
  void Toggle() { Set(!on_); }
  // The mouse moved or a button was pressed: the pointer shows.
  void PointerUsed();
  // A key was pressed: the pointer hides, in full screen.
  void Typed();
  bool on() const { return on_; }

 private:
  void Cover();
  void Uncover();
  void ShowPointer(bool shown);

  const SdlLibrary& sdl_;
  SDL_Window* window_;
  const X11Watch* x11_;
  bool on_ = false;
  bool covering_ = false;  // on by covering the screen, not by a manager
  bool pointer_shown_ = true;
  SDL_Rect before_{};      // where the window was before it covered the screen
};

}  // namespace cellshow::window
