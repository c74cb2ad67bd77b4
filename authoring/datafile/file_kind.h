#pragma once
// What a file given on the command line is, found before anything is done
// with it. The tools refuse at once a file of the wrong kind (a manifest or
// a picture where a data file belongs, a program without a name trailer),
// each with a sentence saying what to do. It knows the picture decoders'
// names, so it lives above them; what is no regular file at all is refused
// below, in authoring/base/regular_file.h.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace cellshow {

enum class FileKind {
  kDataFile,  // none of the others: data files carry no signature
  kProgram,   // starts "\x7F" "ELF" or "MZ"
  kManifest,  // a .toml file
  kPicture,   // a picture kind's extension (but .bin), or a SAUCE record
  kText,      // no zero byte where every data file has some: not a data file
};

// The kind from a file's name and its first and last bytes (`head`: up to
// the first 486 bytes, `tail`: up to the last 128).
FileKind KindOf(const std::filesystem::path& path, std::span<const uint8_t> head,
                std::span<const uint8_t> tail);

// Reads what KindOf needs (the file must be regular; see OpenRegularFile).
FileKind IdentifyFile(const std::filesystem::path& path);

// Throws ToolError unless `path` is a regular file that may be a data file;
// the message says what the file is instead and what to do with it.
void RequireDataFile(const std::filesystem::path& path);

}  // namespace cellshow
