#include "platform/fatal_stop.h"

#include <cstdio>
#include <string_view>

#include "platform/file_layer.h"
#include "platform/program_exit.h"

namespace cellshow {

std::string FatalStopLine(uint8_t code, uint32_t place) {
  char line[64];
  std::snprintf(line, sizeof line, "Runtime error %03u at %04X:%04X.\r\n", unsigned{code},
                (place >> 16) & 0xFFFFu, place & 0xFFFFu);
  return line;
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
  throw ProgramExit{code, FatalStopLine(code, CheckPlace(file, line))};
}

void CheckUnguarded(FileLayer& files, const char* file, int line) {
  const IoCode result = files.TakeIoResult();
  if (result != IoCode::kOk) FatalStop(Code(result), file, line);
}

}  // namespace cellshow
