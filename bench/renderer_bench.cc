// One table for the named scenarios: the bytes our renderer sends in each
// colour mode (24-bit, 256 colours, the terminal palette), the bytes of a
// naive full repaint of every frame, the bytes of the ncurses reference, and
// our render time per frame (Google Benchmark). Then the renderer's targets,
// each with its figure from the same run.
//
// Like the reference, which draws into a pseudo-terminal of 80 x 25, our
// renderer is told the terminal is 80 columns wide. Synchronized output is
// left off for both (it would add 16 bytes to each frame of ours).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <numeric>
#include <string>
#include <vector>

#include "bench/benchmark_flags.h"
#include "bench/frame_machine.h"
#include "bench/ncurses_reference.h"
#include "bench/scenarios.h"
#include "frontends/terminal/renderer.h"

namespace cellshow::bench {
namespace {

using terminal::ColourMode;

terminal::TerminalCapabilities Caps(ColourMode mode) {
  terminal::TerminalCapabilities caps;
  caps.colour_mode = mode;
  if (mode == ColourMode::kTerminalPalette) caps.palette = terminal::PaletteControl::kOsc4;
  return caps;
}

// Bytes our renderer sends for each frame after the first (the first is
// drawn and not counted), optionally forgetting the screen before each
// frame: a full repaint.
std::vector<size_t> OurBytesPerFrame(const Scenario& s, ColourMode mode, bool full_repaint) {
  FrameMachine machine;
  terminal::ShownScreen shown;
  shown.terminal_columns = kScreenColumns;
  const terminal::TerminalCapabilities caps = Caps(mode);
  std::vector<size_t> per_frame;
  for (size_t i = 0; i < s.frames.size(); ++i) {
    machine.Load(s.frames[i]);
    if (full_repaint) terminal::ForgetShownScreen(shown);
    const size_t bytes = terminal::RenderFrame(machine.pc(), caps, shown).size();
    if (i > 0) per_frame.push_back(bytes);
  }
  return per_frame;
}

size_t Sum(const std::vector<size_t>& values) {
  return std::accumulate(values.begin(), values.end(), size_t{0});
}

// Renders every frame of the scenario after the first, from the first.
void RenderScenario(benchmark::State& state, const Scenario* s, ColourMode mode) {
  FrameMachine machine;
  const terminal::TerminalCapabilities caps = Caps(mode);
  size_t bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    terminal::ShownScreen shown;
    shown.terminal_columns = kScreenColumns;
    machine.Load(s->frames[0]);
    terminal::RenderFrame(machine.pc(), caps, shown);
    state.ResumeTiming();
    for (size_t i = 1; i < s->frames.size(); ++i) {
      machine.Load(s->frames[i]);
      bytes += terminal::RenderFrame(machine.pc(), caps, shown).size();
    }
  }
  benchmark::DoNotOptimize(bytes);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(s->frames.size() - 1));
}

// Keeps each benchmark's real time per frame, in microseconds, and prints
// nothing itself.
class Collector : public benchmark::BenchmarkReporter {
 public:
  bool ReportContext(const Context&) override { return true; }
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
      const auto frames = frames_.at(run.benchmark_name());
      const double seconds = run.real_accumulated_time / static_cast<double>(run.iterations);
      us_per_frame_[run.benchmark_name()] = seconds * 1e6 / static_cast<double>(frames);
    }
  }
  void Expect(const std::string& name, size_t frames) { frames_[name] = frames; }
  double UsPerFrame(const std::string& name) const {
    const auto it = us_per_frame_.find(name);
    return it == us_per_frame_.end() ? 0.0 : it->second;
  }

 private:
  std::map<std::string, size_t> frames_;
  std::map<std::string, double> us_per_frame_;
};

const char* Mark(bool met) { return met ? "met" : "MISSED"; }

size_t Median(std::vector<size_t> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

size_t Largest(const std::vector<size_t>& values) {
  return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

double Ratio(size_t a, size_t b) {
  return b == 0 ? 0.0 : static_cast<double>(a) / static_cast<double>(b);
}

}  // namespace
}  // namespace cellshow::bench

int main(int argc, char** argv) {
  using namespace cellshow;
  using namespace cellshow::bench;
  InitializeBenchmarks(argc, argv, {"--benchmark_min_time=0.2"});

  const std::vector<Scenario> scenarios = RecordScenarios();
  Collector collector;
  const std::pair<const char*, ColourMode> modes[] = {{"24-bit", ColourMode::kTrueColour},
                                                      {"256", ColourMode::kPalette256},
                                                      {"palette", ColourMode::kTerminalPalette}};
  for (const Scenario& s : scenarios) {
    for (const auto& [mode_name, mode] : modes) {
      const std::string name = s.name + "/" + mode_name;
      collector.Expect(name, s.frames.size() - 1);
      benchmark::RegisterBenchmark(name.c_str(), RenderScenario, &s, mode)
          ->Unit(benchmark::kMicrosecond);
    }
  }
  benchmark::RunSpecifiedBenchmarks(&collector);

  std::printf("Renderer: bytes after the first frame of each scenario, and time per frame\n");
  std::printf("%-28s %6s %9s %9s %9s %11s %9s %7s %7s %8s %8s %8s\n", "scenario", "frames",
              "24-bit", "256-col", "palette", "full paint", "ncurses", "256/nc", "pal/nc",
              "us 24bit", "us 256", "us pal");
  bool all_below_reference = true;
  std::string below_detail;
  double scroll_share = 0.0;
  size_t scroll_bytes = 0;
  size_t repaint_bytes = 0;
  size_t fade_step_max = 0;
  size_t fade_steps = 0;
  size_t fade_step_total = 0;
  // Bytes of each fade step in each colour mode, for their medians.
  std::vector<size_t> fade_truecolour;
  std::vector<size_t> fade_256;
  std::vector<size_t> fade_palette;
  for (const Scenario& s : scenarios) {
    const auto truecolour = OurBytesPerFrame(s, ColourMode::kTrueColour, false);
    const auto palette256 = OurBytesPerFrame(s, ColourMode::kPalette256, false);
    const auto terminal_palette = OurBytesPerFrame(s, ColourMode::kTerminalPalette, false);
    const auto full = OurBytesPerFrame(s, ColourMode::kPalette256, true);
    const auto ncurses = NcursesBytesPerFrame(s.frames);
    const size_t reference = Sum(ncurses);
    std::printf("%-28s %6zu %9zu %9zu %9zu %11zu %9zu %7.2f %7.2f %8.1f %8.1f %8.1f\n",
                s.name.c_str(), s.frames.size() - 1, Sum(truecolour), Sum(palette256),
                Sum(terminal_palette), Sum(full), reference, Ratio(Sum(palette256), reference),
                Ratio(Sum(terminal_palette), reference),
                collector.UsPerFrame(s.name + "/24-bit"), collector.UsPerFrame(s.name + "/256"),
                collector.UsPerFrame(s.name + "/palette"));
    // Like for like: the reference draws in 256 colours; the palette path is
    // what a terminal that takes it gets.
    if (Sum(palette256) > reference || Sum(terminal_palette) > reference) {
      all_below_reference = false;
      below_detail += " " + s.name;
    }
    if (s.name == "200 one-row scrolls") {
      scroll_bytes = Sum(palette256) / palette256.size();
      repaint_bytes = Sum(full) / full.size();
      scroll_share = Ratio(scroll_bytes, repaint_bytes);
    }
    if (s.name == "fade out and in") {
      // The steps of the fade: frames whose text did not change.
      for (size_t i = 1; i < s.frames.size(); ++i) {
        if (s.frames[i].text != s.frames[i - 1].text || s.frames[i].dac == s.frames[i - 1].dac) {
          continue;
        }
        fade_step_max = std::max(fade_step_max, terminal_palette[i - 1]);
        fade_step_total += terminal_palette[i - 1];
        ++fade_steps;
        fade_truecolour.push_back(truecolour[i - 1]);
        fade_256.push_back(palette256[i - 1]);
        fade_palette.push_back(terminal_palette[i - 1]);
      }
    }
  }
  std::printf("\nRenderer targets\n");
  std::printf("  no more bytes than ncurses on every scenario (256 colours and palette): %s%s\n",
              Mark(all_below_reference), below_detail.c_str());
  std::printf("  one-row scroll under a tenth of a full repaint: %zu of %zu bytes = %.3f: %s\n",
              scroll_bytes, repaint_bytes, scroll_share, Mark(scroll_share < 0.1));
  std::printf("  fade step on the palette path under 400 bytes: largest %zu, mean %.0f over %zu "
              "steps: %s\n",
              fade_step_max,
              fade_steps ? static_cast<double>(fade_step_total) / static_cast<double>(fade_steps)
                         : 0.0,
              fade_steps, Mark(fade_steps > 0 && fade_step_max < 400));
  std::printf("  bytes per fade step, median (largest): 24-bit %zu (%zu), 256 colours %zu (%zu), "
              "palette %zu (%zu)\n",
              Median(fade_truecolour), Largest(fade_truecolour), Median(fade_256),
              Largest(fade_256), Median(fade_palette), Largest(fade_palette));
  return 0;
}
