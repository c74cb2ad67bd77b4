#pragma once
// The signals that concern a full-screen player.
//
// Every signal whose default action ends the process gives the terminal
// back first:
//   - the ones that ask a program to end (SIGINT, SIGTERM, SIGHUP, SIGUSR1,
//     SIGUSR2, SIGALRM, SIGPIPE, SIGPROF, SIGVTALRM, SIGIO, and SIGPWR,
//     SIGSTKFLT and the real-time signals where the system has them:
//     platform/os_signals.h) end the run cleanly: the handler only notes the signal and wakes the front end
//     through a pipe, and the front end's next call throws ProgramExit, so
//     the program unwinds and gives the terminal back on its ordinary way
//     out, ending with status 128 + the signal;
//   - the ones whose default also dumps core (SIGQUIT, SIGTRAP, SIGSYS,
//     SIGXCPU, SIGXFSZ, and a crash: SIGSEGV, SIGBUS, SIGFPE, SIGILL,
//     SIGABRT) give the terminal its mode back in the handler and then take
//     their default action, so a core dump or a debugger sees the process
//     as it was.
// A second ending signal while the first is still on its way takes the
// handler's way too. A signal that the player was started with ignored (as
// nohup does) stays ignored, and one that already had a handler (a
// profiler's, say) keeps it; a crash is always handled here. The handler's restore uses async-signal-safe calls
// only and never waits: its writes go to a non-blocking descriptor, and
// what a terminal that no longer reads cannot take is dropped.
//
// SIGTSTP (a stop asked from outside: Ctrl-Z itself is a key in raw mode)
// is noted, and the front end gives the terminal back, stops, and takes it
// again when continued; SIGCONT after any stop asks for the terminal to be
// taken again and drawn in full. SIGWINCH asks for a full redraw.
//
// The handlers run on a stack of their own (SignalStack), so that a crash by
// stack overflow still gives the terminal back.

#include <termios.h>

#include <memory>
#include <string>
#include <string_view>

#include "frontends/terminal/signal_stack.h"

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
  void Drain() const;

  // The ending signal that arrived, reported once; 0 when there is none or
  // it was reported already.
  int TakeEndSignal();
  // An ending signal has arrived (reported or not).
  bool EndSignalPending() const;
  // True once after each resize.
  bool TakeResize();
  // True once after each SIGTSTP.
  bool TakeStopRequest();
  // True once after each SIGCONT.
  bool TakeContinued();

  // Stops the process as SIGTSTP does by default, and returns once it has
  // been continued (at once when the kernel does not stop it: a process
  // group that no shell would continue).
  void StopNow();

  // What an emergency does: write `bytes` (cut at kMaxEmergencyBytes of
  // control_sequences.h) to `write_fd` without waiting, give `mode_fd` the
  // mode `mode`, and give `write_fd` the file status flags `write_flags`
  // back when they are not -1.
  struct Emergency {
    int mode_fd = -1;
    termios mode{};
    int write_fd = -1;
    int write_flags = -1;
  };
  void ArmEmergencyRestore(const Emergency& emergency, std::string_view bytes);
  void DisarmEmergencyRestore();

 private:
  SignalWatch() = default;
  SignalStack stack_;
  bool end_reported_ = false;
};

}  // namespace cellshow::terminal
