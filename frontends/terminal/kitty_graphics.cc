/*
 * Encodes one band in three steps: palette indices become four-byte RGBA pixels, zlib compresses
 * them, and their base64 text is cut into chunks, each a complete escape sequence. Nothing is kept
 * between bands. A band without area, or one that fails to compress, gives an empty string.
 */
#include "frontends/terminal/kitty_graphics.h"

#include <zlib.h>

#include <algorithm>
#include <new>
#include <vector>

#include "platform/base64.h"

namespace cellshow::terminal {
namespace {

std::vector<uint8_t> Rgba(const IndexedBand& band, const pixels::TextColours& colours) {
  std::vector<uint8_t> out;
  out.reserve(band.indices.size() * 4);
  for (const uint8_t index : band.indices) {
    // The mask keeps the lookup within sixteen colours, whatever an index's high bits hold.
    const Rgb& rgb = colours[index & 15];
    out.insert(out.end(), {rgb.red, rgb.green, rgb.blue, 0xFF});
  }
  return out;
}

std::vector<uint8_t> Compressed(const std::vector<uint8_t>& bytes) {
  // `size` goes in as the worst-case room, so the output cannot run short, and comes back as the
  // length written.
  uLongf size = compressBound(static_cast<uLong>(bytes.size()));
  std::vector<uint8_t> out(size);
  // Level 1: a band must be ready within a frame; the picture's long runs
  // compress well at any level.
  const int result = compress2(out.data(), &size, bytes.data(), static_cast<uLong>(bytes.size()), 1);
  if (result == Z_MEM_ERROR) throw std::bad_alloc();
  out.resize(result == Z_OK ? size : 0);
  return out;
}

}  // namespace

std::string KittyChunks(const std::string& keys, const std::string& payload) {
  std::string out;
  size_t at = 0;
  // Runs once even for an empty payload, giving one chunk with m=0. 10000 bytes go out as 4096,
  // 4096 and 1808.
  do {
    const size_t count = std::min(kKittyChunkBytes, payload.size() - at);
    const bool last = at + count >= payload.size();
    out += "\x1b_G";
    if (at == 0) {
      out += keys;
      out += ',';
    } else {
      out += "q=2,";
    }
    out += last ? "m=0;" : "m=1;";
    out.append(payload, at, count);
    out += "\x1b\\";
    at += count;
  } while (at < payload.size());
  return out;
}

std::string EncodeKittyBand(const IndexedBand& band, const pixels::TextColours& colours,
                            uint32_t image_id) {
  if (band.width <= 0 || band.height <= 0) return {};
  const std::vector<uint8_t> compressed = Compressed(Rgba(band, colours));
  if (compressed.empty()) return {};
  const std::string keys = "a=T,f=32,o=z,s=" + std::to_string(band.width) +
                           ",v=" + std::to_string(band.height) + ",i=" + std::to_string(image_id) +
                           ",C=1,q=2";
  return KittyChunks(keys, Base64(compressed));
}

}  // namespace cellshow::terminal
