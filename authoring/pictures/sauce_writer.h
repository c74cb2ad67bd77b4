#pragma once
// The SAUCE record written after art (see sauce.h for the reading side):
// "SAUCE00", title, author, group, the date, the size of the art, its type,
// width and height, the flags and the font name.

#include <array>
#include <cstdint>
#include <string>

#include "authoring/pictures/sauce.h"

namespace cellshow {

struct SauceFields {
  SauceRecord record;  // data_type, file_type, width, height, flags, font
  std::string title;   // at most 35 characters are kept
  std::string author;  // 20
  std::string group;   // 20
  std::string date;    // "CCYYMMDD"
  uint32_t file_size = 0;  // the bytes before the end-of-file byte
};

// SAUCE flags for character art: bit 0 iCE colours; bits 1-2 letter
// spacing (01 8 pixels, 10 9 pixels).
inline constexpr uint8_t kSauceIceColours = 0x01;
inline constexpr uint8_t kSauceEightPixelFont = 0x02;
inline constexpr uint8_t kSauceNinePixelFont = 0x04;

std::array<uint8_t, kSauceBytes> EncodeSauce(const SauceFields& fields);

// Today's date in the local time zone, as SAUCE writes it.
std::string SauceDateToday();

}  // namespace cellshow
