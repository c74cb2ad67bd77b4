#pragma once
// A browser's keyboard event (its key and code names, as KeyboardEvent
// gives them, and the modifiers) as the bytes a PC keyboard gives.

#include <cstdint>
#include <string_view>

#include <optional>

#include "platform/pc_keyboard.h"
#include "platform/pointer_keys.h"

namespace cellshow::web {

struct BrowserModifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool meta = false;  // the Command or Windows key: the browser's, never the player's
};

PcKeyBytes PcKeyOfBrowserKey(std::string_view key, std::string_view code,
                             const BrowserModifiers& modifiers);

// The toggle between the page and the whole screen: Alt-Enter, as DOS
// windows have it. It never reaches the player.
bool IsFullScreenToggle(std::string_view key, const BrowserModifiers& modifiers);

// Key bytes packed into one number for the page's script: the count in bits
// 0-1, Ctrl-Break in bit 2, the bytes in bits 8-15 and 16-23; 0 for none.
uint32_t PackKeyBytes(const PcKeyBytes& key);
PcKeyBytes UnpackKeyBytes(uint32_t packed);

// A pointer event on the screen's cells, packed into the same stream as the
// keys (platform/pointer_keys.h turns it into keys on the player's side):
// bit 30 set, the action in bits 0-1, paged in bit 2, the column (or the
// steps, as a signed byte) in bits 8-15 and the row in bits 16-23.
uint32_t PackPointerEvent(const PointerEvent& event);
// The pointer event in `packed`, or none when it holds key bytes.
std::optional<PointerEvent> UnpackPointerEvent(uint32_t packed);

}  // namespace cellshow::web
