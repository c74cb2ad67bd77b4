#include "authoring/unpack.h"

#include <stdlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "authoring/check.h"
#include "authoring/file_io.h"
#include "authoring/file_kind.h"
#include "authoring/manifest_writer.h"
#include "authoring/pack.h"
#include "authoring/presentation_model.h"
#include "authoring/tool_error.h"

namespace cellshow {
namespace {

constexpr uint64_t kMaxDataFileBytes = 0x7FFFFFFFull;

// A directory that is removed with what it holds unless it was kept.
class TemporaryDirectory {
 public:
  explicit TemporaryDirectory(const std::filesystem::path& target) {
    std::filesystem::path base = target;
    if (!base.has_filename()) base = base.parent_path();  // "out/" names "out"
    std::string pattern = base.string() + ".tmp-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
      throw ToolError("cannot create a directory beside " + Quoted(target) + ": " +
                      std::strerror(errno));
    }
    path_ = pattern;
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

  TemporaryDirectory temp(directory);
  WriteText(temp.path() / kUnpackedManifestName, files.manifest);
  for (const auto& [name, cells] : files.pictures) WriteNewFile(temp.path() / name, cells);
  std::error_code error;
  std::filesystem::remove(directory, error);  // only ever an empty one
  if (::rename(temp.path().c_str(), directory.c_str()) != 0) {
    throw ToolError("cannot create " + Quoted(directory) + ": " + std::strerror(errno));
  }
  temp.Keep();
  CompareRoundTrip(directory / kUnpackedManifestName, bytes, read.model, report);
  return report;
}

}  // namespace cellshow
