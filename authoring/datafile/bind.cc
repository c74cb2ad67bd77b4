/*
 * Turns a player executable into a program that names its own data file, by copying it and adding
 * a small name trailer at the end. BindProgram is the writing path: it lets CheckBindRequest
 * refuse bad names and outputs, requires a real data file, then writes the player's bytes plus the
 * trailer in one go. Writing and checking share NameTrailerProblem, so the two cannot disagree
 * about which names fit. BindWarnings is separate and refuses nothing; it takes the name that
 * BindProgram returns.
 */
#include "authoring/datafile/bind.h"

#include <algorithm>

#include "authoring/base/file_io.h"
#include "authoring/base/regular_file.h"
#include "authoring/base/tool_error.h"
#include "authoring/base/unicode_text.h"
#include "authoring/datafile/file_kind.h"
#include "presentation/records.h"

namespace cellshow {
namespace {

// A player is a few megabytes at most; anything far larger is the wrong file.
constexpr uint64_t kMaxPlayerBytes = 512ull * 1024 * 1024;

// Two spellings of one path, or a link and its target, count as the same file. An output that does
// not exist yet matches nothing, and the error codes turn a failed lookup into false instead of an
// exception.
bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code error;
  return std::filesystem::exists(a, error) && std::filesystem::exists(b, error) &&
         std::filesystem::equivalent(a, b, error);
}

// The player opens the name relative to the directory it is started in,
// and `cellshow web` copies that file into the page's folder: a name that
// leaves the directory would ship a file from anywhere on the machine.
std::string PathInFolderProblem(std::string_view name) {
  const std::string shown = "the data file name '" + GlyphText(name) + "'";
  // front() needs a character, so NameTrailerProblem has to rule out the empty name before it
  // calls this.
  if (name.front() == '/') {
    return shown + " is absolute; a program names a data file in the directory it is started "
                   "in, or below it";
  }
  // Walks the components between slashes, so only a whole ".." is refused: "a/../b" yields "a" and
  // then "..", while "..x" passes. The last component has no slash after it; slash then becomes
  // name.size(), and the next start lies past the end and stops the loop.
  for (size_t at = 0; at <= name.size();) {
    const size_t slash = std::min(name.find('/', at), name.size());
    if (name.substr(at, slash - at) == "..") {
      return shown + " climbs out of the directory the program is started in ('..'); "
                     "a program names a data file in that directory, or below it";
    }
    at = slash + 1;
  }
  return {};
}

}  // namespace

std::string NameTrailerProblem(std::string_view name) {
  if (name.empty()) return "the data file name is empty";
  if (name.size() > static_cast<size_t>(kFileNameCapacity)) {
    return "the data file name '" + std::string(name) + "' has " + std::to_string(name.size()) +
           " characters; a program can name at most " + std::to_string(kFileNameCapacity);
  }
  if (name.find('\0') != std::string_view::npos) return "the data file name holds a NUL byte";
  return PathInFolderProblem(name);
}

// For "show.dat" the trailer is the length byte 8, the eight characters and twelve zero bytes.
std::vector<uint8_t> MakeNameTrailer(std::string_view name) {
  if (const std::string problem = NameTrailerProblem(name); !problem.empty()) {
    throw ToolError(problem);
  }
  std::vector<uint8_t> trailer(kNameTrailerBytes, 0);
  SetCountedText(trailer.data(), kFileNameCapacity, name);
  return trailer;
}

// Counts back from the end of the file, so the trailer must stay the last thing in a program.
std::string TrailerName(const std::vector<uint8_t>& program) {
  if (program.size() < static_cast<size_t>(kNameTrailerBytes)) return {};
  return std::string(CountedText(program.data() + program.size() - kNameTrailerBytes,
                                 kFileNameCapacity));
}

std::string TrailerNameFor(const BindRequest& request) {
  return request.name.empty() ? request.data_file.filename().string() : request.name;
}

void CheckBindRequest(const BindRequest& request) {
  const std::string name = TrailerNameFor(request);
  if (const std::string problem = NameTrailerProblem(name); !problem.empty()) {
    // The hint about --name appears only when the name was taken from the data file's path,
    // because that is when the user has not chosen one.
    throw ToolError(problem + (request.name.empty() ? " (choose a shorter one with --name)" : ""));
  }
  if (SameFile(request.output, request.data_file)) {
    throw ToolError("the program would overwrite its own data file " + Quoted(request.data_file));
  }
  if (SameFile(request.output, request.player)) {
    throw ToolError("the program would overwrite the player " + Quoted(request.player));
  }
  RequireReplaceable(request.output);
  // Both failures inside, the irregular file and the wrong kind, are thrown again with a prefix
  // that tells the user which of the files is meant.
  try {
    RequireRegularFile(request.player);
    if (IdentifyFile(request.player) != FileKind::kProgram) {
      throw ToolError(Quoted(request.player) + " is not a program (an ELF or MZ executable)");
    }
  } catch (const ToolError& error) {
    throw ToolError(std::string("the player: ") + error.what());
  }
}

std::string BindProgram(const BindRequest& request) {
  CheckBindRequest(request);
  RequireDataFile(request.data_file);
  const std::string name = TrailerNameFor(request);
  std::vector<uint8_t> program = ReadWholeFile(request.player, kMaxPlayerBytes);
  if (program.empty()) throw ToolError("the player " + Quoted(request.player) + " is empty");
  const std::vector<uint8_t> trailer = MakeNameTrailer(name);
  // A player that already ends in a trailer gets a second one behind it, and TrailerName reads the
  // last.
  program.insert(program.end(), trailer.begin(), trailer.end());
  WriteFileAtomically(request.output, program, FileMode::kExecutable);
  return name;
}

std::vector<std::string> BindWarnings(const BindRequest& request, const std::string& name) {
  std::vector<std::string> warnings;
  const auto dot = name.rfind('.');
  // The dot itself is counted: in "show.dat" the size 8 minus the dot's position 4 gives 4, while
  // "show.html" gives 5 and is warned about.
  if (dot == std::string::npos || name.size() - dot != 4) {
    warnings.push_back("the name '" + GlyphText(name) +
                       "' does not end in a dot and a three-letter extension; pages it exports "
                       "get odd names");
  }
  // The player opens the name from the directory it is started in: a bare
  // name works only when the program is started beside its data file.
  std::error_code error;
  // A bare "out" has no parent path, so it is made absolute first. The weak form also accepts an
  // output that has not been written yet.
  const auto folder = [&](const std::filesystem::path& path) {
    return std::filesystem::weakly_canonical(std::filesystem::absolute(path, error), error)
        .parent_path();
  };
  if (name.find('/') == std::string::npos && folder(request.output) != folder(request.data_file)) {
    warnings.push_back(Quoted(request.output) + " and its data file " + Quoted(request.data_file) +
                       " are not in one folder; the program opens '" + GlyphText(name) +
                       "' in the directory it is started in, so ship and start them side by side");
  }
  return warnings;
}

}  // namespace cellshow
