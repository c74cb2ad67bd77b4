// Reading a data file back into the model that would build it.

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <tuple>

#include "authoring/base/file_io.h"
#include "authoring/base/tool_error.h"
#include "authoring/manifest/presentation_model.h"
#include "authoring/pictures/picture.h"
#include "presentation/records.h"

namespace cellshow {
namespace {

// A picture as the player shows a range: bytes [from, from + length) of the
// file, then blank cells up to `size` bytes (a cut-off row filled up, a
// screen filled to 25 rows). The blanks continue the character-attribute
// pairs of the rows, so a byte's parity says which it is.
struct PictureRange {
  // `length` is what the file supplies and `size` what the picture holds, so length <= size; the
  // difference is blanks.
  uint64_t from = 0;
  uint64_t length = 0;
  uint64_t size = 0;

  // The size is part of the key because padding changes the picture: the same 160 bytes make a
  // page of 160 bytes but a background of 4000.
  auto Key() const { return std::tuple(from, length, size); }
};

// `index` counts from the start of the picture, not of the file. If the file's part is 161 bytes
// long, the first blank byte has index 161, which is odd, so the last character gets an attribute
// and the pairs stay in step.
uint8_t BlankByteAt(uint64_t index) { return index % 2 == 0 ? kBlankChar : kBlankAttr; }

// Fills `out` with the bytes from `offset` of `range`, the file's part read
// through `read_file`.
template <typename ReadFile>
void ReadRange(const PictureRange& range, uint64_t offset, std::span<uint8_t> out,
               ReadFile&& read_file) {
  // A read may straddle the end of the file's part. With length 170, offset 160 and 20 bytes
  // wanted, 10 bytes come from the file, then offset is 170 and the other 10 are blanks.
  // `range.size` is not checked here, so callers must not ask for bytes beyond it.
  if (offset < range.length) {
    const size_t count = static_cast<size_t>(std::min<uint64_t>(out.size(), range.length - offset));
    read_file(range.from + offset, out.first(count));
    offset += count;
    out = out.subspan(count);
  }
  for (uint8_t& byte : out) byte = BlankByteAt(offset++);
}

// A range of a data file on disk, read when it is used.
class FileRangeCells final : public PictureCells::Source {
 public:
  FileRangeCells(std::shared_ptr<const ReadOnlyFile> file, PictureRange range)
      : file_(std::move(file)), range_(range) {}
  uint64_t size() const override { return range_.size; }
  void Read(uint64_t offset, std::span<uint8_t> out) const override {
    ReadRange(range_, offset, out,
              [this](uint64_t at, std::span<uint8_t> part) { file_->Read(at, part); });
  }

 private:
  // Shared, because the pictures go into a model that outlives the Reader and still read the file
  // later.
  std::shared_ptr<const ReadOnlyFile> file_;
  PictureRange range_;
};

using PictureMaker = std::function<PictureCells(const PictureRange& range)>;

// Walks the records of one file in order and builds the model and its notes in result_. How bytes
// are fetched and how a picture is made come from outside, so both ReadDataFile functions share
// this code. Use one Reader for one call of Read(), which moves the result out.
class Reader {
 public:
  Reader(uint64_t size, const RecordReader& read, PictureMaker make_picture)
      : size_(size), read_(read), make_picture_(std::move(make_picture)) {}

  ReadResult Read();

 private:
  void Note(const std::string& place, const std::string& text) {
    result_.notes.push_back(place + ": " + text);
  }
  // The part of [start, end) that lies in the file.
  PictureRange RangeInFile(const std::string& place, int32_t start, int32_t end);
  // One picture per range: parts that name the same range share it.
  PictureCells Picture(const PictureRange& range);
  PictureCells ScreenPicture(const std::string& place, int32_t start, int32_t end);
  PictureRange PageRange(const std::string& place, int32_t start, int32_t end);
  ScreenModel Screen(const std::string& place, const ItemRecord& record, bool shown_screen);
  void ReadFrame();
  void ReadMenus();

  uint64_t size_;
  // A reference, so the caller's function must outlive the Reader; both callers keep it until
  // Read() has returned.
  const RecordReader& read_;
  PictureMaker make_picture_;
  std::map<std::tuple<uint64_t, uint64_t, uint64_t>, PictureCells> pictures_;
  ConfigRecord config_;
  ReadResult result_;
};

PictureRange Reader::RangeInFile(const std::string& place, int32_t start, int32_t end) {
  // Equal ends are not reversed: they pass through below as an empty range, without a note.
  if (start > end) {
    Note(place, "the range from byte offset " + std::to_string(start) + " to " + std::to_string(end) +
                    " is reversed; the player shows it as empty, and so it was kept");
    return {};
  }
  // Signed 64-bit, so that negative offsets compare correctly with the size.
  const auto size = static_cast<int64_t>(size_);
  // In a file of 5000 bytes, 4000 to 8000 becomes 4000 to 5000, and 6000 to 8000 becomes the empty
  // range at 5000. A negative start becomes 0.
  const int64_t from = std::clamp<int64_t>(start, 0, size);
  const int64_t to = std::clamp<int64_t>(end, 0, size);
  if (from != start || to != end) {
    Note(place, "the range from byte offset " + std::to_string(start) + " to " + std::to_string(end) +
                    " reaches outside the file (" + std::to_string(size) +
                    " bytes), where the player stops with a read error; only the part inside "
                    "the file was kept");
  }
  const auto length = static_cast<uint64_t>(to - from);
  // Size starts out equal to length; the callers raise it where blanks are needed.
  return {static_cast<uint64_t>(from), length, length};
}

PictureCells Reader::Picture(const PictureRange& range) {
  // A new key first gets an empty picture, which the maker's result replaces at once; a known key
  // returns the picture made before.
  const auto [found, added] = pictures_.try_emplace(range.Key());
  if (added) found->second = make_picture_(range);
  return found->second;
}

// The result is a full screen whatever the range holds: 160 bytes give one row from the file and
// 24 blank rows, and an empty range gives a blank screen.
PictureCells Reader::ScreenPicture(const std::string& place, int32_t start, int32_t end) {
  PictureRange range = RangeInFile(place, start, end);
  if (range.length > kScreenBytes) {
    Note(place, "the picture is " + std::to_string(range.length) +
                    " bytes; the player shows only its first 4000, which were kept");
    // Cut before the lookup, so a range that is too long shares its picture with one that starts
    // at the same byte and is exactly one screen long.
    range.length = kScreenBytes;
  }
  // The player draws it on a cleared screen, which is what the padding holds.
  range.size = kScreenBytes;
  return Picture(range);
}

PictureRange Reader::PageRange(const std::string& place, int32_t start, int32_t end) {
  PictureRange range = RangeInFile(place, start, end);
  // For 500 bytes, part is 20 and size becomes 500 - 20 + 160 = 640: four rows, the last with 20
  // bytes from the file and 140 of blanks.
  const uint64_t part = range.length % kRowBytes;
  if (part != 0) {
    Note(place, "the page is " + std::to_string(range.length) +
                    " bytes, not whole rows of 160; its last row was filled up with blanks");
    range.size = range.length - part + kRowBytes;
  }
  return range;
}

// `shown_screen`: the intro or closing screen, which the player shows even
// when its range holds no rows.
ScreenModel Reader::Screen(const std::string& place, const ItemRecord& record, bool shown_screen) {
  ScreenModel screen;
  PictureRange range = PageRange(place, record.PageStart(), record.PageEnd());
  // Read() skips screens whose range has equal ends, so this is a range that is reversed or lies
  // wholly outside the file. The blank row is needed because LayOutDataFile refuses an intro or
  // closing screen without rows.
  if (shown_screen && range.size == 0) {
    Note(place, "the screen shows no rows; it was kept as one blank row");
    range.size = kRowBytes;
  }
  screen.picture = Picture(range);
  screen.title1 = record.Title1();
  screen.title2 = record.Title2();
  // Any value but 0 counts as on, and is written back as 1.
  screen.framed = record.Framed() != 0;
  screen.scroll_in = record.ScrollIn() != 0;
  screen.fade_on_close = record.FadeOnClose() != 0;
  return screen;
}

void Reader::ReadFrame() {
  const ConfigRecord& c = config_;
  // Only equal ends mean no picture. A reversed range still counts as one and becomes a blank
  // screen with a note.
  const bool has_picture = c.FrameStart() != c.FrameEnd();
  // The config record has no mark for a missing bar or frame, so absence is told from the values:
  // a bar needs one nonzero number or a text that is not empty, and a frame needs a picture, a bar
  // or one nonzero position.
  const bool has_bar = c.BarCol() != 0 || c.BarRow() != 0 || c.BarLength() != 0 ||
                       !c.BarFilled().empty() || !c.BarEmpty().empty();
  const bool has_places = c.WindowTop() != 0 || c.Title1Col() != 0 || c.Title1Row() != 0 ||
                          c.Title2Col() != 0 || c.Title2Row() != 0;
  if (!has_picture && !has_bar && !has_places) return;
  FrameModel frame;
  if (has_picture) frame.picture = ScreenPicture("frame", c.FrameStart(), c.FrameEnd());
  frame.window_top = c.WindowTop();
  frame.title1_column = c.Title1Col();
  frame.title1_row = c.Title1Row();
  frame.title2_column = c.Title2Col();
  frame.title2_row = c.Title2Row();
  if (has_bar) {
    frame.bar = BarModel{c.BarCol(), c.BarRow(), c.BarLength(), std::string(c.BarFilled()),
                         std::string(c.BarEmpty())};
  }
  result_.model.frame = std::move(frame);
}

// Each menu record is followed directly by the records of its items, then comes the next menu, so
// `at` moves forward by one record at a time and the counts must be followed exactly.
void Reader::ReadMenus() {
  size_t at = kMenuSequenceOffset;
  for (int i = 1; i <= config_.MenuCount(); ++i) {
    const std::string menu_place = "menu " + std::to_string(i);
    // Subtracting cannot wrap below zero: Read() has made sure that the file reaches
    // kMenuSequenceOffset, and `at` moves only past records that were found to fit.
    if (size_ - at < static_cast<size_t>(kMenuRecordBytes)) {
      throw ToolError("the file ends inside the record of menu " + std::to_string(i));
    }
    MenuRecord record;
    read_(at, record.bytes);
    at += kMenuRecordBytes;
    MenuModel menu;
    menu.number = record.Number();
    menu.parent = record.Parent();
    menu.fade_on_select = record.FadeOnSelect() != 0;
    if (record.BackStart() != record.BackEnd()) {
      menu.background = ScreenPicture(menu_place + " background", record.BackStart(),
                                      record.BackEnd());
    }
    // Counted from 1, as the notes and errors number menus and items.
    for (int j = 1; j <= record.ItemCount(); ++j) {
      if (size_ - at < static_cast<size_t>(kItemRecordBytes)) {
        throw ToolError("the file ends inside the record of menu " + std::to_string(i) +
                        ", item " + std::to_string(j));
      }
      ItemRecord entry;
      read_(at, entry.bytes);
      at += kItemRecordBytes;
      ItemModel item;
      item.label_normal = entry.LabelNormal();
      item.label_selected = entry.LabelSelected();
      item.column = entry.LabelCol();
      item.row = entry.LabelRow();
      item.action = entry.Action();
      // For other actions the page and target keep their defaults, whatever bytes the record has
      // there.
      if (item.action == static_cast<uint8_t>(ItemAction::kShowPage)) {
        // A page may stay without rows, since false leaves out the blank row that an intro or
        // closing screen would get.
        item.page = Screen(menu_place + ", item " + std::to_string(j), entry, false);
      } else if (item.action == static_cast<uint8_t>(ItemAction::kOpenMenu)) {
        item.target_menu = entry.TargetMenu();
      }
      menu.items.push_back(std::move(item));
    }
    result_.model.menus.push_back(std::move(menu));
  }
}

ReadResult Reader::Read() {
  // Must come first: the config read and the subtraction in ReadMenus both rely on it.
  if (size_ < static_cast<uint64_t>(kMenuSequenceOffset)) {
    throw ToolError("the file is " + std::to_string(size_) +
                    " bytes, too short for a data file (at least 486)");
  }
  read_(kConfigOffset, config_.bytes);
  PresentationModel& model = result_.model;
  model.idle_release = config_.IdleRelease() != 0;
  model.bright_back = config_.BrightBack() != 0;
  model.wrap_around = config_.WrapAround() != 0;
  model.cursor_visible = config_.CursorVisible() != 0;
  model.fade_delay_ms = config_.FadeDelay();
  model.scroll_delay_ms = config_.ScrollDelay();
  ReadFrame();
  // The name serves as the place in notes and also picks the field of the model. It is compared as
  // text below, not as a pointer.
  for (const auto& [name, record] :
       {std::pair{"intro screen", config_.IntroScreen()}, {"closing screen", config_.ClosingScreen()}}) {
    if (record.PageStart() == record.PageEnd()) continue;
    ScreenModel screen = Screen(name, record, true);
    (std::string_view(name) == "intro screen" ? model.intro : model.closing) = std::move(screen);
  }
  ReadMenus();
  return std::move(result_);
}

}  // namespace

ReadResult ReadDataFile(std::span<const uint8_t> file) {
  // No bounds are checked here; Reader asks only for bytes it has found to lie within the file.
  const RecordReader read = [file](uint64_t offset, std::span<uint8_t> out) {
    std::memcpy(out.data(), file.data() + offset, out.size());
  };
  const PictureMaker copy = [file](const PictureRange& range) {
    // The cells are copied out, so the model does not depend on `file` after the call.
    Cells cells(static_cast<size_t>(range.size));
    ReadRange(range, 0, cells, [file](uint64_t at, std::span<uint8_t> part) {
      std::memcpy(part.data(), file.data() + at, part.size());
    });
    return PictureCells(std::move(cells));
  };
  return Reader(file.size(), read, copy).Read();
}

ReadResult ReadDataFile(std::shared_ptr<const ReadOnlyFile> file, const RecordReader& read) {
  // Taken before the lambda below moves `file` away.
  const uint64_t size = file->size();
  const PictureMaker in_file = [file = std::move(file)](const PictureRange& range) {
    return PictureCells(std::make_shared<FileRangeCells>(file, range));
  };
  return Reader(size, read, in_file).Read();
}

}  // namespace cellshow
