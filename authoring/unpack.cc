#include "authoring/unpack.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "authoring/check.h"
#include "authoring/file_io.h"
#include "authoring/file_kind.h"
#include "authoring/manifest_writer.h"
#include "authoring/picture.h"
#include "authoring/pack.h"
#include "authoring/presentation_model.h"
#include "authoring/tool_error.h"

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

// SIGINT and SIGTERM while the files are written: noted, so that the
// temporary directory is removed on the way out; then the signal ends the
// program as it would have.
volatile std::sig_atomic_t g_interrupt_signal = 0;

void NoteInterrupt(int signal_number) { g_interrupt_signal = signal_number; }

class InterruptWatch {
 public:
  InterruptWatch() {
    struct sigaction action {};
    action.sa_handler = NoteInterrupt;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, &old_int_);
    ::sigaction(SIGTERM, &action, &old_term_);
  }
  ~InterruptWatch() {
    ::sigaction(SIGINT, &old_int_, nullptr);
    ::sigaction(SIGTERM, &old_term_, nullptr);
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
  struct sigaction old_int_ {};
  struct sigaction old_term_ {};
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
  WriteNewFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}

void CompareRoundTrip(const std::filesystem::path& manifest, const std::vector<uint8_t>& original,
                      const PresentationModel& model, UnpackReport& report) {
  try {
    const PackResult repacked = PackManifestFile(manifest);
    if (repacked.data_file == original) {
      report.round_trip = RoundTrip::kSameBytes;
      return;
    }
    const ReadResult reread = ReadDataFile(repacked.data_file);
    report.round_trip_notes = PlayDifferences(model, reread.model);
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

}  // namespace

UnpackReport UnpackDataFile(const std::filesystem::path& data_file,
                            const std::filesystem::path& directory) {
  RequireFreshDirectory(directory);
  RequireDataFile(data_file);
  const std::vector<uint8_t> bytes = ReadWholeFile(data_file, kMaxDataFileBytes);
  ReadResult read;
  try {
    read = ReadDataFile(bytes);
  } catch (const ToolError& error) {
    throw ToolError(Quoted(data_file) + ": " + error.what());
  }
  UnpackReport report;
  report.findings = CheckDataFile(bytes).size();
  report.notes = std::move(read.notes);
  const ManifestFiles files = WriteManifest(read.model, data_file.filename().string());
  report.pictures = files.pictures.size();

  for (const auto& [name, cells] : files.pictures) {
    if (cells.size() > kMaxPictureFileBytes || cells.size() / kRowBytes > kMaxPictureRows) {
      report.oversized.push_back(name + " has " + std::to_string(cells.size() / kRowBytes) +
                                 " rows; pack takes a picture of at most " +
                                 std::to_string(kMaxPictureRows) + " rows (" +
                                 std::to_string(kMaxPictureFileBytes / (1024 * 1024)) + " MB)");
    }
  }

  const InterruptWatch interrupts;
  const std::filesystem::path target = std::filesystem::absolute(directory).lexically_normal();
  const std::filesystem::path named = target.has_filename() ? target : target.parent_path();
  const bool exists = std::filesystem::exists(named);
  // A directory that exists already (the current one, say) stays: the files
  // are made in a temporary directory inside it and moved up at the end.
  // A new one is made beside its place and renamed there whole.
  TemporaryDirectory temp(exists ? (named / ".unpack-XXXXXX").string()
                                 : named.string() + ".tmp-XXXXXX",
                          directory);
  WriteText(temp.path() / kUnpackedManifestName, files.manifest);
  for (const auto& [name, cells] : files.pictures) {
    interrupts.ThrowIfInterrupted();
    WriteNewFile(temp.path() / name, cells);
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
  CompareRoundTrip(directory / kUnpackedManifestName, bytes, read.model, report);
  return report;
}

}  // namespace cellshow
