// check of a data file on disk: the records read through a buffer as the
// check walks them, the pictures never, so memory stays small for a data
// file of any size.

#include "authoring/base/buffered_reader.h"
#include "authoring/base/file_io.h"
#include "authoring/base/tool_error.h"
#include "authoring/datafile/check.h"
#include "authoring/datafile/file_kind.h"
#include "authoring/datafile/lint.h"

namespace cellshow {

DataFileReport CheckDataFileOnDisk(const std::filesystem::path& path) {
  RequireDataFile(path);
  const ReadOnlyFile file(path);
  BufferedReader reader(file);
  const RecordReader read = [&reader](uint64_t offset, std::span<uint8_t> out) {
    reader.Read(offset, out);
  };
  DataFileReport report;
  report.findings = CheckDataFile(file.size(), read);
  report.warnings = LintDataFile(file.size(), read);
  return report;
}

}  // namespace cellshow
