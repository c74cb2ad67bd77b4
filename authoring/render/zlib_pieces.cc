#include "authoring/render/zlib_pieces.h"

#include <zlib.h>

#include <algorithm>
#include <new>
#include <stdexcept>
#include <thread>

namespace cellshow {
namespace {

// Small enough that the pieces in flight, their output and zlib's state
// together stay a few MB; large enough that the sync flush that ends each
// is a few bytes in tens of KB of output.
constexpr size_t kPieceBytes = 128 * 1024;
constexpr size_t kWindowBytes = 32 * 1024;
// Enough to keep a few cores busy; more would only crowd a shared machine.
constexpr size_t kMostWorkers = 4;

}  // namespace

// One piece as raw deflate data (no zlib header): ended by a sync flush, or
// for the last piece as the end of the deflate stream; and the checksum of
// its bytes, to be joined to those before.
ZlibPieces::Deflated ZlibPieces::DeflatePiece(int level, const std::vector<uint8_t>& input,
                                              const std::vector<uint8_t>& dictionary, bool last) {
  z_stream stream{};
  if (deflateInit2(&stream, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::bad_alloc();
  }
  struct End {
    z_stream* stream;
    ~End() { deflateEnd(stream); }
  } end{&stream};
  if (!dictionary.empty() && deflateSetDictionary(&stream, dictionary.data(),
                                                  static_cast<uInt>(dictionary.size())) != Z_OK) {
    throw std::logic_error("ZlibPieces: the dictionary was refused");
  }
  // Grown as it fills: pictures of text compress to a small part of their
  // bytes, and pages untouched are memory not taken.
  std::vector<uint8_t> out(input.size() / 8 + 4096);
  stream.next_in = const_cast<Bytef*>(input.data());
  stream.avail_in = static_cast<uInt>(input.size());
  const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
  for (;;) {
    stream.next_out = out.data() + stream.total_out;
    stream.avail_out = static_cast<uInt>(out.size() - stream.total_out);
    const int result = deflate(&stream, flush);
    // (Z_BUF_ERROR: no progress, which only room to write can undo.)
    if ((result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) ||
        (result == Z_BUF_ERROR && last && stream.avail_out != 0)) {
      throw std::logic_error("ZlibPieces: deflate failed");
    }
    // Done when the stream ended, or for a sync flush when room was left.
    if (result == Z_STREAM_END || (!last && stream.avail_in == 0 && stream.avail_out != 0)) break;
    out.resize(out.size() * 2);
  }
  out.resize(stream.total_out);
  const auto adler =
      static_cast<uint32_t>(input.empty() ? 1 : adler32_z(1, input.data(), input.size()));
  return {std::move(out), adler, input.size()};
}

ZlibPieces::ZlibPieces(int level, Output output)
    : level_(level),
      output_(std::move(output)),
      workers_(std::clamp<size_t>(std::thread::hardware_concurrency(), 1, kMostWorkers)) {
  piece_.reserve(kPieceBytes);
}

ZlibPieces::~ZlibPieces() {
  // Pieces still running are waited for (and their results dropped).
  for (auto& piece : running_) {
    if (piece.valid()) piece.wait();
  }
}

void ZlibPieces::Write(std::span<const uint8_t> bytes) {
  while (!bytes.empty()) {
    const size_t take = std::min(bytes.size(), kPieceBytes - piece_.size());
    piece_.insert(piece_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(take));
    bytes = bytes.subspan(take);
    if (piece_.size() == kPieceBytes) StartPiece(false);
  }
}

void ZlibPieces::Finish() {
  StartPiece(true);
  while (!running_.empty()) OutputOldest();
  const uint8_t trailer[4] = {static_cast<uint8_t>(adler_ >> 24),
                              static_cast<uint8_t>(adler_ >> 16), static_cast<uint8_t>(adler_ >> 8),
                              static_cast<uint8_t>(adler_)};
  output_(trailer);
}

void ZlibPieces::StartPiece(bool last) {
  if (running_.size() >= workers_) OutputOldest();
  std::vector<uint8_t> dictionary = dictionary_;
  // Every piece but the last is whole, longer than the window.
  const size_t keep = std::min(piece_.size(), kWindowBytes);
  dictionary_.assign(piece_.end() - static_cast<std::ptrdiff_t>(keep), piece_.end());
  running_.push_back(std::async(std::launch::async, [level = level_, input = std::move(piece_),
                                                     dictionary = std::move(dictionary), last] {
    return DeflatePiece(level, input, dictionary, last);
  }));
  piece_ = {};
  piece_.reserve(kPieceBytes);
}

void ZlibPieces::OutputOldest() {
  const Deflated piece = running_.front().get();
  running_.pop_front();
  adler_ = static_cast<uint32_t>(
      adler32_combine(adler_, piece.adler, static_cast<z_off_t>(piece.input_bytes)));
  if (!header_written_) {
    // Deflate with a 32 KB window; the level's class in FLEVEL; the check
    // bits make the two bytes a multiple of 31.
    const unsigned cmf = 0x78;
    const unsigned flevel = level_ < 2 ? 0 : level_ < 6 ? 1 : level_ == 6 ? 2 : 3;
    unsigned flg = flevel << 6;
    flg += 31 - (cmf * 256 + flg) % 31;
    const uint8_t header[2] = {static_cast<uint8_t>(cmf), static_cast<uint8_t>(flg)};
    output_(header);
    header_written_ = true;
  }
  output_(piece.bytes);
}

}  // namespace cellshow
