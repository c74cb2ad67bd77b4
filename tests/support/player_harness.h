#pragma once
// A player on the scripted front end, in a temporary directory of its own that
// is the current directory while it lives: the data file, a program file whose
// trailer names it, and whatever the player exports, all in one place.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "navigation/program.h"
#include "platform/scripted_frontend.h"
#include "platform/virtual_pc.h"
#include "presentation/player.h"

namespace cellshow::testing {

// A directory under the system's temporary directory, removed with all it
// holds when the object goes. While it lives it is the current directory.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;
};

void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> ReadFile(const std::filesystem::path& path);

// The 21-byte trailer naming `name`.
std::vector<uint8_t> NameTrailer(const std::string& name);

// One top menu whose only item, labelled "the page" at the top-left corner,
// pages 100 rows from offset 2000: past the end of the file, so that showing
// or exporting it fails.
std::vector<uint8_t> ShowWithAPagePastTheEnd();

struct Harness {
  // Writes `data` as SHOW.DAT and a program file "player" whose trailer names
  // it (or `trailer_name`).
  explicit Harness(const std::vector<uint8_t>& data, const std::string& trailer_name = "SHOW.DAT",
                   FileSystem& fs = PosixFileSystem());

  // Runs the whole player; returns how it ended.
  Outcome Play();

  // The screen as 25 lines of text, characters only (bytes below 32 as '.').
  static std::string ScreenText(const TextScreen& screen);
  // One row (1-based) of a screen, characters only, trailing blanks kept.
  static std::string RowText(const TextScreen& screen, int row);

  ScratchDir dir;
  ScriptedFrontend frontend;
  VirtualPc pc{frontend};
  Player player;
};

}  // namespace cellshow::testing
