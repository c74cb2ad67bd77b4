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
#include <thread>

#define NCURSES_WIDECHAR 1
#include <ncursesw/curses.h>

#include "bench/frame_machine.h"
#include "platform/terminal/colour.h"
#include "platform/terminal/cp437.h"
#include "platform/terminal/renderer.h"

namespace cellshow::bench {
namespace {

// Reads everything the pseudo-terminal's far end receives, counting bytes.
class Drain {
 public:
  explicit Drain(int master) : master_(master), thread_([this] { Loop(); }) {}
  ~Drain() {
    stop_ = true;
    thread_.join();
  }
  // Waits until every byte written so far has been read; returns the count.
  size_t Settle() {
    for (;;) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        int pending = 0;
        ::ioctl(master_, FIONREAD, &pending);
        if (pending == 0) return total_;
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
      std::lock_guard<std::mutex> lock(mutex_);
      const ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n > 0) total_ += static_cast<size_t>(n);
    }
  }

  int master_;
  std::mutex mutex_;
  size_t total_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

void Draw(const VirtualPc& pc) {
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      const terminal::ShownCell cell =
          terminal::ResolveCell(pc, column, row, terminal::ColourMode::kPalette256);
      const int pair = alloc_pair(cell.fg.index, cell.bg.index);
      wchar_t glyph[2] = {static_cast<wchar_t>(terminal::Cp437CodePoint(cell.glyph)), 0};
      cchar_t cc;
      int extended_pair = pair;
      setcchar(&cc, glyph, cell.blink ? A_BLINK : A_NORMAL, 0, &extended_pair);
      mvadd_wch(row - 1, column - 1, &cc);
    }
  }
  if (pc.CursorHidden()) {
    curs_set(0);
  } else {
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
  FILE* out = ::fdopen(::dup(slave), "w");
  FILE* in = ::fdopen(::dup(slave), "r");
  std::vector<size_t> per_frame;
  {
    Drain drain(master);
    SCREEN* screen = newterm("xterm-256color", out, in);
    if (screen == nullptr) throw std::runtime_error("ncurses cannot start on xterm-256color");
    set_term(screen);
    start_color();
    typeahead(-1);  // never postpone an update for input that will not come
    FrameMachine machine;
    size_t before = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
      machine.Load(frames[i]);
      Draw(machine.pc());
      refresh();
      std::fflush(out);
      const size_t now = drain.Settle();
      if (i > 0) per_frame.push_back(now - before);
      before = now;
    }
    endwin();
    std::fflush(out);
    drain.Settle();
    delscreen(screen);
  }
  std::fclose(out);
  std::fclose(in);
  ::close(slave);
  ::close(master);
  return per_frame;
}

}  // namespace cellshow::bench
