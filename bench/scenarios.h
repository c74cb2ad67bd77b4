#pragma once
// Named scenarios for the renderer benchmarks: small presentations played on
// the scripted front end, with every presented frame recorded. Each renderer
// then draws the same frames, so the byte counts compare like with like.

#include <string>
#include <vector>

#include "platform/scripted_frontend.h"

namespace cellshow::bench {

struct Scenario {
  std::string name;
  // The frames, in order; the first is what the screen held before the
  // scenario's own steps (every renderer draws it, none is charged for it).
  std::vector<RecordedFrame> frames;
};

std::vector<Scenario> RecordScenarios();

}  // namespace cellshow::bench
