#pragma once
// The window and everything SDL does, on a thread of its own: it opens the
// window, turns SDL's events into keys for the player, and shows the newest
// PC state it has been handed, in the frame the retrace clock is in. It redraws
// when the state changes and when blinking or the cursor's blink changes the
// picture, and sleeps otherwise, so the window keeps blinking, answers
// expose and resize at once, and never waits for the player, however busy
// the player is; the player never waits for the display's refresh.

#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "frontends/window/painter.h"
#include "frontends/window/window_layout.h"
#include "frontends/window/window_link.h"
#include "platform/os_wake.h"
#include "platform/retrace_clock.h"

namespace cellshow::window {

struct SdlLibrary;
class SdlWindow;
class X11Watch;

struct DisplayOptions {
  std::string title = "cellshow";
  LayoutOptions layout;
  PainterKind painter = PainterKind::kAuto;
  bool full_screen = false;
};

class Display {
 public:
  // Opens the window; null, with the reason in *error, when there is no
  // display to open it on. Throws std::bad_alloc when the display thread ran
  // out of memory before the window was up.
  static std::unique_ptr<Display> Open(WindowLink& link, const RetraceClock& clock,
                                       const DisplayOptions& options, std::string* error);
  // Closes the window and waits for the thread.
  ~Display();

  // Tells the display thread to look at the link (a new state, a stop).
  void Wake();

 private:
  Display(const SdlLibrary& sdl, WindowLink& link, const RetraceClock& clock,
          const DisplayOptions& options);
  // The thread: Run ends it for want of memory as well as any other way;
  // RunOnSdl brings SDL up and down around ShowWindow, which shows the
  // window until the player asks it to stop (or *error says why not; a
  // window that no longer exists ends the process as a hang-up).
  void Run();
  void EndForWantOfMemory();
  void RunOnSdl();
  void ShowWindow(std::string* error);
  // The painter options_ ask for; may make `window` anew.
  // `x11` is null when the window is not on X.
  std::unique_ptr<Painter> MakePainter(std::unique_ptr<SdlWindow>& window, const X11Watch* x11,
                                       std::string* error);

  const SdlLibrary& sdl_;
  WindowLink& link_;
  RetraceClock clock_;
  DisplayOptions options_;
  std::optional<WakeDescriptor> wake_;  // notified to wake the thread
  std::thread thread_;
};

}  // namespace cellshow::window
