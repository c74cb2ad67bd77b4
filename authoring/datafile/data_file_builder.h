#pragma once
// Lays out a data file from records and pictures: the reserved byte, the
// ConfigRecord, the menu sequence, then the pictures, with every range that
// names a picture pointed at where the picture landed.

#include <cstdint>
#include <span>
#include <vector>

#include "authoring/base/byte_sink.h"
#include "authoring/pictures/picture_cells.h"
#include "presentation/records.h"

namespace cellshow {

// A data file laid out and not yet written: its records in memory, then the
// pictures that follow them, each once. It is written out, checked and read a
// piece at a time, so its pictures are never copied into one buffer.
class DataFileImage {
 public:
  DataFileImage() = default;
  DataFileImage(std::vector<uint8_t> records, std::vector<PictureCells> pictures);

  uint64_t size() const { return size_; }
  // The reserved byte, the settings and the menu sequence.
  std::span<const uint8_t> records() const { return records_; }
  // Fills `out` from `offset`; the range must lie inside the file.
  void Read(uint64_t offset, std::span<uint8_t> out) const;
  void WriteTo(ByteSink& out) const;
  // The whole file in memory.
  std::vector<uint8_t> Bytes() const;

 private:
  std::vector<uint8_t> records_;
  std::vector<PictureCells> pictures_;
  std::vector<uint64_t> starts_;  // where each picture begins
  uint64_t size_ = 0;
};

class DataFileBuilder {
 public:
  using PictureId = int;

  ConfigRecord& config() { return config_; }

  PictureId AddPicture(PictureCells cells);
  // Returns the new menu's number. ItemCount follows the items added.
  int AddMenu(const MenuRecord& record);
  // Returns the new item's index in its menu (1-based).
  int AddItem(int menu, const ItemRecord& item);
  MenuRecord& menu(int number) { return menus_[number - 1].record; }
  ItemRecord& item(int menu, int index) { return menus_[menu - 1].items[index - 1]; }

  void SetBackground(int menu, PictureId picture);
  void SetPage(int menu, int item, PictureId picture);
  void SetFrame(PictureId picture) { frame_ = picture; }
  void SetIntro(PictureId picture) { intro_ = picture; }
  void SetClosing(PictureId picture) { closing_ = picture; }

  DataFileImage BuildImage() const;
  // The whole file in memory.
  std::vector<uint8_t> Build() const { return BuildImage().Bytes(); }

 private:
  struct Menu {
    MenuRecord record;
    std::vector<ItemRecord> items;
    PictureId background = -1;
    std::vector<PictureId> pages;
  };

  // Where each picture lands: right after the menu sequence, in the order added.
  std::vector<int32_t> PictureStarts() const;
  // Points a range at picture `id`, when there is one.
  template <typename SetStart, typename SetEnd>
  void SetRange(const std::vector<int32_t>& starts, PictureId id, SetStart set_start,
                SetEnd set_end) const;
  // The settings with the menu count and the frame, intro and closing ranges.
  ConfigRecord BuiltConfig(const std::vector<int32_t>& starts) const;
  // A menu's record, then its items, with their ranges and item count.
  void AppendMenu(const Menu& m, const std::vector<int32_t>& starts,
                  std::vector<uint8_t>& out) const;

  ConfigRecord config_;
  std::vector<Menu> menus_;
  std::vector<PictureCells> pictures_;
  PictureId frame_ = -1;
  PictureId intro_ = -1;
  PictureId closing_ = -1;
};

}  // namespace cellshow
