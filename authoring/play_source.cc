#include "authoring/play_source.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "authoring/bind.h"
#include "authoring/file_io.h"
#include "authoring/tool_error.h"
#include "presentation/records.h"

namespace cellshow {
namespace {

struct Ends {
  std::array<uint8_t, 4> head{};
  std::array<uint8_t, kNameTrailerBytes> trailer{};
  uint64_t size = 0;
};

Ends ReadEnds(const std::string& file) {
  std::error_code error;
  if (std::filesystem::is_directory(file, error)) {
    throw ToolError(Quoted(file) + " is a directory, not a presentation");
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) throw ToolError("cannot open " + Quoted(file) + ": " + std::strerror(errno));
  Ends ends;
  in.seekg(0, std::ios::end);
  ends.size = static_cast<uint64_t>(in.tellg());
  in.seekg(0);
  in.read(reinterpret_cast<char*>(ends.head.data()),
          static_cast<std::streamsize>(std::min<uint64_t>(ends.size, ends.head.size())));
  if (ends.size >= ends.trailer.size()) {
    in.seekg(static_cast<std::streamoff>(ends.size - ends.trailer.size()));
    in.read(reinterpret_cast<char*>(ends.trailer.data()), ends.trailer.size());
  }
  if (!in) throw ToolError("cannot read " + Quoted(file));
  return ends;
}

}  // namespace

PlayFileKind KindOfFile(std::span<const uint8_t> head) {
  if (head.size() >= 4 && std::memcmp(head.data(), "\x7F" "ELF", 4) == 0) return PlayFileKind::kProgram;
  if (head.size() >= 2 && head[0] == 'M' && head[1] == 'Z') return PlayFileKind::kProgram;
  return PlayFileKind::kDataFile;
}

PlayTarget ExaminePlayFile(const std::string& file, std::optional<PlayFileKind> kind) {
  const Ends ends = ReadEnds(file);
  PlayTarget target;
  target.file = file;
  target.kind = kind.value_or(KindOfFile(std::span(ends.head).first(
      static_cast<size_t>(std::min<uint64_t>(ends.size, ends.head.size())))));
  if (target.kind == PlayFileKind::kDataFile) {
    if (file.find('\0') != std::string::npos) throw ToolError("the file name holds a NUL byte");
    target.data_file_name = file;
    return target;
  }
  if (ends.size < static_cast<uint64_t>(kNameTrailerBytes)) {
    throw ToolError("the program " + Quoted(file) + " is too short to carry a name trailer");
  }
  const std::vector<uint8_t> trailer(ends.trailer.begin(), ends.trailer.end());
  target.data_file_name = TrailerName(trailer);
  if (const std::string problem = NameTrailerProblem(target.data_file_name); !problem.empty()) {
    throw ToolError("the program " + Quoted(file) +
                    " carries no usable name trailer: " + problem);
  }
  std::error_code error;
  if (!std::filesystem::is_regular_file(target.data_file_name, error)) {
    throw ToolError("the program " + Quoted(file) + " plays '" + target.data_file_name +
                    "', which is not in the current directory " +
                    Quoted(std::filesystem::current_path(error)));
  }
  return target;
}

void AimPlayer(Player& player, const PlayTarget& target) {
  if (target.kind == PlayFileKind::kDataFile) {
    player.data_file_name = target.data_file_name;
    player.data_file_name_given = true;
  } else {
    player.program_path = target.file;
    player.data_file_name_given = false;
  }
}

}  // namespace cellshow
