/*
 * Starts a private Xvfb process, connects to it, and optionally starts openbox on it. The
 * constructor runs in stages, each needing the one before: spawn the server, read its display
 * number from a pipe, connect, check for XTEST, then start the window manager. A stage that fails
 * stores a reason in failure_ and returns, leaving whatever was already started in the members.
 * Kill and the destructor both work from those members, so they can clean up after a partial
 * start.
 */
#include "bench/x_server.h"

#include <X11/Xatom.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

extern char** environ;

namespace cellshow::bench {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

// X errors (a window that went away while it was looked at) are expected
// here, not fatal: the default handler would end the process.
int IgnoreXError(::Display*, XErrorEvent*) { return 0; }

// The pointers refer into `strings`, which must outlive the spawn call and stay unmodified until
// then. The closing null ends the list, as argv and envp require.
std::vector<char*> CStrings(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

XServer::XServer(int width, int height, bool window_manager) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    failure_ = "pipe";
    return;
  }
  // The server writes the display number it took to the descriptor named.
  const int server_fd = 3;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The copy on descriptor 3 does not inherit O_CLOEXEC, so it stays open in Xvfb after the exec.
  posix_spawn_file_actions_adddup2(&actions, fds[1], server_fd);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // With 800 by 600 the screen argument becomes "800x600x24". -noreset keeps the server from
  // resetting when its last client disconnects.
  std::vector<std::string> args = {
      "Xvfb",      "-displayfd", std::to_string(server_fd),
      "-screen",   "0",          std::to_string(width) + "x" + std::to_string(height) + "x24",
      "-nolisten", "tcp",        "-noreset"};
  std::vector<char*> argv = CStrings(args);
  const int spawned = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // With the parent's write end closed, an Xvfb that exits early gives end of file below instead
  // of a wait until the deadline.
  close(fds[1]);
  if (spawned != 0) {
    close(fds[0]);
    // Restored because a failed spawn leaves the pid unspecified, and cleanup signals any positive
    // value.
    pid_ = -1;
    failure_ = "cannot start Xvfb (scripts/setup test installs it)";
    return;
  }
  std::string number;
  const auto deadline = steady_clock::now() + std::chrono::seconds(10);
  // Reads byte by byte up to the newline: "99\n" gives "99", hence ":99". The 100 ms poll lets the
  // deadline be checked while nothing arrives.
  while (steady_clock::now() < deadline) {
    pollfd fd{fds[0], POLLIN, 0};
    if (poll(&fd, 1, 100) <= 0) continue;
    char c = 0;
    if (read(fds[0], &c, 1) != 1 || c == '\n') break;
    number += c;
  }
  close(fds[0]);
  if (number.empty()) {
    failure_ = "Xvfb did not say which display it took";
    return;
  }
  name_ = ":" + number;
  // Xlib keeps one error handler per process, so this covers other connections too.
  XSetErrorHandler(IgnoreXError);
  display_ = XOpenDisplay(name_.c_str());
  if (display_ == nullptr) {
    failure_ = "cannot connect to Xvfb on " + name_;
    return;
  }
  int event_base = 0;
  int error_base = 0;
  int major = 0;
  int minor = 0;
  if (!XTestQueryExtension(display_, &event_base, &error_base, &major, &minor)) {
    failure_ = "the X server has no XTEST extension";
    return;
  }
  if (window_manager) StartWindowManager();
}

void XServer::StartWindowManager() {
  std::vector<std::string> args = {"openbox", "--sm-disable"};
  // This list replaces the inherited environment entirely, so openbox connects to this server and
  // not to the user's display.
  std::vector<std::string> env = {"DISPLAY=" + name_, "PATH=/usr/local/bin:/usr/bin:/bin",
                                  "HOME=" + fs::temp_directory_path().string()};
  std::vector<char*> argv = CStrings(args);
  std::vector<char*> envp = CStrings(env);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const int spawned =
      posix_spawnp(&window_manager_pid_, "openbox", &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    window_manager_pid_ = -1;
    failure_ = "cannot start openbox (scripts/setup test installs it)";
    return;
  }
  // A window manager that runs says so on the root window.
  const Atom check = XInternAtom(display_, "_NET_SUPPORTING_WM_CHECK", False);
  const auto deadline = steady_clock::now() + std::chrono::seconds(10);
  while (steady_clock::now() < deadline) {
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // A missing property also returns Success, but with zero items, so the count decides.
    const bool managed =
        XGetWindowProperty(display_, DefaultRootWindow(display_), check, 0, 1, False, XA_WINDOW,
                           &type, &format, &items, &after, &data) == Success &&
        items == 1;
    if (data != nullptr) XFree(data);
    if (managed) return;
    std::this_thread::sleep_for(milliseconds(20));
  }
  failure_ = "openbox did not start";
}

// Clearing each member makes a second call, or the destructor afterwards, do nothing.
void XServer::Kill() {
  if (display_ != nullptr) XCloseDisplay(display_);
  display_ = nullptr;
  if (window_manager_pid_ > 0) {
    kill(window_manager_pid_, SIGKILL);
    waitpid(window_manager_pid_, nullptr, 0);
    window_manager_pid_ = -1;
  }
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
}

XServer::~XServer() {
  if (display_ != nullptr) XCloseDisplay(display_);
  // The test for a positive pid matters: kill with -1 would signal every process the user may
  // signal.
  if (window_manager_pid_ > 0) {
    kill(window_manager_pid_, SIGTERM);
    waitpid(window_manager_pid_, nullptr, 0);
  }
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
}

}  // namespace cellshow::bench
