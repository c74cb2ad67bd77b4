#pragma once
// What `cellshow play` plays: a data file itself, a program file (an ELF or
// MZ executable) whose name trailer names the data file, as a shipped
// presentation has it, or a manifest, packed in memory and never written.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "authoring/play_files.h"
#include "presentation/player.h"

namespace cellshow {

enum class PlayFileKind { kDataFile, kProgram, kManifest };

// A program file starts "\x7F" "ELF" or "MZ"; anything else is data.
PlayFileKind KindOfFile(std::span<const uint8_t> head);

struct PlayTarget {
  PlayFileKind kind = PlayFileKind::kDataFile;
  std::string file;  // as given
  // Where the player runs, as if started there: the folder of a data file
  // or manifest (exports land beside it), the current one for a program.
  std::filesystem::path directory;
  std::string data_file_name;  // the name the player opens there
  // A manifest's data file, packed in memory, and pack's warnings.
  std::vector<uint8_t> packed;
  std::vector<std::string> warnings;
  // The files a manifest's data file was made from, for --watch.
  std::vector<std::filesystem::path> inputs;
};

// Looks at `file` (its kind from its name and first bytes unless `kind` is
// given) and packs a manifest. Throws ToolError, so that it can be told
// before anything is shown, when the file cannot be read or is no
// presentation, a program has no usable trailer, or the data file it names
// is not there.
PlayTarget ExaminePlayFile(const std::string& file,
                           std::optional<PlayFileKind> kind = std::nullopt);

// The files the player sees for `target`.
PlayFileSystem PlayFilesFor(const PlayTarget& target);

// Sets the player up: a data file (or a packed manifest) is opened under its
// name, with no trailer read; a program file's trailer is read as the player
// reads its own.
void AimPlayer(Player& player, const PlayTarget& target);

}  // namespace cellshow
