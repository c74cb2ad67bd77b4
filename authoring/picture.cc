/*
 * Loads picture files through a decoder chosen by extension, and blanks or fits buffers of cells,
 * in which characters sit at even indices and attributes at odd ones.
 */
#include "authoring/picture.h"

#include <algorithm>
#include <cctype>

#include "authoring/file_io.h"
#include "authoring/tool_error.h"

namespace cellshow {

std::vector<uint8_t> BlankRows(int rows) {
  std::vector<uint8_t> cells(static_cast<size_t>(rows) * kRowBytes);
  for (size_t i = 0; i < cells.size(); i += 2) {
    cells[i] = kBlankChar;
    cells[i + 1] = kBlankAttr;
  }
  return cells;
}

bool DecodedPicture::UsesBit7() const {
  for (size_t i = 1; i < cells.size(); i += 2) {
    if ((cells[i] & 0x80) != 0) return true;
  }
  return false;
}

PictureDecoder DecoderFor(const std::filesystem::path& path) {
  std::string extension = path.extension().string();
  // Makes "A.BIN" match too. The parameter is unsigned char because tolower is undefined for
  // negative values other than EOF.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (extension == ".bin") return DecodeBinPicture;
  if (extension == ".ans") return DecodeAnsiPicture;
  if (extension == ".txt") return DecodeTextPicture;
  if (extension == ".asc" || extension == ".nfo" || extension == ".diz") {
    return DecodeCp437TextPicture;
  }
  return nullptr;
}

DecodedPicture LoadPicture(const std::filesystem::path& path, const PictureOptions& options) {
  const PictureDecoder decoder = DecoderFor(path);
  // Tested before reading, so a file of unknown kind is not opened.
  if (decoder == nullptr) {
    throw ToolError("picture " + Quoted(path) +
                    ": unknown kind of picture; use a " + std::string(kPictureKinds) + " file");
  }
  const std::vector<uint8_t> bytes = ReadWholeFile(path, kMaxPictureFileBytes);
  try {
    return decoder(bytes, options);
  } catch (const ToolError& error) {
    throw ToolError("picture " + Quoted(path) + ": " + error.what());
  }
}

// Expects whole rows, and returns how many were cut off: 30 rows become 25 and give 5, while 10
// rows gain 15 blank ones and give 0.
int FitToScreen(std::vector<uint8_t>& cells) {
  // Counted before the resize, which would lose the number.
  const int rows = static_cast<int>(cells.size() / kRowBytes);
  if (cells.size() >= kScreenBytes) {
    cells.resize(kScreenBytes);
    return rows - kScreenRows;
  }
  const std::vector<uint8_t> padding = BlankRows(kScreenRows - rows);
  cells.insert(cells.end(), padding.begin(), padding.end());
  return 0;
}

}  // namespace cellshow
