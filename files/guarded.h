#pragma once
// Guarded file operations: each takes the I/O result right after its platform
// call and, on a failure, writes the player's coloured report and ends the
// program with the code as exit status. None returns after a failure.

#include <cstdint>
#include <span>
#include <string_view>

#include "files/report_sink.h"
#include "platform/file_layer.h"

namespace cellshow {

// What a guarded operation needs: the file layer, and where to report.
struct Guard {
  FileLayer& files;
  ReportSink& report;
};

// Opens an existing regular file for reading. The player only ever reads the
// files it opens this way, so it asks for nothing more: a read-only
// presentation plays.
void OpenForRead(Guard guard, File& file, std::string_view name);
// Creates a new file, open for writing at position 0. A file of that name
// that exists already (whatever it is: the data file under another name,
// a link, an earlier session's export) is never touched: false comes back,
// with nothing reported, for the caller to try another name.
[[nodiscard]] bool CreateNewForWrite(Guard guard, File& file, std::string_view name);
[[nodiscard]] bool CreateNewTextForWrite(Guard guard, TextFile& file, std::string_view name);
void CloseChecked(Guard guard, File& file);
// Writes out what the buffer still holds and closes; a failure of that last
// write is reported here.
void CloseTextChecked(Guard guard, TextFile& file);
// Moves to position, then reads count bytes into destination; fewer bytes
// than asked is failure 100. Never writes past the end of destination: a count
// larger than the destination reads only what fits.
void ReadAt(Guard guard, File& file, int32_t position, std::span<uint8_t> destination,
            uint16_t count);

// Returns false for a result whose low 8 bits are 0; otherwise reports.
[[nodiscard]] bool CheckIO(ReportSink& report, uint16_t io_result, bool stop);
// Writes "(code) -" and the code's message at the cursor; ends the program
// with the code as status when stop is set, the report's plain text (and
// `detail` after it) and the row it began on carried along: for standard
// error when that is not the screen, or the screen could not keep it.
void ReportError(ReportSink& report, uint8_t code, bool stop, std::string_view detail = {});

}  // namespace cellshow
