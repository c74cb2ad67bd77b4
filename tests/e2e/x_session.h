#pragma once
// A program with a window, on an X server of the test's own (Xvfb, on a
// display number it picks itself), driven as a person would: keys through
// the server's test extension (XTest), the window closed as a window manager
// closes it, resized, its pixels read back from the server. Every wait is
// bounded; a program still running when its object goes is killed and
// reaped.

#include <gtest/gtest.h>
#include <sys/types.h>

#include <X11/Xlib.h>

#include <chrono>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "bench/x_server.h"
#include "pixels/picture.h"
#include "tests/e2e/pty_session.h"

namespace cellshow::e2e {

using bench::XServer;

// Whether the X server runs, and why not.
::testing::AssertionResult Started(const XServer& x);

struct WindowedOptions {
  std::vector<std::string> argv;
  std::filesystem::path cwd;
  // Before DISPLAY, HOME, PATH and SDL_RENDER_DRIVER=software, which are
  // added unless named here.
  std::vector<std::string> env;
  // False: no display at all (DISPLAY is left out).
  bool with_display = true;
};

class WindowedProgram {
 public:
  // Starts the program in a session of its own (no terminal), standard
  // input from /dev/null, its outputs into files.
  WindowedProgram(XServer& x, const WindowedOptions& options);
  ~WindowedProgram();
  WindowedProgram(const WindowedProgram&) = delete;
  WindowedProgram& operator=(const WindowedProgram&) = delete;

  // Waits for a window of the program's own to be shown, and gives it the
  // keyboard.
  ::testing::AssertionResult WaitForWindow(milliseconds timeout = kDefaultWait);
  // Whether the program shows a window now.
  bool HasWindow();

  // The window's pixels, as the X server holds them.
  pixels::Picture Screenshot();
  int Width();
  int Height();

  // The window's title (WM_NAME).
  std::string Title();
  // The window's class (WM_CLASS), as "name/class".
  std::string WindowClass();
  // The window's icon as the window manager reads it (_NET_WM_ICON): width,
  // height, then ARGB pixels.
  std::vector<unsigned long> Icon();

  // Presses and releases `key` with the modifiers `held` held down.
  void Key(KeySym key, std::initializer_list<KeySym> held = {});
  // Presses and releases mouse button `button` (1 the left, 3 the right,
  // 4 and 5 the wheel up and down) at pixel (x, y) of the window, with the
  // modifiers `held` held down.
  void Click(int x, int y, unsigned button, std::initializer_list<KeySym> held = {});
  // Moves the mouse pointer to pixel (x, y) of the window.
  void MovePointer(int x, int y);
  // Whether the pointer, where it is, shows anything (a cursor image with
  // a pixel that is not transparent).
  bool PointerShows();
  // What a window manager sends when the user closes the window.
  void CloseWindow();
  void Resize(int width, int height);
  // What another program can do to the window: destroy it, or have the X
  // server close the program's connection (as xkill does).
  void DestroyWindow();
  void KillConnection();
  void Signal(int signo);

  ExitResult WaitExit(milliseconds timeout = kDefaultWait);
  bool Running();
  std::string Output() const;  // standard output so far
  std::string Errors() const;  // standard error so far
  pid_t pid() const { return pid_; }

 private:
  XServer& x_;
  pid_t pid_ = -1;
  Window window_ = 0;
  std::filesystem::path out_path_;
  std::filesystem::path err_path_;
  ExitResult exit_;
};

// The shown window of process `pid`, if any (0 if none), framed by a window
// manager or not.
Window ShownWindowOf(XServer& x, pid_t pid);

// `picture` with every pixel made a `scale` x `scale` block.
pixels::Picture Scaled(const pixels::Picture& picture, int scale);

// Waits until the window shows one of `wanted`, pixel for pixel, and says
// which (its index in *which). On failure the last screenshot and the first
// wanted picture are written as PNG files under the test's output folder.
::testing::AssertionResult WaitForPicture(WindowedProgram& program,
                                          const std::vector<pixels::Picture>& wanted,
                                          const std::string& what, size_t* which = nullptr,
                                          milliseconds timeout = kDefaultWait);

// Where two pictures differ first, and in how many pixels; empty when equal.
std::string PictureDifference(const pixels::Picture& got, const pixels::Picture& want);

}  // namespace cellshow::e2e
