#include "files/guarded.h"

#include <algorithm>
#include <string>

#include "files/messages.h"
#include "platform/cp437.h"
#include "platform/printable_text.h"
#include "platform/program_exit.h"
#include "platform/utf8.h"

namespace cellshow {
namespace {

// CheckIO of the result the last operation left.
bool CheckLast(Guard guard) {
  return CheckIO(guard.report, Code(guard.files.TakeIoResult()), true);
}

// Where the file was looked for, in words, for the plain report: a wrong
// current directory is the usual reason a presentation's file is missing.
std::string Whereabouts(FileLayer& files, std::string_view doing, std::string_view name) {
  std::string text = " ";
  text += doing;
  text += " \"";
  text += Cp437ToUtf8(name, Cp437Blanks::kPrintable);
  text += "\"";
  const std::string directory = files.fs().CurrentDirectory();
  if (!name.starts_with('/') && !directory.empty()) {
    text += " in ";
    text += Printable(directory);
  }
  text += ".";
  return text;
}

// CheckIO of an open or a create, with the file's name for the plain report.
void CheckNamed(Guard guard, std::string_view doing, std::string_view name) {
  const uint8_t code = Code(guard.files.TakeIoResult());
  if (code != 0) ReportError(guard.report, code, true, Whereabouts(guard.files, doing, name));
}

// After a create: false when a file of that name exists (nothing reported),
// true when the file was made; any other failure is reported.
bool CheckCreated(Guard guard, std::string_view name) {
  if (guard.files.PeekIoResult() == IoCode::kFileExists) {
    // Known already: taken only so that the next operation starts clean.
    [[maybe_unused]] const IoCode exists = guard.files.TakeIoResult();
    return false;
  }
  CheckNamed(guard, "Could not create", name);
  return true;
}

}  // namespace

bool CheckIO(ReportSink& report, uint16_t io_result, bool stop) {
  const auto code = static_cast<uint8_t>(io_result & 0xFF);
  if (code == 0) return false;
  ReportError(report, code, stop);
  return true;
}

void ReportError(ReportSink& report, uint8_t code, bool stop, std::string_view detail) {
  const int row = report.Row();
  report.WriteCoded("|12(|07" + std::to_string(code) + "|12)|12 -|07");
  if (const auto message = ErrorMessage(code)) report.WriteCodedLn(*message);
  report.Flush();
  if (stop) throw ProgramExit{code, {}, PlainReport(code) + std::string(detail), row};
}

void OpenForRead(Guard guard, File& file, std::string_view name) {
  guard.files.OpenExisting(file, name);
  CheckNamed(guard, "Looked for", name);
}

bool CreateNewForWrite(Guard guard, File& file, std::string_view name) {
  guard.files.Create(file, name);
  return CheckCreated(guard, name);
}

bool CreateNewTextForWrite(Guard guard, TextFile& file, std::string_view name) {
  guard.files.CreateText(file, name);
  return CheckCreated(guard, name);
}

void CloseChecked(Guard guard, File& file) {
  guard.files.Close(file);
  CheckLast(guard);
}

void CloseTextChecked(Guard guard, TextFile& file) {
  guard.files.CloseText(file);
  CheckLast(guard);
}

void ReadAt(Guard guard, File& file, int32_t position, std::span<uint8_t> destination,
            uint16_t count) {
  guard.files.Seek(file, position);
  if (CheckLast(guard)) return;
  const auto fitting = static_cast<uint32_t>(std::min<size_t>(count, destination.size()));
  guard.files.Read(file, destination.data(), fitting);
  CheckLast(guard);
}

}  // namespace cellshow
