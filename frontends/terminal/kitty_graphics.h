#pragma once
// A band of the picture in the kitty graphics protocol: its RGBA pixels
// (f=32), compressed with zlib (o=z), in base64 chunks of at most 4096 bytes
// (m=1 on every chunk but the last), put at the cursor (a=T) without moving
// it (C=1) and without an answer (q=2). Each band has its image number
// (i=): sent again, the band's image is replaced, and only it.

#include <cstdint>
#include <string>

#include "frontends/terminal/indexed_band.h"
#include "pixels/text_cells.h"

namespace cellshow::terminal {

inline constexpr size_t kKittyChunkBytes = 4096;

// The APC sequences that put `band` at the cursor as image `image_id`.
// Empty for an empty band.
std::string EncodeKittyBand(const IndexedBand& band, const pixels::TextColours& colours,
                            uint32_t image_id);

// `payload` (base64) in chunks: the first with `keys`, then m=1 on all but
// the last.
std::string KittyChunks(const std::string& keys, const std::string& payload);

// Every image this front end put up, taken down (with their data).
inline constexpr const char* kKittyDeleteAll = "\x1b_Ga=d,d=A,q=2\x1b\\";

}  // namespace cellshow::terminal
