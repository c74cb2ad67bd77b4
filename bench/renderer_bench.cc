// One table for the named scenarios: the bytes our renderer sends in each
// colour mode, the bytes of a naive full repaint of every frame, the bytes of
// the ncurses reference, and our render time per frame.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <numeric>
#include <string>
#include <vector>

#include "bench/frame_machine.h"
#include "bench/ncurses_reference.h"
#include "bench/scenarios.h"
#include "platform/terminal/renderer.h"

namespace cellshow::bench {
namespace {

using terminal::ColourMode;

size_t OurBytes(const Scenario& s, ColourMode mode, bool full_repaint) {
  FrameMachine machine;
  terminal::ShownScreen shown;
  size_t total = 0;
  for (size_t i = 0; i < s.frames.size(); ++i) {
    machine.Load(s.frames[i]);
    if (full_repaint) terminal::ForgetShownScreen(shown);
    const size_t bytes = terminal::RenderFrame(machine.pc(), mode, shown).size();
    if (i > 0) total += bytes;
  }
  return total;
}

// Median time to render one frame of the scenario, in microseconds.
double MicrosecondsPerFrame(const Scenario& s, ColourMode mode) {
  FrameMachine machine;
  std::vector<double> runs;
  for (int run = 0; run < 15; ++run) {
    terminal::ShownScreen shown;
    machine.Load(s.frames[0]);
    terminal::RenderFrame(machine.pc(), mode, shown);
    const auto start = std::chrono::steady_clock::now();
    size_t sink = 0;
    for (size_t i = 1; i < s.frames.size(); ++i) {
      machine.Load(s.frames[i]);
      sink += terminal::RenderFrame(machine.pc(), mode, shown).size();
    }
    const auto end = std::chrono::steady_clock::now();
    if (sink == SIZE_MAX) std::puts("");
    runs.push_back(std::chrono::duration<double, std::micro>(end - start).count() /
                   static_cast<double>(s.frames.size() - 1));
  }
  std::sort(runs.begin(), runs.end());
  return runs[runs.size() / 2];
}

}  // namespace
}  // namespace cellshow::bench

int main() {
  using namespace cellshow::bench;
  const auto scenarios = RecordScenarios();
  std::printf("%-28s %7s %10s %10s %12s %10s %9s %10s\n", "scenario", "frames", "24-bit",
              "256-col", "full repaint", "ncurses", "ours/nc", "us/frame");
  for (const Scenario& s : scenarios) {
    const size_t truecolour = OurBytes(s, ColourMode::kTrueColour, false);
    const size_t palette = OurBytes(s, ColourMode::kPalette256, false);
    const size_t full = OurBytes(s, ColourMode::kPalette256, true);
    const auto ncurses = NcursesBytesPerFrame(s.frames);
    const size_t reference = std::accumulate(ncurses.begin(), ncurses.end(), size_t{0});
    std::printf("%-28s %7zu %10zu %10zu %12zu %10zu %9.2f %10.1f\n", s.name.c_str(),
                s.frames.size() - 1, truecolour, palette, full, reference,
                reference ? static_cast<double>(palette) / static_cast<double>(reference) : 0.0,
                MicrosecondsPerFrame(s, ColourMode::kTrueColour));
  }
  return 0;
}
