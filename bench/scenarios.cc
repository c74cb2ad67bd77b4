#include "bench/scenarios.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>

#include "authoring/datafile/data_file_builder.h"
#include "navigation/program.h"
#include "platform/keys.h"
#include "presentation/player.h"

namespace cellshow::bench {
namespace {

using Cells = std::vector<uint8_t>;

// A picture with text and colour in every row, as real presentations have.
Cells Picture(int rows, uint32_t seed) {
  std::mt19937 random(seed);
  Cells cells;
  for (int row = 0; row < rows; ++row) {
    const auto attr = static_cast<uint8_t>(0x10 * (1 + row % 6) + 0x0F - row % 3);
    for (int column = 0; column < kScreenColumns; ++column) {
      const bool word = (random() % 7) != 0;
      cells.push_back(word ? static_cast<uint8_t>('a' + random() % 26) : ' ');
      cells.push_back(column < 2 ? 0x4E : attr);
    }
  }
  return cells;
}

struct Recorder {
  std::filesystem::path dir;
  Recorder() {
    dir = std::filesystem::temp_directory_path() / ("cellshow-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
  }
  ~Recorder() {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }

  // Plays `data` with the script's keys until they are spent; returns every
  // frame presented on the way.
  std::vector<RecordedFrame> Play(const std::vector<uint8_t>& data, ScriptedFrontend& frontend) {
    const auto data_path = dir / "BENCH.DAT";
    const auto program_path = dir / "player";
    Write(data_path, data);
    const std::string name = "BENCH.DAT";
    std::vector<uint8_t> program(kNameTrailerBytes, 0);
    program[0] = static_cast<uint8_t>(name.size());
    std::copy(name.begin(), name.end(), program.begin() + 1);
    Write(program_path, program);
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    VirtualPc pc(frontend);
    Player player(pc);
    player.program_path = program_path.string();
    try {
      const Outcome outcome = PlayPresentation(player);
      if (outcome.status != 0) throw std::runtime_error("scenario stopped with " + std::to_string(outcome.status));
    } catch (const ScriptExhausted&) {
      // The scenario's keys are spent: the frames so far are the scenario.
    }
    std::filesystem::current_path(previous);
    return frontend.frames();
  }

  static void Write(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
};

ItemRecord Label(const std::string& text, uint8_t row) {
  ItemRecord item;
  item.SetLabelNormal("|07|B1 " + text + " ");
  item.SetLabelSelected("|15|B4>" + text + "<");
  item.SetLabelCol(30);
  item.SetLabelRow(row);
  return item;
}

// A menu of six items over a background, with one framed page of `rows` rows
// and a second full-screen page.
std::vector<uint8_t> Presentation(int page_rows, uint8_t scroll_in, uint8_t fade) {
  DataFileBuilder b;
  auto& c = b.config();
  c.SetWindowTop(3);
  c.SetTitle1Pos(3, 1);
  c.SetTitle2Pos(50, 2);
  c.SetBarPos(30, kScreenRows);
  c.SetBarLength(20);
  c.SetBarFilled("|11\xDB");
  c.SetBarEmpty("|03\xB0");
  c.SetFadeDelay(0);
  c.SetScrollDelay(0);
  b.SetFrame(b.AddPicture(Picture(kScreenRows, 1)));
  MenuRecord m;
  m.SetNumber(1);
  m.SetParent(1);
  m.SetFadeOnSelect(fade);
  const int menu = b.AddMenu(m);
  b.SetBackground(menu, b.AddPicture(Picture(kScreenRows, 2)));
  ItemRecord page = Label("A long framed page", 8);
  page.SetFramed(1);
  page.SetScrollIn(scroll_in);
  page.SetFadeOnClose(fade);
  page.SetTitle1("|15Title one");
  page.SetTitle2("|14Title two");
  const int long_page = b.AddItem(menu, page);
  b.SetPage(menu, long_page, b.AddPicture(Picture(page_rows, 3)));
  ItemRecord other = Label("Another picture", 10);
  const int other_page = b.AddItem(menu, other);
  b.SetPage(menu, other_page, b.AddPicture(Picture(kScreenRows, 4)));
  for (int i = 3; i <= 6; ++i) b.AddItem(menu, Label("Item " + std::to_string(i), static_cast<uint8_t>(8 + 2 * i)));
  return b.Build();
}

// The frames from the one at which the player first waited for a key on.
std::vector<RecordedFrame> From(std::vector<RecordedFrame> frames, size_t first) {
  if (first >= frames.size()) throw std::runtime_error("scenario recorded too few frames");
  return {frames.begin() + static_cast<std::ptrdiff_t>(first), frames.end()};
}

// How many frames the player presents before it first waits for a key that
// the script does not have.
size_t FramesBefore(Recorder& recorder, const std::vector<uint8_t>& data,
                    ScriptedFrontend&& setup) {
  return recorder.Play(data, setup).size();
}

}  // namespace

std::vector<Scenario> RecordScenarios() {
  std::vector<Scenario> scenarios;
  Recorder recorder;

  {  // One move of the highlight.
    const auto data = Presentation(100, 0, 0);
    ScriptedFrontend f;
    f.Extended(scan::kDown);
    const size_t before = FramesBefore(recorder, data, ScriptedFrontend{});
    scenarios.push_back({"menu highlight move", From(recorder.Play(data, f), before - 1)});
  }
  {  // 200 single-row scrolls of a long framed page.
    const auto data = Presentation(300, 0, 0);
    ScriptedFrontend opened;
    opened.Key(key::kEnter);
    const size_t before = FramesBefore(recorder, data, std::move(opened));
    ScriptedFrontend f;
    f.Key(key::kEnter);
    for (int i = 0; i < 200; ++i) f.Extended(scan::kDown);
    scenarios.push_back({"200 one-row scrolls", From(recorder.Play(data, f), before - 1)});
  }
  {  // The scroll-in of a 100-row page.
    const auto data = Presentation(100, 1, 0);
    const size_t before = FramesBefore(recorder, data, ScriptedFrontend{});
    ScriptedFrontend f;
    f.Key(key::kEnter, 1);
    scenarios.push_back({"scroll-in of 100 rows", From(recorder.Play(data, f), before - 1)});
  }
  {  // A fade out and back in: Enter on a page item of a fading menu, leave.
    const auto data = Presentation(25, 0, 1);
    const size_t before = FramesBefore(recorder, data, ScriptedFrontend{});
    ScriptedFrontend f;
    f.Extended(scan::kDown).Key(key::kEnter);
    scenarios.push_back({"fade out and in", From(recorder.Play(data, f), before - 1)});
  }
  {  // Switching between two different full-screen pictures.
    const auto data = Presentation(25, 0, 0);
    const size_t before = FramesBefore(recorder, data, ScriptedFrontend{});
    ScriptedFrontend f;
    f.Extended(scan::kDown).Key(key::kEnter).Key(key::kEsc).Key(key::kEnter).Key(key::kEsc);
    scenarios.push_back({"switch full-screen pictures", From(recorder.Play(data, f), before - 1)});
  }
  return scenarios;
}

}  // namespace cellshow::bench
