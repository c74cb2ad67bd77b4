#include "platform/fatal_stop.h"

#include <string_view>

#include "platform/file_layer.h"
#include "platform/program_exit.h"

namespace cellshow {

namespace {

// `count` digits of `value` in base `base`, upper case, leading zeros.
char* PutDigits(char* out, uint32_t value, uint32_t base, int count) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  for (int i = count - 1; i >= 0; --i) {
    out[i] = kDigits[value % base];
    value /= base;
  }
  return out + count;
}

char* PutText(char* out, std::string_view text) {
  for (const char c : text) *out++ = c;
  return out;
}

}  // namespace

StopLine FatalStopLine(uint8_t code, uint32_t place) {
  char line[StopLine::kCapacity];
  char* out = PutText(line, "Runtime error ");
  out = PutDigits(out, code, 10, 3);
  out = PutText(out, " at ");
  out = PutDigits(out, place >> 16, 16, 4);
  out = PutText(out, ":");
  out = PutDigits(out, place & 0xFFFFu, 16, 4);
  out = PutText(out, ".\r\n");
  return StopLine(std::string_view(line, static_cast<size_t>(out - line)));
}

uint32_t CheckPlace(const char* file_name, int line) {
  // FNV-1a over the file's base name and the line: the same check keeps its
  // place from build to build, wherever the tree is checked out.
  std::string_view file = file_name;
  if (const auto slash = file.find_last_of('/'); slash != std::string_view::npos) {
    file.remove_prefix(slash + 1);
  }
  uint32_t hash = 2166136261u;
  for (const char c : file) hash = (hash ^ static_cast<uint8_t>(c)) * 16777619u;
  hash = (hash ^ static_cast<uint32_t>(line)) * 16777619u;
  return hash;
}

void FatalStop(uint8_t code, const char* file, int line) {
  throw ProgramExit{code, FatalStopLine(code, CheckPlace(file, line)), {}};
}

void CheckUnguarded(FileLayer& files, const char* file, int line) {
  const IoCode result = files.TakeIoResult();
  if (result != IoCode::kOk) FatalStop(Code(result), file, line);
}

}  // namespace cellshow
