#include "navigation/export.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "console/coded_writer.h"
#include "navigation/picture.h"
#include "platform/fatal_stop.h"

namespace cellshow {
namespace {

// Pages move through a buffer of whole rows; a 100 MB page costs no more
// memory than a small one.
constexpr uint32_t kChunkRows = 400;
constexpr uint32_t kChunkBytes = kChunkRows * kRowBytes;

void MoveTo(Player& player, int32_t start) {
  player.files.Seek(player.data_file, start);
  CheckUnguarded(player.files);
}

// Reads up to `count` bytes of the page; a short read stops the program, but
// only after `on_short` has handed on what did arrive.
template <typename OnShort>
uint32_t ReadChunk(Player& player, uint8_t* buffer, uint32_t count, OnShort on_short) {
  const uint32_t got = player.files.Read(player.data_file, buffer, count);
  const IoCode result = player.files.TakeIoResult();
  if (result != IoCode::kOk) {
    on_short(got);
    FatalStop(Code(result));
  }
  return got;
}

void Advance(Player& player) { player.export_counter = static_cast<uint8_t>(player.export_counter + 1); }

// Every value of the counter in turn, from where it stands, until a name
// that no file has: an export never replaces a file (an earlier session's
// export, or the data file itself reached under another name: the rule for
// twelve-character names gives PRESENT1.bin for PRESENT1.BIN, which a
// case-insensitive disk takes as the same file; a link does the same). Each
// name passed over moves the counter on, as an export does. When every name
// is taken the export is refused, as a file the player may not write is.
template <typename OutputFile, typename Create>
void CreateUnderFreeName(Player& player, std::string_view extension, OutputFile& output,
                         Create create) {
  for (int tried = 0; tried <= UINT8_MAX; ++tried) {
    const std::string name = ExportFileName(player.data_file_name, player.export_counter, extension);
    if (create(player.guard(), output, name)) return;
    Advance(player);
  }
  ReportError(player.guard().report, Code(IoCode::kAccessDenied), true,
              " Every export name is taken.");
}

}  // namespace

std::string ExportFileName(std::string_view data_file_name, uint8_t counter,
                           std::string_view extension) {
  // The folder is kept whole: the cut that drops the extension works on the
  // file's own name, so that a short name or one without an extension in a
  // folder cannot reach into the folder's name and send the export
  // elsewhere. Twelve characters are a full eight-and-three name, whose
  // base loses one more so that base and a one-digit number stay eight.
  const size_t slash = data_file_name.find_last_of('/');
  const size_t name_at = slash == std::string_view::npos ? 0 : slash + 1;
  const size_t length = data_file_name.size() - name_at;
  size_t base = length > 4 ? length - 4 : 0;
  if (length == 12) base = 7;
  std::string name(data_file_name.substr(0, name_at + base));
  name += IntToStr(counter);
  name += extension;
  return name;
}

void ExportBinary(Player& player, int32_t start, int32_t end) {
  File output;
  CreateUnderFreeName(player, ".bin", output, CreateNewForWrite);
  const uint64_t rows = static_cast<uint64_t>(RangeLength(start, end)) / kRowBytes;
  if (rows > 0) {
    MoveTo(player, start);
    std::vector<uint8_t> buffer(static_cast<size_t>(std::min<uint64_t>(rows, kChunkRows)) * kRowBytes);
    auto write = [&](uint32_t bytes) {
      player.files.Write(output, buffer.data(), bytes);
      CheckUnguarded(player.files);
    };
    for (uint64_t left = rows; left > 0;) {
      const auto take = static_cast<uint32_t>(std::min<uint64_t>(left, kChunkRows));
      // Whole rows that did arrive before a short read are still written.
      ReadChunk(player, buffer.data(), take * kRowBytes,
                [&](uint32_t got) { write(got / kRowBytes * kRowBytes); });
      write(take * kRowBytes);
      left -= take;
    }
  }
  CloseChecked(player.guard(), output);
  Advance(player);
}

void ExportText(Player& player, int32_t start, int32_t end) {
  TextFile output;
  CreateUnderFreeName(player, ".txt", output, CreateNewTextForWrite);
  const uint64_t cells = static_cast<uint64_t>(RangeLength(start, end)) / 2;
  if (cells > 0) {
    MoveTo(player, start);
    std::vector<uint8_t> page(static_cast<size_t>(std::min<uint64_t>(cells * 2, kChunkBytes)));
    // Room for a chunk's characters and every line end among them.
    std::vector<uint8_t> text(page.size() / 2 + 2 * (page.size() / kRowBytes) + 4);
    // Every chunk but the last holds whole rows, so each row starts a
    // chunk's line: 80 characters and a line end. Only the page's last,
    // partial row (what a short read left, or a range that ends inside a
    // row) has fewer characters, and no line end.
    auto put = [&](const uint8_t* cell_bytes, uint32_t count) {
      uint8_t* out = text.data();
      uint32_t i = 0;
      for (; i + kRowBytes <= count; i += kRowBytes) {
        for (int k = 0; k < kScreenColumns; ++k) out[k] = cell_bytes[i + 2 * k];
        out[kScreenColumns] = '\r';
        out[kScreenColumns + 1] = '\n';
        out += kScreenColumns + 2;
      }
      for (; i < count; i += 2) *out++ = cell_bytes[i];
      player.files.WriteText(output, text.data(), static_cast<size_t>(out - text.data()));
      CheckUnguarded(player.files);
    };
    for (uint64_t left = cells; left > 0;) {
      const auto take = static_cast<uint32_t>(std::min<uint64_t>(left, page.size() / 2));
      // The characters that did arrive before a short read reach the file,
      // as the raw export's rows do: out of the buffer before the stop.
      ReadChunk(player, page.data(), take * 2, [&](uint32_t got) {
        put(page.data(), got / 2 * 2);
        player.files.FlushText(output);
        CheckUnguarded(player.files);
      });
      put(page.data(), take * 2);
      left -= take;
    }
  }
  CloseTextChecked(player.guard(), output);
  Advance(player);
}

}  // namespace cellshow
