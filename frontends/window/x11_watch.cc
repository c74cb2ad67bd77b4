#include "frontends/window/x11_watch.h"

#include <SDL2/SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string_view>

#include "frontends/window/sdl_library.h"

namespace cellshow::window {

struct X11Watch::Xlib {
  using ErrorHandler = int (*)(::Display*, XErrorEvent*);
  using IoErrorHandler = int (*)(::Display*);
  decltype(&::XSetErrorHandler) set_error_handler = nullptr;
  decltype(&::XSetIOErrorHandler) set_io_error_handler = nullptr;
  decltype(&::XInternAtom) intern_atom = nullptr;
  decltype(&::XGetWindowProperty) get_window_property = nullptr;
  decltype(&::XFree) free = nullptr;
  decltype(&::XDefaultRootWindow) default_root_window = nullptr;
  decltype(&::XQueryExtension) query_extension = nullptr;
  decltype(&::XSync) sync = nullptr;
};

namespace {

// Xlib's handlers are plain functions that are given no context of their
// own: the one watch that runs is found here, as atomics, since the handlers
// run on whichever thread called into Xlib.
struct Watched {
  std::atomic<WindowLink*> link{nullptr};
  std::atomic<unsigned long> window{0};  // the X window watched
  std::atomic<bool> window_lost{false};
  std::atomic<X11Watch::Xlib::ErrorHandler> previous_error{nullptr};
};
Watched& Watching() {
  static Watched watched;
  return watched;
}

// How long a lost display's run has to end by itself (its files closed)
// before the process goes without it.
constexpr std::chrono::seconds kEndingGrace{5};

void WriteLine(std::string_view line) {
  // Straight to the descriptor: nothing on the way may need the heap or a
  // lock that the lost call holds.
  [[maybe_unused]] ssize_t written = write(STDERR_FILENO, line.data(), line.size());
  written = write(STDERR_FILENO, "\n", 1);
}

int OnError(::Display* display, XErrorEvent* event) {
  // A window that no longer exists: the only error SDL's own calls can get
  // from another program's doing. The player's own window is lost; any
  // other (a window manager's frame, gone between SDL's question and the
  // server's answer) is no loss at all, and no reason to end the process.
  if (event->error_code == BadWindow || event->error_code == BadDrawable) {
    if (event->resourceid == Watching().window.load()) Watching().window_lost = true;
    return 0;
  }
  const auto previous = Watching().previous_error.load();
  return previous != nullptr ? previous(display, event) : 0;
}

// Xlib ends the process if this returns, and nothing of Xlib or SDL may run
// once the connection is gone (the call that found it gone is still under
// way).
int OnIoError(::Display*) {
  WindowLink* link = Watching().link.load();
  if (link == nullptr) {
    WriteLine(kDisplayLostLine);
    _exit(128 + SIGHUP);
  }
  EndAsHangUp(*link, kDisplayLostLine);
}

template <typename Function>
bool Find(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(dlsym(library, name));
  return function != nullptr;
}

}  // namespace

namespace {

// The window SDL made on X, and its connection; false when it has none.
bool WindowInfo(const SdlLibrary& sdl, SDL_Window* window, SDL_SysWMinfo* info) {
  // Not in SDL's table: its declaration brings Xlib's, which only this file
  // takes.
  const auto get_wm_info =
      reinterpret_cast<decltype(&::SDL_GetWindowWMInfo)>(dlsym(sdl.handle, "SDL_GetWindowWMInfo"));
  SDL_VERSION(&info->version);
  return get_wm_info != nullptr && get_wm_info(window, info) && info->subsystem == SDL_SYSWM_X11;
}

}  // namespace

void EndAsHangUp(WindowLink& link, const char* line) {
  bool told = false;
  {
    std::unique_lock lock(link.mutex);
    link.lost = true;
    link.ended = true;
    link.failure = line;
    link.changed.notify_all();
    told = link.changed.wait_for(lock, kEndingGrace, [&link] { return link.stop; });
  }
  // The player said it already when it ended in time.
  if (!told) WriteLine(line);
  _exit(128 + SIGHUP);
}

std::unique_ptr<X11Watch> X11Watch::Start(const SdlLibrary& sdl, SDL_Window* window,
                                          WindowLink& link) {
  const char* driver = sdl.SDL_GetCurrentVideoDriver();
  if (driver == nullptr || std::strcmp(driver, "x11") != 0) return nullptr;
  SDL_SysWMinfo info;
  if (!WindowInfo(sdl, window, &info)) return nullptr;
  // The library SDL loaded, not another copy: the handlers are its.
  void* library = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
  if (library == nullptr) return nullptr;
  auto xlib = std::make_unique<Xlib>();
  const bool found = Find(library, "XSetErrorHandler", xlib->set_error_handler) &&
                     Find(library, "XSetIOErrorHandler", xlib->set_io_error_handler) &&
                     Find(library, "XInternAtom", xlib->intern_atom) &&
                     Find(library, "XGetWindowProperty", xlib->get_window_property) &&
                     Find(library, "XFree", xlib->free) &&
                     Find(library, "XDefaultRootWindow", xlib->default_root_window) &&
                     Find(library, "XQueryExtension", xlib->query_extension) &&
                     Find(library, "XSync", xlib->sync);
  // The library stays loaded with SDL; this handle only counts once more.
  dlclose(library);
  if (!found) return nullptr;
  std::unique_ptr<X11Watch> watch(new X11Watch());
  watch->sdl_ = &sdl;
  watch->display_ = info.info.x11.display;
  watch->x_window_ = info.info.x11.window;
  // The server's own events, among them the window's destruction.
  sdl.SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  Watched& watched = Watching();
  watched.window = watch->x_window_;
  watched.window_lost = false;
  watched.link = &link;
  // SDL's own handler (which ends the process through Xlib's) still takes
  // every other error.
  Xlib::ErrorHandler previous = xlib->set_error_handler(OnError);
  if (previous != OnError) watched.previous_error = previous;
  xlib->set_io_error_handler(OnIoError);
  watch->xlib_ = std::move(xlib);
  return watch;
}

X11Watch::~X11Watch() {
  // Taking down a window that another program destroyed gets the same
  // errors again: they are taken here, while this handler is in place (SDL
  // gives Xlib's own back before it closes the connection, and that one
  // would end the process). The handlers stay; without a run to tell, a
  // lost connection ends the process at once.
  Watching().link = nullptr;
  xlib_->sync(static_cast<::Display*>(display_), False);
}

void X11Watch::Follow(SDL_Window* window) {
  SDL_SysWMinfo info;
  if (!WindowInfo(*sdl_, window, &info)) return;
  x_window_ = info.info.x11.window;
  Watching().window = x_window_;
}

void X11Watch::Take(const SDL_Event& event) {
  if (event.type != SDL_SYSWMEVENT || event.syswm.msg == nullptr ||
      event.syswm.msg->subsystem != SDL_SYSWM_X11) {
    return;
  }
  const XEvent& x_event = event.syswm.msg->msg.x11.event;
  if (x_event.type == DestroyNotify && x_event.xdestroywindow.window == x_window_) {
    destroyed_ = true;
  }
}

bool X11Watch::WindowLost() const { return destroyed_ || Watching().window_lost; }

bool X11Watch::OffersDirectRendering() const {
  auto* display = static_cast<::Display*>(display_);
  for (const char* extension : {"DRI3", "DRI2"}) {
    int opcode = 0;
    int event = 0;
    int error = 0;
    if (xlib_->query_extension(display, extension, &opcode, &event, &error)) return true;
  }
  return false;
}

bool X11Watch::HasWindowManager() const {
  auto* display = static_cast<::Display*>(display_);
  const Atom check = xlib_->intern_atom(display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return false;
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  const int status = xlib_->get_window_property(display, xlib_->default_root_window(display),
                                                check, 0, 1, False, XA_WINDOW, &type, &format,
                                                &count, &after, &data);
  const bool present = status == Success && type == XA_WINDOW && count == 1;
  if (data != nullptr) xlib_->free(data);
  return present;
}

}  // namespace cellshow::window
