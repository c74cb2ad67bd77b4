/*
 * Works out where the player program and the web player's folder are, starting from the folder of
 * the running program, and reads the version text inside a player file. FindPlayer takes the first
 * of PlayerCandidates that is a regular file; InstalledPlayer and VersionText both build on it,
 * and when it finds none the first throws and the second reports the places tried. The paths are
 * worked out again on each call, so no state is shared and no order of calls is needed.
 */
#include "apps/cellshow/player_location.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string_view>

#include "authoring/base/tool_error.h"
#include "platform/os_program_path.h"
#include "platform/version.h"

#ifndef CELLSHOW_PLAYER_FROM_BINDIR
#error "the build defines CELLSHOW_PLAYER_FROM_BINDIR, the player's folder relative to cellshow's"
#endif

namespace cellshow::tool {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPlayerFileName = "cellshow-player";
// A player is a few megabytes; the tag is looked for no further than this.
constexpr uintmax_t kMaxPlayerBytes = 256ll * 1024 * 1024;
// A version is short; anything longer is not one.
constexpr size_t kMaxVersionLength = 40;

// None when the program's own path is unknown; the callers then fall back to bare relative names,
// which resolve against the current directory.
std::optional<fs::path> OwnFolder() {
  const std::optional<fs::path> self = ProgramFilePath();
  if (!self) return std::nullopt;
  return self->parent_path();
}

bool IsVersionCharacter(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         c == '.' || c == '-' || c == '+' || c == '~';
}

}  // namespace

std::vector<fs::path> PlayerCandidates() {
  const std::optional<fs::path> folder = OwnFolder();
  if (!folder) return {fs::path(kPlayerFileName)};
  // lexically_normal works on the text alone: /usr/bin joined with ../lib/x becomes /usr/lib/x,
  // whether or not that folder exists, and symbolic links are not followed.
  return {*folder / kPlayerFileName,
          (*folder / CELLSHOW_PLAYER_FROM_BINDIR / kPlayerFileName).lexically_normal()};
}

std::optional<fs::path> FindPlayer() {
  for (const fs::path& candidate : PlayerCandidates()) {
    std::error_code error;
    // The error_code overload makes a missing or unreadable place count as "no" instead of
    // throwing, so the next candidate still gets its turn.
    if (fs::is_regular_file(candidate, error)) return candidate;
  }
  return std::nullopt;
}

fs::path WebPlayerDirectory() {
  const std::optional<fs::path> folder = OwnFolder();
  if (!folder) return "web";
  const std::vector<fs::path> candidates = {
      *folder / "web", (*folder / CELLSHOW_PLAYER_FROM_BINDIR / "web").lexically_normal()};
  for (const fs::path& candidate : candidates) {
    std::error_code error;
    if (fs::is_regular_file(candidate / "cellshow-player.js", error)) return candidate;
  }
  // No folder holds the script, so the caller still gets a path, one that may not exist.
  return candidates.front();
}

fs::path InstalledPlayer() {
  if (std::optional<fs::path> found = FindPlayer()) return *found;
  std::string places;
  for (const fs::path& candidate : PlayerCandidates()) {
    places += (places.empty() ? "" : " or ") + candidate.string();
  }
  throw ToolError("cannot find cellshow-player (looked for " + places +
                  "); name the player to copy with --player");
}

std::optional<std::string> PlayerVersion(const fs::path& player) {
  std::error_code error;
  const uintmax_t size = fs::file_size(player, error);
  std::ifstream in(player, std::ios::binary);
  // On failure file_size returns the largest uintmax_t, which the min below would turn into a 256
  // MiB buffer; this test has to come first.
  if (error || !in) return std::nullopt;
  std::string bytes(static_cast<size_t>(std::min<uintmax_t>(size, kMaxPlayerBytes)), '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Cuts the buffer to what was really read, so the zero filling is not searched.
  bytes.resize(static_cast<size_t>(in.gcount()));
  for (size_t at = bytes.find(kPlayerVersionTag); at != std::string::npos;
       at = bytes.find(kPlayerVersionTag, at + 1)) {
    const size_t start = at + kPlayerVersionTag.size();
    size_t end = start;
    // Runs to one character past the limit on purpose: 40 characters stop at their newline and
    // pass, while a longer run stops at 41 and is refused below.
    while (end < bytes.size() && end - start <= kMaxVersionLength && IsVersionCharacter(bytes[end])) {
      ++end;
    }
    // The tag alone proves nothing, as its bytes may occur elsewhere in the file; a match needs 1
    // to 40 version characters closed by a newline, otherwise the search goes on from the next
    // byte.
    if (end > start && end < bytes.size() && bytes[end] == '\n' &&
        end - start <= kMaxVersionLength) {
      return bytes.substr(start, end - start);
    }
  }
  return std::nullopt;
}

std::string VersionText() {
  std::string text = "cellshow " + std::string(kVersion) + "\n";
  const std::optional<fs::path> player = FindPlayer();
  if (!player) {
    text += "cellshow-player: not found; looked for";
    const std::vector<fs::path> candidates = PlayerCandidates();
    for (size_t i = 0; i < candidates.size(); ++i) {
      text += (i == 0 ? " " : " and ") + candidates[i].string();
    }
    return text + "\n";
  }
  const std::optional<std::string> version = PlayerVersion(*player);
  text += "cellshow-player " + version.value_or("of unknown version") + " (" + player->string() +
          ", which 'cellshow bind' copies)\n";
  return text;
}

}  // namespace cellshow::tool
