// The web player's entry: the page's script hands it a data file and its
// name, and it plays that presentation on the browser front end through the
// same sequence as cellshow-player, then tells the page how the run ended.

#include <emscripten.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "files/messages.h"
#include "frontends/web/browser/web_frontend.h"
#include "frontends/web/browser_keys.h"
#include "frontends/web/download_file_system.h"
#include "navigation/program.h"
#include "platform/touch_gestures.h"
#include "presentation/player.h"

namespace {

EM_JS(void, HostDownload, (const char* name, const uint8_t* bytes, size_t size), {
  Module.cellshowHost.download(UTF8ToString(name), HEAPU8.slice(bytes, bytes + size));
});

EM_JS(void, HostEnded, (int status, const char* report), {
  Module.cellshowHost.ended(status, UTF8ToString(report));
});

// The report the PC screen shows, as plain text for the page: the line the
// player wrote in colour, the platform's stop line, or what went wrong in
// the program itself.
std::string ReportText(const cellshow::Outcome& outcome) {
  if (!outcome.failure.empty()) return "cellshow: " + outcome.failure;
  if (!outcome.stdout_text.empty()) {
    std::string line(outcome.stdout_text.view());
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    return line;
  }
  if (!outcome.report_text.empty()) return outcome.report_text;
  if (outcome.status == cellshow::kCtrlBreakStatus) return "^C";
  if (outcome.status == 0) return {};
  return cellshow::PlainReport(static_cast<uint8_t>(outcome.status));
}

}  // namespace

extern "C" {

// Plays the data file `size` bytes at `data`, named `name` (a bare file
// name, as the player would open it in its folder). Returns the exit status
// the native player would end with.
EMSCRIPTEN_KEEPALIVE int cellshow_web_play(const uint8_t* data, size_t size, const char* name) {
  cellshow::web::DownloadFileSystem files(
      [](const std::string& file, const std::vector<uint8_t>& bytes) {
        HostDownload(file.c_str(), bytes.data(), bytes.size());
      });
  files.Put(name, std::vector<uint8_t>(data, data + size));
  cellshow::web::WebFrontend frontend;
  const std::string data_file_name = name;
  const cellshow::Outcome outcome = cellshow::PlayInFrontend(
      frontend,
      [&](cellshow::Player& player) {
        player.data_file_name = data_file_name;
        player.data_file_name_given = true;
      },
      files);
  HostEnded(outcome.status, ReportText(outcome).c_str());
  return outcome.status;
}

// A keyboard event as PC key bytes, packed (frontends/web/browser_keys.h);
// 0 when it is no key of the player's. Bit 0 of `modifiers` is Shift, 1
// Ctrl, 2 Alt, 3 the Command or Windows key. -1: the full-screen toggle.
EMSCRIPTEN_KEEPALIVE int cellshow_web_key(const char* key, const char* code, int modifiers) {
  const cellshow::web::BrowserModifiers held{(modifiers & 1) != 0, (modifiers & 2) != 0,
                                             (modifiers & 4) != 0, (modifiers & 8) != 0};
  if (cellshow::web::IsFullScreenToggle(key, held)) return -1;
  return static_cast<int>(
      cellshow::web::PackKeyBytes(cellshow::web::PcKeyOfBrowserKey(key, code, held)));
}

// A pointer event on cell (`column`, `row`) or of `steps` (positive: down),
// packed for the key stream (frontends/web/browser_keys.h); `action` is a
// PointerAction's number (platform/pointer_keys.h).
EMSCRIPTEN_KEEPALIVE int cellshow_web_pointer(int action, int column, int row, int steps,
                                              int paged) {
  cellshow::PointerEvent event = cellshow::PointerEvent::Press(column, row);
  if (action == static_cast<int>(cellshow::PointerAction::kCancel)) {
    event = cellshow::PointerEvent::Cancel();
  } else if (action == static_cast<int>(cellshow::PointerAction::kScroll)) {
    event = cellshow::PointerEvent::Scroll(steps, paged != 0);
  } else if (action != static_cast<int>(cellshow::PointerAction::kPress)) {
    return 0;
  }
  return static_cast<int>(cellshow::web::PackPointerEvent(event));
}

// The fingers on one player's screen (platform/touch_gestures.h): made for
// a run, ended with cellshow_web_touch_free.
EMSCRIPTEN_KEEPALIVE cellshow::TouchGestures* cellshow_web_touch_new() {
  return new cellshow::TouchGestures();
}

EMSCRIPTEN_KEEPALIVE void cellshow_web_touch_free(cellshow::TouchGestures* touch) { delete touch; }

// A finger's pointer event (`phase` 0 down, 1 moved, 2 lifted, 3 taken by
// the browser) at (`x`, `y`) CSS pixels from the picture's top-left corner,
// its cells `column_width` x `row_height` of them: the pointer event it
// makes, packed as cellshow_web_pointer packs one, or 0 for none.
EMSCRIPTEN_KEEPALIVE int cellshow_web_touch(cellshow::TouchGestures* touch, int phase, int id,
                                            double x, double y, double column_width,
                                            double row_height) {
  if (touch == nullptr) return 0;
  const cellshow::TouchPoint at{id, x, y};
  const cellshow::TouchCells cells{column_width, row_height};
  std::optional<cellshow::PointerEvent> event;
  switch (phase) {
    case 0: touch->Down(at); break;
    case 1: event = touch->Move(at, cells); break;
    case 2: event = touch->Up(at, cells); break;
    case 3: touch->Lost(id); break;
    default: break;
  }
  return event ? static_cast<int>(cellshow::web::PackPointerEvent(*event)) : 0;
}

}  // extern "C"
