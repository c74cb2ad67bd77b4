#include "authoring/unpack.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <future>
#include <set>

#include "authoring/base/buffered_reader.h"
#include "authoring/base/file_io.h"
#include "authoring/base/tool_error.h"
#include "authoring/datafile/check.h"
#include "authoring/datafile/file_kind.h"
#include "authoring/manifest/manifest_writer.h"
#include "authoring/manifest/presentation_model.h"
#include "authoring/pack.h"
#include "authoring/pictures/picture.h"

namespace cellshow {
namespace {

constexpr uint64_t kMaxDataFileBytes = 0x7FFFFFFFull;

// A directory that is removed with what it holds unless it was kept.
// `pattern` ends in XXXXXX. It gets the permissions a new directory gets
// (the umask's), not mkdtemp's 0700.
class TemporaryDirectory {
 public:
  TemporaryDirectory(std::string pattern, const std::filesystem::path& target) {
    if (::mkdtemp(pattern.data()) == nullptr) {
      throw ToolError("cannot create a directory beside " + Quoted(target) + ": " +
                      std::strerror(errno));
    }
    path_ = pattern;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(path_.c_str(), 0777 & ~mask);
  }
  ~TemporaryDirectory() {
    if (kept_) return;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }
  void Keep() { kept_ = true; }

 private:
  std::filesystem::path path_;
  bool kept_ = false;
};

// SIGINT, SIGTERM and SIGHUP (the terminal closed) while the files are
// written: noted, so that the temporary directory is removed on the way out;
// then the signal ends the program as it would have.
volatile std::sig_atomic_t g_interrupt_signal = 0;

void NoteInterrupt(int signal_number) { g_interrupt_signal = signal_number; }

class InterruptWatch {
 public:
  InterruptWatch() {
    struct sigaction action {};
    action.sa_handler = NoteInterrupt;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < kWatched.size(); ++i) {
      ::sigaction(kWatched[i], nullptr, &old_[i]);
      // A signal the caller ignores (nohup, a job in the background) stays
      // ignored: the unpack goes on as they asked.
      if (old_[i].sa_handler != SIG_IGN) ::sigaction(kWatched[i], &action, nullptr);
    }
  }
  ~InterruptWatch() {
    for (size_t i = 0; i < kWatched.size(); ++i) ::sigaction(kWatched[i], &old_[i], nullptr);
    // The temporary directory is gone by now (it was made after this).
    if (const int signal_number = g_interrupt_signal; signal_number != 0) {
      g_interrupt_signal = 0;
      ::raise(signal_number);
    }
  }
  InterruptWatch(const InterruptWatch&) = delete;
  InterruptWatch& operator=(const InterruptWatch&) = delete;

  void ThrowIfInterrupted() const {
    if (g_interrupt_signal != 0) throw ToolError("interrupted; nothing was written");
  }

 private:
  static constexpr std::array<int, 3> kWatched = {SIGINT, SIGTERM, SIGHUP};
  std::array<struct sigaction, kWatched.size()> old_{};
};

void RequireFreshDirectory(const std::filesystem::path& directory) {
  std::error_code error;
  const auto status = std::filesystem::status(directory, error);
  if (!std::filesystem::exists(status)) return;
  if (!std::filesystem::is_directory(status)) {
    throw ToolError(Quoted(directory) + " exists and is not a directory");
  }
  if (!std::filesystem::is_empty(directory, error) || error) {
    throw ToolError(Quoted(directory) +
                    " already holds files; unpack into a new or empty directory so nothing is "
                    "overwritten");
  }
}

void WriteText(const std::filesystem::path& path, const std::string& text) {
  NewFile file(path);
  file.Write(text);
  file.Close();
}

// Whether the packed image holds the very bytes of `original`, compared a
// piece at a time.
bool SameBytes(const DataFileImage& image, const ReadOnlyFile& original) {
  if (image.size() != original.size()) return false;
  constexpr size_t kPieceBytes = 1 << 20;
  std::vector<uint8_t> mine(kPieceBytes);
  std::vector<uint8_t> theirs(kPieceBytes);
  for (uint64_t at = 0; at < image.size(); at += kPieceBytes) {
    const size_t count = static_cast<size_t>(std::min<uint64_t>(kPieceBytes, image.size() - at));
    image.Read(at, std::span(mine).first(count));
    original.Read(at, std::span(theirs).first(count));
    if (std::memcmp(mine.data(), theirs.data(), count) != 0) return false;
  }
  return true;
}

// The round trip on the model. The manifest reads back as the model it was
// written from: every value as it stands, every picture file read back as
// pack reads it before it was kept (unpack_pictures.h). So when that model
// lays out as the very bytes of the original, which check finds nothing
// wrong with and whose pictures pack takes, the manifest packs back to those
// bytes, and is not read again. This is the layout's part.
bool LaysOutAsTheOriginal(const PresentationModel& model, const ReadOnlyFile& original) {
  try {
    return SameBytes(LayOutDataFile(model), original);
  } catch (const ToolError&) {
    return false;  // the manifest, read again, will say why
  }
}

// The round trip through the manifest's text, read again as pack reads it:
// for a file that does not come back byte for byte, the verdict and the
// notes in the manifest's own words. `read_original` reads the model of the
// original file again: it is not held while the manifest is packed, and is
// needed only when the bytes differ.
void CompareRoundTrip(const std::filesystem::path& manifest,
                      const std::shared_ptr<const ReadOnlyFile>& original,
                      const RecordReader& read_original, UnpackReport& report) {
  try {
    const PackResult repacked = PackManifestFile(manifest);
    if (SameBytes(repacked.data_file, *original)) {
      report.round_trip = RoundTrip::kSameBytes;
      return;
    }
    // The pack model reads back from its file as it is, so it stands for
    // the file it packs to.
    const ReadResult model = ReadDataFile(original, read_original);
    report.round_trip_notes = PlayDifferences(model.model, repacked.model);
    report.round_trip =
        report.round_trip_notes.empty() ? RoundTrip::kPlaysSame : RoundTrip::kDiffers;
  } catch (const ToolError& error) {
    report.round_trip = RoundTrip::kDoesNotPack;
    std::string_view lines = error.what();
    while (!lines.empty()) {
      const size_t end = lines.find('\n');
      report.round_trip_notes.emplace_back(lines.substr(0, end));
      if (end == std::string_view::npos) break;
      lines.remove_prefix(end + 1);
    }
  }
}

std::string KindsText(PictureFormat format) {
  switch (format) {
    case PictureFormat::kAns: return ".ans files (ANSI art), or .bin where ANSI cannot carry one,";
    case PictureFormat::kTxt: return ".txt files (UTF-8), or .ans or .bin where text cannot carry one,";
    case PictureFormat::kBin: break;
  }
  return ".bin files";
}

// The bytes of every picture unpack writes: each distinct picture once, as
// its cells (an ANSI or text picture comes out about as large). Ranges that
// overlap are distinct pictures and are written whole each time, so a small
// data file can ask for far more than its own size.
struct PictureTotal {
  uint64_t bytes = 0;
  uint64_t pictures = 0;
};

PictureTotal TotalOfPictures(const PresentationModel& model) {
  PictureTotal total;
  std::set<const void*> seen;
  const auto add = [&](const PictureCells& cells) {
    if (cells.identity() != nullptr && !seen.insert(cells.identity()).second) return;
    total.bytes += cells.size();
    ++total.pictures;
  };
  if (model.frame && model.frame->picture) add(*model.frame->picture);
  if (model.intro) add(model.intro->picture);
  if (model.closing) add(model.closing->picture);
  for (const MenuModel& menu : model.menus) {
    if (menu.background) add(*menu.background);
    for (const ItemModel& item : menu.items) add(item.page.picture);
  }
  return total;
}

std::string Megabytes(uint64_t bytes) {
  return std::to_string((bytes + 1024 * 1024 - 1) / (1024 * 1024)) + " MB";
}

// Refuses, before anything is written, what the disk cannot hold: better
// a clear word now than a full disk and an unpack that fails halfway.
void RequireRoomFor(const PictureTotal& total, const std::filesystem::path& directory,
                    const std::filesystem::path& where) {
  struct statvfs disk {};
  if (::statvfs(where.c_str(), &disk) != 0) return;  // nothing known, nothing refused
  const uint64_t free_bytes = static_cast<uint64_t>(disk.f_bavail) * disk.f_frsize;
  if (total.bytes <= free_bytes) return;
  throw ToolError("the " + std::to_string(total.pictures) + " pictures to unpack take " +
                  Megabytes(total.bytes) + " (parts whose ranges overlap are written out " +
                  "whole, each on its own), but the disk that holds " + Quoted(directory) +
                  " has " + Megabytes(free_bytes) + " free; nothing was written");
}

// Writes the manifest and the pictures of `model` into `directory`, all or
// nothing. SIGINT, SIGTERM and SIGHUP while the files are written remove
// them, then end the program as they would have.
void WriteUnpacked(const PresentationModel& model, const std::string& source,
                   const std::filesystem::path& directory, PictureFormat format,
                   UnpackReport& report) {
  const InterruptWatch interrupts;
  const std::filesystem::path target = std::filesystem::absolute(directory).lexically_normal();
  const std::filesystem::path named = target.has_filename() ? target : target.parent_path();
  const bool exists = std::filesystem::exists(named);
  RequireRoomFor(TotalOfPictures(model), directory, exists ? named : named.parent_path());
  // A directory that exists already (the current one, say) stays: the files
  // are made in a temporary directory inside it and moved up at the end.
  // A new one is made beside its place and renamed there whole.
  TemporaryDirectory temp(exists ? (named / ".unpack-XXXXXX").string()
                                 : named.string() + ".tmp-XXXXXX",
                          directory);
  const PictureFileOptions options{format, model.bright_back};
  // Each picture is read from the data file as its file is written, and
  // not kept.
  const PictureFileMaker make_file = [&](const std::string& stem, const PictureCells& cells,
                                         const std::string& place) {
    interrupts.ThrowIfInterrupted();
    const ManifestPicture picture =
        WritePictureFile(temp.path(), stem, cells, place, options, report.format_notes);
    if (cells.size() > kMaxPictureFileBytes || cells.size() / kRowBytes > kMaxPictureRows) {
      report.oversized.push_back(picture.file_name + " has " +
                                 std::to_string(cells.size() / kRowBytes) +
                                 " rows; pack takes a picture of at most " +
                                 std::to_string(kMaxPictureRows) + " rows (" +
                                 std::to_string(kMaxPictureFileBytes / (1024 * 1024)) + " MB)");
    }
    return picture;
  };
  {
    const ManifestFiles files = WriteManifest(model, source, KindsText(format), make_file);
    report.pictures = files.pictures.size();
    WriteText(temp.path() / kUnpackedManifestName, files.manifest);
  }
  interrupts.ThrowIfInterrupted();
  if (exists) {
    for (const auto& entry : std::filesystem::directory_iterator(temp.path())) {
      if (::rename(entry.path().c_str(), (named / entry.path().filename()).c_str()) != 0) {
        throw ToolError("cannot write into " + Quoted(directory) + ": " + std::strerror(errno));
      }
    }
  } else if (::rename(temp.path().c_str(), named.c_str()) != 0) {
    throw ToolError("cannot create " + Quoted(directory) + ": " + std::strerror(errno));
  } else {
    temp.Keep();
  }
}

}  // namespace

UnpackReport UnpackDataFile(const std::filesystem::path& data_file,
                            const std::filesystem::path& directory, PictureFormat format) {
  RequireFreshDirectory(directory);
  RequireDataFile(data_file);
  const auto file = std::make_shared<const ReadOnlyFile>(data_file);
  if (file->size() > kMaxDataFileBytes) {
    throw ToolError(Quoted(data_file) + " is too large (" + std::to_string(file->size()) +
                    " bytes; a data file holds at most " + std::to_string(kMaxDataFileBytes) + ")");
  }
  BufferedReader records(*file);
  const RecordReader read = [&records](uint64_t offset, std::span<uint8_t> out) {
    records.Read(offset, out);
  };
  UnpackReport report;
  {
    ReadResult read_result;
    try {
      read_result = ReadDataFile(file, read);
    } catch (const ToolError& error) {
      throw ToolError(Quoted(data_file) + ": " + error.what());
    }
    report.findings = CheckDataFile(file->size(), read).size();
    report.notes = std::move(read_result.notes);
    // Laid out while the files are written: both only read the model and
    // the file (by pread).
    std::future<bool> same_bytes = std::async(std::launch::async, [&read_result, &file] {
      return LaysOutAsTheOriginal(read_result.model, *file);
    });
    WriteUnpacked(read_result.model, data_file.filename().string(), directory, format, report);
    if (same_bytes.get() && report.findings == 0 && report.oversized.empty()) {
      report.round_trip = RoundTrip::kSameBytes;
      return report;
    }
  }
  // The model is gone while the manifest is packed again.
  CompareRoundTrip(directory / kUnpackedManifestName, file, read, report);
  return report;
}

}  // namespace cellshow
