// The real player in a real window (Xvfb, 1920 x 1080, the window at twice
// the picture's size), watched from outside through the X server's DAMAGE
// extension, which reports every change to the window's pixels as the
// server makes it:
//   - frame pacing over 10 s of a scroll-in: the intervals between the
//     window's updates, against the VGA's 1/70.086 s;
//   - the processor time of the player, and of the X server, while it waits
//     10 s at a menu: the demo's, and one with a blinking cursor and
//     blinking characters (the most a waiting menu redraws);
//   - start-up: from starting the program to the presentation's first
//     picture in the window;
//   - with --steps, instead: a fade out and in (128 steps) and a scroll-in
//     (80 steps) with fade and scroll delays of 0, 20 and 50 ms, timed from
//     the key to the last update, the frames a step, and the player's
//     processor time a frame of the VGA's 70 Hz over the run.
// Medians of several runs; the software painter (SDL_RENDER_DRIVER=
// software), as on a machine without a GPU; with --renderer SDL's OpenGL
// renderer (here Mesa's, which draws with the processor too); with --auto
// what the window chooses when nothing is named.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "authoring/datafile/bind.h"
#include "authoring/datafile/data_file_builder.h"
#include "bench/x_server.h"
#include "platform/pc_state.h"

namespace cellshow::bench {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr double kFrameMs = 900.0 * 449.0 / 28'322'000.0 * 1000.0;
constexpr milliseconds kSpan{10000};
constexpr int kStartRuns = 7;
constexpr int kIdleRuns = 3;
constexpr int kScrollRuns = 3;
// Updates this close together are one frame sent in pieces.
constexpr double kSameFrameMs = 1.0;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> values) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Processor time of a process so far, user and system, in seconds: from the
// process's CPU clock, to the nanosecond (a fade's whole cost is a few of
// the 10 ms ticks that /proc counts in, too coarse to tell changes apart),
// else from /proc.
double CpuSeconds(pid_t pid) {
  clockid_t clock{};
  timespec now{};
  if (clock_getcpuclockid(pid, &clock) == 0 && clock_gettime(clock, &now) == 0) {
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
  }
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const size_t close = text.rfind(')');
  if (close == std::string::npos) return 0.0;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  unsigned long long utime = 0;
  unsigned long long stime = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::stoull(field);
    if (i == 15) stime = std::stoull(field);
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

std::vector<uint8_t> Rows(int rows, uint8_t attribute_base) {
  std::vector<uint8_t> cells(static_cast<size_t>(rows) * kRowBytes);
  for (size_t i = 0; i < cells.size(); i += 2) {
    const size_t cell = i / 2;
    const size_t row = cell / kScreenColumns;
    cells[i] = static_cast<uint8_t>(cell % 5 == 0 ? 0xB1 : 'A' + (cell * 7 + row) % 26);
    cells[i + 1] = static_cast<uint8_t>(attribute_base + row % 7);
  }
  return cells;
}

ItemRecord Label(const std::string& text, uint8_t row) {
  ItemRecord item;
  item.SetLabelNormal("|07 " + text + " ");
  item.SetLabelSelected("|15|B1>" + text + "<");
  item.SetLabelCol(30);
  item.SetLabelRow(row);
  item.SetAction(ItemAction::kShowPage);
  return item;
}

// One menu whose first item scrolls a page of `page_rows` in, one row a
// frame; with a visible cursor and blinking cells when `blinking`.
std::vector<uint8_t> Show(int page_rows, bool blinking) {
  DataFileBuilder b;
  b.config().SetCursorVisible(blinking ? 1 : 0);
  b.config().SetScrollDelay(0);
  MenuRecord menu;
  menu.SetNumber(1);
  menu.SetParent(1);
  const int m = b.AddMenu(menu);
  b.SetBackground(m, b.AddPicture(Rows(kScreenRows, blinking ? 0x97 : 0x17)));
  ItemRecord scroll = Label("Scroll in", 10);
  scroll.SetScrollIn(1);
  b.SetPage(m, b.AddItem(m, scroll), b.AddPicture(Rows(page_rows, 0x20)));
  return b.Build();
}

constexpr int kStepRuns = 5;
constexpr int kStepPageRows = 104;  // 80 steps in a window of 25 rows
// The window keeps still this long once a fade or a scroll-in is over.
constexpr milliseconds kStepsOver{600};

// An intro that fades out on Enter into a menu that fades in over a
// background of its own (a fade over a black screen shows nothing), whose
// item scrolls a page in; both delays `delay_ms`.
std::vector<uint8_t> StepShow(uint8_t delay_ms) {
  DataFileBuilder b;
  b.config().SetCursorVisible(0);
  b.config().SetFadeDelay(delay_ms);
  b.config().SetScrollDelay(delay_ms);
  ItemRecord intro = b.config().IntroScreen();
  intro.SetFadeOnClose(1);
  b.config().SetIntroScreen(intro);
  b.SetIntro(b.AddPicture(Rows(kScreenRows, 0x17)));
  MenuRecord menu;
  menu.SetNumber(1);
  menu.SetParent(1);
  const int m = b.AddMenu(menu);
  b.SetBackground(m, b.AddPicture(Rows(kScreenRows, 0x31)));
  ItemRecord scroll = Label("Scroll in", 10);
  scroll.SetScrollIn(1);
  b.SetPage(m, b.AddItem(m, scroll), b.AddPicture(Rows(kStepPageRows, 0x20)));
  return b.Build();
}

// Where the players run: the server, and the render driver they are given.
struct Bench {
  const XServer& x;
  std::string driver;
};

class Player {
 public:
  Player(const Bench& bench, const fs::path& program, const fs::path& cwd) {
    std::vector<std::string> env = {"DISPLAY=" + bench.x.name(), "PATH=/usr/bin:/bin",
                                    "HOME=" + cwd.string()};
    if (!bench.driver.empty()) env.push_back("SDL_RENDER_DRIVER=" + bench.driver);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string arg0 = program.string();
    char* argv[] = {arg0.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    started_ = Clock::now();
    if (posix_spawn(&pid_, argv[0], &actions, &attributes, argv, envp.data()) != 0) {
      throw std::runtime_error("cannot start " + arg0);
    }
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
  ~Player() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  pid_t pid() const { return pid_; }
  Clock::time_point started() const { return started_; }

 private:
  pid_t pid_ = -1;
  Clock::time_point started_;
};

// The player's window, and every change to its pixels as the server
// reports it.
class WindowWatch {
 public:
  explicit WindowWatch(const XServer& x) : display_(x.display()) {
    int error_base = 0;
    if (!XDamageQueryExtension(display_, &damage_event_, &error_base)) {
      throw std::runtime_error("the X server has no DAMAGE extension");
    }
    XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
    XSync(display_, False);
  }
  ~WindowWatch() {
    if (damage_ != 0) XDamageDestroy(display_, damage_);
  }

  // Waits for the next change of the window (the window's creation first);
  // its time, or none by the deadline.
  std::optional<Clock::time_point> NextUpdate(Clock::time_point deadline) {
    for (;;) {
      while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        const Clock::time_point now = Clock::now();
        if (event.type == CreateNotify) {
          // The newest window: a renderer may make the first one anew.
          if (damage_ != 0) XDamageDestroy(display_, damage_);
          window_ = event.xcreatewindow.window;
          damage_ = XDamageCreate(display_, window_, XDamageReportNonEmpty);
        } else if (event.type == damage_event_ + XDamageNotify) {
          XDamageSubtract(display_, damage_, None, None);
          return now;
        }
      }
      const auto left = deadline - Clock::now();
      if (left <= Clock::duration::zero()) return std::nullopt;
      pollfd fd{ConnectionNumber(display_), POLLIN, 0};
      poll(&fd, 1,
           static_cast<int>(std::max<int64_t>(1, std::chrono::ceil<milliseconds>(left).count())));
    }
  }

  // Whether the window shows anything but black (a row through its middle
  // and one near the top are enough for the pictures measured here).
  bool ShowsSomething() {
    XWindowAttributes attributes{};
    if (window_ == 0 || XGetWindowAttributes(display_, window_, &attributes) == 0) return false;
    for (const int y : {attributes.height / 2, attributes.height / 8}) {
      XImage* image = XGetImage(display_, window_, 0, y, static_cast<unsigned>(attributes.width), 1,
                                AllPlanes, ZPixmap);
      if (image == nullptr) continue;
      bool lit = false;
      for (int x = 0; x < image->width && !lit; ++x) lit = (XGetPixel(image, x, 0) & 0xFFFFFF) != 0;
      XDestroyImage(image);
      if (lit) return true;
    }
    return false;
  }

  void Key(KeySym key) {
    XSetInputFocus(display_, window_, RevertToPointerRoot, CurrentTime);
    const KeyCode code = XKeysymToKeycode(display_, key);
    XTestFakeKeyEvent(display_, code, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, False, CurrentTime);
    XSync(display_, False);
  }

 private:
  ::Display* display_;
  int damage_event_ = 0;
  Window window_ = 0;
  Damage damage_ = 0;
};

// Starts the program and waits for its first picture; the time it took.
std::optional<double> StartUp(const Bench& bench, const fs::path& program, const fs::path& cwd,
                              WindowWatch& watch, std::optional<Player>& player) {
  player.emplace(bench, program, cwd);
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (const auto update = watch.NextUpdate(deadline)) {
    if (watch.ShowsSomething()) return Ms(*update - player->started());
  }
  return std::nullopt;
}

fs::path Bound(const fs::path& dir, const std::vector<uint8_t>& data) {
  {
    std::ofstream out(dir / "SHOW.DAT", std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()),
              static_cast<std::streamsize>(data.size()));
  }
  std::ifstream in(CELLSHOW_PLAYER, std::ios::binary);
  std::vector<char> program((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::vector<uint8_t> trailer = MakeNameTrailer("SHOW.DAT");
  program.insert(program.end(), trailer.begin(), trailer.end());
  const fs::path path = dir / "show-player";
  std::ofstream(path, std::ios::binary)
      .write(program.data(), static_cast<std::streamsize>(program.size()));
  fs::permissions(path, fs::perms::owner_all);
  return path;
}

struct Idle {
  double player_percent = 0;
  double server_percent = 0;
  double updates_per_second = 0;
};

// 10 s at the first menu of `program`, from a second after its first picture.
Idle IdleAtMenu(const Bench& bench, const fs::path& program, const fs::path& cwd) {
  const pid_t server = bench.x.server_pid();
  std::vector<double> player_cpu;
  std::vector<double> server_cpu;
  std::vector<double> updates;
  for (int run = 0; run < kIdleRuns; ++run) {
    WindowWatch watch(bench.x);
    std::optional<Player> player;
    if (!StartUp(bench, program, cwd, watch, player)) throw std::runtime_error("no picture");
    // Past an intro, to the menu, and settled.
    watch.Key(XK_Return);
    const auto settle = Clock::now() + std::chrono::seconds(2);
    while (watch.NextUpdate(settle)) {
    }
    const double player_before = CpuSeconds(player->pid());
    const double server_before = CpuSeconds(server);
    const auto begin = Clock::now();
    const auto end = begin + kSpan;
    int count = 0;
    while (watch.NextUpdate(end)) ++count;
    const double seconds = Ms(Clock::now() - begin) / 1000;
    player_cpu.push_back((CpuSeconds(player->pid()) - player_before) / seconds * 100);
    server_cpu.push_back((CpuSeconds(server) - server_before) / seconds * 100);
    updates.push_back(count / seconds);
  }
  return {Median(player_cpu), Median(server_cpu), Median(updates)};
}

struct Pacing {
  double mean_ms = 0;
  double worst_ms = 0;
  double frames_per_second = 0;
  double player_percent = 0;
  double player_ms_per_frame = 0;  // the player's processor time a frame shown
};

// 10 s of a scroll-in that moves the page one row a frame.
Pacing ScrollIn(const Bench& bench, const fs::path& program, const fs::path& cwd) {
  std::vector<double> means;
  std::vector<double> worsts;
  std::vector<double> rates;
  std::vector<double> cpu;
  std::vector<double> cpu_per_frame;
  for (int run = 0; run < kScrollRuns; ++run) {
    WindowWatch watch(bench.x);
    std::optional<Player> player;
    if (!StartUp(bench, program, cwd, watch, player)) throw std::runtime_error("no picture");
    const auto settle = Clock::now() + milliseconds(500);
    while (watch.NextUpdate(settle)) {
    }
    watch.Key(XK_Return);
    // The first second goes: the page opens, and the scroll gets going.
    const auto from = Clock::now() + milliseconds(1000);
    const auto to = from + kSpan;
    std::vector<Clock::time_point> frames;
    double cpu_before = -1;
    while (const auto update = watch.NextUpdate(to)) {
      if (*update < from) continue;
      if (cpu_before < 0) cpu_before = CpuSeconds(player->pid());
      if (!frames.empty() && Ms(*update - frames.back()) < kSameFrameMs) continue;
      frames.push_back(*update);
    }
    if (frames.size() < 2) throw std::runtime_error("the scroll-in showed no frames");
    double worst = 0;
    for (size_t i = 1; i < frames.size(); ++i)
      worst = std::max(worst, Ms(frames[i] - frames[i - 1]));
    const double span_ms = Ms(frames.back() - frames.front());
    means.push_back(span_ms / static_cast<double>(frames.size() - 1));
    worsts.push_back(worst);
    rates.push_back(static_cast<double>(frames.size() - 1) / span_ms * 1000);
    const double cpu_seconds = CpuSeconds(player->pid()) - cpu_before;
    cpu.push_back(cpu_seconds / (span_ms / 1000) * 100);
    cpu_per_frame.push_back(cpu_seconds * 1000 / static_cast<double>(frames.size() - 1));
  }
  return {Median(means), Median(worsts), Median(rates), Median(cpu), Median(cpu_per_frame)};
}

struct Steps {
  double frames = 0;  // distinct updates of the window
  double total_ms = 0;
  double step_ms = 0;  // the median interval between updates
  double cpu_ms_per_frame = 0;  // the player's processor time a VGA frame of the run
};

// Presses Enter and watches the window until it keeps still.
Steps TimedSteps(WindowWatch& watch, pid_t player) {
  const double cpu_before = CpuSeconds(player);
  watch.Key(XK_Return);
  const auto pressed = Clock::now();
  std::vector<Clock::time_point> frames;
  while (const auto update = watch.NextUpdate(Clock::now() + kStepsOver)) {
    if (!frames.empty() && Ms(*update - frames.back()) < kSameFrameMs) continue;
    frames.push_back(*update);
  }
  if (frames.size() < 2) throw std::runtime_error("the steps showed no frames");
  std::vector<double> intervals;
  for (size_t i = 1; i < frames.size(); ++i) intervals.push_back(Ms(frames[i] - frames[i - 1]));
  // Per frame of the VGA's 70 Hz over the run, from the key to the last
  // update: a frame that shows nothing new costs what it costs too.
  const double cpu_ms = (CpuSeconds(player) - cpu_before) * 1000;
  const double total_ms = Ms(frames.back() - pressed);
  return {static_cast<double>(frames.size()), total_ms, Median(intervals),
          cpu_ms / (total_ms / kFrameMs)};
}

void PrintSteps(int delay_ms, const char* what, const std::vector<Steps>& runs) {
  std::vector<double> frames;
  std::vector<double> totals;
  std::vector<double> steps;
  std::vector<double> cpu;
  std::string each;
  for (const Steps& run : runs) {
    frames.push_back(run.frames);
    totals.push_back(run.total_ms);
    steps.push_back(run.step_ms);
    cpu.push_back(run.cpu_ms_per_frame);
    each += " " + std::to_string(static_cast<int>(run.total_ms));
  }
  std::printf("  %3d ms  %-28s %6.0f %9.0f %9.2f %9.2f %9.3f   (totals:%s)\n", delay_ms, what,
              Median(frames), Median(totals), Median(steps), Median(steps) / kFrameMs,
              Median(cpu), each.c_str());
}

// Fades and scroll-ins with each delay, medians of kStepRuns runs.
void MeasureSteps(const Bench& bench, const fs::path& dir) {
  std::printf("Steps in a window (Xvfb 1920x1080, %s), medians of %d runs\n",
              bench.driver == "software" ? "software painter" : "the chosen painter", kStepRuns);
  std::printf("  %-6s  %-28s %6s %9s %9s %9s %9s\n", "delay", "what", "frames", "total ms",
              "ms/step", "frames/step", "cpu ms/VGA frame");
  for (const uint8_t delay_ms : {uint8_t{0}, uint8_t{20}, uint8_t{50}}) {
    const fs::path show_dir = dir / ("steps-" + std::to_string(delay_ms));
    fs::create_directories(show_dir);
    const fs::path program = Bound(show_dir, StepShow(delay_ms));
    std::vector<Steps> fades;
    std::vector<Steps> scrolls;
    for (int run = 0; run < kStepRuns; ++run) {
      WindowWatch watch(bench.x);
      std::optional<Player> player;
      if (!StartUp(bench, program, show_dir, watch, player)) throw std::runtime_error("no picture");
      while (watch.NextUpdate(Clock::now() + kStepsOver)) {
      }
      fades.push_back(TimedSteps(watch, player->pid()));
      scrolls.push_back(TimedSteps(watch, player->pid()));
    }
    PrintSteps(delay_ms, "fade out and in, 128 steps", fades);
    PrintSteps(delay_ms, "scroll-in, 80 steps", scrolls);
  }
}

int Main(int argc, char** argv) {
  XServer x(1920, 1080);
  if (!x.ok()) throw std::runtime_error(x.failure());
  Bench bench{x, "software"};
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--renderer") bench.driver = "opengl";
    if (std::string(argv[i]) == "--auto") bench.driver.clear();
  }
  const fs::path dir =
      fs::temp_directory_path() / ("cellshow-window-bench-" + std::to_string(getpid()));
  fs::create_directories(dir);
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--steps") {
      MeasureSteps(bench, dir);
      fs::remove_all(dir);
      return 0;
    }
  }
  const fs::path demo_dir = CELLSHOW_DEMO_DIR;
  const fs::path demo = demo_dir / "demo-player";

  std::vector<double> starts;
  for (int run = 0; run < kStartRuns; ++run) {
    WindowWatch watch(x);
    std::optional<Player> player;
    if (const auto ms = StartUp(bench, demo, demo_dir, watch, player)) starts.push_back(*ms);
  }
  const fs::path scroll_dir = dir / "scroll";
  const fs::path blink_dir = dir / "blink";
  fs::create_directories(scroll_dir);
  fs::create_directories(blink_dir);
  // 1000 rows: a scroll-in of 14 s, one row a frame.
  const fs::path scroller = Bound(scroll_dir, Show(1000, false));
  const fs::path blinker = Bound(blink_dir, Show(30, true));
  const Pacing pacing = ScrollIn(bench, scroller, scroll_dir);
  const Idle demo_idle = IdleAtMenu(bench, demo, demo_dir);
  const Idle blink_idle = IdleAtMenu(bench, blinker, blink_dir);
  fs::remove_all(dir);

  std::printf("The player in a window (Xvfb 1920x1080, window 1440x800, %s)\n",
              bench.driver == "software" ? "software painter"
              : bench.driver.empty()     ? "the painter chosen without SDL_RENDER_DRIVER"
                                         : "SDL's OpenGL renderer");
  std::printf("  %-58s %10s\n", "figure", "median");
  std::printf("  %-58s %8.1f ms  (%zu runs)\n",
              "start-up to the first picture in the window (demo)", Median(starts), starts.size());
  std::printf("  %-58s %8.2f ms  (one frame: %.2f ms)\n",
              "scroll-in, 10 s: mean interval between frames", pacing.mean_ms, kFrameMs);
  std::printf("  %-58s %8.2f ms\n", "scroll-in, 10 s: worst interval between frames",
              pacing.worst_ms);
  std::printf("  %-58s %8.2f /s  (the VGA: %.3f /s)\n", "scroll-in, 10 s: frames shown a second",
              pacing.frames_per_second, 1000 / kFrameMs);
  std::printf("  %-58s %8.1f %%\n", "scroll-in, 10 s: the player's processor",
              pacing.player_percent);
  std::printf("  %-58s %8.3f ms\n", "scroll-in, 10 s: the player's processor a frame",
              pacing.player_ms_per_frame);
  std::printf("  %-58s %8.2f %%  (X server %.2f %%, %.1f updates/s)\n",
              "waiting 10 s at the demo's menu: the player's processor", demo_idle.player_percent,
              demo_idle.server_percent, demo_idle.updates_per_second);
  std::printf("  %-58s %8.2f %%  (X server %.2f %%, %.1f updates/s)\n",
              "waiting 10 s at a menu with cursor and blinking cells", blink_idle.player_percent,
              blink_idle.server_percent, blink_idle.updates_per_second);
  return 0;
}

}  // namespace
}  // namespace cellshow::bench

int main(int argc, char** argv) {
  try {
    return cellshow::bench::Main(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "window_bench: %s\n", e.what());
    return 1;
  }
}
