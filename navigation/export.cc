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

// What an export touches of the player: the data file and its name, the
// counter, and the file layer with where it reports.
struct ExportContext {
  Guard guard;
  File& data_file;
  std::string_view data_file_name;
  uint8_t& counter;
};

ExportContext ContextOf(Player& player) {
  return {player.guard(), player.data_file, player.data_file_name, player.export_counter};
}

void MoveTo(const ExportContext& context, int32_t start) {
  context.guard.files.Seek(context.data_file, start);
  CheckUnguarded(context.guard.files);
}

// Reads up to `count` bytes of the page; a short read stops the program, but
// only after `on_short` has handed on what did arrive.
template <typename OnShort>
uint32_t ReadChunk(const ExportContext& context, uint8_t* buffer, uint32_t count,
                   OnShort on_short) {
  const uint32_t got = context.guard.files.Read(context.data_file, buffer, count);
  const IoCode result = context.guard.files.TakeIoResult();
  if (result != IoCode::kOk) {
    on_short(got);
    FatalStop(Code(result));
  }
  return got;
}

void Advance(const ExportContext& context) {
  context.counter = static_cast<uint8_t>(context.counter + 1);
}

// Every value of the counter in turn, from where it stands, until a name
// that no file has: an export never replaces a file (an earlier session's
// export, or the data file itself reached under another name: the rule for
// twelve-character names gives PRESENT1.bin for PRESENT1.BIN, which a
// case-insensitive disk takes as the same file; a link does the same). Each
// name passed over moves the counter on, as an export does. When every name
// is taken the export is refused, as a file the player may not write is.
template <typename OutputFile, typename Create>
void CreateUnderFreeName(const ExportContext& context, std::string_view extension,
                         OutputFile& output, Create create) {
  for (int tried = 0; tried <= UINT8_MAX; ++tried) {
    const std::string name = ExportFileName(context.data_file_name, context.counter, extension);
    if (create(context.guard, output, name)) return;
    Advance(context);
  }
  ReportError(context.guard.report, Code(IoCode::kAccessDenied), true,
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
  const ExportContext context = ContextOf(player);
  File output;
  CreateUnderFreeName(context, ".bin", output, CreateNewForWrite);
  const uint64_t rows = static_cast<uint64_t>(RangeLength(start, end)) / kRowBytes;
  if (rows > 0) {
    MoveTo(context, start);
    std::vector<uint8_t> buffer(static_cast<size_t>(std::min<uint64_t>(rows, kChunkRows)) * kRowBytes);
    auto write = [&](uint32_t bytes) {
      context.guard.files.Write(output, buffer.data(), bytes);
      CheckUnguarded(context.guard.files);
    };
    for (uint64_t left = rows; left > 0;) {
      const auto take = static_cast<uint32_t>(std::min<uint64_t>(left, kChunkRows));
      // Whole rows that did arrive before a short read are still written.
      ReadChunk(context, buffer.data(), take * kRowBytes,
                [&](uint32_t got) { write(got / kRowBytes * kRowBytes); });
      write(take * kRowBytes);
      left -= take;
    }
  }
  CloseChecked(context.guard, output);
  Advance(context);
}

void ExportText(Player& player, int32_t start, int32_t end) {
  const ExportContext context = ContextOf(player);
  TextFile output;
  CreateUnderFreeName(context, ".txt", output, CreateNewTextForWrite);
  const uint64_t cells = static_cast<uint64_t>(RangeLength(start, end)) / 2;
  if (cells > 0) {
    MoveTo(context, start);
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
      context.guard.files.WriteText(output, text.data(), static_cast<size_t>(out - text.data()));
      CheckUnguarded(context.guard.files);
    };
    for (uint64_t left = cells; left > 0;) {
      const auto take = static_cast<uint32_t>(std::min<uint64_t>(left, page.size() / 2));
      // The characters that did arrive before a short read reach the file,
      // as the raw export's rows do: out of the buffer before the stop.
      ReadChunk(context, page.data(), take * 2, [&](uint32_t got) {
        put(page.data(), got / 2 * 2);
        context.guard.files.FlushText(output);
        CheckUnguarded(context.guard.files);
      });
      put(page.data(), take * 2);
      left -= take;
    }
  }
  CloseTextChecked(context.guard, output);
  Advance(context);
}

}  // namespace cellshow
