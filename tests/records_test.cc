// Every field of the three records at the offset and with the width the file
// format gives it, written and read byte by byte without the accessors: a
// fixture built through the accessors alone passes whatever offsets they use.

#include "presentation/records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace cellshow {
namespace {

enum class Kind { kByte, kInt32, kText };

// One field: where the format puts it, and how the record reads and writes
// it. A text field's width is its capacity plus the length byte.
template <typename Record>
struct Field {
  const char* name;
  int offset;
  int width;
  Kind kind;
  std::function<int64_t(const Record&)> get_number = {};
  std::function<void(Record&, int64_t)> set_number = {};
  std::function<std::string_view(const Record&)> get_text = {};
  std::function<void(Record&, std::string_view)> set_text = {};
};

template <typename Record>
Field<Record> Byte(const char* name, int offset, uint8_t (Record::*get)() const,
                   void (Record::*set)(uint8_t) = nullptr) {
  Field<Record> f{name, offset, 1, Kind::kByte};
  f.get_number = [get](const Record& r) { return (r.*get)(); };
  if (set != nullptr)
    f.set_number = [set](Record& r, int64_t v) { (r.*set)(static_cast<uint8_t>(v)); };
  return f;
}

template <typename Record>
Field<Record> Int32(const char* name, int offset, int32_t (Record::*get)() const,
                    void (Record::*set)(int32_t)) {
  Field<Record> f{name, offset, 4, Kind::kInt32};
  f.get_number = [get](const Record& r) { return (r.*get)(); };
  f.set_number = [set](Record& r, int64_t v) { (r.*set)(static_cast<int32_t>(v)); };
  return f;
}

template <typename Record>
Field<Record> Text(const char* name, int offset, int capacity,
                   std::string_view (Record::*get)() const, void (Record::*set)(std::string_view)) {
  Field<Record> f{name, offset, capacity + 1, Kind::kText};
  f.get_text = [get](const Record& r) { return (r.*get)(); };
  f.set_text = [set](Record& r, std::string_view t) { (r.*set)(t); };
  return f;
}

// The record tables of the file format, offsets within each record.
std::vector<Field<ItemRecord>> ItemFields() {
  using R = ItemRecord;
  return {
      Int32<R>("PageStart", 0, &R::PageStart, &R::SetPageStart),
      Int32<R>("PageEnd", 4, &R::PageEnd, &R::SetPageEnd),
      Text<R>("LabelSelected", 8, 40, &R::LabelSelected, &R::SetLabelSelected),
      Text<R>("LabelNormal", 49, 40, &R::LabelNormal, &R::SetLabelNormal),
      Text<R>("Title1", 90, 40, &R::Title1, &R::SetTitle1),
      Text<R>("Title2", 131, 40, &R::Title2, &R::SetTitle2),
      Byte<R>("FadeOnClose", 172, &R::FadeOnClose, &R::SetFadeOnClose),
      Byte<R>("ScrollIn", 173, &R::ScrollIn, &R::SetScrollIn),
      Byte<R>("Framed", 174, &R::Framed, &R::SetFramed),
      Field<R>{"reserved", 175, 1, Kind::kByte},
      Byte<R>("Action", 176, &R::Action, static_cast<void (R::*)(uint8_t)>(&R::SetAction)),
      Byte<R>("LabelCol", 177, &R::LabelCol, &R::SetLabelCol),
      Byte<R>("LabelRow", 178, &R::LabelRow, &R::SetLabelRow),
  };
}

std::vector<Field<MenuRecord>> MenuFields() {
  using R = MenuRecord;
  return {
      Byte<R>("Number", 0, &R::Number, &R::SetNumber),
      Byte<R>("Parent", 1, &R::Parent, &R::SetParent),
      Byte<R>("ItemCount", 2, &R::ItemCount, &R::SetItemCount),
      Int32<R>("BackStart", 3, &R::BackStart, &R::SetBackStart),
      Int32<R>("BackEnd", 7, &R::BackEnd, &R::SetBackEnd),
      Byte<R>("FadeOnSelect", 11, &R::FadeOnSelect, &R::SetFadeOnSelect),
      Field<R>{"Items", 12, 1020, Kind::kByte},
  };
}

// A column or row of a position the record sets in pairs: `first` says which
// of the two this field is.
Field<ConfigRecord> Position(const char* name, int offset, uint8_t (ConfigRecord::*get)() const,
                             void (ConfigRecord::*set)(uint8_t, uint8_t), bool first) {
  Field<ConfigRecord> f = Byte<ConfigRecord>(name, offset, get);
  f.set_number = [set, first](ConfigRecord& r, int64_t v) {
    const auto byte = static_cast<uint8_t>(v);
    first ? (r.*set)(byte, 0) : (r.*set)(0, byte);
  };
  return f;
}

std::vector<Field<ConfigRecord>> ConfigFields() {
  using R = ConfigRecord;
  return {
      Byte<R>("IdleRelease", 0, &R::IdleRelease, &R::SetIdleRelease),
      Byte<R>("BrightBack", 1, &R::BrightBack, &R::SetBrightBack),
      Byte<R>("WrapAround", 2, &R::WrapAround, &R::SetWrapAround),
      Byte<R>("CursorVisible", 3, &R::CursorVisible, &R::SetCursorVisible),
      Byte<R>("FadeDelay", 4, &R::FadeDelay, &R::SetFadeDelay),
      Byte<R>("ScrollDelay", 5, &R::ScrollDelay, &R::SetScrollDelay),
      Field<R>{"reserved", 6, 82, Kind::kByte},
      Field<R>{"IntroScreen", 88, 179, Kind::kByte},
      Field<R>{"ClosingScreen", 267, 179, Kind::kByte},
      Int32<R>("FrameStart", 446, &R::FrameStart, &R::SetFrameStart),
      Int32<R>("FrameEnd", 450, &R::FrameEnd, &R::SetFrameEnd),
      Byte<R>("WindowTop", 454, &R::WindowTop, &R::SetWindowTop),
      Position("Title1Col", 455, &R::Title1Col, &R::SetTitle1Pos, true),
      Position("Title1Row", 456, &R::Title1Row, &R::SetTitle1Pos, false),
      Position("Title2Col", 457, &R::Title2Col, &R::SetTitle2Pos, true),
      Position("Title2Row", 458, &R::Title2Row, &R::SetTitle2Pos, false),
      Position("BarCol", 459, &R::BarCol, &R::SetBarPos, true),
      Position("BarRow", 460, &R::BarRow, &R::SetBarPos, false),
      Byte<R>("BarLength", 461, &R::BarLength, &R::SetBarLength),
      Text<R>("BarFilled", 462, 10, &R::BarFilled, &R::SetBarFilled),
      Text<R>("BarEmpty", 473, 10, &R::BarEmpty, &R::SetBarEmpty),
      Byte<R>("MenuCount", 484, &R::MenuCount, &R::SetMenuCount),
  };
}

// The value a field of that width holds when its bytes are 1, 2, 3, 4 (a
// distinct byte each, so that a shifted or swapped offset cannot match).
int64_t Pattern(Kind kind) { return kind == Kind::kInt32 ? 0x04030201 : 0xA7; }

template <typename Record>
void CheckFields(const std::vector<Field<Record>>& fields, size_t record_bytes) {
  // The table itself: the fields cover the record exactly, in order.
  int next = 0;
  for (const auto& f : fields) {
    EXPECT_EQ(f.offset, next) << f.name;
    next = f.offset + f.width;
  }
  EXPECT_EQ(next, static_cast<int>(record_bytes));

  for (const auto& f : fields) {
    SCOPED_TRACE(f.name);
    const auto span = [&](const Record& r) {
      return std::vector<uint8_t>(r.bytes.begin() + f.offset, r.bytes.begin() + f.offset + f.width);
    };
    // Read: the bytes put at the field's offset are what its getter gives.
    Record written;
    std::vector<uint8_t> expected(static_cast<size_t>(f.width), 0);
    if (f.kind == Kind::kText) {
      const std::string text = "ab|c";
      written.bytes[f.offset] = static_cast<uint8_t>(text.size());
      std::copy(text.begin(), text.end(), written.bytes.begin() + f.offset + 1);
      if (f.get_text) {
        EXPECT_EQ(f.get_text(written), text);
      }
    } else if (f.get_number) {
      const int64_t value = Pattern(f.kind);
      for (int i = 0; i < f.width; ++i) {
        written.bytes[f.offset + i] = static_cast<uint8_t>(value >> (8 * i));
      }
      EXPECT_EQ(f.get_number(written), value);
    }
    // Write: the setter changes the field's bytes and no others.
    if (!f.set_number && !f.set_text) continue;
    Record set;
    if (f.kind == Kind::kText) {
      f.set_text(set, "ab|c");
      expected = {4, 'a', 'b', '|', 'c'};
      expected.resize(static_cast<size_t>(f.width), 0);
    } else {
      const int64_t value = Pattern(f.kind);
      f.set_number(set, value);
      for (int i = 0; i < f.width; ++i) expected[i] = static_cast<uint8_t>(value >> (8 * i));
    }
    EXPECT_EQ(span(set), expected);
    for (size_t i = 0; i < record_bytes; ++i) {
      if (static_cast<int>(i) < f.offset || static_cast<int>(i) >= f.offset + f.width) {
        ASSERT_EQ(set.bytes[i], 0) << "byte " << i << " changed";
      }
    }
    // Rewrite: a text longer than the field is cut to it, and a shorter one
    // written over it leaves none of the longer one's bytes behind.
    if (f.kind != Kind::kText) continue;
    Record rewritten;
    const int capacity = f.width - 1;
    const std::string longer(static_cast<size_t>(capacity) + 3, 'Z');
    f.set_text(rewritten, longer);
    EXPECT_EQ(f.get_text(rewritten), longer.substr(0, static_cast<size_t>(capacity)));
    f.set_text(rewritten, "ab|c");
    EXPECT_EQ(span(rewritten), expected);
    for (size_t i = 0; i < record_bytes; ++i) {
      if (static_cast<int>(i) < f.offset || static_cast<int>(i) >= f.offset + f.width) {
        ASSERT_EQ(rewritten.bytes[i], 0) << "byte " << i << " changed by the longer text";
      }
    }
  }
}

TEST(Records, EveryFieldHasItsOffsetAndWidth) {
  {
    SCOPED_TRACE("ItemRecord");
    CheckFields(ItemFields(), kItemRecordBytes);
  }
  {
    SCOPED_TRACE("MenuRecord");
    CheckFields(MenuFields(), kMenuRecordBytes);
  }
  {
    SCOPED_TRACE("ConfigRecord");
    CheckFields(ConfigFields(), kConfigRecordBytes);
  }
}

// The intro and closing screens are item records inside the settings: their
// five interpreted fields at file offsets 89, 93, 261, 262, 263 and 268, 272,
// 440, 441, 442 (the record starts at file offset 1).
TEST(Records, IntroAndClosingScreensSitInsideTheSettings) {
  struct Case {
    const char* name;
    int page_start, page_end, fade_on_close, scroll_in, framed;
    ItemRecord (ConfigRecord::*get)() const;
  };
  const Case cases[] = {{"IntroScreen", 89, 93, 261, 262, 263, &ConfigRecord::IntroScreen},
                        {"ClosingScreen", 268, 272, 440, 441, 442, &ConfigRecord::ClosingScreen}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConfigRecord config;
    const auto at = [&](int file_offset) -> uint8_t& { return config.bytes[file_offset - 1]; };
    at(c.page_start) = 0x11;
    at(c.page_end + 1) = 0x22;
    at(c.fade_on_close) = 3;
    at(c.scroll_in) = 4;
    at(c.framed) = 5;
    const ItemRecord screen = (config.*c.get)();
    EXPECT_EQ(screen.PageStart(), 0x11);
    EXPECT_EQ(screen.PageEnd(), 0x2200);
    EXPECT_EQ(screen.FadeOnClose(), 3);
    EXPECT_EQ(screen.ScrollIn(), 4);
    EXPECT_EQ(screen.Framed(), 5);
  }
  ConfigRecord config;
  ItemRecord screen;
  screen.SetFramed(9);
  config.SetClosingScreen(screen);
  EXPECT_EQ(config.bytes[442 - 1], 9);
  config.SetIntroScreen(screen);
  EXPECT_EQ(config.bytes[263 - 1], 9);
}

}  // namespace
}  // namespace cellshow
