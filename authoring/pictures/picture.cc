/*
 * Loads a picture file: the extension picks a decoder, the whole file is read and decoded, and a
 * decoder's ToolError is thrown again with the path in front. When the decoder reports that its
 * cells are the input's own bytes, the result also gets a source that reads them from the file on
 * demand and refuses a file that has changed. The decoder pointer doubles as the key that tells
 * which options a kind of picture takes. The remaining helpers make, inspect and resize rows of
 * character and attribute pairs.
 */
#include "authoring/pictures/picture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "authoring/base/file_io.h"
#include "authoring/base/regular_file.h"
#include "authoring/base/tool_error.h"
#include "platform/ascii_case.h"

namespace cellshow {
namespace {

// Cells that are the first bytes of a picture file, read from the file each
// time they are used. The file is opened for each read (a presentation may
// name thousands of pictures) and must still be as it was when it was
// decoded: a file changed since is an error, never other cells.
class PictureFileCells final : public PictureCells::Source {
 public:
  // `decoded` is the stat taken before the file was decoded; its size and time are what each later
  // Read checks against.
  PictureFileCells(std::filesystem::path path, uint64_t cells, const struct stat& decoded)
      : path_(std::move(path)), cells_(cells), file_bytes_(decoded.st_size),
        modified_(decoded.st_mtim) {}

  uint64_t size() const override { return cells_; }
  void Read(uint64_t offset, std::span<uint8_t> out) const override {
    const UniqueFd fd = OpenRegularFile(path_);
    struct stat now {};
    if (::fstat(fd.get(), &now) != 0) {
      throw ToolError("cannot read " + Quoted(path_) + ": " + std::strerror(errno));
    }
    // Checked on the open descriptor, so the file tested is the one read below, even if the path
    // is replaced in between.
    if (now.st_size != file_bytes_ || now.st_mtim.tv_sec != modified_.tv_sec ||
        now.st_mtim.tv_nsec != modified_.tv_nsec) {
      throw ToolError("picture " + Quoted(path_) + " changed while it was packed; pack again");
    }
    size_t done = 0;
    // pread may return fewer bytes than asked for, so the loop goes on from `done` until `out` is
    // full.
    while (done < out.size()) {
      const ssize_t got = ::pread(fd.get(), out.data() + done, out.size() - done,
                                  static_cast<off_t>(offset + done));
      if (got < 0 && errno == EINTR) continue;
      // Zero is the end of the file: an error too, since the loop would otherwise never finish.
      if (got <= 0) throw ToolError("cannot read " + Quoted(path_) + ": " + std::strerror(errno));
      done += static_cast<size_t>(got);
    }
  }

 private:
  std::filesystem::path path_;
  uint64_t cells_;
  off_t file_bytes_;
  struct timespec modified_;
};

}  // namespace

// Key "ice_colors" with value "true" gives `--ice-colors` or `ice_colors = true`. Underscores are
// replaced before the value is added, so the value keeps its own.
std::string OptionNamed(OptionSpelling spelling, std::string_view key, std::string_view value) {
  const bool flag = value == "true";
  if (spelling == OptionSpelling::kCommandLine) {
    std::string named = "--" + std::string(key);
    std::replace(named.begin(), named.end(), '_', '-');
    return flag ? named : named + " " + std::string(value);
  }
  return std::string(key) + " = " + (flag ? "true" : "\"" + std::string(value) + "\"");
}

std::vector<uint8_t> BlankRows(int rows) {
  // `rows` must not be negative: the cast to size_t would turn it into a huge size.
  std::vector<uint8_t> cells(static_cast<size_t>(rows) * kRowBytes);
  for (size_t i = 0; i < cells.size(); i += 2) {
    cells[i] = kBlankChar;
    cells[i + 1] = kBlankAttr;
  }
  return cells;
}

bool DecodedPicture::UsesBit7() const {
  // Starts at 1 to test attributes only; a character byte of 0x80 or more does not count.
  for (size_t i = 1; i < cells.size(); i += 2) {
    if ((cells[i] & 0x80) != 0) return true;
  }
  return false;
}

PictureDecoder DecoderFor(const std::filesystem::path& path) {
  // The extension keeps its dot. A name without one, or a bare ".ans", has an empty extension and
  // so gets null.
  const std::string extension = AsciiLower(path.extension().string());
  if (extension == ".bin") return DecodeBinPicture;
  if (extension == ".ans") return DecodeAnsiPicture;
  if (extension == ".txt") return DecodeTextPicture;
  if (extension == ".asc" || extension == ".nfo" || extension == ".diz") {
    return DecodeCp437TextPicture;
  }
  if (extension == ".xb") return DecodeXBinPicture;
  if (extension == ".adf") return DecodeArtworxPicture;
  if (extension == ".idf") return DecodeIceDrawPicture;
  if (extension == ".pcb") return DecodePcBoardPicture;
  if (extension == ".tnd") return DecodeTundraPicture;
  if (extension == ".avt") return DecodeAvatarPicture;
  return nullptr;
}

namespace {

struct OptionKinds {
  PictureOption option;
  // Seven is the longest list below, that of kIceColors; a longer one needs a larger array.
  std::array<PictureDecoder, 7> kinds;  // the rest null
  const char* kinds_text;
};

// Found by `option`, so the order is free. The decoders and the words beside them are kept in step
// by hand: a new kind of picture must be added to both.
const OptionKinds kOptionKinds[] = {
    {PictureOption::kAttribute,
     {DecodeTextPicture, DecodeCp437TextPicture},
     "text pictures (.txt, .asc, .nfo, .diz)"},
    {PictureOption::kIceColors,
     {DecodeAnsiPicture, DecodeXBinPicture, DecodeArtworxPicture, DecodeIceDrawPicture,
      DecodePcBoardPicture, DecodeTundraPicture, DecodeAvatarPicture},
     ".ans, .xb, .adf, .idf, .pcb, .tnd and .avt pictures"},
    {PictureOption::kEncoding,
     {DecodeTextPicture, DecodeCp437TextPicture, DecodeAnsiPicture},
     "text and .ans pictures"},
    {PictureOption::kWrap, {DecodeAnsiPicture, DecodePcBoardPicture}, ".ans and .pcb pictures"},
    {PictureOption::kApproximate,
     {DecodeTextPicture, DecodeCp437TextPicture, DecodeAnsiPicture},
     "text and .ans pictures"},
    {PictureOption::kWidth,
     {DecodeAnsiPicture, DecodeBinPicture, DecodeArtworxPicture, DecodePcBoardPicture,
      DecodeTundraPicture, DecodeAvatarPicture},
     ".ans, .bin, .adf, .pcb, .tnd and .avt pictures"},
};

const OptionKinds& KindsOf(PictureOption option) {
  for (const OptionKinds& entry : kOptionKinds) {
    if (entry.option == option) return entry;
  }
  throw std::logic_error("a picture option without its kinds");
}

}  // namespace

bool OptionApplies(PictureOption option, PictureDecoder decoder) {
  // Null must be turned away first, as it would match the null padding of the shorter lists.
  if (decoder == nullptr) return false;
  const auto& kinds = KindsOf(option).kinds;
  return std::find(kinds.begin(), kinds.end(), decoder) != kinds.end();
}

const char* KindsTakingOption(PictureOption option) { return KindsOf(option).kinds_text; }

DecodedPicture LoadPicture(const std::filesystem::path& path, const PictureOptions& options) {
  const PictureDecoder decoder = DecoderFor(path);
  if (decoder == nullptr) {
    throw ToolError("picture " + Quoted(path) +
                    ": unknown kind of picture; use a " + std::string(kPictureKinds) + " file");
  }
  struct stat before {};
  // A failed stat is not reported here: the zeroed size then differs from that of any file with
  // bytes in it, and `in_file` stays empty.
  if (::stat(path.c_str(), &before) != 0) before = {};
  // The stat comes before the read, so that a change made while reading leaves a later time than
  // the recorded one and shows up in PictureFileCells::Read.
  const std::vector<uint8_t> bytes = ReadWholeFile(path, kMaxPictureFileBytes);
  DecodedPicture picture;
  try {
    picture = decoder(bytes, options);
  } catch (const ToolError& error) {
    throw ToolError("picture " + Quoted(path) + ": " + error.what());
  }
  // The file as it was read: the same size and time as before the read.
  if (picture.cells_are_input && before.st_size == static_cast<off_t>(bytes.size())) {
    // `cells` stays filled as well; its size, which may be less than the file's, bounds what the
    // source offers.
    picture.in_file = PictureCells(
        std::make_shared<PictureFileCells>(path, picture.cells.size(), before));
  }
  return picture;
}

int FitToScreen(std::vector<uint8_t>& cells) {
  const int rows = static_cast<int>(cells.size() / kRowBytes);
  // 30 rows are 4800 bytes: cut to 4000, with 5 returned. Exactly 25 rows also come this way and
  // return 0, while 10 rows get 15 blank ones below.
  if (cells.size() >= kScreenBytes) {
    cells.resize(kScreenBytes);
    return rows - kScreenRows;
  }
  const std::vector<uint8_t> padding = BlankRows(kScreenRows - rows);
  cells.insert(cells.end(), padding.begin(), padding.end());
  return 0;
}

}  // namespace cellshow
