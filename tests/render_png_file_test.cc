// The PNG files cellshow render writes, taken apart chunk by chunk as the
// format lays them out: the signature, IHDR, PLTE for a palette, IDAT, IEND,
// every chunk's CRC; the IDAT chunks joined are one zlib stream that zlib's
// own inflate reads to the end, checksum and all, and it holds each row with
// its filter byte. Pictures of one piece, of many (the stream is deflated in
// pieces on several threads), and of a row count where a piece ends on a row.

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "authoring/base/byte_sink.h"
#include "authoring/render/png_writer.h"

namespace cellshow {
namespace {

uint32_t Get32(const std::vector<uint8_t>& bytes, size_t at) {
  return static_cast<uint32_t>(bytes[at]) << 24 | static_cast<uint32_t>(bytes[at + 1]) << 16 |
         static_cast<uint32_t>(bytes[at + 2]) << 8 | bytes[at + 3];
}

struct Chunk {
  std::string type;
  std::vector<uint8_t> data;
};

// The chunks after the signature; fails the test on a bad CRC or length.
std::vector<Chunk> Chunks(const std::vector<uint8_t>& file) {
  const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  EXPECT_TRUE(file.size() >= 8 && std::memcmp(file.data(), signature, 8) == 0);
  std::vector<Chunk> chunks;
  for (size_t at = 8; at < file.size();) {
    if (at + 12 > file.size()) {
      ADD_FAILURE() << "a chunk cut short at " << at;
      break;
    }
    const uint32_t length = Get32(file, at);
    if (at + 12 + length > file.size()) {
      ADD_FAILURE() << "a chunk longer than the file at " << at;
      break;
    }
    Chunk chunk{std::string(file.begin() + static_cast<std::ptrdiff_t>(at + 4),
                            file.begin() + static_cast<std::ptrdiff_t>(at + 8)),
                std::vector<uint8_t>(file.begin() + static_cast<std::ptrdiff_t>(at + 8),
                                     file.begin() + static_cast<std::ptrdiff_t>(at + 8 + length))};
    const uLong crc = crc32(0, file.data() + at + 4, 4 + length);
    EXPECT_EQ(Get32(file, at + 8 + length), static_cast<uint32_t>(crc)) << chunk.type << " CRC";
    chunks.push_back(std::move(chunk));
    at += 12 + length;
  }
  return chunks;
}

// The IDAT chunks joined, inflated; fails the test unless the stream ends
// with a good checksum exactly at the end of the data.
std::vector<uint8_t> Inflated(const std::vector<Chunk>& chunks) {
  std::vector<uint8_t> stream;
  for (const Chunk& chunk : chunks) {
    if (chunk.type == "IDAT") stream.insert(stream.end(), chunk.data.begin(), chunk.data.end());
  }
  std::vector<uint8_t> out;
  z_stream z{};
  EXPECT_EQ(inflateInit(&z), Z_OK);
  z.next_in = stream.data();
  z.avail_in = static_cast<uInt>(stream.size());
  int result = Z_OK;
  std::vector<uint8_t> buffer(1 << 16);
  while (result == Z_OK) {
    z.next_out = buffer.data();
    z.avail_out = static_cast<uInt>(buffer.size());
    result = inflate(&z, Z_NO_FLUSH);
    out.insert(out.end(), buffer.data(), buffer.data() + (buffer.size() - z.avail_out));
  }
  EXPECT_EQ(result, Z_STREAM_END) << (z.msg != nullptr ? z.msg : "");
  EXPECT_EQ(z.avail_in, 0u) << "bytes after the end of the stream";
  inflateEnd(&z);
  return out;
}

struct Case {
  const char* what;
  int width;
  int height;
  bool indexed;
};

TEST(PngFile, ChunksCrcsAndTheRowsInflatedBack) {
  const std::vector<Rgb> palette = {{0, 0, 0}, {170, 0, 0}, {85, 255, 255}};
  // In pieces of 128 KB: 20,000 rows of 361 bytes are 56 pieces; 500 RGB
  // rows of 2,161 bytes, 9; 16,384 rows of 15 bytes and a filter byte fill
  // two pieces exactly, and the last is empty.
  const Case cases[] = {
      {"one row of indices", 1, 1, true},
      {"a screen of indices", 720, 400, true},
      {"a tall picture of indices", 720, 20'000, true},
      {"RGB in many pieces", 720, 500, false},
      {"rows that fill a piece exactly", 30, 16'384, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemorySink sink;
    PngWriter png(sink, c.width, c.height, c.indexed ? palette : std::vector<Rgb>{});
    std::mt19937 random(7);
    std::vector<std::vector<uint8_t>> rows;
    for (int y = 0; y < c.height; ++y) {
      std::vector<uint8_t> row(png.RowBytes());
      // Runs of a few values, as text rows have, and some noise.
      for (size_t i = 0; i < row.size(); ++i) {
        const uint8_t value = static_cast<uint8_t>((i / 9 + static_cast<size_t>(y) / 16) % 3);
        row[i] = c.indexed ? static_cast<uint8_t>(value << 4 | value)
                           : static_cast<uint8_t>(random() % 4 == 0 ? random() : value * 80);
      }
      png.WriteRow(row);
      if (y < 2000 || y % 997 == 0) rows.push_back(std::move(row));
    }
    png.Finish();

    const std::vector<Chunk> chunks = Chunks(sink.bytes);
    ASSERT_GE(chunks.size(), 3u);
    EXPECT_EQ(chunks.front().type, "IHDR");
    ASSERT_EQ(chunks.front().data.size(), 13u);
    EXPECT_EQ(Get32(chunks.front().data, 0), static_cast<uint32_t>(c.width));
    EXPECT_EQ(Get32(chunks.front().data, 4), static_cast<uint32_t>(c.height));
    EXPECT_EQ(chunks.front().data[8], c.indexed ? 4 : 8);  // bit depth
    EXPECT_EQ(chunks.front().data[9], c.indexed ? 3 : 2);  // palette or RGB
    EXPECT_EQ(chunks[1].type, c.indexed ? "PLTE" : "IDAT");
    if (c.indexed) {
      EXPECT_EQ(chunks[1].data, (std::vector<uint8_t>{0, 0, 0, 170, 0, 0, 85, 255, 255}));
    }
    EXPECT_EQ(chunks.back().type, "IEND");
    EXPECT_TRUE(chunks.back().data.empty());

    const std::vector<uint8_t> raw = Inflated(chunks);
    const size_t stride = png.RowBytes() + 1;
    ASSERT_EQ(raw.size(), stride * static_cast<size_t>(c.height));
    size_t kept = 0;
    for (int y = 0; y < c.height; ++y) {
      if (!(y < 2000 || y % 997 == 0)) continue;
      const uint8_t* line = raw.data() + static_cast<size_t>(y) * stride;
      std::vector<uint8_t> row(line + 1, line + stride);
      if (line[0] == 1) {  // Sub: add back the byte of the pixel to the left
        for (size_t i = 3; i < row.size(); ++i) row[i] = static_cast<uint8_t>(row[i] + row[i - 3]);
      } else {
        ASSERT_EQ(line[0], 0) << "row " << y << ": filter " << int{line[0]};
      }
      ASSERT_EQ(row, rows[kept]) << "row " << y;
      ++kept;
    }
  }
}

}  // namespace
}  // namespace cellshow
