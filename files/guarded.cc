#include "files/guarded.h"

#include <algorithm>
#include <string>

#include "files/messages.h"
#include "platform/program_exit.h"

namespace cellshow {
namespace {

// CheckIO of the result the last operation left.
bool CheckLast(Guard guard) {
  return CheckIO(guard.report, Code(guard.files.TakeIoResult()), true);
}

}  // namespace

bool CheckIO(ReportSink& report, uint16_t io_result, bool stop) {
  const auto code = static_cast<uint8_t>(io_result & 0xFF);
  if (code == 0) return false;
  ReportError(report, code, stop);
  return true;
}

void ReportError(ReportSink& report, uint8_t code, bool stop) {
  report.WriteCoded("|12(|07" + std::to_string(code) + "|12)|12 -|07");
  if (const auto message = ErrorMessage(code)) report.WriteCodedLn(*message);
  report.Flush();
  if (stop) EndProgram(code);
}

void OpenForRead(Guard guard, File& file, std::string_view name) {
  guard.files.OpenExisting(file, name);
  CheckLast(guard);
}

void CreateForWrite(Guard guard, File& file, std::string_view name) {
  guard.files.Create(file, name);
  CheckLast(guard);
}

void CreateTextForWrite(Guard guard, TextFile& file, std::string_view name) {
  guard.files.CreateText(file, name);
  CheckLast(guard);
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
