#pragma once
// Whole-file reads and all-or-nothing writes for the authoring tools. A write
// goes to a temporary file beside its target and is renamed over it only once
// every byte is on disk, so a failed command never leaves a partial file.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "authoring/base/byte_sink.h"
#include "authoring/base/regular_file.h"

namespace cellshow {

// The bytes of `path`. Refuses (ToolError) a missing or unreadable file, a
// directory, and a file larger than `max_bytes`, before reading it.
std::vector<uint8_t> ReadWholeFile(const std::filesystem::path& path, uint64_t max_bytes);

enum class FileMode { kData, kExecutable };

// Throws ToolError unless `path` is new or a regular file that may be
// replaced: not a directory, FIFO or device, and not read-only.
void RequireReplaceable(const std::filesystem::path& path);

// Writes `bytes` to `path` (see RequireReplaceable) through a temporary file
// and a rename; a `path` that is a symbolic link stays one, and the file it
// leads to is replaced. An executable gets the execute bits that the umask allows.
void WriteFileAtomically(const std::filesystem::path& path, const std::vector<uint8_t>& bytes,
                         FileMode mode = FileMode::kData);

// Writes `bytes` to `path`, a name that the command chooses by itself inside
// a folder (a page, a player file, a preview), the same way, but a symbolic
// link found at `path` is replaced by the new file, never followed: someone
// who can put a link in the folder must not steer the write elsewhere. A
// file the user names goes through WriteFileAtomically instead.
void WriteFileInFolder(const std::filesystem::path& path, const std::vector<uint8_t>& bytes,
                       FileMode mode = FileMode::kData);

// A file written piece by piece and still all or nothing: the pieces go,
// buffered, to a temporary file beside `path` (beside the file it leads to,
// for a link); Commit() puts it in place.
// Destroyed without a commit (an error on the way), it leaves nothing.
class StreamedFile final : public ByteSink {
 public:
  explicit StreamedFile(const std::filesystem::path& path);
  ~StreamedFile() override;
  StreamedFile(const StreamedFile&) = delete;
  StreamedFile& operator=(const StreamedFile&) = delete;

  using ByteSink::Write;
  void Write(std::span<const uint8_t> bytes) override;
  uint64_t size() const override { return size_; }
  void Commit();

 private:
  void Flush();

  struct Temporary;
  std::filesystem::path path_;
  std::unique_ptr<Temporary> temp_;
  std::vector<uint8_t> buffer_;
  uint64_t size_ = 0;
};

// Writes `bytes` to a new file `path` directly: for files inside a directory
// that is itself made all-or-nothing (written under a temporary name, then
// renamed).
void WriteNewFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

// The same, piece by piece: a new file `path` (it must not exist), buffered.
// Close() writes the rest and reports an error of the close itself; a file
// not closed is left as far as it got, for its directory to be removed.
class NewFile final : public ByteSink {
 public:
  explicit NewFile(const std::filesystem::path& path);
  ~NewFile() override;
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;

  using ByteSink::Write;
  void Write(std::span<const uint8_t> bytes) override;
  uint64_t size() const override { return size_; }
  void Close();

 private:
  std::filesystem::path path_;
  int fd_ = -1;
  std::vector<uint8_t> buffer_;
  uint64_t size_ = 0;
};

// A stream over a regular file that is read a buffer at a time, for a
// parser that reads a stream: the file is never held whole. Refuses what
// ReadWholeFile refuses, before reading.
class FileStreamBuffer final : public std::streambuf {
 public:
  FileStreamBuffer(const std::filesystem::path& path, uint64_t max_bytes);

 protected:
  int_type underflow() override;
  pos_type seekoff(off_type offset, std::ios_base::seekdir from,
                   std::ios_base::openmode which) override;
  pos_type seekpos(pos_type position, std::ios_base::openmode which) override;

 private:
  std::filesystem::path path_;
  UniqueFd fd_;
  uint64_t size_ = 0;
  std::vector<char> buffer_;
  uint64_t buffer_start_ = 0;  // the file offset of the buffer's first byte
};

// A regular file open for reading by offset, from as many places as like:
// the pictures of a data file being unpacked each read their own range.
class ReadOnlyFile {
 public:
  // Refuses (ToolError) what OpenRegularFile refuses.
  explicit ReadOnlyFile(const std::filesystem::path& path);

  const std::filesystem::path& path() const { return path_; }
  uint64_t size() const { return size_; }
  // Fills `out` from `offset`; throws ToolError when the file cannot be read
  // or has shrunk since it was opened.
  void Read(uint64_t offset, std::span<uint8_t> out) const;

 private:
  std::filesystem::path path_;
  UniqueFd fd_;
  uint64_t size_ = 0;
};

// A path as the user wrote it, quoted for a message (QuotedText).
std::string Quoted(const std::filesystem::path& path);

}  // namespace cellshow
