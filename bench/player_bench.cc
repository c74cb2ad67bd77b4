// The real player in a pseudo-terminal: start-up to the first frame (the
// demo, and the largest presentation the format allows: 255 menus of 255
// items), the B and T exports of a 100 MB page beside cp of the same bytes,
// peak memory (the player's VmHWM) with a 4 KB and a 100 MB page, and the
// processor time and the wake-ups a second while waiting 10 s at a menu
// (medians of three), with idle release on and off. One table, each figure
// with the reference it is held against from the same run.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "authoring/datafile/data_file_builder.h"
#include "bench/pty_player.h"
#include "platform/pc_state.h"
#include "presentation/records.h"

namespace cellshow::bench {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

constexpr int kRuns = 5;
constexpr milliseconds kWait{20000};
// 100,000,000 bytes: whole rows of 160 bytes.
constexpr size_t kBigPageBytes = 100'000'000;
constexpr size_t kSmallPageBytes = kScreenBytes;
constexpr milliseconds kIdleSpan{10000};
constexpr int kIdleRuns = 3;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> values) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// Rows of text in colour, different from row to row.
std::vector<uint8_t> Picture(size_t bytes) {
  std::vector<uint8_t> cells(bytes);
  for (size_t i = 0; i < bytes; i += 2) {
    const size_t cell = i / 2;
    cells[i] = static_cast<uint8_t>(cell % 7 == 0 ? ' ' : 'a' + (cell * 13 + cell / kScreenColumns) % 26);
    cells[i + 1] = static_cast<uint8_t>(0x17 + (cell / kScreenColumns) % 6);
  }
  return cells;
}

ItemRecord Label(const std::string& text, int index) {
  ItemRecord item;
  item.SetLabelNormal("|07" + text);
  item.SetLabelSelected("|15" + text);
  item.SetLabelCol(static_cast<uint8_t>(2 + (index / 24) % 10 * 8));
  item.SetLabelRow(static_cast<uint8_t>(1 + index % 24));
  return item;
}

// One menu over a background, its first item a page of `page_bytes`.
std::vector<uint8_t> OnePageShow(size_t page_bytes, uint8_t idle_release) {
  DataFileBuilder b;
  b.config().SetIdleRelease(idle_release);
  MenuRecord menu;
  menu.SetNumber(1);
  menu.SetParent(1);
  const int m = b.AddMenu(menu);
  b.SetBackground(m, b.AddPicture(Picture(kScreenBytes)));
  const int item = b.AddItem(m, Label("The page", 0));
  b.SetPage(m, item, b.AddPicture(Picture(page_bytes)));
  return b.Build();
}

// 255 menus of 255 items: every menu its own background, every item a page.
std::vector<uint8_t> LargestShow() {
  DataFileBuilder b;
  const DataFileBuilder::PictureId background = b.AddPicture(Picture(kScreenBytes));
  const DataFileBuilder::PictureId page = b.AddPicture(Picture(8000));
  for (int number = 1; number <= 255; ++number) {
    MenuRecord menu;
    menu.SetNumber(static_cast<uint8_t>(number));
    menu.SetParent(1);
    const int m = b.AddMenu(menu);
    b.SetBackground(m, background);
    for (int i = 0; i < 255; ++i) {
      const int item = b.AddItem(m, Label("Item " + std::to_string(i + 1), i));
      b.SetPage(m, item, page);
    }
  }
  return b.Build();
}

// A directory of its own holding a data file and a player bound to it.
struct ShowDir {
  ShowDir(const fs::path& root, const std::string& name, const std::vector<uint8_t>& data,
          const fs::path& player)
      : dir(root / name), program(dir / "player") {
    fs::create_directories(dir);
    WriteFile(dir / "SHOW.DAT", data);
    BindPlayer(player, program, "SHOW.DAT");
  }
  fs::path dir;
  fs::path program;
};

// Start-up to the end of the first frame, median of kRuns runs.
double StartUpMs(const fs::path& program, const fs::path& dir) {
  std::vector<double> runs;
  for (int run = 0; run < kRuns; ++run) {
    PtyPlayer player(program, dir, TerminalEnvironment());
    const auto first = player.WaitForFrames(1, kWait);
    if (!first) throw std::runtime_error("no first frame from " + program.string());
    runs.push_back(Ms(*first - player.started()));
  }
  return Median(runs);
}

// Reads until no frame has ended for `quiet`.
void Settle(PtyPlayer& player, milliseconds quiet) {
  size_t frames = player.frames();
  for (;;) {
    player.Pump(quiet);
    if (player.frames() == frames) return;
    frames = player.frames();
  }
}

// Time from typing `keys` to the end of the next frame.
double KeysToFrameMs(PtyPlayer& player, const std::string& keys) {
  const size_t frames = player.frames();
  const Clock::time_point sent = Clock::now();
  player.Send(keys);
  const auto frame = player.WaitForFrames(frames + 1, milliseconds(120000));
  if (!frame) throw std::runtime_error("no frame after the keys");
  return Ms(*frame - sent);
}

void RemoveExports(const fs::path& dir) {
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string ext = entry.path().extension().string();
    if (ext == ".bin" || ext == ".txt") fs::remove(entry.path());
  }
}

struct ExportTimes {
  double binary_ms = 0;
  double text_ms = 0;
};

// In the open page: B (or T), then Enter, which closes it; less the same
// with a key that does nothing, so only the export is left.
ExportTimes ExportMs(const ShowDir& show) {
  std::vector<double> binary;
  std::vector<double> text;
  PtyPlayer player(show.program, show.dir, TerminalEnvironment());
  if (!player.WaitForFrames(1, kWait)) throw std::runtime_error("the player did not start");
  Settle(player, milliseconds(200));
  for (int run = 0; run < 3; ++run) {
    double times[3] = {0, 0, 0};
    const char* keys[3] = {"b\r", "t\r", "x\r"};
    for (int k = 0; k < 3; ++k) {
      player.Send("\r");  // open the page
      Settle(player, milliseconds(100));
      times[k] = KeysToFrameMs(player, keys[k]);
      Settle(player, milliseconds(100));
      RemoveExports(show.dir);
    }
    binary.push_back(times[0] - times[2]);
    text.push_back(times[1] - times[2]);
  }
  player.Send("\x1b");
  player.WaitExit(kWait);
  return {Median(binary), Median(text)};
}

double CopyMs(const fs::path& from, const fs::path& to) {
  std::vector<double> runs;
  for (int run = 0; run < 3; ++run) {
    fs::remove(to);
    const Clock::time_point start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
      execl("/bin/cp", "cp", from.c_str(), to.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    runs.push_back(Ms(Clock::now() - start));
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("cp failed");
  }
  fs::remove(to);
  return Median(runs);
}

// Opens the page, exports it both ways and closes it: the player's largest
// resident size in kilobytes by then.
long PeakMemoryKb(const ShowDir& show) {
  PtyPlayer player(show.program, show.dir, TerminalEnvironment());
  if (!player.WaitForFrames(1, kWait)) throw std::runtime_error("the player did not start");
  Settle(player, milliseconds(200));
  player.Send("\r");
  Settle(player, milliseconds(200));
  KeysToFrameMs(player, "b\r");
  Settle(player, milliseconds(100));
  player.Send("\r");
  Settle(player, milliseconds(200));
  KeysToFrameMs(player, "t\r");
  Settle(player, milliseconds(100));
  const auto peak_kb = player.PeakResidentKb();
  player.Send("\x1b");
  player.WaitExit(kWait);
  RemoveExports(show.dir);
  if (!peak_kb) throw std::runtime_error("cannot read the player's memory use");
  return *peak_kb;
}

// How often the kernel has put the process to sleep at its own request
// (a poll, a wait): each is a wake-up later.
std::optional<long long> VoluntarySwitches(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  constexpr std::string_view kKey = "voluntary_ctxt_switches:";
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(kKey, 0) == 0) return std::atoll(line.c_str() + kKey.size());
  }
  return std::nullopt;
}

struct Idle {
  double share = 0;             // of one processor
  double wakeups_per_s = 0;
};

// What the player costs while it waits at its menu for kIdleSpan.
Idle IdleCost(const ShowDir& show) {
  PtyPlayer player(show.program, show.dir, TerminalEnvironment());
  if (!player.WaitForFrames(1, kWait)) throw std::runtime_error("the player did not start");
  Settle(player, milliseconds(300));
  const auto before = player.CpuNs();
  const auto switches_before = VoluntarySwitches(player.pid());
  const Clock::time_point start = Clock::now();
  player.Pump(kIdleSpan);
  const auto after = player.CpuNs();
  const auto switches_after = VoluntarySwitches(player.pid());
  const double wall_ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
  player.Send("\x1b");
  player.WaitExit(kWait);
  if (!before || !after) throw std::runtime_error("cannot read the player's processor time");
  if (!switches_before || !switches_after) throw std::runtime_error("cannot read the player's wake-ups");
  return Idle{static_cast<double>(*after - *before) / wall_ns,
              static_cast<double>(*switches_after - *switches_before) / (wall_ns / 1e9)};
}

void Row(const std::string& figure, const std::string& ours, const std::string& reference,
         const std::string& ratio, const std::string& target, const std::string& verdict) {
  std::printf("%-44s %12s %14s %8s %-22s %s\n", figure.c_str(), ours.c_str(), reference.c_str(),
              ratio.c_str(), target.c_str(), verdict.c_str());
}

std::string Fixed(double value, const char* unit, int decimals = 1) {
  char text[48];
  std::snprintf(text, sizeof text, "%.*f %s", decimals, value, unit);
  return text;
}

const char* Verdict(bool met) { return met ? "met" : "MISSED"; }

}  // namespace
}  // namespace cellshow::bench

int main() {
  using namespace cellshow::bench;
  namespace fs = std::filesystem;
  const fs::path player = CELLSHOW_PLAYER;
  const fs::path root =
      fs::temp_directory_path() / ("cellshow-player-bench-" + std::to_string(getpid()));
  fs::create_directories(root);
  int status = 0;
  try {
    std::printf("Player in a pseudo-terminal (release build; medians)\n");
    Row("figure", "ours", "reference", "ratio", "target", "");

    const fs::path demo_dir = CELLSHOW_DEMO_DIR;
    if (fs::exists(demo_dir / "demo-player")) {
      Row("start-up to first frame, demo", Fixed(StartUpMs(demo_dir / "demo-player", demo_dir), "ms"),
          "", "", "", "");
    }
    const fs::path sample_dir = CELLSHOW_SAMPLE_DIR;
    Row("start-up to first frame, sample",
        Fixed(StartUpMs(sample_dir / "sample-player", sample_dir), "ms"), "", "", "", "");

    {
      const ShowDir largest(root, "largest", LargestShow(), player);
      const double ms = StartUpMs(largest.program, largest.dir);
      Row("start-up to first frame, 255 menus x 255", Fixed(ms, "ms"), "", "", "< 50 ms",
          Verdict(ms < 50));
    }

    const ShowDir big(root, "big", OnePageShow(kBigPageBytes, 1), player);
    {
      const std::vector<uint8_t> page = Picture(kBigPageBytes);
      WriteFile(root / "page.bytes", page);
      const double cp_ms = CopyMs(root / "page.bytes", root / "page.copy");
      fs::remove(root / "page.bytes");
      const ExportTimes exports = ExportMs(big);
      const double b_ratio = exports.binary_ms / cp_ms;
      const double t_ratio = exports.text_ms / cp_ms;
      Row("export B of a 100 MB page", Fixed(exports.binary_ms, "ms"), "cp " + Fixed(cp_ms, "ms"),
          Fixed(b_ratio, "x", 2), "within 2x cp", Verdict(b_ratio <= 2.0));
      Row("export T of a 100 MB page", Fixed(exports.text_ms, "ms"), "cp " + Fixed(cp_ms, "ms"),
          Fixed(t_ratio, "x", 2), "within 2x cp", Verdict(t_ratio <= 2.0));
    }
    {
      const ShowDir small(root, "small", OnePageShow(kSmallPageBytes, 1), player);
      const long small_kb = PeakMemoryKb(small);
      const long big_kb = PeakMemoryKb(big);
      Row("peak memory, 4 KB page", Fixed(static_cast<double>(small_kb) / 1024.0, "MB", 2), "",
          "", "", "");
      const double more_mb = static_cast<double>(big_kb - small_kb) / 1024.0;
      Row("peak memory, 100 MB page", Fixed(static_cast<double>(big_kb) / 1024.0, "MB", 2),
          "4 KB page", Fixed(more_mb, "MB", 2), "within 1 MB", Verdict(more_mb <= 1.0));
    }
    fs::remove_all(big.dir);
    for (const int idle_release : {1, 0}) {
      const ShowDir menu(root, "idle" + std::to_string(idle_release),
                         OnePageShow(cellshow::kScreenBytes, static_cast<uint8_t>(idle_release)), player);
      std::vector<double> shares;
      std::vector<double> wakeups;
      for (int run = 0; run < kIdleRuns; ++run) {
        const Idle idle = IdleCost(menu);
        shares.push_back(idle.share);
        wakeups.push_back(idle.wakeups_per_s);
      }
      const std::string mode = idle_release ? "on" : "off";
      const double share = Median(shares);
      const double per_s = Median(wakeups);
      Row("CPU waiting 10 s at a menu, idle release " + mode, Fixed(share * 100.0, "%", 3), "", "",
          "< 1% of a core", Verdict(share < 0.01));
      Row("wake-ups a second at a menu, idle release " + mode, Fixed(per_s, "/s", 1), "", "",
          "a few; <= 70 (a frame)", Verdict(per_s <= 5));
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "player_bench: %s\n", e.what());
    status = 1;
  }
  std::error_code ignored;
  fs::remove_all(root, ignored);
  return status;
}
