/*
 * Works out how a named file is to be played and prepares the player for it. ExaminePlayFile reads
 * both ends of the file, settles its kind and fills a PlayTarget, leaving programs to
 * ProgramTarget and manifests to ManifestTarget. The finished target then goes to PlayFilesFor,
 * which builds the file view, and to AimPlayer, which sets the player's names; both go by the
 * target's kind, so they must be given the same one.
 */
#include "authoring/play_source.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "authoring/base/file_io.h"
#include "authoring/base/regular_file.h"
#include "authoring/base/tool_error.h"
#include "authoring/base/unicode_text.h"
#include "authoring/datafile/bind.h"
#include "authoring/datafile/file_kind.h"
#include "authoring/pack.h"
#include "presentation/records.h"

namespace cellshow {
namespace {

// The trailer stays all zeros when the file is shorter than a trailer, so `size` has to be checked
// before the trailer is used.
struct Ends {
  std::array<uint8_t, 4> head{};
  size_t head_size = 0;
  std::array<uint8_t, kNameTrailerBytes> trailer{};
  uint64_t size = 0;
};

Ends ReadEnds(const std::string& file) {
  const UniqueFd fd = OpenRegularFile(file);
  Ends ends;
  const off_t size = ::lseek(fd.get(), 0, SEEK_END);
  if (size < 0) throw ToolError("cannot read " + Quoted(file));
  ends.size = static_cast<uint64_t>(size);
  const ssize_t head = ::pread(fd.get(), ends.head.data(), ends.head.size(), 0);
  ends.head_size = head > 0 ? static_cast<size_t>(head) : 0;
  // The size test comes first because the offset is an unsigned difference, which would wrap round
  // for a file shorter than the trailer.
  if (ends.size >= ends.trailer.size() &&
      ::pread(fd.get(), ends.trailer.data(), ends.trailer.size(),
              static_cast<off_t>(ends.size - ends.trailer.size())) !=
          static_cast<ssize_t>(ends.trailer.size())) {
    throw ToolError("cannot read " + Quoted(file));
  }
  return ends;
}

PlayTarget ProgramTarget(PlayTarget target, const Ends& ends) {
  const std::string& file = target.file;
  if (ends.size < static_cast<uint64_t>(kNameTrailerBytes)) {
    throw ToolError("the program " + Quoted(file) + " is too short to carry a name trailer");
  }
  const std::vector<uint8_t> trailer(ends.trailer.begin(), ends.trailer.end());
  target.data_file_name = TrailerName(trailer);
  if (const std::string problem = NameTrailerProblem(target.data_file_name); !problem.empty()) {
    throw ToolError("the program " + Quoted(file) +
                    " carries no usable name trailer (bind one with 'cellshow bind'): " + problem);
  }
  // The player opens the name from the current directory, as it would.
  target.directory = ".";
  // With an error code, a failed lookup makes exists() return false instead of throwing a
  // filesystem_error, so the caller still gets a ToolError.
  std::error_code error;
  const std::string shown = "'" + GlyphText(target.data_file_name) + "'";
  if (!std::filesystem::exists(target.data_file_name, error)) {
    throw ToolError("the program " + Quoted(file) + " plays " + shown +
                    ", which is not in the current directory " +
                    Quoted(std::filesystem::current_path(error)));
  }
  // Caught and thrown again so that the message names the program as well as the data file it
  // points to.
  try {
    RequireDataFile(target.data_file_name);
  } catch (const ToolError& problem) {
    throw ToolError("the program " + Quoted(file) + " plays " + shown + ", but " + problem.what());
  }
  return target;
}

PlayTarget ManifestTarget(PlayTarget target) {
  PackResult pack = PackManifestFile(target.file);
  // For "shows/demo" this is "shows"; for a bare name it is empty, which PlayFileSystem opens as
  // ".".
  target.directory = std::filesystem::path(target.file).parent_path();
  target.data_file_name = pack.data_file_name;
  target.packed = pack.data_file.Bytes();
  target.warnings = std::move(pack.warnings);
  target.inputs = std::move(pack.inputs);
  return target;
}

}  // namespace

// Every kind other than a program comes back as kDataFile here, so this function does not report a
// manifest.
PlayFileKind KindOfFile(std::span<const uint8_t> head) {
  return KindOf("", head, {}) == FileKind::kProgram ? PlayFileKind::kProgram
                                                     : PlayFileKind::kDataFile;
}

PlayTarget ExaminePlayFile(const std::string& file, std::optional<PlayFileKind> kind) {
  // The system calls stop at the first NUL, so a name holding one would open a different, shorter
  // name.
  if (file.find('\0') != std::string::npos) throw ToolError("the file name holds a NUL byte");
  // Done before the kind is settled, so an unreadable file fails here even when the caller gave
  // the kind.
  const Ends ends = ReadEnds(file);
  PlayTarget target;
  target.file = file;
  if (!kind) {
    switch (IdentifyFile(file)) {
      case FileKind::kProgram: kind = PlayFileKind::kProgram; break;
      case FileKind::kManifest: kind = PlayFileKind::kManifest; break;
      case FileKind::kDataFile: kind = PlayFileKind::kDataFile; break;
      case FileKind::kPicture:
      case FileKind::kText:
        // The dereference after the switch counts on this call throwing, because `kind` is still
        // empty for these two cases.
        RequireDataFile(file);  // says what the file is instead
        break;
    }
  }
  target.kind = *kind;
  switch (target.kind) {
    case PlayFileKind::kProgram:
      return ProgramTarget(std::move(target), ends);
    case PlayFileKind::kManifest:
      return ManifestTarget(std::move(target));
    case PlayFileKind::kDataFile:
      break;
  }
  // Played as if started in the data file's folder with its bare name, so
  // that exports land beside it.
  const std::filesystem::path path(file);
  // "shows/demo.dat" gives the directory "shows" and the name "demo.dat".
  target.directory = path.parent_path();
  target.data_file_name = path.filename().string();
  return target;
}

PlayFileSystem PlayFilesFor(const PlayTarget& target) {
  PlayFileSystem files(target.directory);
  // The packed bytes have no file on disk, so without this step the player would look for the name
  // in the directory.
  if (target.kind == PlayFileKind::kManifest) files.HoldInMemory(target.data_file_name, target.packed);
  return files;
}

void AimPlayer(Player& player, const PlayTarget& target) {
  if (target.kind == PlayFileKind::kProgram) {
    player.program_path = target.file;
    player.data_file_name_given = false;
  } else {
    player.data_file_name = target.data_file_name;
    player.data_file_name_given = true;
  }
}

}  // namespace cellshow
