// The player as a whole process, in a pseudo-terminal read back through the
// same terminal emulator as the end-to-end tests: start-up to the first
// frame, the B and T export of a 100 MB page beside cp of the same bytes, the
// peak memory for a 4 KB and a 100 MB page, and the CPU used while it waits
// at a menu. Medians of several runs; ratios from the same run.

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "authoring/data_file_builder.h"
#include "tests/e2e/player_fixture.h"
#include "tests/e2e/pty_session.h"

namespace cellshow::bench {
namespace {

using Clock = std::chrono::steady_clock;
using e2e::PtySession;
using std::chrono::milliseconds;

// Takes its own copy to sort, so the caller's run order is kept. With 9 runs it returns index 4,
// with 3 runs index 1; an even count would give the upper of the two middle values. The list must
// not be empty.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The marker is part of the picture itself, so when WaitForText finds it on the emulated screen,
// the menu's picture has been drawn.
e2e::Cells Background(const std::string& marker) {
  e2e::Cells cells = e2e::BlankCells(25, 0x17);
  e2e::PutText(cells, 3, 25, marker, 0x1F);
  return cells;
}

ItemRecord PageItem(const std::string& label) {
  ItemRecord item;
  item.SetLabelNormal(label);
  item.SetLabelSelected(">" + label);
  item.SetLabelCol(10);
  item.SetLabelRow(5);
  return item;
}

// 255 menus of 255 items: the largest presentation the format can hold.
std::vector<uint8_t> LargestShow() {
  DataFileBuilder b;
  // The counter is an int because a uint8_t could not pass 255 and the loop would not end.
  for (int i = 1; i <= 255; ++i) {
    MenuRecord m;
    m.SetNumber(static_cast<uint8_t>(i));
    m.SetParent(1);
    const int menu = b.AddMenu(m);
    // Only menu 1 gets a picture; it carries the marker that StartUp waits for.
    if (i == 1) b.SetBackground(menu, b.AddPicture(Background("LARGEST READY")));
    for (int j = 1; j <= 255; ++j) b.AddItem(menu, PageItem("item " + std::to_string(j)));
  }
  return b.Build();
}

// One menu over a background; item 1 shows a page of `page_bytes` bytes.
std::vector<uint8_t> PageShow(size_t page_bytes, uint8_t idle_release) {
  DataFileBuilder b;
  b.config().SetIdleRelease(idle_release);
  MenuRecord m;
  m.SetNumber(1);
  m.SetParent(1);
  const int menu = b.AddMenu(m);
  b.SetBackground(menu, b.AddPicture(Background("MENU READY")));
  const int item = b.AddItem(menu, PageItem("the page"));
  std::vector<uint8_t> page(page_bytes);
  // Two bytes to a cell: even offsets hold the letters a to z in turn, odd ones 0x1E. Offsets 0, 2
  // and 50 give a, b and z, and 52 starts at a again (52 / 2 % 26 = 0).
  for (size_t i = 0; i < page.size(); ++i) page[i] = static_cast<uint8_t>(i % 2 ? 0x1E : 'a' + i / 2 % 26);
  b.SetPage(menu, item, b.AddPicture(std::move(page)));
  return b.Build();
}

// Each run starts a new process, and the clock starts before the session is built, so creating the
// process counts. The session ends after its time has been taken. One run that misses the 10 s
// limit makes the whole result -1.
double StartUpMs(const std::filesystem::path& program, const std::filesystem::path& dir,
                 const std::string& marker) {
  std::vector<double> runs;
  for (int run = 0; run < 9; ++run) {
    const auto start = Clock::now();
    PtySession session(e2e::PlayerOptions(program, dir, true));
    if (!session.WaitForText(marker, milliseconds(10000))) return -1;
    runs.push_back(MsSince(start));
  }
  return Median(runs);
}

uint64_t FileSize(const std::filesystem::path& path) {
  std::error_code ignored;
  // A file that does not exist yet counts as 0 bytes, so ExportMs can poll before the player has
  // created it.
  const auto size = std::filesystem::file_size(path, ignored);
  return ignored ? 0 : size;
}

// Presses `key` at the menu and waits until `file` has reached `size` bytes
// and the player answers keys again.
double ExportMs(PtySession& session, const std::string& key, const std::filesystem::path& file,
                uint64_t size) {
  const auto start = Clock::now();
  session.Send(key);
  while (FileSize(file) < size) {
    // Pumping instead of sleeping keeps the player's terminal output read while it exports. It
    // also sets how finely the end is seen, about 1 ms.
    session.Pump(milliseconds(1));
    if (MsSince(start) > 60000) return -1;
  }
  return MsSince(start);
}

double CpMs(const std::filesystem::path& from, const std::filesystem::path& to) {
  const auto start = Clock::now();
  const pid_t pid = ::fork();
  // If cp cannot be started, the child must leave at once by _exit, or it would go on running the
  // benchmark as a second copy.
  if (pid == 0) {
    ::execlp("cp", "cp", from.c_str(), to.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return MsSince(start);
}

// The peak resident memory of a running process, in kB.
long PeakKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    // The value follows the six characters of the label; stol skips the blanks before the number
    // and stops at the unit after it.
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

// CPU seconds used so far by a process (user and system).
double CpuSeconds(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  std::vector<std::string> fields;
  std::string field;
  // The command name stands in parentheses and may itself hold blanks or brackets, so splitting
  // starts two characters after the last closing one. That makes fields[0] the third field of
  // stat, the process state.
  for (const char c : all.substr(all.rfind(')') + 2)) {
    if (c == ' ') {
      fields.push_back(field);
      field.clear();
    } else {
      field.push_back(c);
    }
  }
  const double ticks = static_cast<double>(::sysconf(_SC_CLK_TCK));
  // User and system time are fields 14 and 15 of stat, here 11 and 12 because the first three are
  // counted from the state. At 100 ticks a second, 25 + 5 ticks are 0.3 s.
  return (std::stod(fields[11]) + std::stod(fields[12])) / ticks;
}

void StartUp() {
  const std::filesystem::path demo = CELLSHOW_DEMO_DIR;
  std::printf("start-up to the first frame (median of 9):\n");
  std::printf("  demo                          %8.1f ms\n",
              StartUpMs(demo / "demo-player", demo, "on to the menu"));
  const std::filesystem::path sample = CELLSHOW_SAMPLE_DIR;
  std::printf("  sample                        %8.1f ms\n",
              StartUpMs(sample / "sample-player", sample, "Welcome to cellshow"));
  // One directory serves all nine runs and must outlive them, as the program and its data are
  // started from there.
  e2e::ShowDir largest(LargestShow());
  std::printf("  255 menus of 255 items        %8.1f ms\n",
              StartUpMs(largest.program, largest.dir.path(), "LARGEST READY"));
}

void ExportsAndMemory() {
  constexpr size_t kBigPage = 100'000'000;
  std::printf("exports of a 100 MB page (median of 3), peak memory:\n");
  std::vector<double> bin_ms, txt_ms, cp_ms;
  long big_peak = 0;
  for (int run = 0; run < 3; ++run) {
    // A new directory for each run: an export left by an earlier run would already have the full
    // size, and ExportMs would return at once.
    e2e::ShowDir show(PageShow(kBigPage, 1));
    PtySession session(show.Options(true));
    if (!session.WaitForText("MENU READY", milliseconds(10000))) return;
    bin_ms.push_back(ExportMs(session, "B", show.dir / "SHOW1.bin", kBigPage));
    // The text has one byte per cell and two more per row of 160 bytes: 50,000,000 + 625,000 x 2 =
    // 51,250,000. The file number is 2 because the B export before it took 1, so the order of the
    // two matters.
    txt_ms.push_back(ExportMs(session, "T", show.dir / "SHOW2.txt", kBigPage / 2 + kBigPage / 80));
    // Read after both exports, while the player still runs, since /proc has no peak for a process
    // that has ended. The value printed is that of the last run, not a median.
    big_peak = PeakKb(session.pid());
    // Copies the file that the B export of this run has just written, so it has to come after it.
    cp_ms.push_back(CpMs(show.dir / "SHOW1.bin", show.dir / "copy.bin"));
    session.Send("\x1b");
    session.WaitExit(milliseconds(5000));
  }
  const double cp = Median(cp_ms);
  std::printf("  B (raw cells)                 %8.1f ms  %5.2f x cp\n", Median(bin_ms),
              Median(bin_ms) / cp);
  std::printf("  T (text)                      %8.1f ms  %5.2f x cp\n", Median(txt_ms),
              Median(txt_ms) / cp);
  std::printf("  cp of the same 100 MB         %8.1f ms\n", cp);
  e2e::ShowDir small(PageShow(4000, 1));
  PtySession session(small.Options(true));
  if (!session.WaitForText("MENU READY", milliseconds(10000))) return;
  ExportMs(session, "B", small.dir / "SHOW1.bin", 4000);
  // The same sum as for the big page: 4000 / 2 characters and 4000 / 80 bytes of line ends make
  // 2050. Both exports run here too, so that the two peaks differ by page size and not by the work
  // done.
  ExportMs(session, "T", small.dir / "SHOW2.txt", 2050);
  session.Send("\r");
  session.WaitQuiet(milliseconds(200));
  const long small_peak = PeakKb(session.pid());
  std::printf("  peak memory, 4 KB page        %8ld kB\n", small_peak);
  std::printf("  peak memory, 100 MB page      %8ld kB  (+%ld kB)\n", big_peak, big_peak - small_peak);
}

void IdleCpu() {
  std::printf("CPU while waiting 10 s at a menu:\n");
  for (const uint8_t idle : {uint8_t{1}, uint8_t{0}}) {
    e2e::ShowDir show(PageShow(4000, idle));
    PtySession session(show.Options(true));
    if (!session.WaitForText("MENU READY", milliseconds(10000))) return;
    // Lets the drawing of the menu settle first, so that start-up work stays out of the measured
    // span.
    session.WaitQuiet(milliseconds(200));
    const double before = CpuSeconds(session.pid());
    const auto start = Clock::now();
    while (MsSince(start) < 10000) session.Pump(milliseconds(100));
    // The counter runs from the start of the process; the difference leaves just the waiting time.
    // 0.05 s used in 10 s prints as 0.50 %.
    const double used = CpuSeconds(session.pid()) - before;
    std::printf("  IdleRelease %-3s               %8.3f s CPU  %5.2f %% of a core\n",
                idle ? "on" : "off", used, used / (MsSince(start) / 1000) * 100);
  }
}

}  // namespace
}  // namespace cellshow::bench

// The three parts share no state. When one of the last two gives up on a menu that does not
// appear, it returns early and main goes on.
int main() {
  cellshow::bench::StartUp();
  cellshow::bench::ExportsAndMemory();
  cellshow::bench::IdleCpu();
  return 0;
}
