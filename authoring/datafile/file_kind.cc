/*
 * Sorts a file into program, manifest, picture, text or data file from its name and some bytes at
 * each end. IdentifyFile reads those bytes and hands them to KindOf, which applies its tests in
 * order and takes the first that fits, so an ELF file named x.toml counts as a program.
 * RequireDataFile turns each answer but kDataFile into a ToolError.
 */
#include "authoring/datafile/file_kind.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

#include "authoring/base/file_io.h"
#include "authoring/base/regular_file.h"
#include "authoring/base/tool_error.h"
#include "authoring/pictures/picture.h"
#include "authoring/pictures/sauce.h"
#include "platform/ascii_case.h"
#include "presentation/records.h"

namespace cellshow {
namespace {

// Must be at least kSauceBytes, or the SAUCE test in KindOf could never pass.
constexpr size_t kTailBytes = 128;

size_t ReadAt(int fd, uint8_t* buffer, size_t count, off_t offset) {
  size_t done = 0;
  while (done < count) {
    const ssize_t got = ::pread(fd, buffer + done, count - done, offset + static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    // An error ends the read just as the end of the file does; the caller sees only a short count.
    if (got <= 0) break;
    done += static_cast<size_t>(got);
  }
  return done;
}

}  // namespace

FileKind KindOf(const std::filesystem::path& path, std::span<const uint8_t> head,
                std::span<const uint8_t> tail) {
  // The literal is split because E is a hex digit and would be drawn into the \x7F escape.
  if (head.size() >= 4 && std::memcmp(head.data(), "\x7F" "ELF", 4) == 0) return FileKind::kProgram;
  if (head.size() >= 2 && head[0] == 'M' && head[1] == 'Z') return FileKind::kProgram;
  const std::string extension = AsciiLower(path.extension().string());
  if (extension == ".toml") return FileKind::kManifest;
  if (tail.size() >= static_cast<size_t>(kSauceBytes) &&
      std::memcmp(tail.data() + tail.size() - kSauceBytes, "SAUCE00", 7) == 0) {
    return FileKind::kPicture;
  }
  // A .bin is a picture as often as a data file: its bytes decide.
  if (DecoderFor(path) != nullptr && extension != ".bin") return FileKind::kPicture;
  // Every data file holds zero bytes in its settings (unused text, the high
  // bytes of offsets); text holds none.
  if (!head.empty() && std::find(head.begin(), head.end(), 0) == head.end()) return FileKind::kText;
  // An empty file that no name test caught lands here too: the answer means only that nothing
  // ruled a data file out.
  return FileKind::kDataFile;
}

FileKind IdentifyFile(const std::filesystem::path& path) {
  const UniqueFd fd = OpenRegularFile(path);
  struct stat info {};
  ::fstat(fd.get(), &info);
  const auto size = static_cast<size_t>(info.st_size);
  std::vector<uint8_t> head(std::min<size_t>(size, kMenuSequenceOffset));
  head.resize(ReadAt(fd.get(), head.data(), head.size(), 0));
  std::vector<uint8_t> tail(std::min<size_t>(size, kTailBytes));
  // For 1000 bytes the tail starts at offset 872; a file of 100 bytes is read whole into both
  // buffers.
  tail.resize(ReadAt(fd.get(), tail.data(), tail.size(), static_cast<off_t>(size - tail.size())));
  return KindOf(path, head, tail);
}

void RequireDataFile(const std::filesystem::path& path) {
  const std::string name = Quoted(path);
  // There is no default: a new kind without a case of its own would fall out of the switch and be
  // accepted.
  switch (IdentifyFile(path)) {
    case FileKind::kDataFile:
      return;
    case FileKind::kProgram:
      throw ToolError(name + " is a program, not a data file; 'cellshow play " + path.string() +
                      "' plays the data file its trailer names");
    case FileKind::kManifest:
      throw ToolError(name + " is a manifest, not a data file; pack it first with 'cellshow pack " +
                      path.string() + "'");
    case FileKind::kPicture:
      throw ToolError(name + " is a picture, not a data file; 'cellshow view " + path.string() +
                      "' shows it");
    case FileKind::kText:
      throw ToolError(name + " is text (a manifest or a picture?), not a data file");
  }
}
}  // namespace cellshow
