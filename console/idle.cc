#include "console/idle.h"

namespace cellshow {

MultitaskerKind DetectMultitasker() { return MultitaskerKind::kNone; }

void ReleaseTimeSlice(VirtualPc& pc, MultitaskerKind /*kind*/) {
  // Every host gets the same release here: the front end waits for a key or
  // the next frame, whichever comes first.
  pc.ReleaseTimeSlice();
}

}  // namespace cellshow
