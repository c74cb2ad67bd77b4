/*
 * Converts between raw record bytes and values: counted strings, little-endian integers and whole
 * items embedded in the configuration.
 */
#include "presentation/records.h"

#include <algorithm>

namespace cellshow {

// A length byte of 200 with capacity 40 gives 40 characters. The view points into the record and
// must not outlive it.
std::string_view CountedText(const uint8_t* at, int capacity) {
  const int length = std::min<int>(at[0], capacity);
  return {reinterpret_cast<const char*>(at + 1), static_cast<size_t>(length)};
}

// The field is cleared before the copy, so text must not point into it.
void SetCountedText(uint8_t* at, int capacity, std::string_view text) {
  const size_t length = std::min<size_t>(text.size(), static_cast<size_t>(capacity));
  at[0] = static_cast<uint8_t>(length);
  std::fill_n(at + 1, capacity, uint8_t{0});
  std::copy_n(text.begin(), length, at + 1);
}

// Bytes 10h 27h 00h 00h give 10000. Unsigned shifts keep a high top byte from overflowing int.
int32_t ReadInt32(const uint8_t* at) {
  const uint32_t value = uint32_t{at[0]} | uint32_t{at[1]} << 8 | uint32_t{at[2]} << 16 |
                         uint32_t{at[3]} << 24;
  return static_cast<int32_t>(value);
}

void WriteInt32(uint8_t* at, int32_t value) {
  const auto bits = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(bits >> (8 * i));
}

ItemRecord ConfigRecord::ItemAt(int offset) const {
  ItemRecord item;
  std::copy_n(bytes.begin() + offset, kItemRecordBytes, item.bytes.begin());
  return item;
}

void ConfigRecord::SetItemAt(int offset, const ItemRecord& item) {
  std::copy(item.bytes.begin(), item.bytes.end(), bytes.begin() + offset);
}

}  // namespace cellshow
