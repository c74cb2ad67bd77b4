// The terminal key decoder on any byte stream, cut into reads at any points
// and with any silences between them: it never fails, never lets a lone 0
// through (every 0 comes with its scan code), and never holds a sequence
// forever.

#include "fuzz/targets/targets.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "frontends/terminal/key_decoder.h"

namespace {

void CheckPairs(const cellshow::terminal::DecodedKeys& keys) {
  for (size_t i = 0; i < keys.bytes.size(); ++i) {
    if (keys.bytes[i] == 0) {
      if (i + 1 >= keys.bytes.size()) std::abort();
      ++i;  // the scan code, whatever its value
    }
  }
}

}  // namespace

namespace cellshow::fuzz {

void KeyDecoderTarget(const uint8_t* data, size_t size) {
  cellshow::terminal::KeyDecoder decoder;
  uint64_t now_us = 0;
  size_t i = 0;
  // Each read: one control byte (length in its low 5 bits, a silence in its
  // top 3), then that many input bytes.
  while (i < size) {
    const uint8_t control = data[i++];
    const size_t length = std::min<size_t>(control & 0x1F, size - i);
    now_us += (control >> 5) * 12'000u;
    cellshow::terminal::DecodedKeys keys;
    decoder.Feed(std::span<const uint8_t>(data + i, length), now_us, keys);
    CheckPairs(keys);
    i += length;
  }
  cellshow::terminal::DecodedKeys rest;
  now_us += 1'000'000;
  decoder.Expire(now_us, rest);
  CheckPairs(rest);
  if (decoder.DeadlineUs().has_value()) std::abort();
}

}  // namespace cellshow::fuzz
