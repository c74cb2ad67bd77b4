// The colour-code writer on any text in any attribute, and the number
// conversion on any field: whatever the bytes, the writer stays on the screen
// and gives the caller's attribute back.

#include "fuzz/targets/targets.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "console/coded_writer.h"
#include "console/console.h"
#include "platform/pc_state.h"
#include "platform/program_exit.h"
#include "platform/scripted_frontend.h"

namespace cellshow::fuzz {

void CodedWriterTarget(const uint8_t* data, size_t size) {
  if (size < 3) return;
  cellshow::ScriptedFrontend frontend;
  frontend.set_record_frames(false);
  cellshow::VirtualPc pc(frontend);
  cellshow::Console console(pc);
  pc.SetCursor(1 + data[1] % kScreenColumns, 1 + data[2] % kScreenRows);
  console.SetCurrentAttr(data[0]);
  const std::string_view text(reinterpret_cast<const char*>(data + 3), std::min<size_t>(size - 3, 255));
  cellshow::WriteCoded(console, text);
  if (console.CurrentAttr() != data[0]) std::abort();
  if (pc.CursorColumn() < 1 || pc.CursorColumn() > kScreenColumns || pc.CursorRow() < 1 ||
      pc.CursorRow() > kScreenRows) {
    std::abort();
  }
  (void)cellshow::StrToByte(text);
}

}  // namespace cellshow::fuzz
