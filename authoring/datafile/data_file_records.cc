/*
 * Loads the settings record and then each menu with its items into one DataFileRecords, from a
 * file on disk or from bytes in memory. Both public readers wrap their input in a small source
 * class with the same size() and Read(), and the ReadRecords template walks either one in file
 * order. The counts that steer the walk come from records read a moment earlier, so a count too
 * large for the file ends in a ToolError naming the record where the bytes ran out.
 */
#include "authoring/datafile/data_file_records.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "authoring/base/file_io.h"
#include "authoring/base/tool_error.h"

namespace cellshow {
namespace {

[[noreturn]] void EndsInside(const std::string& name, int64_t size, const std::string& what) {
  throw ToolError(name + " is not a data file: it ends (at byte offset " + std::to_string(size) +
                  ") inside " + what);
}

class RecordFile {
 public:
  explicit RecordFile(const std::filesystem::path& path) : path_(path) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) throw ToolError("cannot open " + Quoted(path) + ": " + std::strerror(errno));
    struct stat info {};
    // A constructor that throws never runs the destructor, so the descriptor has to be closed here
    // by hand.
    if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
      ::close(fd_);
      throw ToolError(Quoted(path) + " is not a regular file");
    }
    size_ = info.st_size;
  }
  ~RecordFile() { ::close(fd_); }
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;

  int64_t size() const { return size_; }

  // `bytes` from `at`; `what` names the record for the message when the
  // file ends first.
  void Read(int64_t at, uint8_t* out, size_t bytes, const std::string& what) {
    // The bound is the size taken at opening, checked before any byte is read: in a file of 500
    // bytes, 20 bytes from offset 490 would need 510, so that throws.
    if (at + static_cast<int64_t>(bytes) > size_) EndsInside(Quoted(path_), size_, what);
    while (bytes > 0) {
      const ssize_t got = ::pread(fd_, out, bytes, static_cast<off_t>(at));
      if (got < 0 && errno == EINTR) continue;
      // Zero bytes must stop the loop as well: if the file shrank after it was opened, retrying
      // would spin forever.
      if (got <= 0) throw ToolError("cannot read " + Quoted(path_) + ": " + std::strerror(errno));
      out += got;
      at += got;
      bytes -= static_cast<size_t>(got);
    }
  }

 private:
  std::filesystem::path path_;
  int fd_ = -1;
  int64_t size_ = 0;
};

class RecordBytes {
 public:
  // Holds a view of the caller's bytes but its own copy of the name, so the bytes must outlive
  // this object.
  RecordBytes(std::span<const uint8_t> bytes, const std::string& name) : bytes_(bytes), name_(name) {}
  int64_t size() const { return static_cast<int64_t>(bytes_.size()); }
  void Read(int64_t at, uint8_t* out, size_t bytes, const std::string& what) {
    if (at + static_cast<int64_t>(bytes) > size()) EndsInside(name_, size(), what);
    std::copy_n(bytes_.begin() + at, bytes, out);
  }

 private:
  std::span<const uint8_t> bytes_;
  std::string name_;
};

// The settings, then the menu sequence: each menu's record and its items.
template <typename Source>
DataFileRecords ReadRecords(Source& file) {
  DataFileRecords records;
  records.file_bytes = file.size();
  file.Read(kConfigOffset, records.config.bytes.data(), kConfigRecordBytes, "the settings");
  int64_t at = kMenuSequenceOffset;
  for (int m = 1; m <= records.config.MenuCount(); ++m) {
    MenuRecords menu;
    const std::string place = "menu " + std::to_string(m);
    file.Read(at, menu.menu.bytes.data(), kMenuRecordBytes, place);
    at += kMenuRecordBytes;
    for (int i = 1; i <= menu.menu.ItemCount(); ++i) {
      ItemRecord item;
      file.Read(at, item.bytes.data(), kItemRecordBytes, place + ", item " + std::to_string(i));
      at += kItemRecordBytes;
      // Appended only after a full read, so a huge count cannot grow the vector beyond what the
      // file holds.
      menu.items.push_back(item);
    }
    records.menus.push_back(std::move(menu));
  }
  return records;
}

}  // namespace

void DataFileRecords::CheckMenu(int menu) const {
  if (menu < 1 || menu > static_cast<int>(menus.size())) {
    throw ToolError("there is no menu " + std::to_string(menu) + ": the file has " +
                    std::to_string(menus.size()) + (menus.size() == 1 ? " menu" : " menus"));
  }
}

// CheckMenu has to run first, since menu 0 would index out of range below. The reference points
// into `menus` and holds only while the records live and their vectors stay unchanged.
const ItemRecord& DataFileRecords::Item(int menu, int item) const {
  CheckMenu(menu);
  const std::vector<ItemRecord>& items = menus[static_cast<size_t>(menu - 1)].items;
  if (item < 1 || item > static_cast<int>(items.size())) {
    throw ToolError("menu " + std::to_string(menu) + " has no item " + std::to_string(item) +
                    ": it has " + std::to_string(items.size()) +
                    (items.size() == 1 ? " item" : " items"));
  }
  return items[static_cast<size_t>(item - 1)];
}

DataFileRecords ReadDataFileRecords(const std::filesystem::path& path) {
  RecordFile file(path);
  return ReadRecords(file);
}

DataFileRecords ReadDataFileRecords(std::span<const uint8_t> bytes, const std::string& name) {
  RecordBytes file(bytes, name);
  return ReadRecords(file);
}

}  // namespace cellshow
