// A whole run of the player on hostile input: the input is split into a key
// script and a data file, and the player plays it on the scripted front end
// with virtual time until the script ends. Every run is bounded in waits.

#include "fuzz/targets/targets.h"

#include <cstddef>
#include <cstdint>
#include <vector>

#include "navigation/program.h"
#include "platform/memory_file_system.h"
#include "platform/keys.h"
#include "platform/scripted_frontend.h"
#include "presentation/player.h"

namespace {

constexpr size_t kMaxKeys = 64;
constexpr uint8_t kExtended[] = {cellshow::scan::kUp,   cellshow::scan::kDown,
                                 cellshow::scan::kLeft, cellshow::scan::kRight,
                                 cellshow::scan::kHome, cellshow::scan::kEnd,
                                 cellshow::scan::kPgUp, cellshow::scan::kPgDn};

// Key bytes F0h-F7h are the extended keys, E0h-EFh wait that many frames
// before the next key, FFh is Ctrl-Break; the rest are typed as they are.
void AddKeys(cellshow::ScriptedFrontend& frontend, const uint8_t* keys, size_t count) {
  uint64_t delay_us = 0;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t k = keys[i];
    if (k >= 0xE0 && k <= 0xEF) {
      delay_us += cellshow::ScriptedFrontend::FrameStartUs(k & 0x0F);
      continue;
    }
    if (k >= 0xF0 && k <= 0xF7) {
      frontend.Extended(kExtended[k & 7], delay_us);
    } else if (k == 0xFF) {
      frontend.CtrlBreak(delay_us);
    } else {
      frontend.Key(k, delay_us);
    }
    delay_us = 0;
  }
}

}  // namespace

namespace cellshow::fuzz {

void PlayerRunTarget(const uint8_t* data, size_t size) {
  if (size < 1) return;
  const size_t key_count = data[0] % (kMaxKeys + 1);
  if (size < 1 + key_count) return;

  cellshow::MemoryFileSystem fs;
  fs.set_file_cap(1 << 20);
  fs.Put("SHOW.DAT", std::vector<uint8_t>(data + 1 + key_count, data + size));
  std::vector<uint8_t> program = {0x7F, 'E', 'L', 'F', 8, 'S', 'H', 'O', 'W', '.', 'D', 'A', 'T'};
  program.resize(4 + 21, 0);
  fs.Put("player", program);

  cellshow::ScriptedFrontend frontend;
  frontend.set_record_frames(false);
  frontend.set_max_waits(20000);
  AddKeys(frontend, data + 1, key_count);
  cellshow::VirtualPc pc(frontend);
  cellshow::Player player(pc, fs);
  player.program_path = "player";
  try {
    cellshow::PlayPresentation(player);
  } catch (const cellshow::ScriptExhausted&) {
    // The script ended or the run reached its bound: a normal end here.
  }
}

}  // namespace cellshow::fuzz
