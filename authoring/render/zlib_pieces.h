#pragma once
// A zlib stream (RFC 1950) deflated in pieces on worker threads: each piece
// is deflated with the 32 KB before it as its dictionary, so that it finds
// the repeats a single deflate would, and is ended on a byte boundary (a
// sync flush), so that the pieces laid end to end are one stream, a few
// bytes a piece larger than one deflate makes. A long picture's rows take
// most of a render's time to compress; this spreads them over the machine's
// cores while the rows are still being drawn, with a few pieces in memory
// at a time.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <span>
#include <vector>

namespace cellshow {

class ZlibPieces {
 public:
  // Receives the stream's bytes in order, on the thread that writes.
  using Output = std::function<void(std::span<const uint8_t>)>;

  // `level` as zlib's (0-9).
  ZlibPieces(int level, Output output);
  ~ZlibPieces();
  ZlibPieces(const ZlibPieces&) = delete;
  ZlibPieces& operator=(const ZlibPieces&) = delete;

  void Write(std::span<const uint8_t> bytes);
  // The last piece and the stream's checksum; nothing may be written after.
  void Finish();

 private:
  struct Deflated {
    std::vector<uint8_t> bytes;
    uint32_t adler = 1;
    size_t input_bytes = 0;
  };
  static Deflated DeflatePiece(int level, const std::vector<uint8_t>& input,
                               const std::vector<uint8_t>& dictionary, bool last);
  void StartPiece(bool last);
  void OutputOldest();

  int level_;
  Output output_;
  size_t workers_;
  std::vector<uint8_t> piece_;
  std::vector<uint8_t> dictionary_;  // the last 32 KB before the piece
  std::deque<std::future<Deflated>> running_;
  uint32_t adler_ = 1;
  bool header_written_ = false;
};

}  // namespace cellshow
