#pragma once
// The terminal device: raw mode on the input side, whole writes on the output
// side, and the terminal's own mode given back on the way out.
//
// Raw mode: no echo, no line editing, no signals from the keyboard (Ctrl-C
// arrives as a byte and becomes Ctrl-Break), no flow control, no input or
// output translation, and reads that return at once with what is there.
//
// Output goes through a non-blocking descriptor of its own (the terminal
// opened again by its name), so that a terminal that stops reading — a hung
// link, a frozen emulator — never holds the player in a write: a write waits
// for room in a poll that an ending signal ends. The keyboard is read in
// that wait too, when the front end asks for it, so that Ctrl-C still ends a
// player whose terminal has stopped reading.

#include <termios.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace cellshow::terminal {

class SignalWatch;

// A termios in raw mode, made from the terminal's own.
termios RawModeFrom(const termios& original);

class Terminal {
 public:
  // Puts the terminal on `in_fd` into raw mode; output goes to `out_fd`.
  // Null with a reason when either is not a terminal. Writes give way to an
  // ending signal that `signals` (when given) has seen.
  static std::unique_ptr<Terminal> Open(int in_fd, int out_fd, std::string* error,
                                        const SignalWatch* signals = nullptr);
  // Gives the mode back if GiveBack has not run.
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  struct Size {
    int columns = 0;
    int rows = 0;
    friend bool operator==(const Size&, const Size&) = default;
  };

  int in_fd() const { return in_fd_; }
  // Where output is written: non-blocking, the one an emergency writes to.
  int write_fd() const { return write_fd_; }
  // The file status flags to give write_fd() back at the end: -1 unless it
  // is the shared description, made non-blocking for the run.
  int shared_flags() const { return out_flags_; }
  const termios& original_mode() const { return original_; }

  enum class WriteResult {
    kDone,
    // An ending signal, or a Ctrl-Break that the keyboard watch found, came
    // while the terminal took no more: the rest was dropped. Later writes
    // are tried again (and give way at once while the terminal still
    // takes nothing).
    kGaveWay,
    // The terminal has gone away; nothing is sent after that.
    kGone,
  };
  // Sends all of `bytes`, waiting for room as long as the terminal takes
  // them and no ending signal is pending.
  WriteResult Send(std::string_view bytes);
  // True when Send did all of it.
  bool Write(std::string_view bytes) { return Send(bytes) == WriteResult::kDone; }

  // Takes the bytes the keyboard sends while a write waits for room, in
  // the order they came (the front end decodes them, so that no key is
  // lost); answers true when they hold Ctrl-Break, which ends the wait.
  using KeyWatch = std::function<bool(std::span<const uint8_t>)>;
  // Without a watch (the default) the wait looks at no keys.
  void WatchKeysWhileWaiting(KeyWatch watch) { key_watch_ = std::move(watch); }
  // A watch has answered Ctrl-Break.
  bool CtrlBreakWhileWaiting() const { return ctrl_break_; }

  // The window's size in cells; none when the terminal does not tell.
  std::optional<Size> WindowSize() const;
  // The text area's size in pixels (columns: its width, rows: its height),
  // as some terminals tell the kernel; none when it was not told.
  std::optional<Size> WindowPixels() const;

  enum class ReadResult { kData, kNothing, kHangUp };
  // Reads what has arrived, without waiting; *count bytes into `buffer`.
  ReadResult Read(uint8_t* buffer, size_t size, size_t* count);

  // The terminal's own mode, and raw mode again: while the player is
  // stopped, the shell has the terminal.
  void LeaveRawMode();
  void EnterRawMode();

  // Sends `final_bytes`, drops unread input (keys meant for the player must
  // not reach the shell), and restores the terminal's own mode. Safe to call
  // more than once; only the first call acts. Bounded: when the terminal
  // takes no more and an end is pending, what it has not taken yet is
  // dropped so that `final_bytes` are the next thing it shows.
  void GiveBack(std::string_view final_bytes);

 private:
  Terminal(int in_fd, int out_fd, const termios& original, const SignalWatch* signals);
  // Waits until the terminal takes bytes again; false when the wait gave
  // way to an ending signal.
  bool WaitForRoom();
  // Hands what the keyboard has sent to the watch; false when the input
  // can no longer be read (it is then left alone).
  bool TakeKeys();
  void CloseWriteFd();

  int in_fd_ = -1;
  int out_fd_ = -1;
  int write_fd_ = -1;
  bool own_write_fd_ = false;  // opened here (else out_fd_ made non-blocking)
  int out_flags_ = -1;         // out_fd_'s flags to put back, when changed
  termios original_{};
  const SignalWatch* signals_ = nullptr;
  bool raw_ = true;
  bool given_back_ = false;
  bool broken_ = false;
  KeyWatch key_watch_;
  bool ctrl_break_ = false;
};

}  // namespace cellshow::terminal
