/*
 * Serves reads from a buffered stretch of the file beginning at start_, refilling it when a range
 * falls outside.
 */
#include "authoring/base/buffered_reader.h"

#include <algorithm>

namespace cellshow {
namespace {

constexpr size_t kBufferBytes = 1 << 20;

}  // namespace

void BufferedReader::Read(uint64_t offset, std::span<uint8_t> out) {
  if (offset < start_ || offset + out.size() > start_ + buffer_.size()) Fill(offset, out.size());
  std::copy_n(buffer_.begin() + static_cast<ptrdiff_t>(offset - start_), out.size(), out.begin());
}

void BufferedReader::Fill(uint64_t offset, size_t at_least) {
  const uint64_t left = file_.size() > offset ? file_.size() - offset : 0;
  // Close to the file's end the buffer shrinks to the bytes left: from 10 before the end it asks
  // for 10.
  buffer_.resize(static_cast<size_t>(std::min<uint64_t>(std::max(kBufferBytes, at_least), left)));
  if (buffer_.size() < at_least) buffer_.resize(at_least);  // the read below says what is wrong
  file_.Read(offset, buffer_);
  start_ = offset;
}

}  // namespace cellshow
