#pragma once
// The program's own file, as the player reads its trailer from it and the
// tool finds the player beside itself.

#include <filesystem>
#include <optional>
#include <string>

namespace cellshow {

// The name to open to read this program's own file: on Linux
// /proc/self/exe, which opens the very file that runs even after it was
// moved; elsewhere the path the system tells (empty when it tells none).
std::string ProgramFileToOpen();

// Where this program's file is, as a path with its real name; none when the
// system cannot tell.
std::optional<std::filesystem::path> ProgramFilePath();

}  // namespace cellshow
