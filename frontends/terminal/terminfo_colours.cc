/*
 * Finds a terminal type's colour count by trying two file paths in each folder of a search list
 * and decoding the first file that yields any bytes. TerminfoFolders fixes the order of that list
 * from the environment values it is handed, TerminfoColours walks it, and ColoursInTerminfoEntry
 * works on bytes alone, without touching a file. A bad name, a missing file and a malformed entry
 * all come out as nullopt, and nothing is kept between calls.
 */
#include "frontends/terminal/terminfo_colours.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>

namespace cellshow::terminal {
namespace {

constexpr int kLegacyMagic = 0432;
constexpr int kWideNumbersMagic = 01036;
constexpr size_t kHeaderBytes = 12;
// Counted from zero, so an entry must declare at least 14 numbers to have this one.
constexpr size_t kColoursIndex = 13;
// A compiled entry is a few kilobytes; anything far larger is not one.
constexpr std::streamsize kMostEntryBytes = 1 << 16;
constexpr std::array<const char*, 3> kSystemFolders = {"/etc/terminfo", "/lib/terminfo",
                                                       "/usr/share/terminfo"};

// The sign comes from bit 15, so the bytes FF FF give -1, an absent number. The caller must have
// checked that both bytes are there.
int Short(std::span<const uint8_t> bytes, size_t at) {
  const auto value = static_cast<uint16_t>(bytes[at] | (bytes[at + 1] << 8));
  return static_cast<int16_t>(value);
}

int64_t Long(std::span<const uint8_t> bytes, size_t at) {
  const uint32_t value = uint32_t{bytes[at]} | (uint32_t{bytes[at + 1]} << 8) |
                         (uint32_t{bytes[at + 2]} << 16) | (uint32_t{bytes[at + 3]} << 24);
  return static_cast<int32_t>(value);
}

// A NUL is refused because the path would end there once it is opened as a C string.
bool SafeName(std::string_view term) {
  return !term.empty() && term != "." && term != ".." && term.find('/') == std::string_view::npos &&
         term.find('\0') == std::string_view::npos;
}

// Reads no more than kMostEntryBytes; a longer file is cut there, and the decoder's own bounds
// check decides whether enough is left.
std::optional<std::vector<uint8_t>> ReadEntry(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  std::vector<uint8_t> bytes(static_cast<size_t>(kMostEntryBytes));
  file.read(reinterpret_cast<char*>(bytes.data()), kMostEntryBytes);
  bytes.resize(static_cast<size_t>(file.gcount()));
  // A folder of that name opens but reads nothing.
  if (bytes.empty()) return std::nullopt;
  return bytes;
}

void AddSystemFolders(std::vector<std::string>& folders) {
  folders.insert(folders.end(), kSystemFolders.begin(), kSystemFolders.end());
}

}  // namespace

std::optional<int> ColoursInTerminfoEntry(std::span<const uint8_t> entry) {
  if (entry.size() < kHeaderBytes) return std::nullopt;
  const int magic = Short(entry, 0);
  if (magic != kLegacyMagic && magic != kWideNumbersMagic) return std::nullopt;
  const int name_bytes = Short(entry, 2);
  const int booleans = Short(entry, 4);
  const int numbers = Short(entry, 6);
  // The sizes are read as signed, and a negative one would turn into a huge offset when converted
  // to size_t below.
  if (name_bytes < 0 || booleans < 0 || numbers <= static_cast<int>(kColoursIndex)) {
    return std::nullopt;
  }
  // With 20 name bytes and 21 booleans this is 12 + 20 + 21 = 53, evened to 54; "colors" then lies
  // at 54 + 26 = 80 with 16-bit numbers, or 54 + 52 = 106 with 32-bit ones.
  size_t at = kHeaderBytes + static_cast<size_t>(name_bytes) + static_cast<size_t>(booleans);
  if (at % 2 != 0) ++at;
  const size_t width = magic == kWideNumbersMagic ? 4 : 2;
  at += kColoursIndex * width;
  if (at + width > entry.size()) return std::nullopt;
  const int64_t colours = width == 4 ? Long(entry, at) : Short(entry, at);
  if (colours < 0) return std::nullopt;
  return static_cast<int>(std::min<int64_t>(colours, INT32_MAX));
}

std::vector<std::string> TerminfoFolders(const TerminfoPlaces& places) {
  std::vector<std::string> folders;
  if (places.terminfo && !places.terminfo->empty()) folders.push_back(*places.terminfo);
  if (places.home && !places.home->empty()) folders.push_back(*places.home + "/.terminfo");
  if (places.terminfo_dirs) {
    const std::string& dirs = *places.terminfo_dirs;
    size_t start = 0;
    // Runs one step past the end so that the last folder is added too. "a::b" gives a, the
    // system's folders, then b.
    for (size_t i = 0; i <= dirs.size(); ++i) {
      if (i != dirs.size() && dirs[i] != ':') continue;
      if (i == start) {
        AddSystemFolders(folders);
      } else {
        folders.push_back(dirs.substr(start, i - start));
      }
      start = i + 1;
    }
  }
  AddSystemFolders(folders);
  return folders;
}

std::optional<int> TerminfoColours(std::string_view term,
                                   const std::vector<std::string>& folders) {
  if (!SafeName(term)) return std::nullopt;
  const std::string name(term);
  std::array<char, 3> hex{};
  // The cast keeps a byte above 7Fh from being sign-extended, which would print more than two
  // digits.
  std::snprintf(hex.data(), hex.size(), "%02x", static_cast<unsigned char>(term[0]));
  for (const std::string& folder : folders) {
    for (const std::string& sub : {std::string(1, term[0]), std::string(hex.data())}) {
      if (const auto entry = ReadEntry(folder + "/" + sub + "/" + name)) {
        // The first file with content settles the answer, even when it does not decode; later
        // folders are not tried.
        return ColoursInTerminfoEntry(*entry);
      }
    }
  }
  return std::nullopt;
}

}  // namespace cellshow::terminal
