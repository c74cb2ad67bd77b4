/*
 * Writes one picture's cells as a file and returns how the manifest refers to it. WritePictureFile
 * hands the work to a PictureWriter, which starts at the method for the kind asked for. Txt and
 * Ans look through the cells for what their kind cannot hold, write the file, load it again and
 * compare it with the source. On a refusal Instead runs the next method, so the chain ends at Bin,
 * which writes the raw cells without a check.
 */
#include "authoring/unpack_pictures.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <set>

#include "authoring/base/file_io.h"
#include "authoring/base/tool_error.h"
#include "authoring/pictures/picture.h"
#include "authoring/render/cell_rows.h"
#include "authoring/render/render.h"
#include "platform/cp437.h"

namespace cellshow {
namespace {

// Pieces are asked for in whole rows, because Txt cuts each piece into rows from its first byte.
// With 80 columns of two bytes a row has 160 bytes, so 400 rows make 64,000 bytes.
constexpr size_t kRowsPerPiece = 400;

// A picture's rows for the ANSI writer.
class PictureRows final : public CellRows {
 public:
  explicit PictureRows(const PictureCells& cells) : cells_(cells) {}
  int64_t Count() const override { return static_cast<int64_t>(cells_.size() / kRowBytes); }
  // Row numbers become byte offsets: row 400 of 160-byte rows starts at byte 64,000. The caller's
  // buffer must have room for `count` whole rows.
  void Read(int64_t first, int64_t count, uint8_t* out) override {
    cells_.Read(static_cast<uint64_t>(first) * kRowBytes,
                std::span(out, static_cast<size_t>(count) * kRowBytes));
  }

 private:
  const PictureCells& cells_;
};

// What a picture holds that a kind of file may not carry.
struct Census {
  std::set<uint8_t> attributes;  // up to two are counted: one is what matters
  int64_t nul_cells = 0;
  int64_t ansi_blocked_cells = 0;  // characters that readers of ANSI art act on
};

// 00h is not in the list: a picture that Txt refuses for it still gets a try as ANSI art, where
// the read-back decides.
bool BlockedInAnsi(uint8_t character) {
  switch (character) {
    case 0x08:
    case 0x09:
    case 0x0A:
    case 0x0D:
    case 0x1A:
    case 0x1B: return true;
    default: return false;
  }
}

Census TakeCensus(const PictureCells& cells) {
  Census census;
  ForEachPiece(cells, kRowsPerPiece * kRowBytes, [&census](std::span<const uint8_t> piece) {
    // Cells are byte pairs, character first and attribute second; the bound keeps the attribute's
    // index inside the piece.
    for (size_t i = 0; i + 1 < piece.size(); i += 2) {
      if (census.attributes.size() < 2) census.attributes.insert(piece[i + 1]);
      if (piece[i] == 0x00) ++census.nul_cells;
      if (BlockedInAnsi(piece[i])) ++census.ansi_blocked_cells;
    }
  });
  return census;
}

std::string Plural(int64_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// Whether the file reads back, as pack reads it with `options`, into `cells`.
bool ReadsBackAs(const std::filesystem::path& path, const PictureOptions& options,
                 const PictureCells& cells) {
  // A file that the loader rejects with a ToolError counts as a mismatch, so the caller can try
  // another kind; other exceptions pass through.
  try {
    DecodedPicture picture = LoadPicture(path, options);
    return PictureCells(std::move(picture.cells)) == cells;
  } catch (const ToolError&) {
    return false;
  }
}

void RemoveFile(const std::filesystem::path& path) {
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

// Serves one picture for one call: the members are references to the caller's arguments, which
// must outlive it.
class PictureWriter {
 public:
  PictureWriter(const std::filesystem::path& directory, const std::string& stem,
                const PictureCells& cells, const std::string& place,
                const PictureFileOptions& options, std::vector<std::string>& notes)
      : directory_(directory),
        stem_(stem),
        cells_(cells),
        place_(place),
        options_(options),
        notes_(notes) {}

  ManifestPicture Write() {
    switch (options_.format) {
      case PictureFormat::kTxt: return Txt();
      case PictureFormat::kAns: return Ans();
      case PictureFormat::kBin: break;
    }
    return Bin();
  }

 private:
  ManifestPicture Bin() {
    const ManifestPicture picture = BinPicture(stem_);
    NewFile file(directory_ / picture.file_name);
    cells_.WriteTo(file);
    file.Close();
    return picture;
  }

  // `reason` why the picture is not of the kind asked; the next kind is tried.
  // Its note comes before those of the kinds tried after it.
  ManifestPicture Instead(const std::string& reason, ManifestPicture (PictureWriter::*next)()) {
    // The position is taken before the next kind runs, since that may add a note itself. With 4
    // notes present and both Txt and Ans refusing, Ans puts its note at index 4, then Txt's goes
    // in at 4 and moves that one to 5. Both name the file finally written, as the name comes back
    // from the end of the chain.
    const size_t at = notes_.size();
    ManifestPicture picture = (this->*next)();
    notes_.insert(notes_.begin() + static_cast<ptrdiff_t>(at),
                  place_ + ": " + reason + "; written as " + picture.file_name);
    return picture;
  }

  ManifestPicture Ans() {
    if (cells_.empty())
      return Instead("the picture has no rows, and ANSI art has some", &PictureWriter::Bin);
    const Census census = TakeCensus(cells_);
    if (census.ansi_blocked_cells > 0) {
      return Instead(Plural(census.ansi_blocked_cells, "cell holds", "cells hold") +
                         " a character that ANSI art cannot carry (backspace, tab, line feed, "
                         "carriage return, 1Ah or escape: readers act on them)",
                     &PictureWriter::Bin);
    }
    const std::string name = stem_ + ".ans";
    const std::filesystem::path path = directory_ / name;
    {
      // The block closes the file and ends the subject before the file is measured and loaded.
      RenderSubject subject;
      subject.rows = std::make_unique<PictureRows>(cells_);
      subject.bright_background = options_.bright_background;
      subject.title = stem_;
      NewFile file(path);
      RenderAnsi(subject, RenderStyle{}, file);
      file.Close();
    }
    const uint64_t bytes = std::filesystem::file_size(path);
    if (bytes > kMaxPictureFileBytes) {
      RemoveFile(path);
      return Instead("as ANSI art the picture takes " + std::to_string(bytes) +
                         " bytes, more than pack reads of a picture file (" +
                         std::to_string(kMaxPictureFileBytes / (1024 * 1024)) + " MB)",
                     &PictureWriter::Bin);
    }
    // The plain reading is tried first because the manifest then needs no more than the name.
    if (ReadsBackAs(path, {}, cells_)) return {name, TomlString(name)};
    // Code page 437 bytes that happen to form UTF-8 would be read as UTF-8:
    // the manifest says what they are.
    PictureOptions cp437;
    cp437.encoding = TextEncoding::kCp437;
    if (ReadsBackAs(path, cp437, cells_)) {
      return {name, "{ file = " + TomlString(name) + ", encoding = \"cp437\" }"};
    }
    RemoveFile(path);
    return Instead("as ANSI art the picture does not read back as the same cells",
                   &PictureWriter::Bin);
  }

  ManifestPicture Txt() {
    const Census census = TakeCensus(cells_);
    if (census.attributes.size() > 1) {
      return Instead(
          "its cells differ in colour (attribute), and a .txt gives every cell the "
          "same one",
          &PictureWriter::Ans);
    }
    if (census.nul_cells > 0) {
      return Instead(Plural(census.nul_cells, "cell holds", "cells hold") +
                         " character 00h, which a text file cannot carry",
                     &PictureWriter::Ans);
    }
    // An empty picture has no attribute to take, so it gets the blank one.
    const uint8_t attribute = census.attributes.empty() ? kBlankAttr : *census.attributes.begin();
    const std::string name = stem_ + ".txt";
    const std::filesystem::path path = directory_ / name;
    {
      NewFile file(path);
      std::string line;
      ForEachPiece(cells_, kRowsPerPiece * kRowBytes, [&](std::span<const uint8_t> piece) {
        for (size_t row = 0; row + kRowBytes <= piece.size(); row += kRowBytes) {
          // Trailing blanks are left out: for a row of AB and 78 blanks, `used` goes from 80 down
          // to 2. They share the picture's one attribute, so no colour is lost, and a blank row
          // still writes its line feed, which keeps the row count.
          int used = kScreenColumns;
          while (used > 0 && piece[row + static_cast<size_t>(used - 1) * 2] == kBlankChar) --used;
          line.clear();
          for (int column = 0; column < used; ++column) {
            line.append(Cp437GlyphUtf8(piece[row + static_cast<size_t>(column) * 2],
                                       Cp437Blanks::kOwnCharacters));
          }
          line += '\n';
          file.Write(line);
        }
      });
      file.Close();
    }
    PictureOptions options;
    // The text itself carries no colour, so the read-back is told the attribute here, and the
    // manifest entry below names it unless it is the blank one.
    options.text_attribute = attribute;
    if (!ReadsBackAs(path, options, cells_)) {
      RemoveFile(path);
      return Instead("as text the picture does not read back as the same cells",
                     &PictureWriter::Ans);
    }
    if (attribute == kBlankAttr) return {name, TomlString(name)};
    char value[16];
    std::snprintf(value, sizeof value, "0x%02X", attribute);
    return {name, "{ file = " + TomlString(name) + ", attribute = " + value + " }"};
  }

  const std::filesystem::path& directory_;
  const std::string& stem_;
  const PictureCells& cells_;
  const std::string& place_;
  const PictureFileOptions& options_;
  std::vector<std::string>& notes_;
};

}  // namespace

ManifestPicture WritePictureFile(const std::filesystem::path& directory, const std::string& stem,
                                 const PictureCells& cells, const std::string& place,
                                 const PictureFileOptions& options,
                                 std::vector<std::string>& notes) {
  return PictureWriter(directory, stem, cells, place, options, notes).Write();
}

}  // namespace cellshow
