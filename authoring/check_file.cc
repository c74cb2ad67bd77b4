// check of a data file on disk: the records read through a buffer as the
// check walks them, the pictures never, so memory stays small for a data
// file of any size.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "authoring/check.h"
#include "authoring/lint.h"
#include "authoring/file_io.h"
#include "authoring/file_kind.h"
#include "authoring/tool_error.h"

namespace cellshow {
namespace {

constexpr size_t kBufferBytes = 1 << 20;

// Serves small reads from one large block of the file, bytes start_ to start_ + buffer_.size(). It
// borrows the descriptor, which must stay open as long as the reader is used.
class BufferedReader {
 public:
  BufferedReader(int fd, std::filesystem::path path) : fd_(fd), path_(std::move(path)) {}

  void Read(uint64_t offset, std::span<uint8_t> out) {
    // A range not wholly inside the block replaces it, beginning at the range's own offset: with
    // the first 1048576 bytes held, 20 bytes at 1048570 end at 1048590, so the block is read anew
    // from 1048570.
    if (offset < start_ || offset + out.size() > start_ + buffer_.size()) Fill(offset, out.size());
    std::copy_n(buffer_.begin() + static_cast<ptrdiff_t>(offset - start_), out.size(), out.begin());
  }

 private:
  void Fill(uint64_t offset, size_t at_least) {
    // A request larger than the usual block still fits, so Read can copy it in one go.
    buffer_.resize(std::max(kBufferBytes, at_least));
    size_t done = 0;
    while (done < buffer_.size()) {
      const ssize_t got = ::pread(fd_, buffer_.data() + done, buffer_.size() - done,
                                  static_cast<off_t>(offset + done));
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) throw ToolError("cannot read " + Quoted(path_) + ": " + std::strerror(errno));
      if (got == 0) break;
      done += static_cast<size_t>(got);
    }
    // Coming up short is normal near the end of the file; it is an error only when the requested
    // bytes themselves are missing.
    if (done < at_least) throw ToolError("cannot read " + Quoted(path_) + ": it shrank while read");
    // Trimmed to what was read, because Read takes the buffer's size as the end of the valid
    // range.
    buffer_.resize(done);
    start_ = offset;
  }

  int fd_;
  std::filesystem::path path_;
  std::vector<uint8_t> buffer_;
  uint64_t start_ = 0;
};

}  // namespace

DataFileReport CheckDataFileOnDisk(const std::filesystem::path& path) {
  RequireDataFile(path);
  const UniqueFd fd = OpenRegularFile(path);
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) {
    throw ToolError("cannot read " + Quoted(path) + ": " + std::strerror(errno));
  }
  BufferedReader reader(fd.get(), path);
  const RecordReader read = [&reader](uint64_t offset, std::span<uint8_t> out) {
    reader.Read(offset, out);
  };
  DataFileReport report;
  report.findings = CheckDataFile(static_cast<uint64_t>(info.st_size), read);
  // A second walk through the same reader and with the same size, so both lists describe one open
  // file.
  report.warnings = LintDataFile(static_cast<uint64_t>(info.st_size), read);
  return report;
}

}  // namespace cellshow
