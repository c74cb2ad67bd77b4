#pragma once
// What the window needs from Xlib itself, under SDL: to hear that the X
// server went away or that another program destroyed the window, and to know
// whether a window manager runs (without one, nobody takes a window to full
// screen when asked).
//
// Left alone, Xlib ends the whole process on either loss, with status 1 and
// several lines of its own. Both are ends of the window nobody chose here, as
// a terminal's hang-up is: the run ends as a lost terminal ends it, with the
// hang-up's status and one plain line. Xlib is not linked: SDL loads it, and
// its functions are found in the library SDL loaded.

#include <SDL2/SDL_events.h>
#include <SDL2/SDL_video.h>

#include <memory>
#include <string>

#include "frontends/window/window_link.h"

namespace cellshow::window {

struct SdlLibrary;

class X11Watch {
 public:
  // Watches the X connection of `window`, whose losses are told through
  // `link`; null when SDL does not draw on X. One at a time.
  static std::unique_ptr<X11Watch> Start(const SdlLibrary& sdl, SDL_Window* window,
                                         WindowLink& link);
  // Gives Xlib back its handlers as they were.
  ~X11Watch();
  X11Watch(const X11Watch&) = delete;
  X11Watch& operator=(const X11Watch&) = delete;

  // The window watched from now on (a painter may have made it anew).
  void Follow(SDL_Window* window);
  // Looks at an event of SDL's: the X server's word that the window was
  // destroyed (with a window manager, which takes the window in, that may
  // come before any error does).
  void Take(const SDL_Event& event);
  // Whether the window no longer exists, as an X error or the server said.
  bool WindowLost() const;
  // Whether a window manager says it runs on the window's screen.
  bool HasWindowManager() const;
  // Whether the X server lets programs draw on a GPU of their own (it
  // offers direct rendering, DRI3 or DRI2). Without it every OpenGL that a
  // program gets draws with the processor: a server with no GPU (Xvfb, a
  // remote display), found out without loading any OpenGL driver.
  bool OffersDirectRendering() const;

  struct Xlib;  // the functions found in libX11

 private:
  X11Watch() = default;

  std::unique_ptr<Xlib> xlib_;
  const SdlLibrary* sdl_ = nullptr;
  void* display_ = nullptr;      // the X connection SDL opened
  unsigned long x_window_ = 0;  // the window watched
  bool destroyed_ = false;      // the server said it was destroyed
};

// Ends the process as a lost terminal does, once the run has ended: tells
// the player through `link` that the window was lost (`line` says how) and
// waits until it closes the window, its files closed, or a few seconds; then
// the process goes with the hang-up's status, and nothing of SDL's or Xlib's
// runs any more (SDL would wait forever for news of a window that is gone,
// and a connection that broke cannot be closed).
[[noreturn]] void EndAsHangUp(WindowLink& link, const char* line);

// The line a lost window's run ends with.
inline constexpr const char* kWindowDestroyedLine =
    "The window is gone: another program destroyed it.";
inline constexpr const char* kDisplayLostLine =
    "The window is gone: its display closed the connection.";

}  // namespace cellshow::window
