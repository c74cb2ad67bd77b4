// The terminal's pictures against its text cells: the bytes on the wire of
// each named scenario (bench/scenarios.h) drawn as text cells in 256 colours
// and in 24-bit colour, as sixel and in the kitty graphics protocol, at the
// PC's own size (9 x 16 cells, scale 1) and twice it (18 x 32); then a full
// picture, a one-row scroll and a fade step on their own, and the time to
// make a full picture (Google Benchmark).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/benchmark_flags.h"
#include "bench/frame_machine.h"
#include "bench/scenarios.h"
#include "frontends/terminal/graphics_screen.h"
#include "frontends/terminal/renderer.h"
#include "platform/retrace_clock.h"

namespace cellshow::bench {
namespace {

using terminal::GraphicsProtocol;

// The retrace frame a recorded state was shown in, for its blink phase.
uint32_t FrameOf(const RecordedFrame& frame) {
  return static_cast<uint32_t>(FrameAtNs(frame.time_us * 1000));
}

// Bytes of each frame after the first, in text cells.
std::vector<size_t> TextBytes(const Scenario& s, terminal::ColourMode mode) {
  FrameMachine machine;
  terminal::ShownScreen shown;
  shown.terminal_columns = kScreenColumns;
  terminal::TerminalCapabilities caps;
  caps.colour_mode = mode;
  std::vector<size_t> out;
  for (size_t i = 0; i < s.frames.size(); ++i) {
    machine.Load(s.frames[i]);
    const size_t bytes = terminal::RenderFrame(machine.pc(), caps, shown).size();
    if (i > 0) out.push_back(bytes);
  }
  return out;
}

terminal::GraphicsLayout Layout(GraphicsProtocol protocol, int scale) {
  return *terminal::LayoutFor(protocol, 9 * scale, 16 * scale);
}

// Bytes of each frame after the first, as pictures.
std::vector<size_t> PictureBytes(const Scenario& s, GraphicsProtocol protocol, int scale) {
  terminal::GraphicsScreen screen(Layout(protocol, scale), std::nullopt);
  std::vector<size_t> out;
  for (size_t i = 0; i < s.frames.size(); ++i) {
    const size_t bytes = screen.Frame(s.frames[i], FrameOf(s.frames[i]), true).size();
    if (i > 0) out.push_back(bytes);
  }
  return out;
}

size_t Sum(const std::vector<size_t>& values) {
  size_t total = 0;
  for (const size_t v : values) total += v;
  return total;
}

size_t Median(std::vector<size_t> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The first frame of `s` drawn whole.
size_t FullPicture(const Scenario& s, GraphicsProtocol protocol, int scale) {
  terminal::GraphicsScreen screen(Layout(protocol, scale), std::nullopt);
  return screen.Frame(s.frames[0], 0, true).size();
}

void EncodeFullPicture(benchmark::State& state, const Scenario* s, GraphicsProtocol protocol,
                       int scale) {
  terminal::GraphicsScreen screen(Layout(protocol, scale), std::nullopt);
  size_t bytes = 0;
  for (auto _ : state) {
    screen.Invalidate();
    bytes += screen.Frame(s->frames[0], 0, true).size();
  }
  benchmark::DoNotOptimize(bytes);
}

}  // namespace
}  // namespace cellshow::bench

int main(int argc, char** argv) {
  using namespace cellshow;
  using namespace cellshow::bench;
  InitializeBenchmarks(argc, argv, {"--benchmark_min_time=0.2"});

  const std::vector<Scenario> scenarios = RecordScenarios();
  const Scenario& first = scenarios.front();
  for (const auto& [name, protocol] :
       {std::pair{"sixel", GraphicsProtocol::kSixel}, std::pair{"kitty", GraphicsProtocol::kKitty}}) {
    for (const int scale : {1, 2}) {
      const std::string label = std::string("full picture/") + name + "/x" + std::to_string(scale);
      benchmark::RegisterBenchmark(label.c_str(), EncodeFullPicture, &first, protocol, scale)
          ->Unit(benchmark::kMillisecond);
    }
  }
  benchmark::RunSpecifiedBenchmarks();

  std::printf("\nBytes after the first frame of each scenario: text cells and pictures\n");
  std::printf("%-28s %6s %9s %9s %10s %10s %10s %10s\n", "scenario", "frames", "text 256",
              "text 24b", "sixel x1", "sixel x2", "kitty x1", "kitty x2");
  for (const Scenario& s : scenarios) {
    std::printf("%-28s %6zu %9zu %9zu %10zu %10zu %10zu %10zu\n", s.name.c_str(),
                s.frames.size() - 1, Sum(TextBytes(s, terminal::ColourMode::kPalette256)),
                Sum(TextBytes(s, terminal::ColourMode::kTrueColour)),
                Sum(PictureBytes(s, GraphicsProtocol::kSixel, 1)),
                Sum(PictureBytes(s, GraphicsProtocol::kSixel, 2)),
                Sum(PictureBytes(s, GraphicsProtocol::kKitty, 1)),
                Sum(PictureBytes(s, GraphicsProtocol::kKitty, 2)));
  }
  std::printf("\nMedians per frame (bytes): %-22s %9s %10s %10s %10s %10s\n", "", "text 256",
              "sixel x1", "sixel x2", "kitty x1", "kitty x2");
  std::printf("  %-48s %9s %10zu %10zu %10zu %10zu\n", "a full picture (the first frame)", "-",
              FullPicture(first, GraphicsProtocol::kSixel, 1),
              FullPicture(first, GraphicsProtocol::kSixel, 2),
              FullPicture(first, GraphicsProtocol::kKitty, 1),
              FullPicture(first, GraphicsProtocol::kKitty, 2));
  for (const Scenario& s : scenarios) {
    if (s.name != "200 one-row scrolls" && s.name != "fade out and in") continue;
    const char* what = s.name == "fade out and in" ? "a fade step (fade out and in)"
                                                   : "a one-row scroll (200 one-row scrolls)";
    std::printf("  %-48s %9zu %10zu %10zu %10zu %10zu\n", what,
                Median(TextBytes(s, terminal::ColourMode::kPalette256)),
                Median(PictureBytes(s, GraphicsProtocol::kSixel, 1)),
                Median(PictureBytes(s, GraphicsProtocol::kSixel, 2)),
                Median(PictureBytes(s, GraphicsProtocol::kKitty, 1)),
                Median(PictureBytes(s, GraphicsProtocol::kKitty, 2)));
  }
  return 0;
}
