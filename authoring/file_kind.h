#pragma once
// What a file given on the command line is, found before anything is done
// with it. The tools refuse at once what they cannot use: a directory, a
// FIFO or a device (reading a FIFO would wait for a writer forever), and a
// file of the wrong kind (a manifest or a picture where a data file belongs,
// a program without a name trailer), each with a sentence saying what to do.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace cellshow {

// An open file descriptor, closed when it goes.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd();
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int get() const { return fd_; }

 private:
  int fd_ = -1;
};

// Opens `path` for reading. Throws ToolError at once, without waiting, for a
// missing or unreadable file, a directory, and anything not a regular file.
UniqueFd OpenRegularFile(const std::filesystem::path& path);

// The same test, for a file that is opened later by other means.
void RequireRegularFile(const std::filesystem::path& path);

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

// A file's code page 437 bytes (a trailer's name, say) as text that shows
// each byte as its glyph: nothing in it can act on a terminal.
std::string GlyphText(std::string_view bytes);

}  // namespace cellshow
