#pragma once
// A presentation as the tools see it: every value that pack writes into a
// data file, with pictures held as their cells instead of as byte ranges
// (shared: a picture that many parts show is held once).
// Pack turns a manifest into this model and the model into a file; unpack
// turns a file into this model and the model into a manifest. Because the
// layout of a file follows from the model alone, a file that pack wrote reads
// back into a model that builds the very same bytes.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "authoring/datafile/check.h"
#include "authoring/datafile/data_file_builder.h"
#include "authoring/pictures/picture_cells.h"

namespace cellshow {

struct ScreenModel {
  PictureCells picture;  // whole rows
  std::string title1;   // code page 437 bytes, at most 40
  std::string title2;
  bool framed = false;
  bool scroll_in = false;
  bool fade_on_close = false;

  bool operator==(const ScreenModel&) const = default;
};

struct ItemModel {
  std::string label_normal;    // code page 437 bytes, at most 40
  std::string label_selected;
  uint8_t column = 0;
  uint8_t row = 0;
  uint8_t action = 0;       // an ItemAction, or 8-255 for none
  uint8_t target_menu = 0;  // OpenMenu items
  ScreenModel page;         // ShowPage items

  bool operator==(const ItemModel&) const = default;
};

struct MenuModel {
  uint8_t number = 0;  // equal to parent: a top menu
  uint8_t parent = 0;
  bool fade_on_select = false;
  std::optional<PictureCells> background;  // one screen
  std::vector<ItemModel> items;

  bool operator==(const MenuModel&) const = default;
};

struct BarModel {
  uint8_t column = 0;
  uint8_t row = 0;
  uint8_t length = 0;
  std::string filled;  // code page 437 bytes, at most 10
  std::string empty;

  bool operator==(const BarModel&) const = default;
};

struct FrameModel {
  std::optional<PictureCells> picture;  // one screen
  uint8_t window_top = 0;
  uint8_t title1_column = 0;
  uint8_t title1_row = 0;
  uint8_t title2_column = 0;
  uint8_t title2_row = 0;
  std::optional<BarModel> bar;

  bool operator==(const FrameModel&) const = default;
};

struct PresentationModel {
  bool idle_release = false;
  bool bright_back = false;
  bool wrap_around = false;
  bool cursor_visible = false;
  uint8_t fade_delay_ms = 0;
  uint8_t scroll_delay_ms = 0;
  std::optional<FrameModel> frame;
  std::optional<ScreenModel> intro;
  std::optional<ScreenModel> closing;
  std::vector<MenuModel> menus;

  bool operator==(const PresentationModel&) const = default;
};

// The data file for a model: records first, then each distinct picture once,
// in the order frame, intro, closing, then menu by menu its background and
// its pages. Throws ToolError when the file would pass 2 GiB or the model
// has more menus or items than bytes can count.
DataFileImage LayOutDataFile(const PresentationModel& model);
// The same file, whole, in memory.
std::vector<uint8_t> BuildDataFile(const PresentationModel& model);

struct ReadResult {
  PresentationModel model;
  // What could not be carried over as the file has it, place first
  // ("menu 2, item 1: ...").
  std::vector<std::string> notes;
};

// The model of a data file. Reads nothing outside `file`; what the player
// would not show the same way (a range past the end of the file, a page that
// is not whole rows) is mended and noted. Throws ToolError when the records
// themselves do not fit in the file. Parts that name the same range share
// one picture.
ReadResult ReadDataFile(std::span<const uint8_t> file);

// The same for a data file on disk: the records are read through `read`,
// and each picture stays a range of `file`, read when it is used.
class ReadOnlyFile;
ReadResult ReadDataFile(std::shared_ptr<const ReadOnlyFile> file, const RecordReader& read);

// How two presentations would play differently, as sentences; empty when
// they play the same. Values the player never uses are not compared.
std::vector<std::string> PlayDifferences(const PresentationModel& a, const PresentationModel& b);

}  // namespace cellshow
