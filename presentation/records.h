#pragma once
// The records of a presentation data file, kept in their byte layout: each is
// read straight from the file into a fixed-size byte array, and the accessors,
// named after the fields, decode the little-endian values.
//
// Data file:     0 reserved | 1 ConfigRecord (485) | 486 menu sequence: each
//                MenuRecord (1032) followed at once by its ItemRecords (179)
//                | pictures anywhere, addressed by [start, end) byte ranges.
// CountedString: a length byte, then `capacity` character bytes. A length
//                above the capacity counts as the capacity.

#include <array>
#include <cstdint>
#include <string_view>

namespace cellshow {

inline constexpr int kConfigRecordBytes = 485;
inline constexpr int kMenuRecordBytes = 1032;
inline constexpr int kItemRecordBytes = 179;
inline constexpr int kNameTrailerBytes = 21;
inline constexpr int kConfigOffset = 1;
inline constexpr int kMenuSequenceOffset = 486;
inline constexpr int kLabelCapacity = 40;
inline constexpr int kBarPieceCapacity = 10;
inline constexpr int kFileNameCapacity = 20;

// The text of a counted string at `at`, its length clamped to the capacity.
std::string_view CountedText(const uint8_t* at, int capacity);

// Stores text (cut at the capacity) and its length; clears the bytes after it.
void SetCountedText(uint8_t* at, int capacity, std::string_view text);

int32_t ReadInt32(const uint8_t* at);
void WriteInt32(uint8_t* at, int32_t value);

enum class ItemAction : uint8_t {
  kShowPage = 0,
  kOpenMenu = 1,
  kParentMenu = 2,
  kQuit = 3,
  kToggleWrap = 4,
  kToggleIdle = 5,
  kToggleBrightBack = 6,
  kToggleCursor = 7,
};

struct ItemRecord {
  std::array<uint8_t, kItemRecordBytes> bytes{};

  int32_t PageStart() const { return ReadInt32(&bytes[0]); }
  int32_t PageEnd() const { return ReadInt32(&bytes[4]); }
  // For an OpenMenu item, the first byte of PageStart names the menu to open.
  uint8_t TargetMenu() const { return bytes[0]; }
  std::string_view LabelSelected() const { return CountedText(&bytes[8], kLabelCapacity); }
  std::string_view LabelNormal() const { return CountedText(&bytes[49], kLabelCapacity); }
  std::string_view Title1() const { return CountedText(&bytes[90], kLabelCapacity); }
  std::string_view Title2() const { return CountedText(&bytes[131], kLabelCapacity); }
  uint8_t FadeOnClose() const { return bytes[172]; }
  uint8_t ScrollIn() const { return bytes[173]; }
  uint8_t Framed() const { return bytes[174]; }
  uint8_t Action() const { return bytes[176]; }
  uint8_t LabelCol() const { return bytes[177]; }
  uint8_t LabelRow() const { return bytes[178]; }

  void SetPageStart(int32_t v) { WriteInt32(&bytes[0], v); }
  void SetPageEnd(int32_t v) { WriteInt32(&bytes[4], v); }
  void SetTargetMenu(uint8_t v) { bytes[0] = v; }
  void SetLabelSelected(std::string_view t) { SetCountedText(&bytes[8], kLabelCapacity, t); }
  void SetLabelNormal(std::string_view t) { SetCountedText(&bytes[49], kLabelCapacity, t); }
  void SetTitle1(std::string_view t) { SetCountedText(&bytes[90], kLabelCapacity, t); }
  void SetTitle2(std::string_view t) { SetCountedText(&bytes[131], kLabelCapacity, t); }
  void SetFadeOnClose(uint8_t v) { bytes[172] = v; }
  void SetScrollIn(uint8_t v) { bytes[173] = v; }
  void SetFramed(uint8_t v) { bytes[174] = v; }
  void SetAction(ItemAction a) { bytes[176] = static_cast<uint8_t>(a); }
  void SetAction(uint8_t v) { bytes[176] = v; }
  void SetLabelCol(uint8_t v) { bytes[177] = v; }
  void SetLabelRow(uint8_t v) { bytes[178] = v; }
};

struct MenuRecord {
  std::array<uint8_t, kMenuRecordBytes> bytes{};

  uint8_t Number() const { return bytes[0]; }
  uint8_t Parent() const { return bytes[1]; }
  uint8_t ItemCount() const { return bytes[2]; }
  int32_t BackStart() const { return ReadInt32(&bytes[3]); }
  int32_t BackEnd() const { return ReadInt32(&bytes[7]); }
  uint8_t FadeOnSelect() const { return bytes[11]; }

  void SetNumber(uint8_t v) { bytes[0] = v; }
  void SetParent(uint8_t v) { bytes[1] = v; }
  void SetItemCount(uint8_t v) { bytes[2] = v; }
  void SetBackStart(int32_t v) { WriteInt32(&bytes[3], v); }
  void SetBackEnd(int32_t v) { WriteInt32(&bytes[7], v); }
  void SetFadeOnSelect(uint8_t v) { bytes[11] = v; }
};

struct ConfigRecord {
  std::array<uint8_t, kConfigRecordBytes> bytes{};

  uint8_t IdleRelease() const { return bytes[0]; }
  uint8_t BrightBack() const { return bytes[1]; }
  uint8_t WrapAround() const { return bytes[2]; }
  uint8_t CursorVisible() const { return bytes[3]; }
  uint8_t FadeDelay() const { return bytes[4]; }
  uint8_t ScrollDelay() const { return bytes[5]; }
  ItemRecord IntroScreen() const { return ItemAt(88); }
  ItemRecord ClosingScreen() const { return ItemAt(267); }
  int32_t FrameStart() const { return ReadInt32(&bytes[446]); }
  int32_t FrameEnd() const { return ReadInt32(&bytes[450]); }
  uint8_t WindowTop() const { return bytes[454]; }
  uint8_t Title1Col() const { return bytes[455]; }
  uint8_t Title1Row() const { return bytes[456]; }
  uint8_t Title2Col() const { return bytes[457]; }
  uint8_t Title2Row() const { return bytes[458]; }
  uint8_t BarCol() const { return bytes[459]; }
  uint8_t BarRow() const { return bytes[460]; }
  uint8_t BarLength() const { return bytes[461]; }
  std::string_view BarFilled() const { return CountedText(&bytes[462], kBarPieceCapacity); }
  std::string_view BarEmpty() const { return CountedText(&bytes[473], kBarPieceCapacity); }
  uint8_t MenuCount() const { return bytes[484]; }

  // The four settings that toggle items flip in memory.
  void SetIdleRelease(uint8_t v) { bytes[0] = v; }
  void SetBrightBack(uint8_t v) { bytes[1] = v; }
  void SetWrapAround(uint8_t v) { bytes[2] = v; }
  void SetCursorVisible(uint8_t v) { bytes[3] = v; }

  // The rest, for the tools that write data files.
  void SetFadeDelay(uint8_t v) { bytes[4] = v; }
  void SetScrollDelay(uint8_t v) { bytes[5] = v; }
  void SetIntroScreen(const ItemRecord& item) { SetItemAt(88, item); }
  void SetClosingScreen(const ItemRecord& item) { SetItemAt(267, item); }
  void SetFrameStart(int32_t v) { WriteInt32(&bytes[446], v); }
  void SetFrameEnd(int32_t v) { WriteInt32(&bytes[450], v); }
  void SetWindowTop(uint8_t v) { bytes[454] = v; }
  void SetTitle1Pos(uint8_t col, uint8_t row) { bytes[455] = col; bytes[456] = row; }
  void SetTitle2Pos(uint8_t col, uint8_t row) { bytes[457] = col; bytes[458] = row; }
  void SetBarPos(uint8_t col, uint8_t row) { bytes[459] = col; bytes[460] = row; }
  void SetBarLength(uint8_t v) { bytes[461] = v; }
  void SetBarFilled(std::string_view t) { SetCountedText(&bytes[462], kBarPieceCapacity, t); }
  void SetBarEmpty(std::string_view t) { SetCountedText(&bytes[473], kBarPieceCapacity, t); }
  void SetMenuCount(uint8_t v) { bytes[484] = v; }

 private:
  ItemRecord ItemAt(int offset) const;
  void SetItemAt(int offset, const ItemRecord& item);
};

// Flipping a flag stores 0 for any value that was on, and 1 for off.
inline uint8_t Flipped(uint8_t flag) { return flag != 0 ? 0 : 1; }

}  // namespace cellshow
