/*
 * Runs a windowed program as a child process on a test X server, drives it with synthetic input
 * and compares what its window shows with expected pictures. The constructor spawns the child with
 * its output going to temporary files; WaitForWindow then finds its window by process id and
 * stores it in window_, which the input, query and screenshot methods work on. Running reaps the
 * child and records how it ended in exit_, and WaitExit, Signal and the destructor rely on that
 * record so that they never signal a process id already given back. WaitForPicture ties these
 * together by polling screenshots until one matches, and saves PNG files when none does.
 */
#include "tests/e2e/x_session.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "authoring/base/file_io.h"
#include "authoring/render/png_writer.h"

extern char** environ;

namespace cellshow::e2e {
namespace fs = std::filesystem;
using std::chrono::steady_clock;

namespace {

// The pointers refer into the given strings, so the vector must outlive the result and stay
// unchanged while it is used. The closing null is the end marker that posix_spawn expects of both
// argv and envp.
std::vector<char*> CStrings(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

std::string ReadWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The process id a window's client gave it (_NET_WM_PID), 0 if none.
pid_t WindowPid(::Display* display, Window window) {
  const Atom pid_atom = XInternAtom(display, "_NET_WM_PID", False);
  Atom type = None;
  int format = 0;
  unsigned long items = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  pid_t pid = 0;
  // The length is in 32-bit units, so 1 asks for a single value. A property of another type than
  // CARDINAL yields no items, which leaves pid at 0.
  if (XGetWindowProperty(display, window, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format,
                         &items, &after, &data) == Success &&
      data != nullptr) {
    // Xlib hands out format 32 data as an array of long, even where long has 64 bits, hence the
    // cast to long rather than to a 32-bit type.
    if (format == 32 && items == 1) pid = static_cast<pid_t>(*reinterpret_cast<long*>(data));
    // Xlib allocates the buffer even for an empty property, so it is freed whether or not the
    // value was accepted.
    XFree(data);
  }
  return pid;
}

// Writes the picture one row at a time through a single reused buffer of three bytes per pixel: a
// picture 100 pixels wide needs 300 bytes, and pixel 2 fills bytes 6 to 8.
void SavePng(const pixels::Picture& picture, const fs::path& path) {
  StreamedFile file(path);
  PngWriter png(file, picture.width, picture.height);
  std::vector<uint8_t> row(static_cast<size_t>(picture.width) * 3);
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const cellshow::Rgb c = picture.PixelAt(x, y);
      row[static_cast<size_t>(x) * 3] = c.red;
      row[static_cast<size_t>(x) * 3 + 1] = c.green;
      row[static_cast<size_t>(x) * 3 + 2] = c.blue;
    }
    png.WriteRow(row);
  }
  png.Finish();
  file.Commit();
}

}  // namespace

::testing::AssertionResult Started(const XServer& x) {
  if (x.ok()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << x.failure();
}

// Needs at least one entry in options.argv. A failed start is reported as a test failure and
// leaves pid_ at -1, which the other methods take as no process to wait for or signal.
WindowedProgram::WindowedProgram(XServer& x, const WindowedOptions& options) : x_(x) {
  static int serial = 0;
  const fs::path dir = fs::temp_directory_path();
  // The process id keeps test processes that run side by side apart, and the serial keeps apart
  // several programs started by one of them.
  const std::string stem =
      "cellshow-window-" + std::to_string(getpid()) + "-" + std::to_string(serial++);
  out_path_ = dir / (stem + ".out");
  err_path_ = dir / (stem + ".err");
  // The test's own settings first: a program reads the first of a name.
  std::vector<std::string> env = options.env;
  const char* home = std::getenv("HOME");
  std::vector<std::string> defaults = {"PATH=/usr/local/bin:/usr/bin:/bin", "LANG=C.UTF-8",
                                       "SDL_RENDER_DRIVER=software",
                                       std::string("HOME=") + (home != nullptr ? home : "/")};
  if (options.with_display) defaults.push_back("DISPLAY=" + x.name());
  // A default is added only if the test did not set that name. The name keeps its equals sign, so
  // "HOME=" is matched by "HOME=/tmp/a" but not by "HOMEPAGE=x".
  for (const std::string& setting : defaults) {
    const std::string name = setting.substr(0, setting.find('=') + 1);
    const bool given = std::any_of(env.begin(), env.end(),
                                   [&name](const std::string& e) { return e.starts_with(name); });
    if (!given) env.push_back(setting);
  }
  std::vector<std::string> args = options.argv;
  // args and env must not change from here on, since argv and envp point into their strings.
  std::vector<char*> argv = CStrings(args);
  std::vector<char*> envp = CStrings(env);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_addopen(&actions, 2, err_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  // File actions run in the child in the order added and before the program is executed, so a
  // relative args[0] is resolved against options.cwd. posix_spawn does not search PATH for it.
  posix_spawn_file_actions_addchdir_np(&actions, options.cwd.c_str());
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // A session of its own has no controlling terminal, as under a file manager.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  const int spawned =
      posix_spawn(&pid_, args[0].c_str(), &actions, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (spawned != 0) {
    pid_ = -1;
    ADD_FAILURE() << "cannot start " << args[0];
  }
}

WindowedProgram::~WindowedProgram() {
  // The check for a positive pid_ matters: kill with -1 would signal every process the user may
  // signal. A child already reaped is skipped because its id may belong to another process by now.
  if (pid_ > 0 && !exit_.ended) {
    kill(pid_, SIGKILL);
    // Waiting after the kill reaps the child, so that no zombie is left behind.
    waitpid(pid_, nullptr, 0);
  }
  std::error_code ignored;
  fs::remove(out_path_, ignored);
  fs::remove(err_path_, ignored);
}

namespace {

// A shown window of process `pid` at or below `top`: top-level windows, or
// their window manager's frames, hold them.
Window FindShownWindow(::Display* display, Window top, pid_t pid, int depth) {
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display, top, &root, &parent, &children, &count) == 0) return 0;
  Window found = 0;
  for (unsigned int i = 0; i < count && found == 0; ++i) {
    XWindowAttributes attributes{};
    // A window can vanish between the tree query and this call; it is passed over.
    if (XGetWindowAttributes(display, children[i], &attributes) == 0) continue;
    // A window is viewable only if all its ancestors are mapped, so nothing below a window that
    // fails this test could be shown either.
    if (attributes.map_state != IsViewable) continue;
    // Override-redirect windows, such as menus and tooltips, are not taken as the program's
    // window, though their children are still searched.
    if (!attributes.override_redirect && WindowPid(display, children[i]) == pid) {
      found = children[i];
    } else if (depth > 0) {
      found = FindShownWindow(display, children[i], pid, depth - 1);
    }
  }
  if (children != nullptr) XFree(children);
  return found;
}

}  // namespace

Window ShownWindowOf(XServer& x, pid_t pid) {
  return FindShownWindow(x.display(), DefaultRootWindow(x.display()), pid, 2);
}

// Looks afresh on each call and overwrites window_, which goes back to 0 once the program has no
// shown window.
bool WindowedProgram::HasWindow() {
  window_ = ShownWindowOf(x_, pid_);
  return window_ != 0;
}

::testing::AssertionResult WindowedProgram::WaitForWindow(milliseconds timeout) {
  const auto deadline = steady_clock::now() + timeout;
  // The deadline is tested before the first look, so a timeout of zero fails without searching.
  while (steady_clock::now() < deadline) {
    if (HasWindow()) {
      // Key events go to the window with the focus, so it is set here rather than left to a window
      // manager.
      XSetInputFocus(x_.display(), window_, RevertToPointerRoot, CurrentTime);
      XSync(x_.display(), False);
      return ::testing::AssertionSuccess();
    }
    // Running also fills exit_ when it finds the child ended, which is what the message below
    // describes.
    if (!Running()) {
      return ::testing::AssertionFailure()
             << "the program ended without a window: " << exit_.Describe()
             << "; stderr: " << Errors();
    }
    std::this_thread::sleep_for(milliseconds(10));
  }
  return ::testing::AssertionFailure() << "no window within " << timeout.count() << " ms";
}

int WindowedProgram::Width() {
  XWindowAttributes attributes{};
  XGetWindowAttributes(x_.display(), window_, &attributes);
  return attributes.width;
}

int WindowedProgram::Height() {
  XWindowAttributes attributes{};
  XGetWindowAttributes(x_.display(), window_, &attributes);
  return attributes.height;
}

pixels::Picture WindowedProgram::Screenshot() {
  pixels::Picture picture;
  XWindowAttributes attributes{};
  // Without a window, or when a query fails, the picture is returned as constructed;
  // WaitForPicture checks its width before saving it.
  if (window_ == 0 || XGetWindowAttributes(x_.display(), window_, &attributes) == 0) {
    return picture;
  }
  XImage* image = XGetImage(x_.display(), window_, 0, 0, static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (image == nullptr) return picture;
  picture.Resize(image->width, image->height, pixels::PixelFormat::kRgb24);
  for (int y = 0; y < image->height; ++y) {
    uint8_t* row = picture.Row(y);
    for (int x = 0; x < image->width; ++x) {
      const unsigned long pixel = XGetPixel(image, x, y);
      // The shifts fit visuals with eight bits per channel and red on top: pixel 0x336699 gives
      // 0x33, 0x66 and 0x99.
      row[3 * x] = static_cast<uint8_t>((pixel & image->red_mask) >> 16);
      row[3 * x + 1] = static_cast<uint8_t>((pixel & image->green_mask) >> 8);
      row[3 * x + 2] = static_cast<uint8_t>(pixel & image->blue_mask);
    }
  }
  XDestroyImage(image);
  return picture;
}

// Joins the instance name and the class name with a slash, as in "viewer/Viewer". A missing part
// stays empty, and a window without the property gives an empty string.
std::string WindowedProgram::WindowClass() {
  XClassHint hint{};
  if (XGetClassHint(x_.display(), window_, &hint) == 0) return {};
  std::string text = std::string(hint.res_name != nullptr ? hint.res_name : "") + "/" +
                     (hint.res_class != nullptr ? hint.res_class : "");
  if (hint.res_name != nullptr) XFree(hint.res_name);
  if (hint.res_class != nullptr) XFree(hint.res_class);
  return text;
}

std::vector<unsigned long> WindowedProgram::Icon() {
  ::Display* display = x_.display();
  const Atom icon = XInternAtom(display, "_NET_WM_ICON", False);
  Atom type = None;
  int format = 0;
  unsigned long items = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  std::vector<unsigned long> values;
  // The length limit of 1 << 20 counts 32-bit units, so up to 4 MiB of icon data is read.
  if (XGetWindowProperty(display, window_, icon, 0, 1 << 20, False, XA_CARDINAL, &type, &format,
                         &items, &after, &data) == Success &&
      data != nullptr) {
    // 32-bit properties come as longs, their 32 bits sign-extended.
    const auto* longs = reinterpret_cast<const unsigned long*>(data);
    if (format == 32) {
      // With a 64-bit long, 0xFF000000 arrives as 0xFFFFFFFFFF000000, and the mask brings it back
      // to 0xFF000000.
      for (unsigned long i = 0; i < items; ++i) values.push_back(longs[i] & 0xFFFFFFFFul);
    }
    XFree(data);
  }
  return values;
}

// Presses the held keys in order, taps the key, then releases the held ones in reverse, as a hand
// would. XTest events enter at the server like real input, so they reach whichever window has the
// focus.
void WindowedProgram::Key(KeySym key, std::initializer_list<KeySym> held) {
  ::Display* display = x_.display();
  if (window_ != 0) XSetInputFocus(display, window_, RevertToPointerRoot, CurrentTime);
  for (const KeySym modifier : held) {
    // The last argument of the XTest calls is a delay in milliseconds, not a timestamp;
    // CurrentTime is 0, so there is no delay.
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, modifier), True, CurrentTime);
  }
  const KeyCode code = XKeysymToKeycode(display, key);
  XTestFakeKeyEvent(display, code, True, CurrentTime);
  XTestFakeKeyEvent(display, code, False, CurrentTime);
  for (auto it = std::rbegin(held); it != std::rend(held); ++it) {
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, *it), False, CurrentTime);
  }
  // Returns once the server has processed the events, which does not mean that the program has
  // reacted to them; callers have to wait for the effect.
  XSync(display, False);
}

void WindowedProgram::Click(int x, int y, unsigned button, std::initializer_list<KeySym> held) {
  ::Display* display = x_.display();
  const Window root = DefaultRootWindow(display);
  int root_x = 0;
  int root_y = 0;
  Window child = 0;
  // x and y are relative to the window, while XTest moves the pointer in root coordinates: with
  // the window at (100, 50), a click at (10, 20) lands at (110, 70).
  XTranslateCoordinates(display, window_, root, x, y, &root_x, &root_y, &child);
  // The pointer has to move first, because a button event takes effect wherever the pointer is.
  XTestFakeMotionEvent(display, DefaultScreen(display), root_x, root_y, CurrentTime);
  for (const KeySym modifier : held) {
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, modifier), True, CurrentTime);
  }
  XTestFakeButtonEvent(display, button, True, CurrentTime);
  XTestFakeButtonEvent(display, button, False, CurrentTime);
  for (auto it = std::rbegin(held); it != std::rend(held); ++it) {
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, *it), False, CurrentTime);
  }
  XSync(display, False);
}

void WindowedProgram::MovePointer(int x, int y) {
  ::Display* display = x_.display();
  int root_x = 0;
  int root_y = 0;
  Window child = 0;
  XTranslateCoordinates(display, window_, DefaultRootWindow(display), x, y, &root_x, &root_y,
                        &child);
  XTestFakeMotionEvent(display, DefaultScreen(display), root_x, root_y, CurrentTime);
  XSync(display, False);
}

// Tells whether the current cursor image has any pixel that is not fully transparent, so a program
// that hides the pointer with a blank cursor counts as not showing it.
bool WindowedProgram::PointerShows() {
  XFixesCursorImage* image = XFixesGetCursorImage(x_.display());
  if (image == nullptr) return false;
  const size_t pixels = static_cast<size_t>(image->width) * image->height;
  // Each cursor pixel sits in an unsigned long of its own as ARGB, with alpha in bits 24 to 31.
  const bool shows = std::any_of(image->pixels, image->pixels + pixels,
                                 [](unsigned long argb) { return (argb >> 24) != 0; });
  XFree(image);
  return shows;
}

// Sends the message a window manager sends when the user closes a window. It is a request: the
// program itself decides whether to close, unlike with DestroyWindow and KillConnection.
void WindowedProgram::CloseWindow() {
  ::Display* display = x_.display();
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window_;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask, the event goes to the client that created the window.
  XSendEvent(display, window_, False, NoEventMask, &event);
  XSync(display, False);
}

void WindowedProgram::Resize(int width, int height) {
  XResizeWindow(x_.display(), window_, static_cast<unsigned>(width), static_cast<unsigned>(height));
  XSync(x_.display(), False);
}

std::string WindowedProgram::Title() {
  char* name = nullptr;
  if (window_ == 0 || XFetchName(x_.display(), window_, &name) == 0 || name == nullptr) return "";
  std::string title(name);
  XFree(name);
  return title;
}

// The server removes the window without asking the program, whose connection stays open.
void WindowedProgram::DestroyWindow() {
  XDestroyWindow(x_.display(), window_);
  XSync(x_.display(), False);
}

// Closes the connection of the client that owns the window, so the program loses its display as a
// whole and not just one window.
void WindowedProgram::KillConnection() {
  XKillClient(x_.display(), window_);
  XSync(x_.display(), False);
}

void WindowedProgram::Signal(int signo) {
  if (pid_ > 0 && !exit_.ended) kill(pid_, signo);
}

// The single place where a natural end is noticed. waitpid yields a child's status only once, so
// the result is kept in exit_ and later calls answer from it.
bool WindowedProgram::Running() {
  if (pid_ <= 0 || exit_.ended) return false;
  int status = 0;
  // WNOHANG makes waitpid return 0 at once while the child still runs.
  if (waitpid(pid_, &status, WNOHANG) != pid_) return true;
  exit_.ended = true;
  exit_.ended_at = steady_clock::now();
  exit_.exited = WIFEXITED(status);
  // Status and signal exclude each other: exit code 3 gives status 3 and signal 0, while death by
  // SIGTERM gives status -1 and signal 15.
  exit_.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  exit_.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  return false;
}

ExitResult WindowedProgram::WaitExit(milliseconds timeout) {
  const auto deadline = steady_clock::now() + timeout;
  while (Running() && steady_clock::now() < deadline) {
    std::this_thread::sleep_for(milliseconds(5));
  }
  // Asked once more because the loop may have stopped on the deadline just as the program ended;
  // such an end still counts.
  if (Running()) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    exit_ = ExitResult{};
    exit_.ended = true;   // reaped: nothing is left to kill
    return ExitResult{};  // reported as not ended
  }
  return exit_;
}

std::string WindowedProgram::Output() const { return ReadWhole(out_path_); }
std::string WindowedProgram::Errors() const { return ReadWhole(err_path_); }

// Enlarges by repeating pixels, without blending, so the result can be compared exactly. With
// scale 3, columns 0 to 2 come from source column 0 and columns 3 to 5 from column 1.
pixels::Picture Scaled(const pixels::Picture& picture, int scale) {
  pixels::Picture out;
  out.Resize(picture.width * scale, picture.height * scale, pixels::PixelFormat::kRgb24);
  for (int y = 0; y < out.height; ++y) {
    uint8_t* row = out.Row(y);
    for (int x = 0; x < out.width; ++x) {
      const cellshow::Rgb c = picture.PixelAt(x / scale, y / scale);
      row[3 * x] = c.red;
      row[3 * x + 1] = c.green;
      row[3 * x + 2] = c.blue;
    }
  }
  return out;
}

// An empty string means that the pictures are equal. Sizes are compared first, as the pixel loop
// reads both pictures at the same coordinates.
std::string PictureDifference(const pixels::Picture& got, const pixels::Picture& want) {
  if (got.width != want.width || got.height != want.height) {
    return "the window is " + std::to_string(got.width) + "x" + std::to_string(got.height) +
           ", the picture " + std::to_string(want.width) + "x" + std::to_string(want.height);
  }
  int count = 0;
  std::string first;
  for (int y = 0; y < got.height; ++y) {
    for (int x = 0; x < got.width; ++x) {
      const cellshow::Rgb a = got.PixelAt(x, y);
      const cellshow::Rgb b = want.PixelAt(x, y);
      if (a == b) continue;
      if (count++ == 0) {
        std::ostringstream text;
        // The conversion to int makes the channels print as numbers rather than as characters.
        text << "first at (" << x << ", " << y << "): " << int{a.red} << "," << int{a.green} << ","
             << int{a.blue} << " for " << int{b.red} << "," << int{b.green} << "," << int{b.blue};
        first = text.str();
      }
    }
  }
  if (count == 0) return {};
  return std::to_string(count) + " pixels differ, " + first;
}

::testing::AssertionResult WaitForPicture(WindowedProgram& program,
                                          const std::vector<pixels::Picture>& wanted,
                                          const std::string& what, size_t* which,
                                          milliseconds timeout) {
  const auto deadline = steady_clock::now() + timeout;
  pixels::Picture shot;
  // The screenshot comes before the deadline check, so even a timeout of zero compares one
  // picture. If several wanted pictures are equal to it, the lowest index is reported.
  for (;;) {
    shot = program.Screenshot();
    for (size_t i = 0; i < wanted.size(); ++i) {
      if (shot == wanted[i]) {
        if (which != nullptr) *which = i;
        return ::testing::AssertionSuccess();
      }
    }
    // An ended program cannot draw any more, so the wait stops early.
    if (steady_clock::now() >= deadline || !program.Running()) break;
    std::this_thread::sleep_for(milliseconds(15));
  }
  const fs::path dir = fs::temp_directory_path() / "cellshow-window-failures";
  fs::create_directories(dir);
  // The file names come from the running test, so this function has to be called from within one.
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string stem = std::string(test->test_suite_name()) + "." + test->name() + "." + what;
  if (shot.width > 0) SavePng(shot, dir / (stem + ".window.png"));
  // Only the first wanted picture is saved and described in the message, even when several were
  // acceptable.
  if (!wanted.empty()) SavePng(wanted[0], dir / (stem + ".wanted.png"));
  return ::testing::AssertionFailure()
         << "the window never showed " << what << ": "
         << (wanted.empty() ? "" : PictureDifference(shot, wanted[0])) << " (pictures in "
         << dir.string() << "/" << stem << ".*.png)";
}

}  // namespace cellshow::e2e
