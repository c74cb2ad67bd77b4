#pragma once
// The bodies of the fuzz targets. Each takes any bytes and aborts only on a
// broken invariant; the sanitizers catch everything else. The fuzzers call
// them, and so does the regression test, with every reproducer kept in
// fuzz/regressions/<target>/.

#include <cstddef>
#include <cstdint>

namespace cellshow::fuzz {

void PlayerRunTarget(const uint8_t* data, size_t size);
void CodedWriterTarget(const uint8_t* data, size_t size);
void KeyDecoderTarget(const uint8_t* data, size_t size);
void AnsiPictureTarget(const uint8_t* data, size_t size);
void TextPictureTarget(const uint8_t* data, size_t size);
void BinPictureTarget(const uint8_t* data, size_t size);
void CheckTarget(const uint8_t* data, size_t size);
void ManifestTarget(const uint8_t* data, size_t size);
void RenderTarget(const uint8_t* data, size_t size);
void XBinPictureTarget(const uint8_t* data, size_t size);
void ArtworxPictureTarget(const uint8_t* data, size_t size);
void IceDrawPictureTarget(const uint8_t* data, size_t size);
void PcBoardPictureTarget(const uint8_t* data, size_t size);
void TundraPictureTarget(const uint8_t* data, size_t size);
void AvatarPictureTarget(const uint8_t* data, size_t size);

}  // namespace cellshow::fuzz
