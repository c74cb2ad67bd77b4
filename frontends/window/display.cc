#include "frontends/window/display.h"

#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <new>
#include <optional>
#include <span>
#include <string>

#include "frontends/window/events_descriptor.h"
#include "frontends/window/full_screen.h"
#include "frontends/window/sdl_keys.h"
#include "frontends/window/sdl_library.h"
#include "frontends/window/window_icon.h"
#include "frontends/window/x11_watch.h"
#include "pixels/look_change.h"
#include "pixels/screen_picture.h"
#include "platform/host_time.h"
#include "platform/os_wait.h"
#include "platform/pointer_keys.h"
#include "platform/touch_gestures.h"

namespace cellshow::window {

// A window, destroyed with it.
class SdlWindow {
 public:
  SdlWindow(const SdlLibrary& sdl, SDL_Window* window) : sdl_(sdl), window_(window) {}
  ~SdlWindow() {
    if (window_ != nullptr) sdl_.SDL_DestroyWindow(window_);
  }
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;
  SDL_Window* get() const { return window_; }
  explicit operator bool() const { return window_ != nullptr; }

 private:
  const SdlLibrary& sdl_;
  SDL_Window* window_;
};
namespace {

constexpr Size kPictureSize{pixels::RowWidth(pixels::FontWidth::kNine),
                            pixels::kScreenHeightPixels};
// Room left on the display for the window's frame and title bar, which are
// not known before the window is shown.
constexpr Size kFrameAllowance{16, 48};
// The BIOS keyboard buffer holds 15 keys; more typed ahead are lost.
constexpr size_t kMaxBufferedKeyBytes = 30;
// Clicks and wheel steps the player has not taken yet; more are dropped.
constexpr size_t kMaxBufferedPointerEvents = 16;

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// SDL's video drivers for the displays that the environment names.
std::string DesktopDrivers() {
  std::string drivers;
  if (!Environment("DISPLAY").empty()) drivers = "x11";
  if (!Environment("WAYLAND_DISPLAY").empty()) drivers += drivers.empty() ? "wayland" : ",wayland";
  return drivers;
}

// The displays, as the environment names them, for a message.
std::string DisplayNames() {
  std::string names;
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const std::string value = Environment(name);
    if (value.empty()) continue;
    if (!names.empty()) names += " or ";
    names += std::string(name) + "=" + value;
  }
  return names;
}

// What the window shows before the player has presented anything: black.
PcState Black() {
  PcState state;
  state.cursor_shape |= kCursorOffBit;
  return state;
}

// The window, hidden, at the picture's size.
std::unique_ptr<SdlWindow> CreateWindow(const SdlLibrary& sdl, const DisplayOptions& options,
                                        std::string* error) {
  const Size unit = UnitSize(kPictureSize, options.layout);
  auto window = std::make_unique<SdlWindow>(
      sdl, sdl.SDL_CreateWindow(
               options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, unit.width,
               unit.height, SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI));
  if (!*window) {
    *error = sdl.SDL_GetError();
    return nullptr;
  }
  return window;
}

// The window at the largest whole scale of the picture that fits the
// display, in real pixels (a HiDPI display has more than the window's size),
// centred; on a display smaller than the picture, the picture shrunk to fit. After the painter is made: a renderer may make the window anew.
void FitToDisplay(const SdlLibrary& sdl, SdlWindow* window, const DisplayOptions& options) {
  const Size unit = UnitSize(kPictureSize, options.layout);
  int pixel_width = unit.width;
  int pixel_height = unit.height;
  if (sdl.SDL_GetWindowSizeInPixels != nullptr) {
    sdl.SDL_GetWindowSizeInPixels(window->get(), &pixel_width, &pixel_height);
  }
  // Real pixels per unit of window size, in 1/256ths.
  const int ratio = std::max(1, pixel_width * 256 / unit.width);
  SDL_Rect usable{0, 0, unit.width, unit.height};
  const int display = std::max(0, sdl.SDL_GetWindowDisplayIndex(window->get()));
  if (sdl.SDL_GetDisplayUsableBounds(display, &usable) != 0)
    usable = {0, 0, unit.width, unit.height};
  const Size room{(usable.w - kFrameAllowance.width) * ratio / 256,
                  (usable.h - kFrameAllowance.height) * ratio / 256};
  const Size size = WindowSize(kPictureSize, options.layout, room);
  auto points = [ratio](int pixels) { return (pixels * 256 + ratio - 1) / ratio; };
  // No smaller than the picture, unless the screen is.
  sdl.SDL_SetWindowMinimumSize(window->get(), points(std::min(unit.width, size.width)),
                               points(std::min(unit.height, size.height)));
  sdl.SDL_SetWindowSize(window->get(), points(size.width), points(size.height));
  sdl.SDL_SetWindowPosition(window->get(), SDL_WINDOWPOS_CENTERED_DISPLAY(display),
                            SDL_WINDOWPOS_CENTERED_DISPLAY(display));
}

// The window's icon in its title bar and the task switcher.
void SetIcon(const SdlLibrary& sdl, SDL_Window* window) {
  pixels::Picture icon = WindowIcon();
  SDL_Surface* surface = sdl.SDL_CreateRGBSurfaceWithFormatFrom(
      icon.pixels.data(), icon.width, icon.height, 32, static_cast<int>(icon.Stride()),
      SDL_PIXELFORMAT_RGBA32);
  if (surface == nullptr) return;  // a window without an icon is still a window
  sdl.SDL_SetWindowIcon(window, surface);
  sdl.SDL_FreeSurface(surface);
}

}  // namespace

Display::Display(const SdlLibrary& sdl, WindowLink& link, const RetraceClock& clock,
                 const DisplayOptions& options)
    : sdl_(sdl), link_(link), clock_(clock), options_(options) {}

std::unique_ptr<Display> Display::Open(WindowLink& link, const RetraceClock& clock,
                                       const DisplayOptions& options, std::string* error) {
  const SdlLibrary* sdl = LoadSdl(error);
  if (sdl == nullptr) return nullptr;
  std::unique_ptr<Display> display(new Display(*sdl, link, clock, options));
  display->wake_ = WakeDescriptor::Open(error);
  if (!display->wake_) return nullptr;
  display->thread_ = std::thread([d = display.get()] { d->Run(); });
  std::unique_lock lock(link.mutex);
  link.changed.wait(lock, [&link] {
    return link.opened || !link.failure.empty() || link.out_of_memory;
  });
  if (!link.opened) {
    const bool out_of_memory = link.out_of_memory;
    *error = link.failure;
    lock.unlock();
    display->thread_.join();
    // As anywhere else: the caller ends the run as the player does then.
    if (out_of_memory) throw std::bad_alloc();
    return nullptr;
  }
  return display;
}

Display::~Display() {
  {
    std::lock_guard lock(link_.mutex);
    link_.stop = true;
    // A display thread that waits on the link (its display lost) hears it.
    link_.changed.notify_all();
  }
  Wake();
  if (thread_.joinable()) thread_.join();
}

void Display::Wake() {
  if (wake_) wake_->Notify();
}

namespace {

// One run of the display thread, with SDL up.
class DisplayLoop {
 public:
  DisplayLoop(const SdlLibrary& sdl, WindowLink& link, const RetraceClock& clock,
              SDL_Window* window, std::unique_ptr<Painter> painter, FullScreen& full_screen,
              X11Watch* x11, const WakeDescriptor& wake)
      : sdl_(sdl),
        link_(link),
        clock_(clock),
        window_(window),
        painter_(std::move(painter)),
        full_screen_(full_screen),
        x11_(x11),
        wake_(wake),
        events_fd_(SdlEventsDescriptor(sdl, window)) {}

  // Until the player asks it to stop; false, with the reason, when the
  // window can no longer be drawn (*lost: because it no longer exists).
  bool Run(std::string* error, bool* lost) {
    const bool ran = RunUntilStopOrFailure(error);
    // Asked to stop, the run ends as it was going to, whatever came since.
    if (!ran && x11_ != nullptr && x11_->WindowLost()) {
      *error = kWindowDestroyedLine;
      *lost = true;
      return false;
    }
    return ran;
  }

 private:
  bool RunUntilStopOrFailure(std::string* error) {
    for (;;) {
      std::optional<std::string> title;
      {
        std::lock_guard lock(link_.mutex);
        if (link_.stop) return true;
        if (link_.state_serial != shown_serial_) {
          shown_serial_ = link_.state_serial;
          state_ = link_.state;
          blinking_cells_ = pixels::AnyBlinkingCharacter(state_);
        }
        if (link_.title_serial != title_serial_) {
          title_serial_ = link_.title_serial;
          title = link_.title;
        }
      }
      if (title) sdl_.SDL_SetWindowTitle(window_, title->c_str());
      const uint64_t frame = clock_.FrameAt(MonotonicNowNs());
      const std::vector<pixels::ChangedRows>& rows = RowsToPaint(frame);
      if (everything_ || !rows.empty()) {
        if (!painter_->Paint(picture_.picture(), colours_, rows, everything_)) {
          *error = sdl_.SDL_GetError();
          return false;
        }
        everything_ = false;
      }
      // Drawing may have read events from the display's connection: they
      // are taken before sleeping, or the sleep would not see them.
      const bool any = HandleEvents();
      if (x11_ != nullptr && x11_->WindowLost()) return false;
      if (any) continue;
      Sleep();
    }
  }

  // Brings the picture up to the state in `frame`: the bands of text rows
  // whose look changed. The picture holds colour numbers, so new colours (a
  // fade's step) draw no glyph, and only the rows that show a colour that
  // changed are painted again.
  const std::vector<pixels::ChangedRows>& RowsToPaint(uint64_t frame) {
    const pixels::ChangedRows drawn = picture_.Update(state_, static_cast<uint32_t>(frame));
    for (int row = drawn.first; row < drawn.end; ++row) {
      row_colours_[static_cast<size_t>(row)] = pixels::ColoursOfCells(
          std::span<const uint8_t>(state_.text).subspan(static_cast<size_t>(row) * kRowBytes,
                                                         kRowBytes));
    }
    const pixels::TextColours colours = pixels::TextColoursOf(state_.dac);
    uint16_t new_colours = 0;
    for (size_t c = 0; c < colours.size(); ++c) {
      if (colours[c] != colours_[c]) new_colours = static_cast<uint16_t>(new_colours | 1u << c);
    }
    colours_ = colours;
    bands_.clear();
    for (int row = 0; row < kScreenRows; ++row) {
      const bool paint = (row >= drawn.first && row < drawn.end) ||
                         (row_colours_[static_cast<size_t>(row)] & new_colours) != 0;
      if (!paint) continue;
      if (!bands_.empty() && bands_.back().end == row) {
        bands_.back().end = row + 1;
      } else {
        bands_.push_back({row, row + 1});
      }
    }
    return bands_;
  }

  // Takes every event SDL has; whether there were any.
  bool HandleEvents() {
    bool any = false;
    SDL_Event event;
    while (sdl_.SDL_PollEvent(&event)) {
      Handle(event);
      any = true;
    }
    return any;
  }

  // Until an event, a wake from the player, or the next frame in which the
  // picture changes by itself (blinking), whichever comes first. Waiting on
  // the descriptors, not in SDL, leaves SDL nothing to wake across threads.
  void Sleep() {
    const uint64_t now_ns = MonotonicNowNs();
    std::optional<std::chrono::nanoseconds> wait;
    if (const auto frame = pixels::NextLookChange(state_, blinking_cells_, clock_.FrameAt(now_ns))) {
      const uint64_t start_ns = clock_.StartOf(*frame);
      wait = std::chrono::nanoseconds(static_cast<int64_t>(start_ns > now_ns ? start_ns - now_ns : 0));
    }
    if (events_fd_ < 0) {
      // Nothing to wait on but SDL: short waits, so that a wake is not late.
      constexpr std::chrono::milliseconds kPollStep{10};
      const auto step = wait ? std::min<std::chrono::nanoseconds>(*wait, kPollStep) : kPollStep;
      const int step_ms =
          static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(step).count());
      SDL_Event event;
      if (sdl_.SDL_WaitEventTimeout(&event, step_ms) != 0) Handle(event);
      DrainWakes();
      return;
    }
    pollfd fds[2] = {{events_fd_, POLLIN, 0}, {wake_.fd(), POLLIN, 0}};
    std::optional<uint64_t> timeout_ns;
    if (wait) timeout_ns = static_cast<uint64_t>(wait->count());
    WaitForDescriptors(fds, timeout_ns);
    DrainWakes();
  }

  void DrainWakes() { wake_.Drain(); }

  void Handle(const SDL_Event& event) {
    if (x11_ != nullptr) x11_->Take(event);
    switch (event.type) {
      case SDL_QUIT: Closed(); break;
      case SDL_WINDOWEVENT: Handle(event.window); break;
      case SDL_KEYDOWN:
        full_screen_.Typed();
        held_ = event.key.keysym.mod;
        Handle(event.key);
        break;
      case SDL_KEYUP: held_ = event.key.keysym.mod; break;
      case SDL_TEXTINPUT: Deliver(keys_.Text(event.text.text)); break;
      case SDL_MOUSEMOTION:
        if (event.motion.which != SDL_TOUCH_MOUSEID) full_screen_.PointerUsed();
        break;
      case SDL_MOUSEBUTTONDOWN: Handle(event.button); break;
      case SDL_MOUSEWHEEL: Handle(event.wheel); break;
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: Handle(event.tfinger); break;
      default: break;
    }
  }

  // The window's size in its own coordinates and in the drawable's pixels
  // (more of those on a display that scales).
  struct WindowSizes {
    Size window;
    Size drawable;
  };
  WindowSizes Sizes() const {
    WindowSizes sizes;
    sdl_.SDL_GetWindowSize(window_, &sizes.window.width, &sizes.window.height);
    sizes.drawable = sizes.window;
    if (sdl_.SDL_GetWindowSizeInPixels != nullptr) {
      sdl_.SDL_GetWindowSizeInPixels(window_, &sizes.drawable.width, &sizes.drawable.height);
    }
    return sizes;
  }

  // The drawable's pixel under a point of the window's own coordinates.
  std::pair<int, int> DrawablePoint(double x, double y) const {
    const auto [window, drawable] = Sizes();
    if (window.width <= 0 || window.height <= 0) return {static_cast<int>(x), static_cast<int>(y)};
    return {static_cast<int>(x * drawable.width / window.width),
            static_cast<int>(y * drawable.height / window.height)};
  }

  std::optional<Cell> CellUnder(double x, double y) const {
    const auto [px, py] = DrawablePoint(x, y);
    return CellAt(painter_->PictureRect(), kScreenColumns, kScreenRows, px, py);
  }

  // The player's side turns it into keys (window_port.h): it sees every
  // picture, where this thread shows only the newest.
  void Pointer(const PointerEvent& event) {
    std::lock_guard lock(link_.mutex);
    // The right button is Esc, a key: it also dismisses the held end.
    if (event.action == PointerAction::kCancel) ++link_.presses;
    if (link_.pointer.size() >= kMaxBufferedPointerEvents) return;
    link_.pointer.push_back(event);
    link_.changed.notify_all();
  }

  // Touch comes as finger events; SDL's mouse events made of them are left
  // out, so that a swipe is not also a click.
  void Handle(const SDL_MouseButtonEvent& event) {
    if (event.which == SDL_TOUCH_MOUSEID) return;
    if (event.button == SDL_BUTTON_RIGHT) {
      Pointer(PointerEvent::Cancel());
    } else if (event.button == SDL_BUTTON_LEFT) {
      if (const auto cell = CellUnder(event.x, event.y)) {
        Pointer(PointerEvent::Press(cell->column, cell->row));
      }
    }
  }

  void Handle(const SDL_MouseWheelEvent& event) {
    if (event.which == SDL_TOUCH_MOUSEID || event.y == 0) return;
    // SDL's y is positive away from the user: up the page.
    const int steps = event.direction == SDL_MOUSEWHEEL_FLIPPED ? event.y : -event.y;
    const bool paged = (held_ & (KMOD_SHIFT | KMOD_CTRL)) != 0;
    Pointer(PointerEvent::Scroll(steps, paged));
  }

  // Fingers as clicks, Esc and the wheel (platform/touch_gestures.h). SDL
  // gives them as fractions of the window, which are turned into the
  // window's own coordinates, the unit the slop is in.
  void Handle(const SDL_TouchFingerEvent& event) {
    const auto [window, drawable] = Sizes();
    const WindowArea picture = InWindowUnits(painter_->PictureRect(), window, drawable);
    const TouchPoint at{static_cast<int64_t>(event.fingerId),
                        static_cast<double>(event.x) * window.width - picture.x,
                        static_cast<double>(event.y) * window.height - picture.y};
    const TouchCells cells{picture.width / kScreenColumns, picture.height / kScreenRows};
    std::optional<PointerEvent> made;
    if (event.type == SDL_FINGERDOWN) {
      touch_.Down(at);
    } else if (event.type == SDL_FINGERMOTION) {
      made = touch_.Move(at, cells);
    } else {
      made = touch_.Up(at, cells);
    }
    if (made) Pointer(*made);
  }

  void Handle(const SDL_WindowEvent& event) {
    switch (event.event) {
      case SDL_WINDOWEVENT_CLOSE: Closed(); break;
      case SDL_WINDOWEVENT_SIZE_CHANGED:
        painter_->Resize();
        everything_ = true;
        break;
      case SDL_WINDOWEVENT_EXPOSED: everything_ = true; break;
      default: break;
    }
  }

  void Handle(const SDL_KeyboardEvent& event) {
    const KeyPress press = keys_.KeyDown(event);
    if (press.toggle_full_screen) full_screen_.Toggle();
    std::vector<uint8_t> bytes(press.bytes.bytes.begin(),
                               press.bytes.bytes.begin() + press.bytes.count);
    std::lock_guard lock(link_.mutex);
    if (press.bytes.ctrl_break) link_.ctrl_break = true;
    if (press.counts_as_press) ++link_.presses;
    Push(bytes);
    link_.changed.notify_all();
  }

  void Deliver(const std::vector<uint8_t>& bytes) {
    if (bytes.empty()) return;
    std::lock_guard lock(link_.mutex);
    Push(bytes);
    link_.changed.notify_all();
  }

  // A key's bytes go in whole or not at all. Under the link's lock.
  void Push(const std::vector<uint8_t>& bytes) {
    for (size_t at = 0; at < bytes.size();) {
      const size_t length = bytes[at] == 0 && at + 1 < bytes.size() ? 2 : 1;
      if (link_.keys.size() + length > kMaxBufferedKeyBytes) return;
      link_.keys.insert(link_.keys.end(), bytes.begin() + static_cast<ptrdiff_t>(at),
                        bytes.begin() + static_cast<ptrdiff_t>(at + length));
      at += length;
    }
  }

  // The user closed the window: it goes at once, whatever the player does.
  void Closed() {
    sdl_.SDL_HideWindow(window_);
    std::lock_guard lock(link_.mutex);
    link_.closed = true;
    link_.changed.notify_all();
  }

  const SdlLibrary& sdl_;
  WindowLink& link_;
  const RetraceClock& clock_;
  SDL_Window* window_;
  std::unique_ptr<Painter> painter_;
  FullScreen& full_screen_;
  X11Watch* x11_;  // null when not on X
  const WakeDescriptor& wake_;
  int events_fd_;
  SdlKeyTranslator keys_;
  TouchGestures touch_;
  // The modifiers held as of the last key event taken (SDL's own state is
  // that after every event it has read, not at the event being handled).
  uint16_t held_ = KMOD_NONE;
  pixels::ScreenRenderer picture_{
      pixels::ScreenOptions{pixels::FontWidth::kNine, pixels::PixelFormat::kIndex8}};
  pixels::TextColours colours_{};
  std::array<uint16_t, kScreenRows> row_colours_{};  // the colours each text row shows
  std::vector<pixels::ChangedRows> bands_;
  PcState state_ = Black();
  bool blinking_cells_ = false;
  uint64_t shown_serial_ = 0;
  uint64_t title_serial_ = 0;
  bool everything_ = true;
};

}  // namespace

std::unique_ptr<Painter> Display::MakePainter(std::unique_ptr<SdlWindow>& window,
                                              const X11Watch* x11, std::string* error) {
  PainterKind kind = ChosenPainter(sdl_, options_.painter);
  // An X server without direct rendering has no GPU to offer: asking SDL
  // for a renderer would only load a software OpenGL driver (its threads
  // and memory stay for the life of the process) to find that out.
  if (kind == PainterKind::kAuto && x11 != nullptr && !x11->OffersDirectRendering()) {
    kind = PainterKind::kSurface;
  }
  if (kind == PainterKind::kSurface) {
    return MakeSurfacePainter(sdl_, window->get(), options_.layout, error);
  }
  if (kind == PainterKind::kRenderer) {
    return MakeRendererPainter(sdl_, window->get(), options_.layout, /*gpu_only=*/false, error);
  }
  std::string refused;
  if (auto painter =
          MakeRendererPainter(sdl_, window->get(), options_.layout, /*gpu_only=*/true, &refused)) {
    return painter;
  }
  // The renderer tried may have made the window its own kind: a fresh one.
  window.reset();
  window = CreateWindow(sdl_, options_, error);
  if (!window) return nullptr;
  return MakeSurfacePainter(sdl_, window->get(), options_.layout, error);
}

void Display::Run() {
  // Named for the tools that list a process's threads (and for the tests,
  // which make memory run out on this thread alone).
  pthread_setname_np(pthread_self(), "cellshow-window");
  try {
    RunOnSdl();
  } catch (const std::bad_alloc&) {
    // Before SDL was up: nothing of it to take down.
    EndForWantOfMemory();
  }
}

void Display::EndForWantOfMemory() {
  std::lock_guard lock(link_.mutex);
  link_.out_of_memory = true;
  link_.ended = true;
  link_.changed.notify_all();
}

void Display::RunOnSdl() {
  auto fail = [this](const std::string& reason) {
    std::lock_guard lock(link_.mutex);
    link_.failure = reason.empty() ? "the window could not be drawn" : reason;
    link_.ended = true;
    link_.changed.notify_all();
  };
  // The front end takes the ending signals itself; SDL would turn them into
  // a quit that cannot be told from closing the window.
  sdl_.SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // A window, not a game: the desktop's compositor stays on (it also keeps
  // the window from tearing), and the window's pixels are its own.
  sdl_.SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  sdl_.SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // Every presentation's window is of one class, whatever its program file
  // is called, so that the desktop gives it cellshow's icon and name
  // (cellshow-player.desktop). SDL reads the class from the environment;
  // nothing else reads it, and the player's thread waits meanwhile.
  setenv("SDL_VIDEO_X11_WMCLASS", "cellshow-player", /*overwrite=*/0);
  setenv("SDL_VIDEO_WAYLAND_WMCLASS", "cellshow-player", /*overwrite=*/0);
  // A window on the desktop the environment names, or none: not one on the
  // console's frame buffer nor one that nobody sees, which SDL would
  // otherwise fall back to. X first, as SDL 2 prefers it (under Wayland too).
  const std::string drivers = DesktopDrivers();
  sdl_.SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
  if (sdl_.SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    fail("no display answers at " + DisplayNames() + " (" + sdl_.SDL_GetError() + ")");
    return;
  }
  std::string error;
  bool out_of_memory = false;
  try {
    ShowWindow(&error);
  } catch (const std::bad_alloc&) {
    // The window and its painter are gone with the unwinding; SDL goes below.
    out_of_memory = true;
  }
  {
    // Before SDL goes: no event may be pushed from now on.
    std::lock_guard lock(link_.mutex);
    link_.ended = true;
    if (out_of_memory) {
      link_.out_of_memory = true;
    } else if (!error.empty()) {
      link_.failure = std::move(error);
    }
    link_.changed.notify_all();
  }
  sdl_.SDL_QuitSubSystem(SDL_INIT_VIDEO);
  sdl_.SDL_Quit();
}

void Display::ShowWindow(std::string* error) {
  // The connection's watch outlives the window, whose end it sees through.
  std::unique_ptr<X11Watch> x11;
  std::unique_ptr<SdlWindow> window = CreateWindow(sdl_, options_, error);
  if (!window) return;
  // The watch before anything else is drawn: it also tells which painter
  // the server can have.
  x11 = X11Watch::Start(sdl_, window->get(), link_);
  std::unique_ptr<Painter> painter = MakePainter(window, x11.get(), error);
  if (!painter) return;
  if (x11) x11->Follow(window->get());
  FitToDisplay(sdl_, window.get(), options_);
  SetIcon(sdl_, window->get());
  FullScreen full_screen(sdl_, window->get(), x11.get());
  full_screen.Set(options_.full_screen);
  sdl_.SDL_ShowWindow(window->get());
  {
    std::lock_guard lock(link_.mutex);
    link_.opened = true;
    link_.changed.notify_all();
  }
  DisplayLoop loop(sdl_, link_, clock_, window->get(), std::move(painter), full_screen, x11.get(),
                   *wake_);
  bool lost = false;
  const bool ran = loop.Run(error, &lost);
  // Nothing of the window may be taken down: SDL would wait for news of it.
  if (lost) EndAsHangUp(link_, kWindowDestroyedLine);
  if (ran) {
    error->clear();
  } else if (error->empty()) {
    *error = "the window could not be drawn";
  }
}

}  // namespace cellshow::window
