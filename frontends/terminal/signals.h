#pragma once
// The signals that concern a full-screen player. SIGINT, SIGTERM and SIGHUP
// sent from outside end the run cleanly: the handler only notes the signal
// and wakes the front end through a pipe, and the front end's next call
// throws ProgramExit, so the program unwinds and gives the terminal back on
// its ordinary way out. SIGWINCH asks for a full redraw.
//
// When the ordinary way cannot be taken (a second ending signal while the
// first is still being handled, or a crash), the handler gives the terminal
// its mode back itself, with async-signal-safe calls only, and lets the
// signal's default action end the process.

#include <termios.h>

#include <memory>
#include <string>
#include <string_view>

namespace cellshow::terminal {

class SignalWatch {
 public:
  // Installs the handlers. Only one watch may exist at a time; null with a
  // reason when a second is asked for or the handlers cannot be installed.
  static std::unique_ptr<SignalWatch> Install(std::string* error);
  // Puts the handlers that were there before back.
  ~SignalWatch();
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;

  // Readable whenever a signal has arrived since the last Drain.
  int wake_fd() const;
  void Drain();

  // The ending signal that arrived, reported once; 0 when there is none or
  // it was reported already.
  int TakeEndSignal();
  // An ending signal has arrived (reported or not).
  bool EndSignalPending() const;
  // True once after each resize.
  bool TakeResize();

  // The terminal mode and device an emergency gives back, and the bytes it
  // sends first (cut at kMaxEmergencyBytes of control_sequences.h).
  void ArmEmergencyRestore(int fd, const termios& mode, std::string_view bytes);
  void DisarmEmergencyRestore();

 private:
  SignalWatch() = default;
  bool end_reported_ = false;
};

}  // namespace cellshow::terminal
