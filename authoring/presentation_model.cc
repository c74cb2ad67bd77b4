/*
 * Turns a PresentationModel into the bytes of a data file. BuildDataFile fills the configuration
 * record first, then the intro and closing screens, then each menu followed by its items, handing
 * them to a DataFileBuilder. Pictures reach the builder through a PictureTable, which returns the
 * earlier id for a repeated one. The size is added up along the way, so that the limit is checked
 * before Build is called.
 */
#include "authoring/presentation_model.h"

#include <limits>
#include <map>

#include "authoring/data_file_builder.h"
#include "authoring/tool_error.h"
#include "presentation/records.h"

namespace cellshow {
namespace {

uint8_t Flag(bool on) { return on ? 1 : 0; }

// Leaves the page range unset; the picture is attached separately, through SetIntro or SetClosing.
ItemRecord ScreenRecord(const ScreenModel& screen) {
  ItemRecord record;
  record.SetTitle1(screen.title1);
  record.SetTitle2(screen.title2);
  record.SetFramed(Flag(screen.framed));
  record.SetScrollIn(Flag(screen.scroll_in));
  record.SetFadeOnClose(Flag(screen.fade_on_close));
  return record;
}

// Adds each distinct picture once, so that equal pictures share one range.
class PictureTable {
 public:
  explicit PictureTable(DataFileBuilder& builder) : builder_(builder) {}

  DataFileBuilder::PictureId Add(const Cells& cells) {
    // One search both looks up and inserts. The 0 is a placeholder, replaced at once when the
    // picture is new; a repeated picture keeps its first id.
    const auto [found, added] = ids_.try_emplace(cells, 0);
    if (added) {
      found->second = builder_.AddPicture(cells);
      bytes_ += cells.size();
    }
    return found->second;
  }
  uint64_t bytes() const { return bytes_; }

 private:
  DataFileBuilder& builder_;
  // Keyed by the cells themselves, so pictures are shared only when their whole content is equal.
  std::map<Cells, DataFileBuilder::PictureId> ids_;
  // Counts distinct pictures: two equal ones of 4000 bytes add 4000, not 8000.
  uint64_t bytes_ = 0;
};

}  // namespace

std::vector<uint8_t> BuildDataFile(const PresentationModel& model) {
  if (model.menus.size() > 255) {
    throw ToolError("the presentation has " + std::to_string(model.menus.size()) +
                    " menus; a data file holds at most 255");
  }
  DataFileBuilder builder;
  PictureTable pictures(builder);
  ConfigRecord& config = builder.config();
  config.SetIdleRelease(Flag(model.idle_release));
  config.SetBrightBack(Flag(model.bright_back));
  config.SetWrapAround(Flag(model.wrap_around));
  config.SetCursorVisible(Flag(model.cursor_visible));
  config.SetFadeDelay(model.fade_delay_ms);
  config.SetScrollDelay(model.scroll_delay_ms);
  if (model.frame) {
    const FrameModel& frame = *model.frame;
    // A frame without a picture still has its positions and bar written.
    if (frame.picture) builder.SetFrame(pictures.Add(*frame.picture));
    config.SetWindowTop(frame.window_top);
    config.SetTitle1Pos(frame.title1_column, frame.title1_row);
    config.SetTitle2Pos(frame.title2_column, frame.title2_row);
    if (frame.bar) {
      config.SetBarPos(frame.bar->column, frame.bar->row);
      config.SetBarLength(frame.bar->length);
      config.SetBarFilled(frame.bar->filled);
      config.SetBarEmpty(frame.bar->empty);
    }
  }
  // The pairs hold pointers to the optionals, so no picture is copied; hence `*screen` is the
  // optional and `**screen` the screen.
  for (const auto& [screen, closing] : {std::pair{&model.intro, false}, {&model.closing, true}}) {
    if (!*screen) continue;
    // ReadDataFile takes an empty range to mean that there is no screen, so one without rows would
    // be lost on the way back.
    if ((*screen)->picture.empty()) {
      throw ToolError(std::string("the ") + (closing ? "closing" : "intro") +
                      " screen has no rows; a screen without rows is never shown");
    }
    const ItemRecord record = ScreenRecord(**screen);
    if (closing) {
      config.SetClosingScreen(record);
      builder.SetClosing(pictures.Add((*screen)->picture));
    } else {
      config.SetIntroScreen(record);
      builder.SetIntro(pictures.Add((*screen)->picture));
    }
  }
  // Starts at the offset of the first menu record, which accounts for everything before it. Two
  // menus of three items each then add two menu records and six item records.
  uint64_t record_bytes = kMenuSequenceOffset;
  for (size_t i = 0; i < model.menus.size(); ++i) {
    const MenuModel& menu = model.menus[i];
    if (menu.items.size() > 255) {
      throw ToolError("menu " + std::to_string(i + 1) + " has " +
                      std::to_string(menu.items.size()) + " items; a menu holds at most 255");
    }
    MenuRecord record;
    record.SetNumber(menu.number);
    record.SetParent(menu.parent);
    record.SetFadeOnSelect(Flag(menu.fade_on_select));
    // The builder's own number is what the later calls need; menu.number is merely stored in the
    // record.
    const int number = builder.AddMenu(record);
    if (menu.background) builder.SetBackground(number, pictures.Add(*menu.background));
    record_bytes += kMenuRecordBytes;
    for (const ItemModel& item : menu.items) {
      ItemRecord entry;
      entry.SetLabelNormal(item.label_normal);
      entry.SetLabelSelected(item.label_selected);
      entry.SetLabelCol(item.column);
      entry.SetLabelRow(item.row);
      entry.SetAction(item.action);
      const bool page = item.action == static_cast<uint8_t>(ItemAction::kShowPage);
      // Page fields and the target menu are written only for the action that uses them; for other
      // actions the model's values are dropped.
      if (page) {
        entry.SetTitle1(item.page.title1);
        entry.SetTitle2(item.page.title2);
        entry.SetFramed(Flag(item.page.framed));
        entry.SetScrollIn(Flag(item.page.scroll_in));
        entry.SetFadeOnClose(Flag(item.page.fade_on_close));
      } else if (item.action == static_cast<uint8_t>(ItemAction::kOpenMenu)) {
        entry.SetTargetMenu(item.target_menu);
      }
      const int index = builder.AddItem(number, entry);
      if (page) builder.SetPage(number, index, pictures.Add(item.page.picture));
      record_bytes += kItemRecordBytes;
    }
  }
  // Summed in 64 bits so that the total cannot wrap before the check. The limit is that of
  // int32_t, the type in which the reader handles the start and end of a picture.
  const uint64_t total = record_bytes + pictures.bytes();
  if (total > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) {
    throw ToolError("the presentation would be " + std::to_string(total) +
                    " bytes; a data file holds at most 2147483647");
  }
  return builder.Build();
}

}  // namespace cellshow
