#pragma once
// How often pictures go out when the terminal cannot take one a retrace.
// A fade or a scroll-in keeps its time, not its count of frames: after a
// frame that took the terminal `write_ns` to take (from its first byte
// written to its last taken), longer than a retrace, the frames shown
// within the next `write_ns` less a retrace are not sent, so that the
// player's clock, which may trail the host's while it writes, catches up
// again instead of falling further behind with every frame.
// The last of the frames held back is always sent, as soon as the hold
// ends: where a fade ends, its last step shows.
//
// A pure rule on the times it is told, so a slow terminal can be played
// out in a test.

#include <cstdint>
#include <optional>

namespace cellshow::terminal {

class BandPacing {
 public:
  // A frame that differs from the one last sent, at `now_ns`: true to
  // write it now (then tell Written); false when it is held back, in place
  // of any frame held before it, which is then dropped.
  bool Offer(uint64_t now_ns);
  // When the frame held back is to go out; none when none is held.
  std::optional<uint64_t> HeldUntilNs() const;
  // Whether the frame held back is due at `now_ns`: true to write it now
  // (then tell Written).
  bool TakeHeld(uint64_t now_ns);
  // A frame has been written, from `start_ns` until the terminal had taken
  // it all at `end_ns`; nothing is held any more.
  void Written(uint64_t start_ns, uint64_t end_ns);

  // Frames never sent: held back, then overtaken by a later one.
  uint64_t dropped() const { return dropped_; }

 private:
  uint64_t free_ns_ = 0;
  bool held_ = false;
  uint64_t dropped_ = 0;
};

}  // namespace cellshow::terminal
