/*
 * Computes where pictures land in a data file and patches those offsets into the records that name
 * them. Callers first add pictures, menus and items to DataFileBuilder and link them by id, in any
 * order that has both ends of a link in place; offsets do not exist until BuildImage, which
 * derives them from the final record counts. The result is a DataFileImage, which presents the
 * records and the pictures as one run of bytes that can be read at an offset or written out in
 * sequence.
 */
#include "authoring/datafile/data_file_builder.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace cellshow {

DataFileImage::DataFileImage(std::vector<uint8_t> records, std::vector<PictureCells> pictures)
    : records_(std::move(records)), pictures_(std::move(pictures)) {
  size_ = records_.size();
  // With 700 bytes of records and pictures of 4000, 0 and 320 bytes, the starts are 700, 4700 and
  // 4700 and the size is 5020.
  for (const PictureCells& picture : pictures_) {
    starts_.push_back(size_);
    size_ += picture.size();
  }
}

void DataFileImage::Read(uint64_t offset, std::span<uint8_t> out) const {
  // Comparing with the bytes left, rather than adding offset and length, keeps a huge offset from
  // wrapping around. An empty read at the very end is allowed.
  if (offset > size_ || out.size() > size_ - offset) {
    throw std::out_of_range("DataFileImage: a read outside the file");
  }
  // Each pass serves the part that lies in one piece, so a read may run from the records into a
  // picture and on through several more.
  while (!out.empty()) {
    if (offset < records_.size()) {
      const size_t count = std::min<size_t>(out.size(), records_.size() - offset);
      std::memcpy(out.data(), records_.data() + offset, count);
      offset += count;
      out = out.subspan(count);
      continue;
    }
    // The last picture that starts at or before the offset (empty ones start
    // where the next does, and hold nothing to read).
    const auto after = std::upper_bound(starts_.begin(), starts_.end(), offset);
    const size_t index = static_cast<size_t>(after - starts_.begin()) - 1;
    const uint64_t within = offset - starts_[index];
    // At least one byte: the offset is inside the file, and the picture chosen is the last to
    // start there, which cannot be an empty one. So each pass moves forward.
    const size_t count =
        static_cast<size_t>(std::min<uint64_t>(out.size(), pictures_[index].size() - within));
    pictures_[index].Read(within, out.first(count));
    offset += count;
    out = out.subspan(count);
  }
}

void DataFileImage::WriteTo(ByteSink& out) const {
  // The same order as the starts computed in the constructor; both must change together.
  out.Write(records_);
  for (const PictureCells& picture : pictures_) picture.WriteTo(out);
}

std::vector<uint8_t> DataFileImage::Bytes() const {
  MemorySink sink;
  sink.bytes.reserve(static_cast<size_t>(size_));
  WriteTo(sink);
  return std::move(sink.bytes);
}

DataFileBuilder::PictureId DataFileBuilder::AddPicture(PictureCells cells) {
  // Ids are indexes from 0, unlike menu and item numbers, which start at 1; -1 stands for no
  // picture.
  pictures_.push_back(std::move(cells));
  return static_cast<PictureId>(pictures_.size() - 1);
}

int DataFileBuilder::AddMenu(const MenuRecord& record) {
  // May move the stored menus, so a reference obtained from menu() or item() should not be kept
  // across this call.
  menus_.push_back(Menu{record, {}, -1, {}});
  return static_cast<int>(menus_.size());
}

int DataFileBuilder::AddItem(int menu, const ItemRecord& item) {
  Menu& m = menus_[menu - 1];
  m.items.push_back(item);
  // Keeps pages the same length as items, because SetPage and AppendMenu use one index for both.
  m.pages.push_back(-1);
  return static_cast<int>(m.items.size());
}

void DataFileBuilder::SetBackground(int menu, PictureId picture) {
  menus_[menu - 1].background = picture;
}

void DataFileBuilder::SetPage(int menu, int item, PictureId picture) {
  menus_[menu - 1].pages[item - 1] = picture;
}

std::vector<int32_t> DataFileBuilder::PictureStarts() const {
  size_t offset = kMenuSequenceOffset;
  // Has to add up to exactly what BuildImage writes ahead of the pictures; otherwise the ranges in
  // the records would miss them.
  for (const Menu& m : menus_) offset += kMenuRecordBytes + kItemRecordBytes * m.items.size();
  std::vector<int32_t> starts;
  for (const PictureCells& picture : pictures_) {
    starts.push_back(static_cast<int32_t>(offset));
    offset += picture.size();
  }
  return starts;
}

template <typename SetStart, typename SetEnd>
void DataFileBuilder::SetRange(const std::vector<int32_t>& starts, PictureId id,
                               SetStart set_start, SetEnd set_end) const {
  // Without a picture the range already in the record stays as the caller set it.
  if (id < 0) return;
  set_start(starts[id]);
  // The end is exclusive: a picture of 4000 bytes that starts at 5000 gives 5000 to 9000.
  set_end(static_cast<int32_t>(starts[id] + pictures_[id].size()));
}

ConfigRecord DataFileBuilder::BuiltConfig(const std::vector<int32_t>& starts) const {
  // Works on a copy, so building leaves the builder as it was and can be repeated after more is
  // added.
  ConfigRecord config = config_;
  config.SetMenuCount(static_cast<uint8_t>(menus_.size()));
  SetRange(starts, frame_, [&](int32_t v) { config.SetFrameStart(v); },
           [&](int32_t v) { config.SetFrameEnd(v); });
  for (auto [id, closing] : {std::pair{intro_, false}, std::pair{closing_, true}}) {
    ItemRecord screen = closing ? config.ClosingScreen() : config.IntroScreen();
    SetRange(starts, id, [&](int32_t v) { screen.SetPageStart(v); },
             [&](int32_t v) { screen.SetPageEnd(v); });
    // The screen was patched as a separate record, so it must be stored back or its new range
    // would be lost.
    closing ? config.SetClosingScreen(screen) : config.SetIntroScreen(screen);
  }
  return config;
}

void DataFileBuilder::AppendMenu(const Menu& m, const std::vector<int32_t>& starts,
                                 std::vector<uint8_t>& out) const {
  MenuRecord record = m.record;
  // Replaces any count in the caller's record with the number of items that really follow, which a
  // reader needs to find the next menu.
  record.SetItemCount(static_cast<uint8_t>(m.items.size()));
  SetRange(starts, m.background, [&](int32_t v) { record.SetBackStart(v); },
           [&](int32_t v) { record.SetBackEnd(v); });
  out.insert(out.end(), record.bytes.begin(), record.bytes.end());
  for (size_t j = 0; j < m.items.size(); ++j) {
    ItemRecord item = m.items[j];
    SetRange(starts, m.pages[j], [&](int32_t v) { item.SetPageStart(v); },
             [&](int32_t v) { item.SetPageEnd(v); });
    out.insert(out.end(), item.bytes.begin(), item.bytes.end());
  }
}

DataFileImage DataFileBuilder::BuildImage() const {
  // Comes first because the records written below contain these offsets.
  const std::vector<int32_t> starts = PictureStarts();
  const ConfigRecord config = BuiltConfig(starts);
  std::vector<uint8_t> out;
  // The first picture starts where the records end, so its offset is also the size to reserve.
  out.reserve(starts.empty() ? static_cast<size_t>(kMenuSequenceOffset)
                             : static_cast<size_t>(starts.front()));
  out.push_back(0);  // the reserved byte
  out.insert(out.end(), config.bytes.begin(), config.bytes.end());
  for (const Menu& m : menus_) AppendMenu(m, starts, out);
  // The pictures follow the records; the image holds them, not copies.
  return DataFileImage(std::move(out), pictures_);
}

}  // namespace cellshow
