#pragma once
// The player that `cellshow bind` copies: where an installed or built cellshow
// finds it, and which version it is.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace cellshow::tool {

// Where the player may be, in the order they are tried: beside the running
// cellshow (a build folder, or an install that keeps both in one folder), then
// the private folder an install puts it in, relative to cellshow's own folder.
std::vector<std::filesystem::path> PlayerCandidates();

// The first candidate that is a file; none when no candidate is.
std::optional<std::filesystem::path> FindPlayer();

// The player to copy when none is named: FindPlayer()'s, or a ToolError
// that says where it was looked for.
std::filesystem::path InstalledPlayer();

// The folder of the web player's files (cellshow-player.js and .wasm) that
// `cellshow web` copies: "web" beside cellshow in a build, or in the player's
// folder of an install; the first that holds them, else the first to try.
std::filesystem::path WebPlayerDirectory();

// The version that a player's program file (or a program bound from one)
// carries; none when the file cannot be read or carries none.
std::optional<std::string> PlayerVersion(const std::filesystem::path& player);

// What `cellshow --version` prints: this program's version, and the player's
// version and place, or where it was looked for.
std::string VersionText();

}  // namespace cellshow::tool
