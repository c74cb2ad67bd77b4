// Reading a data file back into the model that would build it.

#include <algorithm>

#include "authoring/picture.h"
#include "authoring/presentation_model.h"
#include "authoring/tool_error.h"
#include "presentation/records.h"

namespace cellshow {
namespace {

// Serves one call of Read, which copies the configuration record, lets ReadFrame and ReadMenus
// fill result_, and moves the result out. Odd picture ranges are repaired and noted, while a file
// too short for its records throws ToolError. The file is held as a view, so its bytes must
// outlive the reader.
class Reader {
 public:
  explicit Reader(std::span<const uint8_t> file) : file_(file) {}

  ReadResult Read();

 private:
  void Note(const std::string& place, const std::string& text) {
    result_.notes.push_back(place + ": " + text);
  }
  // The bytes of [start, end) that lie in the file.
  Cells RangeBytes(const std::string& place, int32_t start, int32_t end);
  Cells ScreenPicture(const std::string& place, int32_t start, int32_t end);
  Cells PagePicture(const std::string& place, int32_t start, int32_t end);
  ScreenModel Screen(const std::string& place, const ItemRecord& record);
  void ReadFrame();
  void ReadMenus();

  std::span<const uint8_t> file_;
  ConfigRecord config_;
  ReadResult result_;
};

void AppendBlankRows(Cells& cells, size_t rows) {
  const Cells blank = BlankRows(static_cast<int>(rows));
  cells.insert(cells.end(), blank.begin(), blank.end());
}

// The end is exclusive. In a file of 1000 bytes, 900 to 1200 yields the last 100 bytes and a note,
// and 1200 to 1300 yields nothing and a note.
Cells Reader::RangeBytes(const std::string& place, int32_t start, int32_t end) {
  if (start > end) {
    Note(place, "the range " + std::to_string(start) + " to " + std::to_string(end) +
                    " is reversed; the player shows it as empty, and so it was kept");
    return {};
  }
  const auto size = static_cast<int64_t>(file_.size());
  // Clamped in 64 bits because the file may be larger than an int32_t can express. As start is not
  // above end here, the clamped ends keep their order and form a valid range.
  const int64_t from = std::clamp<int64_t>(start, 0, size);
  const int64_t to = std::clamp<int64_t>(end, 0, size);
  if (from != start || to != end) {
    Note(place, "the range " + std::to_string(start) + " to " + std::to_string(end) +
                    " reaches outside the file (" + std::to_string(size) +
                    " bytes), where the player stops with a read error; only the part inside "
                    "the file was kept");
  }
  return Cells(file_.begin() + from, file_.begin() + to);
}

// Returns exactly one full screen whatever the range holds: longer pictures are cut, and shorter
// or empty ones are filled up with blanks.
Cells Reader::ScreenPicture(const std::string& place, int32_t start, int32_t end) {
  Cells cells = RangeBytes(place, start, end);
  if (cells.size() > kScreenBytes) {
    Note(place, "the picture is " + std::to_string(cells.size()) +
                    " bytes; the player shows only its first 4000, which were kept");
    cells.resize(kScreenBytes);
  }
  // The player draws it on a cleared screen, which is what the padding holds.
  const size_t whole = cells.size() / kRowBytes * kRowBytes;
  if (whole != cells.size()) {
    const Cells blank = BlankRows(1);
    // With 330 bytes, `whole` is 320 and 10 bytes lie in the third row, so bytes 10 to 159 of a
    // blank row complete it. Starting at the matching offset keeps the cells lined up even when
    // the data stops in the middle of one.
    cells.insert(cells.end(), blank.begin() + static_cast<ptrdiff_t>(cells.size() - whole),
                 blank.end());
  }
  // The cut above keeps the row count within kScreenRows, so this unsigned difference cannot wrap.
  AppendBlankRows(cells, kScreenRows - cells.size() / kRowBytes);
  return cells;
}

// Unlike ScreenPicture, this sets no upper limit and leaves an empty range empty. 330 bytes become
// 480, three rows, by adding 150 bytes of blanks.
Cells Reader::PagePicture(const std::string& place, int32_t start, int32_t end) {
  Cells cells = RangeBytes(place, start, end);
  const size_t part = cells.size() % kRowBytes;
  if (part != 0) {
    Note(place, "the page is " + std::to_string(cells.size()) +
                    " bytes, not whole rows of 160; its last row was filled up with blanks");
    const Cells blank = BlankRows(1);
    cells.insert(cells.end(), blank.begin() + static_cast<ptrdiff_t>(part), blank.end());
  }
  return cells;
}

// Shared by the intro and closing screens and by menu items that show a page. Any nonzero flag
// byte reads as on, so a flag of 5 is written back by BuildDataFile as 1.
ScreenModel Reader::Screen(const std::string& place, const ItemRecord& record) {
  ScreenModel screen;
  screen.picture = PagePicture(place, record.PageStart(), record.PageEnd());
  screen.title1 = record.Title1();
  screen.title2 = record.Title2();
  screen.framed = record.Framed() != 0;
  screen.scroll_in = record.ScrollIn() != 0;
  screen.fade_on_close = record.FadeOnClose() != 0;
  return screen;
}

// Whether there is a frame is inferred from the fields, so one whose values are all zero or empty
// reads back as no frame. The bar is inferred in the same way, and a frame may have positions
// without a picture.
void Reader::ReadFrame() {
  const ConfigRecord& c = config_;
  const bool has_picture = c.FrameStart() != c.FrameEnd();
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

// Each menu record is followed directly by its item records, so a single position walks through
// them all and a wrong item count would shift everything after it.
void Reader::ReadMenus() {
  size_t at = kMenuSequenceOffset;
  for (int i = 1; i <= config_.MenuCount(); ++i) {
    const std::string menu_place = "menu " + std::to_string(i);
    // Read has checked that the file reaches kMenuSequenceOffset, and `at` advances only after a
    // check like this one. It therefore never passes the end, and the unsigned subtraction cannot
    // wrap.
    if (file_.size() - at < static_cast<size_t>(kMenuRecordBytes)) {
      throw ToolError("the file ends inside the record of menu " + std::to_string(i));
    }
    MenuRecord record;
    std::copy_n(file_.begin() + static_cast<ptrdiff_t>(at), kMenuRecordBytes, record.bytes.begin());
    at += kMenuRecordBytes;
    MenuModel menu;
    menu.number = record.Number();
    menu.parent = record.Parent();
    menu.fade_on_select = record.FadeOnSelect() != 0;
    // Tested for inequality, not order, so that a reversed range still reaches RangeBytes and is
    // noted; the background then becomes a blank screen.
    if (record.BackStart() != record.BackEnd()) {
      menu.background = ScreenPicture(menu_place + " background", record.BackStart(),
                                      record.BackEnd());
    }
    for (int j = 1; j <= record.ItemCount(); ++j) {
      if (file_.size() - at < static_cast<size_t>(kItemRecordBytes)) {
        throw ToolError("the file ends inside the record of menu " + std::to_string(i) +
                        ", item " + std::to_string(j));
      }
      ItemRecord entry;
      std::copy_n(file_.begin() + static_cast<ptrdiff_t>(at), kItemRecordBytes,
                  entry.bytes.begin());
      at += kItemRecordBytes;
      ItemModel item;
      item.label_normal = entry.LabelNormal();
      item.label_selected = entry.LabelSelected();
      item.column = entry.LabelCol();
      item.row = entry.LabelRow();
      item.action = entry.Action();
      // The page range and target menu are looked at only for the matching action, as
      // BuildDataFile writes them, so leftover values in other items cause no notes.
      if (item.action == static_cast<uint8_t>(ItemAction::kShowPage)) {
        item.page = Screen(menu_place + ", item " + std::to_string(j), entry);
      } else if (item.action == static_cast<uint8_t>(ItemAction::kOpenMenu)) {
        item.target_menu = entry.TargetMenu();
      }
      menu.items.push_back(std::move(item));
    }
    result_.model.menus.push_back(std::move(menu));
  }
}

ReadResult Reader::Read() {
  // ReadMenus depends on this minimum for its own size checks.
  if (file_.size() < static_cast<size_t>(kMenuSequenceOffset)) {
    throw ToolError("the file is " + std::to_string(file_.size()) +
                    " bytes, too short for a data file (at least 486)");
  }
  // Has to come before ReadFrame and ReadMenus, which take their values from config_.
  std::copy_n(file_.begin() + kConfigOffset, kConfigRecordBytes, config_.bytes.begin());
  PresentationModel& model = result_.model;
  model.idle_release = config_.IdleRelease() != 0;
  model.bright_back = config_.BrightBack() != 0;
  model.wrap_around = config_.WrapAround() != 0;
  model.cursor_visible = config_.CursorVisible() != 0;
  model.fade_delay_ms = config_.FadeDelay();
  model.scroll_delay_ms = config_.ScrollDelay();
  ReadFrame();
  // The name serves both as the place in notes and to choose the destination below, where it is
  // compared as text, not as a pointer.
  for (const auto& [name, record] :
       {std::pair{"intro screen", config_.IntroScreen()}, {"closing screen", config_.ClosingScreen()}}) {
    if (record.PageStart() == record.PageEnd()) continue;
    ScreenModel screen = Screen(name, record);
    // Happens when the range is reversed or lies wholly outside the file. BuildDataFile refuses a
    // screen without rows, so a blank row keeps the model buildable.
    if (screen.picture.empty()) {
      Note(name, "the screen shows no rows; it was kept as one blank row");
      screen.picture = BlankRows(1);
    }
    (std::string_view(name) == "intro screen" ? model.intro : model.closing) = std::move(screen);
  }
  ReadMenus();
  // A member is not moved implicitly on return; without the move, all pictures would be copied.
  return std::move(result_);
}

}  // namespace

ReadResult ReadDataFile(std::span<const uint8_t> file) { return Reader(file).Read(); }

}  // namespace cellshow
