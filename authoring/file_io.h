#pragma once
// Whole-file reads and all-or-nothing writes for the authoring tools. A write
// goes to a temporary file beside its target and is renamed over it only once
// every byte is on disk, so a failed command never leaves a partial file.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "authoring/byte_sink.h"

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

// A path as the user wrote it, quoted for a message.
std::string Quoted(const std::filesystem::path& path);

}  // namespace cellshow
