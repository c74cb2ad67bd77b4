/*
 * Turns a presentation model into the image of a data file through one DataFileBuilder.
 * LayOutDataFile fills the config record, then adds the frame, intro, closing and menus in that
 * order, which is also the order in which their pictures enter the file. Every picture goes
 * through one PictureTable, which hands back the id of an equal picture already added and sums the
 * bytes of the distinct ones. That sum and the record bytes give the file size, checked before the
 * image is built. BuildDataFile takes the same path and then asks the image for its bytes.
 */
#include "authoring/manifest/presentation_model.h"

#include <limits>
#include <map>

#include "authoring/base/tool_error.h"
#include "authoring/datafile/data_file_builder.h"
#include "presentation/records.h"

namespace cellshow {
namespace {

uint8_t Flag(bool on) { return on ? 1 : 0; }

// Holds only titles and flags; the picture is handed to the builder separately, through SetIntro
// or SetClosing.
ItemRecord ScreenRecord(const ScreenModel& screen) {
  ItemRecord record;
  record.SetTitle1(screen.title1);
  record.SetTitle2(screen.title2);
  record.SetFramed(Flag(screen.framed));
  record.SetScrollIn(Flag(screen.scroll_in));
  record.SetFadeOnClose(Flag(screen.fade_on_close));
  return record;
}

// A hash of a picture's cells, to find the pictures that may be equal.
uint64_t HashCells(const PictureCells& cells) {
  uint64_t hash = 14695981039346656037ull;  // FNV-1a
  // The hash runs on from piece to piece, so where the cells are cut does not change it.
  ForEachPiece(cells, 1 << 16, [&hash](std::span<const uint8_t> piece) {
    for (const uint8_t byte : piece) hash = (hash ^ byte) * 1099511628211ull;
  });
  return hash;
}

// Adds each distinct picture once, so that equal pictures share one range.
// Parts that share cells are the same picture at once; other pictures are
// equal when their cells are, which a hash narrows down before they are
// compared.
class PictureTable {
 public:
  explicit PictureTable(DataFileBuilder& builder) : builder_(builder) {}

  DataFileBuilder::PictureId Add(const PictureCells& cells) {
    // The 0 is a placeholder: for a new identity, both returns below overwrite it through
    // `shared`.
    const auto [shared, added] = by_identity_.try_emplace(cells.identity(), 0);
    if (!added) return shared->second;
    // The key only gathers candidates. Cells are still compared below, so two pictures with the
    // same size and hash cost time but are never merged by mistake.
    std::vector<Entry>& same_hash = by_hash_[{cells.size(), HashCells(cells)}];
    for (const Entry& entry : same_hash) {
      // The new identity is given the old id, so the next part that shares these cells skips the
      // hashing.
      if (entry.cells == cells) return shared->second = entry.id;
    }
    const DataFileBuilder::PictureId id = builder_.AddPicture(cells);
    same_hash.push_back({cells, id});
    // Reached only for a new picture: two equal backgrounds of 4000 bytes add 4000, not 8000.
    bytes_ += cells.size();
    return shared->second = id;
  }
  uint64_t bytes() const { return bytes_; }

 private:
  struct Entry {
    PictureCells cells;
    DataFileBuilder::PictureId id;
  };
  DataFileBuilder& builder_;
  // Keys are addresses, so the pictures must stay alive while the table is used; the model, which
  // holds them, outlives it.
  std::map<const void*, DataFileBuilder::PictureId> by_identity_;
  std::map<std::pair<uint64_t, uint64_t>, std::vector<Entry>> by_hash_;
  uint64_t bytes_ = 0;
};

}  // namespace

DataFileImage LayOutDataFile(const PresentationModel& model) {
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
  // The flag tells the two screens apart. `*screen` is the optional and `**screen` the model in
  // it.
  for (const auto& [screen, closing] : {std::pair{&model.intro, false}, {&model.closing, true}}) {
    if (!*screen) continue;
    // The reader takes a screen whose range has equal ends as absent, so a screen without rows
    // would not read back.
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
  // Counts the bytes before the first menu record; each menu and item then adds its fixed size.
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
    // The builder's own number for this menu, which the calls below need; menu.number is a value
    // from the model and may differ.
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
      // Just the fields that the action uses are copied, so titles or a target left in an item
      // with another action do not reach the file.
      const bool page = item.action == static_cast<uint8_t>(ItemAction::kShowPage);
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
  // Summed in 64 bits so that the total cannot wrap before the check. Ranges in the records are
  // signed 32-bit offsets, so 2147483647 bytes pass and one more is refused.
  const uint64_t total = record_bytes + pictures.bytes();
  if (total > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) {
    throw ToolError("the presentation would be " + std::to_string(total) +
                    " bytes; a data file holds at most 2147483647");
  }
  return builder.BuildImage();
}

std::vector<uint8_t> BuildDataFile(const PresentationModel& model) {
  return LayOutDataFile(model).Bytes();
}

}  // namespace cellshow
