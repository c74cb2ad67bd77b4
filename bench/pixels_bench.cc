// The picture of the text screen: time per frame, median of repeated runs
// (Google Benchmark). A front end draws one of these every frame at 70 Hz, a
// budget of 14.3 ms; the target is well under a millisecond for a whole
// frame on one core.
//   whole/...        the whole screen drawn from nothing, a busy screen of
//                    random characters and attributes
//   incremental/...  the recorded scenarios through the renderer that keeps
//                    its picture and redraws the cells that changed

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "bench/benchmark_flags.h"
#include "bench/scenarios.h"
#include "pixels/screen_picture.h"

namespace cellshow::bench {
namespace {

using pixels::FontWidth;
using pixels::PixelFormat;
using pixels::ScreenOptions;

PcState BusyScreen() {
  PcState state;
  std::mt19937 random(7);
  for (uint8_t& byte : state.text) byte = static_cast<uint8_t>(random());
  state.cursor_shape = 0x0607;
  return state;
}

void WholeScreen(benchmark::State& state, ScreenOptions options) {
  const PcState screen = BusyScreen();
  pixels::Picture picture;
  uint32_t frame = 0;
  for (auto _ : state) {
    pixels::RenderScreen(screen, frame++, options, picture);
    benchmark::DoNotOptimize(picture.pixels.data());
  }
  state.SetItemsProcessed(state.iterations());
}

void Incremental(benchmark::State& state, const Scenario* s) {
  for (auto _ : state) {
    state.PauseTiming();
    pixels::ScreenRenderer renderer;
    renderer.Update(s->frames[0], 0);
    state.ResumeTiming();
    for (size_t i = 1; i < s->frames.size(); ++i) {
      benchmark::DoNotOptimize(renderer.Update(s->frames[i], static_cast<uint32_t>(i)));
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(s->frames.size() - 1));
}

}  // namespace
}  // namespace cellshow::bench

int main(int argc, char** argv) {
  using namespace cellshow;
  using namespace cellshow::bench;
  InitializeBenchmarks(argc, argv,
                       {"--benchmark_repetitions=9", "--benchmark_report_aggregates_only=true",
                        "--benchmark_min_time=0.1"});

  const std::pair<const char*, ScreenOptions> kinds[] = {
      {"whole/9x16 rgb", {FontWidth::kNine, PixelFormat::kRgb24}},
      {"whole/9x16 rgba", {FontWidth::kNine, PixelFormat::kRgba32}},
      {"whole/8x16 rgb", {FontWidth::kEight, PixelFormat::kRgb24}},
  };
  for (const auto& [name, options] : kinds) {
    benchmark::RegisterBenchmark(name, WholeScreen, options)->Unit(benchmark::kMicrosecond);
  }
  const std::vector<Scenario> scenarios = RecordScenarios();
  for (const Scenario& s : scenarios) {
    benchmark::RegisterBenchmark(("incremental/" + s.name).c_str(), Incremental, &s)
        ->Unit(benchmark::kMicrosecond);
  }
  std::printf("Pixels: time per frame (each 'whole' iteration is one frame; 'incremental'\n"
              "iterations play a scenario's frames, items_per_second counts frames)\n");
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
