#pragma once
// A Frontend connects a VirtualPc to the world: it shows the machine's state
// when the player waits, delivers keys and owns time. The player never talks to
// a terminal directly, so the same player code runs against a real terminal and
// against a script.

#include <cstdint>
#include <string_view>

namespace cellshow {

class VirtualPc;

class Frontend {
 public:
  virtual ~Frontend() = default;

  // A key test: move any keys that have arrived into the PC's keyboard buffer.
  // May wait briefly when nothing is pending (about a millisecond, and up to
  // one frame once many polls in a row have found nothing; a key still ends
  // the wait at once), so that a busy key loop does not spin a core.
  virtual void PollKeys(VirtualPc& pc) = 0;
  // Returns once at least one key byte is in the keyboard buffer (or Ctrl-Break
  // is pending).
  virtual void WaitForKey(VirtualPc& pc) = 0;
  // Returns at the start of the next vertical retrace (70 per second).
  virtual void WaitRetrace(VirtualPc& pc) = 0;
  // Returns after the given time.
  virtual void Delay(VirtualPc& pc, uint32_t microseconds) = 0;
  // Gives up the processor until a key arrives or one frame has passed.
  virtual void ReleaseTimeSlice(VirtualPc& pc) = 0;
  // Microseconds since midnight, for seeding the random generator.
  virtual uint64_t TimeOfDayMicroseconds() = 0;
  // Shows the machine's current state now (at program end, before an error line).
  virtual void Present(const VirtualPc& pc) = 0;
  // The run is over: shows the last picture for good and gives back whatever
  // the front end took over (a terminal's modes, a window), so that what the
  // program prints afterwards lands in the world as it was. Safe to call
  // more than once.
  virtual void Finish(const VirtualPc& pc) { Present(pc); }
  // A named step of the player, for tests that check the order of operations.
  virtual void Note(std::string_view /*step*/) {}
};

}  // namespace cellshow
