/*
 * Switches a window in and out of full screen, keeping in covering_ which way it went in, so that
 * Set comes back the same way. Pointer changes all pass through ShowPointer, which calls SDL only
 * when the state differs.
 */
#include "frontends/window/full_screen.h"

#include "frontends/window/sdl_library.h"
#include "frontends/window/x11_watch.h"

namespace cellshow::window {

void FullScreen::Set(bool on) {
  if (on == on_) return;
  on_ = on;
  if (on) {
    if (x11_ != nullptr && !x11_->HasWindowManager()) {
      Cover();
    } else {
      sdl_.SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
  } else if (covering_) {
    // Decided by how full screen was entered, since a window manager may have started or gone
    // since.
    Uncover();
  } else {
    sdl_.SDL_SetWindowFullscreen(window_, 0);
  }
  ShowPointer(!on);
}

void FullScreen::PointerUsed() { ShowPointer(true); }

void FullScreen::Typed() {
  if (on_) ShowPointer(false);
}

void FullScreen::ShowPointer(bool shown) {
  if (shown == pointer_shown_) return;
  pointer_shown_ = shown;
  sdl_.SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
}

void FullScreen::Cover() {
  // A negative index is SDL's failure; display 0 stands in.
  const int display = sdl_.SDL_GetWindowDisplayIndex(window_);
  SDL_Rect screen{};
  if (sdl_.SDL_GetDisplayBounds(display < 0 ? 0 : display, &screen) != 0) return;
  // Saved before the border, place and size change, for Uncover to restore.
  sdl_.SDL_GetWindowPosition(window_, &before_.x, &before_.y);
  sdl_.SDL_GetWindowSize(window_, &before_.w, &before_.h);
  covering_ = true;
  sdl_.SDL_SetWindowBordered(window_, SDL_FALSE);
  sdl_.SDL_SetWindowPosition(window_, screen.x, screen.y);
  sdl_.SDL_SetWindowSize(window_, screen.w, screen.h);
  sdl_.SDL_RaiseWindow(window_);
}

void FullScreen::Uncover() {
  covering_ = false;
  sdl_.SDL_SetWindowBordered(window_, SDL_TRUE);
  sdl_.SDL_SetWindowSize(window_, before_.w, before_.h);
  sdl_.SDL_SetWindowPosition(window_, before_.x, before_.y);
}

}  // namespace cellshow::window
