#pragma once
// What `cellshow play` plays: a data file itself, or a program file (an ELF
// or MZ executable) whose name trailer names the data file, as a shipped
// presentation has it.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "presentation/player.h"

namespace cellshow {

enum class PlayFileKind { kDataFile, kProgram };

// A program file starts "\x7F" "ELF" or "MZ"; anything else is data.
PlayFileKind KindOfFile(std::span<const uint8_t> head);

struct PlayTarget {
  PlayFileKind kind = PlayFileKind::kDataFile;
  std::string file;            // as given
  std::string data_file_name;  // the name the player will open
};

// Looks at `file` (its kind from its first bytes unless `kind` is given).
// Throws ToolError, so that it can be told before anything is shown, when
// the file cannot be read, a program has no usable trailer, or the data
// file it names is not there.
PlayTarget ExaminePlayFile(const std::string& file,
                           std::optional<PlayFileKind> kind = std::nullopt);

// Sets the player up: a data file is opened under the name given, with no
// trailer read; a program file's trailer is read as the player reads its own.
void AimPlayer(Player& player, const PlayTarget& target);

}  // namespace cellshow
