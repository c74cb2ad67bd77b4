/*
 * Lays out on disk what one run of the player needs, and turns its screens back into text. The
 * Harness constructor writes the data file and a stub program whose last bytes name it into the
 * scratch directory, then points the player at that program; Play only hands the player over. The
 * directory is the first member of Harness, so it is made before the player and goes after it:
 * both live while it is current.
 */
#include "tests/support/player_harness.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <stdexcept>

#include "authoring/datafile/data_file_builder.h"

namespace cellshow::testing {

ScratchDir::ScratchDir() {
  std::random_device random;
  const auto base = std::filesystem::temp_directory_path();
  // create_directory returns false when the name is already there, perhaps left by an earlier
  // process with the same id, so another random number is tried.
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto candidate = base / ("cellshow-test-" + std::to_string(::getpid()) + "-" +
                             std::to_string(random()));
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate;
      break;
    }
  }
  if (path_.empty()) throw std::runtime_error("cannot make a scratch directory");
  // The current directory belongs to the whole process, so nested objects must go in reverse order
  // of their making.
  previous_ = std::filesystem::current_path();
  std::filesystem::current_path(path_);
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  // Left before it is removed, so that the process does not stay in a deleted directory.
  std::filesystem::current_path(previous_, ignored);
  // Files a test made read-only must not keep the directory alive.
  for (auto& entry : std::filesystem::recursive_directory_iterator(path_, ignored)) {
    std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
  }
  std::filesystem::remove_all(path_, ignored);
}

void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A failed open leaves the stream failed through the write, so one check covers both.
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<uint8_t> NameTrailer(const std::string& name) {
  std::vector<uint8_t> trailer(21, 0);
  // A longer name is cut to 20 bytes. "SHOW.DAT" gives the length byte 8, its 8 characters and 12
  // zeros.
  const size_t length = std::min<size_t>(name.size(), 20);
  trailer[0] = static_cast<uint8_t>(length);
  std::copy_n(name.begin(), length, trailer.begin() + 1);
  return trailer;
}

std::vector<uint8_t> ShowWithAPagePastTheEnd() {
  DataFileBuilder b;
  MenuRecord m;
  m.SetNumber(1);
  m.SetParent(1);
  const int menu = b.AddMenu(m);
  ItemRecord item;
  item.SetLabelNormal("the page");
  item.SetLabelSelected("the page");
  item.SetLabelCol(1);
  item.SetLabelRow(1);
  item.SetPageStart(2000);
  item.SetPageEnd(2000 + 100 * kRowBytes);
  b.AddItem(menu, item);
  return b.Build();
}

Harness::Harness(const std::vector<uint8_t>& data, const std::string& trailer_name,
                 FileSystem& fs)
    : player(pc, fs) {
  WriteFile(dir / "SHOW.DAT", data);
  // The trailer must come last: 8 bytes here and 21 after them make a file of 29.
  std::vector<uint8_t> program = {0x7F, 'E', 'L', 'F', 0, 0, 0, 0};
  const auto trailer = NameTrailer(trailer_name);
  program.insert(program.end(), trailer.begin(), trailer.end());
  WriteFile(dir / "player", program);
  player.program_path = (dir / "player").string();
}

Outcome Harness::Play() { return PlayPresentation(player); }

std::string Harness::RowText(const TextScreen& screen, int row) {
  std::string line;
  for (int column = 0; column < kScreenColumns; ++column) {
    // Rows count from 1 but columns from 0, and a cell is a character followed by its attribute:
    // row 2, column 3 is at kRowBytes + 6.
    const uint8_t c = screen[(row - 1) * kRowBytes + column * 2];
    line.push_back(c < 32 ? '.' : static_cast<char>(c));
  }
  return line;
}

std::string Harness::ScreenText(const TextScreen& screen) {
  std::string text;
  for (int row = 1; row <= kScreenRows; ++row) text += RowText(screen, row) + "\n";
  return text;
}

}  // namespace cellshow::testing
