#pragma once
// Lays out a data file from records and pictures: the reserved byte, the
// ConfigRecord, the menu sequence, then the pictures, with every range that
// names a picture pointed at where the picture landed.

#include <cstdint>
#include <vector>

#include "presentation/records.h"

namespace cellshow {

class DataFileBuilder {
 public:
  using PictureId = int;

  ConfigRecord& config() { return config_; }

  PictureId AddPicture(std::vector<uint8_t> bytes);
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

  std::vector<uint8_t> Build() const;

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
  std::vector<std::vector<uint8_t>> pictures_;
  PictureId frame_ = -1;
  PictureId intro_ = -1;
  PictureId closing_ = -1;
};

}  // namespace cellshow
