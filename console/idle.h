#pragma once
// Idle time release. On this platform there is no DOS multitasker to find, so
// detection always reports None, and releasing a time slice gives up the
// processor until a key arrives or one display frame (1/70 s) has passed.

#include <cstdint>

#include "platform/virtual_pc.h"

namespace cellshow {

enum class MultitaskerKind : uint8_t { kNone = 0, kDesqView = 1, kOs2 = 2, kWindows = 3, kIpx = 4 };

MultitaskerKind DetectMultitasker();
void ReleaseTimeSlice(VirtualPc& pc, MultitaskerKind kind);

}  // namespace cellshow
