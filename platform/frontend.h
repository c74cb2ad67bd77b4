#pragma once
// A Frontend connects a VirtualPc to the world: it shows the machine's state
// when the player waits, delivers keys and owns time. The player never talks to
// a terminal directly, so the same player code runs against a real terminal and
// against a script.

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/screen_device.h"

namespace cellshow {

class VirtualPc;

class Frontend {
 public:
  virtual ~Frontend() = default;

  // A key test: move any keys that have arrived into the PC's keyboard buffer.
  // May wait briefly when nothing is pending (about a millisecond); one that
  // follows a key test or a release with nothing in between (nothing drawn,
  // no retrace, no delay) is a player with nothing to do but wait for a key,
  // and may sleep until a key, a signal or the front end's own next deadline.
  // A key ends any such wait at once.
  virtual void PollKeys(VirtualPc& pc) = 0;
  // Returns once at least one key byte is in the keyboard buffer (or Ctrl-Break
  // is pending).
  virtual void WaitForKey(VirtualPc& pc) = 0;
  // Returns at the start of the next vertical retrace (70 per second).
  virtual void WaitRetrace(VirtualPc& pc) = 0;
  // Returns after the given time.
  virtual void Delay(VirtualPc& pc, uint32_t microseconds) = 0;
  // Gives up the processor until a key arrives or one frame has passed; after
  // a key test or release with nothing in between, as a key test may.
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
  // The run is over for want of memory: gives back what the front end took
  // over as Finish does, but at once and without asking for any memory; the
  // picture last shown stays as it is.
  virtual void Abandon() {}
  // Whether the last picture was shown whole (a terminal too small for the
  // PC screen shows a notice of the size it needs instead). Read after
  // Finish or Abandon.
  virtual bool PictureShown() const { return true; }
  // Whether row `row` (1-based) of the last picture is still to be seen
  // once the front end has been given back: a terminal just as tall as the
  // picture scrolls its top row away to put the prompt below a picture that
  // fills it. Read after Finish or Abandon.
  virtual bool RowKept(int /*row*/) const { return PictureShown(); }
  // The device the picture is on, when a file descriptor can write to it
  // too (a terminal); none for a window.
  virtual std::optional<ScreenDevice> ShownOn() const { return std::nullopt; }
  // A named step of the player, for tests that check the order of operations.
  virtual void Note(std::string_view /*step*/) {}
};

}  // namespace cellshow
