// The native player's picture of a moment, for the browser tests to compare
// the canvas with: plays a data file on the scripted front end with a list
// of keys, and when the keys have run out and the player waits for the next
// one (or when the run ends), writes the exact screen picture of that state
// as raw RGBA (720 x 400 x 4 bytes).
//
//   web-reference DATA KEYS OUT.rgba [--frame N] [--match PICTURE.rgba]
//
// KEYS: comma-separated, each a name (enter, esc, up, down, left, right,
// home, end, pgup, pgdn) or one character; empty for none. --frame renders
// the blink and cursor phases of display frame N. --match PICTURE.rgba also
// looks for that picture among all those presented on the way and prints
// "match mid-fade" (its palette part way through a fade), "match" or "match
// none". Prints "status N", the report of the run and its stop line last.

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "navigation/driver.h"
#include "navigation/program.h"
#include "pixels/screen_picture.h"
#include "platform/keys.h"
#include "platform/memory_file_system.h"
#include "platform/scripted_frontend.h"

namespace {

using cellshow::PcState;

bool AddKey(cellshow::ScriptedFrontend& frontend, const std::string& name) {
  namespace scan = cellshow::scan;
  struct Named {
    const char* name;
    bool extended;
    uint8_t code;
  };
  static const Named kNames[] = {
      {"enter", false, cellshow::key::kEnter}, {"esc", false, cellshow::key::kEsc},
      {"up", true, scan::kUp},     {"down", true, scan::kDown},   {"left", true, scan::kLeft},
      {"right", true, scan::kRight}, {"home", true, scan::kHome}, {"end", true, scan::kEnd},
      {"pgup", true, scan::kPgUp}, {"pgdn", true, scan::kPgDn},
  };
  for (const Named& n : kNames) {
    if (name == n.name) {
      if (n.extended) {
        frontend.Extended(n.code);
      } else {
        frontend.Key(n.code);
      }
      return true;
    }
  }
  if (name.size() != 1) return false;
  frontend.Key(static_cast<uint8_t>(name[0]));
  return true;
}

std::vector<uint8_t> Rgba(const PcState& state, uint32_t frame) {
  const cellshow::pixels::Picture picture = cellshow::pixels::RenderScreen(
      state, frame, {cellshow::pixels::FontWidth::kNine, cellshow::pixels::PixelFormat::kRgba32});
  return picture.pixels;
}

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool MidFade(const PcState& state) {
  const PcState standard;
  bool black = true;
  for (const uint8_t c : state.dac) black = black && c == 0;
  return !black && state.dac != standard.dac;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: web-reference DATA KEYS OUT.rgba [--frame N] [--match PICTURE.rgba]\n");
    return 2;
  }
  const std::string data_path = argv[1];
  uint32_t frame = 0;
  std::string match_path;
  for (int i = 4; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--frame" && i + 1 < argc) {
      frame = static_cast<uint32_t>(std::stoul(argv[++i]));
    } else if (arg == "--match" && i + 1 < argc) {
      match_path = argv[++i];
    } else {
      std::fprintf(stderr, "web-reference: unknown option %s\n", arg.c_str());
      return 2;
    }
  }
  const std::vector<uint8_t> data = ReadFile(data_path);
  if (data.empty()) {
    std::fprintf(stderr, "web-reference: cannot read %s\n", data_path.c_str());
    return 2;
  }
  const std::string name = data_path.substr(data_path.find_last_of('/') + 1);

  cellshow::ScriptedFrontend frontend;
  std::stringstream keys(argv[2]);
  for (std::string key; std::getline(keys, key, ',');) {
    if (!key.empty() && !AddKey(frontend, key)) {
      std::fprintf(stderr, "web-reference: no key named %s\n", key.c_str());
      return 2;
    }
  }
  cellshow::MemoryFileSystem files;
  files.Put(name, data);
  PcState last;
  bool waiting = false;
  const cellshow::Outcome outcome = cellshow::PlayInFrontend(
      frontend,
      [&](cellshow::Player& player) {
        player.data_file_name = name;
        player.data_file_name_given = true;
      },
      files, [&](cellshow::Player& player) {
        try {
          cellshow::Run(player);
        } catch (const cellshow::ScriptExhausted&) {
          last = player.pc.State();
          waiting = true;
        }
      });
  if (!waiting && !frontend.frames().empty()) last = frontend.frames().back();

  std::ofstream out(argv[3], std::ios::binary);
  const std::vector<uint8_t> rgba = Rgba(last, frame);
  out.write(reinterpret_cast<const char*>(rgba.data()), static_cast<std::streamsize>(rgba.size()));
  if (!out) {
    std::fprintf(stderr, "web-reference: cannot write %s\n", argv[3]);
    return 2;
  }
  if (!match_path.empty()) {
    const std::vector<uint8_t> picture = ReadFile(match_path);
    const char* found = "none";
    for (const auto& recorded : frontend.frames()) {
      const PcState& state = recorded;
      if (Rgba(state, frame) == picture) {
        found = MidFade(state) ? "mid-fade" : "";
        if (MidFade(state)) break;
      }
    }
    std::printf("match %s\n", found);
  }
  std::printf("status %d\n", outcome.status);
  std::printf("report %s\n", outcome.report_text.c_str());
  std::string stop(outcome.stdout_text.view());
  while (!stop.empty() && (stop.back() == '\n' || stop.back() == '\r')) stop.pop_back();
  std::printf("stop %s\n", stop.c_str());
  return 0;
}
