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
  // Where each field starts; its width follows from its type: 4 for a range
  // end, kLabelCapacity + 1 for a label or title, 1 for the rest.
  struct Offsets {
    static constexpr int kPageStart = 0;
    static constexpr int kPageEnd = 4;
    static constexpr int kLabelSelected = 8;
    static constexpr int kLabelNormal = 49;
    static constexpr int kTitle1 = 90;
    static constexpr int kTitle2 = 131;
    static constexpr int kFadeOnClose = 172;
    static constexpr int kScrollIn = 173;
    static constexpr int kFramed = 174;
    static constexpr int kReserved = 175;
    static constexpr int kAction = 176;
    static constexpr int kLabelCol = 177;
    static constexpr int kLabelRow = 178;
  };

  std::array<uint8_t, kItemRecordBytes> bytes{};

  int32_t PageStart() const { return ReadInt32(&bytes[Offsets::kPageStart]); }
  int32_t PageEnd() const { return ReadInt32(&bytes[Offsets::kPageEnd]); }
  // For an OpenMenu item, the first byte of PageStart names the menu to open.
  uint8_t TargetMenu() const { return bytes[Offsets::kPageStart]; }
  std::string_view LabelSelected() const { return Text(Offsets::kLabelSelected); }
  std::string_view LabelNormal() const { return Text(Offsets::kLabelNormal); }
  std::string_view Title1() const { return Text(Offsets::kTitle1); }
  std::string_view Title2() const { return Text(Offsets::kTitle2); }
  uint8_t FadeOnClose() const { return bytes[Offsets::kFadeOnClose]; }
  uint8_t ScrollIn() const { return bytes[Offsets::kScrollIn]; }
  uint8_t Framed() const { return bytes[Offsets::kFramed]; }
  uint8_t Action() const { return bytes[Offsets::kAction]; }
  uint8_t LabelCol() const { return bytes[Offsets::kLabelCol]; }
  uint8_t LabelRow() const { return bytes[Offsets::kLabelRow]; }

  void SetPageStart(int32_t v) { WriteInt32(&bytes[Offsets::kPageStart], v); }
  void SetPageEnd(int32_t v) { WriteInt32(&bytes[Offsets::kPageEnd], v); }
  void SetTargetMenu(uint8_t v) { bytes[Offsets::kPageStart] = v; }
  void SetLabelSelected(std::string_view t) { SetText(Offsets::kLabelSelected, t); }
  void SetLabelNormal(std::string_view t) { SetText(Offsets::kLabelNormal, t); }
  void SetTitle1(std::string_view t) { SetText(Offsets::kTitle1, t); }
  void SetTitle2(std::string_view t) { SetText(Offsets::kTitle2, t); }
  void SetFadeOnClose(uint8_t v) { bytes[Offsets::kFadeOnClose] = v; }
  void SetScrollIn(uint8_t v) { bytes[Offsets::kScrollIn] = v; }
  void SetFramed(uint8_t v) { bytes[Offsets::kFramed] = v; }
  void SetAction(ItemAction a) { bytes[Offsets::kAction] = static_cast<uint8_t>(a); }
  void SetAction(uint8_t v) { bytes[Offsets::kAction] = v; }
  void SetLabelCol(uint8_t v) { bytes[Offsets::kLabelCol] = v; }
  void SetLabelRow(uint8_t v) { bytes[Offsets::kLabelRow] = v; }

 private:
  std::string_view Text(int offset) const { return CountedText(&bytes[offset], kLabelCapacity); }
  void SetText(int offset, std::string_view t) {
    SetCountedText(&bytes[offset], kLabelCapacity, t);
  }
};

struct MenuRecord {
  struct Offsets {
    static constexpr int kNumber = 0;
    static constexpr int kParent = 1;
    static constexpr int kItemCount = 2;
    static constexpr int kBackStart = 3;
    static constexpr int kBackEnd = 7;
    static constexpr int kFadeOnSelect = 11;
    // 255 slots of 4 bytes; their bytes are never interpreted.
    static constexpr int kItems = 12;
  };

  std::array<uint8_t, kMenuRecordBytes> bytes{};

  uint8_t Number() const { return bytes[Offsets::kNumber]; }
  uint8_t Parent() const { return bytes[Offsets::kParent]; }
  uint8_t ItemCount() const { return bytes[Offsets::kItemCount]; }
  int32_t BackStart() const { return ReadInt32(&bytes[Offsets::kBackStart]); }
  int32_t BackEnd() const { return ReadInt32(&bytes[Offsets::kBackEnd]); }
  uint8_t FadeOnSelect() const { return bytes[Offsets::kFadeOnSelect]; }

  void SetNumber(uint8_t v) { bytes[Offsets::kNumber] = v; }
  void SetParent(uint8_t v) { bytes[Offsets::kParent] = v; }
  void SetItemCount(uint8_t v) { bytes[Offsets::kItemCount] = v; }
  void SetBackStart(int32_t v) { WriteInt32(&bytes[Offsets::kBackStart], v); }
  void SetBackEnd(int32_t v) { WriteInt32(&bytes[Offsets::kBackEnd], v); }
  void SetFadeOnSelect(uint8_t v) { bytes[Offsets::kFadeOnSelect] = v; }
};

struct ConfigRecord {
  // Offsets in the record; the record itself starts at kConfigOffset of the
  // data file.
  struct Offsets {
    static constexpr int kIdleRelease = 0;
    static constexpr int kBrightBack = 1;
    static constexpr int kWrapAround = 2;
    static constexpr int kCursorVisible = 3;
    static constexpr int kFadeDelay = 4;
    static constexpr int kScrollDelay = 5;
    static constexpr int kReserved = 6;  // 82 bytes, never interpreted
    static constexpr int kIntroScreen = 88;
    static constexpr int kClosingScreen = 267;
    static constexpr int kFrameStart = 446;
    static constexpr int kFrameEnd = 450;
    static constexpr int kWindowTop = 454;
    static constexpr int kTitle1Col = 455;
    static constexpr int kTitle1Row = 456;
    static constexpr int kTitle2Col = 457;
    static constexpr int kTitle2Row = 458;
    static constexpr int kBarCol = 459;
    static constexpr int kBarRow = 460;
    static constexpr int kBarLength = 461;
    static constexpr int kBarFilled = 462;
    static constexpr int kBarEmpty = 473;
    static constexpr int kMenuCount = 484;
  };

  std::array<uint8_t, kConfigRecordBytes> bytes{};

  uint8_t IdleRelease() const { return bytes[Offsets::kIdleRelease]; }
  uint8_t BrightBack() const { return bytes[Offsets::kBrightBack]; }
  uint8_t WrapAround() const { return bytes[Offsets::kWrapAround]; }
  uint8_t CursorVisible() const { return bytes[Offsets::kCursorVisible]; }
  uint8_t FadeDelay() const { return bytes[Offsets::kFadeDelay]; }
  uint8_t ScrollDelay() const { return bytes[Offsets::kScrollDelay]; }
  ItemRecord IntroScreen() const { return ItemAt(Offsets::kIntroScreen); }
  ItemRecord ClosingScreen() const { return ItemAt(Offsets::kClosingScreen); }
  int32_t FrameStart() const { return ReadInt32(&bytes[Offsets::kFrameStart]); }
  int32_t FrameEnd() const { return ReadInt32(&bytes[Offsets::kFrameEnd]); }
  uint8_t WindowTop() const { return bytes[Offsets::kWindowTop]; }
  uint8_t Title1Col() const { return bytes[Offsets::kTitle1Col]; }
  uint8_t Title1Row() const { return bytes[Offsets::kTitle1Row]; }
  uint8_t Title2Col() const { return bytes[Offsets::kTitle2Col]; }
  uint8_t Title2Row() const { return bytes[Offsets::kTitle2Row]; }
  uint8_t BarCol() const { return bytes[Offsets::kBarCol]; }
  uint8_t BarRow() const { return bytes[Offsets::kBarRow]; }
  uint8_t BarLength() const { return bytes[Offsets::kBarLength]; }
  std::string_view BarFilled() const { return Piece(Offsets::kBarFilled); }
  std::string_view BarEmpty() const { return Piece(Offsets::kBarEmpty); }
  uint8_t MenuCount() const { return bytes[Offsets::kMenuCount]; }

  // The four settings that toggle items flip in memory.
  void SetIdleRelease(uint8_t v) { bytes[Offsets::kIdleRelease] = v; }
  void SetBrightBack(uint8_t v) { bytes[Offsets::kBrightBack] = v; }
  void SetWrapAround(uint8_t v) { bytes[Offsets::kWrapAround] = v; }
  void SetCursorVisible(uint8_t v) { bytes[Offsets::kCursorVisible] = v; }

  // The rest, for the tools that write data files.
  void SetFadeDelay(uint8_t v) { bytes[Offsets::kFadeDelay] = v; }
  void SetScrollDelay(uint8_t v) { bytes[Offsets::kScrollDelay] = v; }
  void SetIntroScreen(const ItemRecord& item) { SetItemAt(Offsets::kIntroScreen, item); }
  void SetClosingScreen(const ItemRecord& item) { SetItemAt(Offsets::kClosingScreen, item); }
  void SetFrameStart(int32_t v) { WriteInt32(&bytes[Offsets::kFrameStart], v); }
  void SetFrameEnd(int32_t v) { WriteInt32(&bytes[Offsets::kFrameEnd], v); }
  void SetWindowTop(uint8_t v) { bytes[Offsets::kWindowTop] = v; }
  void SetTitle1Pos(uint8_t col, uint8_t row) {
    SetPosition(Offsets::kTitle1Col, Offsets::kTitle1Row, col, row);
  }
  void SetTitle2Pos(uint8_t col, uint8_t row) {
    SetPosition(Offsets::kTitle2Col, Offsets::kTitle2Row, col, row);
  }
  void SetBarPos(uint8_t col, uint8_t row) {
    SetPosition(Offsets::kBarCol, Offsets::kBarRow, col, row);
  }
  void SetBarLength(uint8_t v) { bytes[Offsets::kBarLength] = v; }
  void SetBarFilled(std::string_view t) {
    SetCountedText(&bytes[Offsets::kBarFilled], kBarPieceCapacity, t);
  }
  void SetBarEmpty(std::string_view t) {
    SetCountedText(&bytes[Offsets::kBarEmpty], kBarPieceCapacity, t);
  }
  void SetMenuCount(uint8_t v) { bytes[Offsets::kMenuCount] = v; }

 private:
  ItemRecord ItemAt(int offset) const;
  void SetItemAt(int offset, const ItemRecord& item);
  std::string_view Piece(int offset) const {
    return CountedText(&bytes[offset], kBarPieceCapacity);
  }
  void SetPosition(int col_offset, int row_offset, uint8_t col, uint8_t row) {
    bytes[col_offset] = col;
    bytes[row_offset] = row;
  }
};

// Flipping a flag stores 0 for any value that was on, and 1 for off.
inline uint8_t Flipped(uint8_t flag) { return flag != 0 ? 0 : 1; }

}  // namespace cellshow
