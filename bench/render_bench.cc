// cellshow render as a user runs it, timed from outside: a 10,000-row page
// of a data file as PNG, HTML and ANSI art (wall time and peak memory, the
// median of several runs); the same .bin pictures drawn by cellshow render
// and by ansilove, in the same run, as a ratio, with the bytes of both
// PNGs; and one page of 625,000 rows (100 MB), which must take no more
// memory than a short one.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "authoring/datafile/data_file_builder.h"
#include "bench/cell_fixtures.h"
#include "platform/pc_state.h"

extern char** environ;

namespace cellshow::bench {
namespace {

namespace fs = std::filesystem;

constexpr int kRuns = 5;

struct Run {
  double ms = 0;
  long peak_kb = 0;
};

// The peak resident memory of a running process (0 once it is gone). The
// rusage of a child would start from this benchmark's own peak, inherited
// at the spawn, so it is read from /proc while the child runs.
long PeakMemoryKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return 0;
}

// Runs `argv` with all output to /dev/null; throws if it fails.
Run Spawn(const std::vector<std::string>& argv) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> storage = argv;
  std::vector<char*> args;
  for (std::string& a : storage) args.push_back(a.data());
  args.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) {
    throw std::runtime_error("cannot start " + argv[0]);
  }
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  long peak_kb = 0;
  // The peak only grows: read every millisecond, the last reading comes
  // within one of the end.
  while (waitpid(pid, &status, WNOHANG) == 0) {
    peak_kb = std::max(peak_kb, PeakMemoryKb(pid));
    usleep(1000);
  }
  const auto end = std::chrono::steady_clock::now();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error(argv[0] + " failed on " + argv[1]);
  }
  return {std::chrono::duration<double, std::milli>(end - start).count(), peak_kb};
}

template <typename T>
T Median(std::vector<T> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The median time and peak memory of kRuns runs of each command list (all
// the commands of one run one after another, their times added).
Run Measure(const std::vector<std::vector<std::string>>& commands, int runs = kRuns) {
  std::vector<double> times;
  std::vector<long> peaks;
  for (int i = 0; i < runs; ++i) {
    double ms = 0;
    long peak = 0;
    for (const auto& command : commands) {
      const Run run = Spawn(command);
      ms += run.ms;
      peak = std::max(peak, run.peak_kb);
    }
    times.push_back(ms);
    peaks.push_back(peak);
  }
  return {Median(times), Median(peaks)};
}

void WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::vector<uint8_t> ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// `rows` rows taken in turn from `pictures` (whole rows of cells).
std::vector<uint8_t> PageOf(const std::vector<std::vector<uint8_t>>& pictures, size_t rows) {
  std::vector<uint8_t> all;
  for (const auto& p : pictures) all.insert(all.end(), p.begin(), p.end());
  std::vector<uint8_t> page;
  page.reserve(rows * kRowBytes);
  while (page.size() < rows * kRowBytes) {
    page.insert(page.end(), all.begin(),
                all.begin() + static_cast<std::ptrdiff_t>(
                                  std::min(all.size(), rows * kRowBytes - page.size())));
  }
  return page;
}

std::vector<uint8_t> RandomRows(size_t rows) {
  std::vector<uint8_t> cells(rows * kRowBytes);
  std::mt19937 random(3);
  for (uint8_t& b : cells) b = static_cast<uint8_t>(random());
  return cells;
}

std::vector<uint8_t> OnePageShow(const std::vector<uint8_t>& page) {
  DataFileBuilder b;
  MenuRecord menu;
  menu.SetNumber(1);
  menu.SetParent(1);
  const int m = b.AddMenu(menu);
  ItemRecord item;
  item.SetLabelNormal("page");
  item.SetLabelSelected("page");
  item.SetLabelCol(1);
  item.SetLabelRow(1);
  b.SetPage(m, b.AddItem(m, item), b.AddPicture(page));
  return b.Build();
}

std::string Mb(long kb) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(kb) / 1024.0);
  return text;
}

}  // namespace
}  // namespace cellshow::bench

int main() {
  using namespace cellshow;
  using namespace cellshow::bench;
  const std::string tool = CELLSHOW_TOOL;
  const char* path = std::getenv("PATH");
  std::string ansilove;
  std::stringstream dirs(path != nullptr ? path : "/usr/bin");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    if (!dir.empty() && ::access((fs::path(dir) / "ansilove").c_str(), X_OK) == 0) {
      ansilove = (fs::path(dir) / "ansilove").string();
      break;
    }
  }
  const fs::path dir = fs::temp_directory_path() / ("cellshow-render-bench-" + std::to_string(getpid()));
  fs::create_directories(dir);
  try {
    // The demo's pictures as raw screen rows.
    Spawn({tool, "unpack", CELLSHOW_DEMO_DATA, "-o", (dir / "demo").string(), "--quiet"});
    std::vector<fs::path> demo_bins;
    std::vector<std::vector<uint8_t>> demo_pictures;
    for (const auto& entry : fs::directory_iterator(dir / "demo")) {
      if (entry.path().extension() != ".bin") continue;
      demo_bins.push_back(entry.path());
      demo_pictures.push_back(ReadFile(entry.path()));
    }
    std::sort(demo_bins.begin(), demo_bins.end());

    std::printf("cellshow render (median of %d runs; wall time, peak memory)\n", kRuns);
    std::printf("  %-44s %10s %10s %10s\n", "", "time", "memory", "output");
    const std::pair<const char*, std::vector<uint8_t>> pages[] = {
        {"10,000-row page of the demo's pictures", PageOf(demo_pictures, 10'000)},
        {"10,000-row page of random cells", RandomRows(10'000)},
    };
    for (const auto& [name, page] : pages) {
      WriteFile(dir / "PAGE.DAT", OnePageShow(page));
      for (const char* format : {"png", "html", "ans"}) {
        const fs::path out = dir / (std::string("page.") + format);
        const Run run =
            Measure({{tool, "render", (dir / "PAGE.DAT").string(), "--page", "1.1", "-o",
                      out.string(), "--quiet"}});
        std::printf("  %-44s %8.0f ms %10s %7.1f MB\n", (std::string(name) + ", " + format).c_str(),
                    run.ms, Mb(run.peak_kb).c_str(),
                    static_cast<double>(fs::file_size(out)) / 1e6);
      }
    }

    if (ansilove.empty()) {
      std::printf("\nansilove is not installed: no comparison (scripts/setup test installs it)\n");
    } else {
      WriteFile(dir / "cells.bin", bench::EveryCharacterInEveryAttribute());
      WriteFile(dir / "page.bin", PageOf(demo_pictures, 10'000));
      std::printf("\nBeside ansilove -b 9 -c 80, the same .bin files to PNG (median of %d runs)\n",
                  kRuns);
      std::printf("  %-44s %10s %10s %8s %10s %10s %12s %12s\n", "", "cellshow", "ansilove",
                  "ratio", "memory", "ansilove", "PNG bytes", "ansilove");
      struct Set {
        std::string name;
        std::vector<fs::path> files;
      };
      const Set sets[] = {
          {"the demo's " + std::to_string(demo_bins.size()) + " pictures, one run each", demo_bins},
          {"every character in every attribute (820 rows)", {dir / "cells.bin"}},
          {"10,000 rows of the demo's pictures", {dir / "page.bin"}},
      };
      for (const Set& set : sets) {
        std::vector<std::vector<std::string>> ours, theirs;
        std::vector<fs::path> our_files, their_files;
        for (const fs::path& file : set.files) {
          const std::string n = std::to_string(our_files.size());
          our_files.push_back(dir / ("ours-" + n + ".png"));
          their_files.push_back(dir / ("theirs-" + n + ".png"));
          ours.push_back(
              {tool, "render", file.string(), "-o", our_files.back().string(), "--quiet"});
          theirs.push_back({ansilove, "-q", "-b", "9", "-c", "80", "-o",
                            their_files.back().string(), file.string()});
        }
        const Run a = Measure(ours);
        const Run b = Measure(theirs);
        // The PNGs' sizes, all the set's files together.
        uintmax_t our_bytes = 0, their_bytes = 0;
        for (const fs::path& file : our_files) our_bytes += fs::file_size(file);
        for (const fs::path& file : their_files) their_bytes += fs::file_size(file);
        std::printf("  %-44s %7.1f ms %7.1f ms %8.2f %10s %10s %12ju %12ju\n", set.name.c_str(),
                    a.ms, b.ms, a.ms / b.ms, Mb(a.peak_kb).c_str(), Mb(b.peak_kb).c_str(),
                    our_bytes, their_bytes);
      }
    }

    // The longest page the issue names: 625,000 rows, 100 MB of cells.
    WriteFile(dir / "HUGE.DAT", OnePageShow(PageOf(demo_pictures, 625'000)));
    const Run huge = Measure({{tool, "render", (dir / "HUGE.DAT").string(), "--page", "1.1", "-o",
                               (dir / "huge.png").string(), "--quiet"}},
                             1);
    std::printf("\n625,000-row page (10,000,000 x 720 pixels) to PNG, one run: %.1f s, peak %s, "
                "%.0f MB written\n",
                huge.ms / 1000.0, Mb(huge.peak_kb).c_str(),
                static_cast<double>(fs::file_size(dir / "huge.png")) / 1e6);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "render_bench: %s\n", error.what());
    fs::remove_all(dir);
    return 1;
  }
  fs::remove_all(dir);
  return 0;
}
