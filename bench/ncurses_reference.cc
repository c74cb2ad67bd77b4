/*
 * Plays recorded frames through ncurses on a pseudo-terminal and counts the bytes it sends for
 * each. NcursesBytesPerFrame loads a frame into a FrameMachine, Draw sets the cells and the
 * cursor, and refresh sends what changed. Meanwhile a Drain thread collects the far end's bytes in
 * a buffer guarded by a mutex, and Settle measures the frame by the marker it writes behind it.
 */
#include "bench/ncurses_reference.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

// Makes the curses header declare the wide-character calls that Draw uses, so it has to come
// before the include.
#define NCURSES_WIDECHAR 1
#include <ncursesw/curses.h>

#include "bench/frame_machine.h"
#include "frontends/terminal/colour.h"
#include "frontends/terminal/renderer.h"
#include "platform/cp437.h"

namespace cellshow::bench {
namespace {

// Written to the pseudo-terminal after each frame: bytes arrive at the far
// end in order, but some time after the write, so a frame's bytes are all
// in once this has come after them.
constexpr char kMarker[] = "\x1b_cellshow bench frame end\x1b\\";

// Reads everything the pseudo-terminal's far end receives.
class Drain {
 public:
  explicit Drain(int master) : master_(master), thread_([this] { Loop(); }) {}
  // Loop wakes from its poll at least every 5 ms and then sees the flag; the join keeps the
  // members alive until it is done.
  ~Drain() {
    stop_ = true;
    thread_.join();
  }
  // Sends the marker through `slave` and waits until it arrives; returns the
  // bytes that came before it since the last call.
  size_t Settle(int slave) {
    const std::string marker = kMarker;
    if (::write(slave, marker.data(), marker.size()) != static_cast<ssize_t>(marker.size())) {
      throw std::runtime_error("cannot write to the pseudo-terminal");
    }
    for (;;) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        const size_t at = received_.find(marker);
        // The marker's position is the count: with 120 bytes before it, 120 is returned, and the
        // marker is erased with them so that the next call counts from zero.
        if (at != std::string::npos) {
          received_.erase(0, at + marker.size());
          return at;
        }
      }
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
  }

 private:
  void Loop() {
    char buffer[65536];
    while (!stop_) {
      pollfd p{master_, POLLIN, 0};
      if (::poll(&p, 1, 5) <= 0) continue;
      const ssize_t n = ::read(master_, buffer, sizeof buffer);
      std::lock_guard<std::mutex> lock(mutex_);
      if (n > 0) received_.append(buffer, static_cast<size_t>(n));
    }
  }

  int master_;
  std::mutex mutex_;
  std::string received_;
  std::atomic<bool> stop_{false};
  // Declared last so that the thread starts once the other members exist, since Loop uses them.
  std::thread thread_;
};

void Draw(const VirtualPc& pc) {
  const terminal::FramePalette colours =
      terminal::ResolveFramePalette(pc, terminal::ColourMode::kPalette256);
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      const terminal::ShownCell cell =
          terminal::WantedFrom(pc.CharAt(column, row), pc.AttrAt(column, row),
                               pc.BrightBackground(), colours)
              .look;
      const int pair = alloc_pair(cell.fg.index, cell.bg.index);
      wchar_t glyph[2] = {static_cast<wchar_t>(Cp437ToUnicode(cell.glyph, Cp437Blanks::kSpaces)),
                          0};
      cchar_t cc;
      // A pair number may not fit the short parameter, so it goes through the last argument and
      // the short one stays 0.
      int extended_pair = pair;
      setcchar(&cc, glyph, cell.blink ? A_BLINK : A_NORMAL, 0, &extended_pair);
      mvadd_wch(row - 1, column - 1, &cc);
    }
  }
  if (pc.CursorHidden()) {
    curs_set(0);
  } else {
    // The move comes after the cells, since drawing them moves the cursor too.
    curs_set(1);
    move(pc.CursorRow() - 1, pc.CursorColumn() - 1);
  }
}

}  // namespace

std::vector<size_t> NcursesBytesPerFrame(const std::vector<RecordedFrame>& frames) {
  int master = -1;
  int slave = -1;
  winsize size{};
  size.ws_row = kScreenRows;
  size.ws_col = kScreenColumns;
  if (::openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
    throw std::runtime_error("openpty failed");
  }
  // The streams get duplicates, so closing them leaves `slave` open for its own close.
  FILE* out = ::fdopen(::dup(slave), "w");
  FILE* in = ::fdopen(::dup(slave), "r");
  std::vector<size_t> per_frame;
  {
    // The enclosing block joins the reading thread before `master` is closed.
    Drain drain(master);
    SCREEN* screen = newterm("xterm-256color", out, in);
    if (screen == nullptr) throw std::runtime_error("ncurses cannot start on xterm-256color");
    set_term(screen);
    start_color();
    typeahead(-1);  // never postpone an update for input that will not come
    FrameMachine machine;
    for (size_t i = 0; i < frames.size(); ++i) {
      machine.Load(frames[i]);
      Draw(machine.pc());
      refresh();
      // The marker does not pass through this stream, so the frame's bytes must leave its buffer
      // first.
      std::fflush(out);
      const size_t bytes = drain.Settle(slave);
      // The first frame includes setting up the screen and is left out: 5 frames give 4 sizes, and
      // one or none gives an empty result.
      if (i > 0) per_frame.push_back(bytes);
    }
    endwin();
    std::fflush(out);
    drain.Settle(slave);
    delscreen(screen);
  }
  std::fclose(out);
  std::fclose(in);
  ::close(slave);
  ::close(master);
  return per_frame;
}

}  // namespace cellshow::bench
