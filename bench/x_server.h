#pragma once
// An X server of a test's or a benchmark's own: Xvfb on a display number it
// picks itself (-displayfd), with the test extension (XTEST) for keys, and
// when asked a window manager (openbox) that frames windows and takes them
// to full screen, as a desktop's does. It and the connection to it go with
// the object.

#include <sys/types.h>

#include <X11/Xlib.h>

#include <string>

namespace cellshow::bench {

class XServer {
 public:
  // A screen of width x height pixels, 24-bit colour; with a window manager
  // (openbox) that frames windows and takes them to full screen when asked,
  // as a desktop's does, when `window_manager` is set.
  XServer(int width, int height, bool window_manager = false);
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  // Whether it runs and the test's own connection to it is open.
  // Whether it runs and the connection to it is open; why not otherwise.
  bool ok() const { return failure_.empty(); }
  const std::string& failure() const { return failure_; }
  const std::string& name() const { return name_; }  // ":N"
  ::Display* display() const { return display_; }
  pid_t server_pid() const { return pid_; }
  // Ends the server at once, as when it crashes (the own connection closed
  // first: Xlib would end this process on a connection that broke).
  void Kill();

 private:
  void StartWindowManager();

  pid_t pid_ = -1;
  pid_t window_manager_pid_ = -1;
  std::string name_;
  ::Display* display_ = nullptr;
  std::string failure_;
};

}  // namespace cellshow::bench
