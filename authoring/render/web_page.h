#pragma once
// The HTML of the page `cellshow web` writes: the <cellshow-player> element
// and its script, with a title and a preview image for link previews, either
// beside the player's files in a folder or with everything inlined.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/base64.h"

namespace cellshow {

inline constexpr const char* kWebPlayerScript = "cellshow-player.js";
inline constexpr const char* kWebPlayerWasm = "cellshow-player.wasm";
inline constexpr const char* kWebPreviewName = "preview.png";

struct WebPage {
  std::string title;           // UTF-8
  std::string data_file_name;  // the name the player opens and names its exports after
  std::string url;             // where the page is served, if known ("" for relative)
};

// The page for a folder that holds the player's files, the data file and
// the preview.
std::vector<uint8_t> FolderPage(const WebPage& page);
// One page with the script, the WebAssembly module, the data file and the
// preview inlined.
std::vector<uint8_t> SingleFilePage(const WebPage& page, const std::vector<uint8_t>& script,
                                    const std::vector<uint8_t>& wasm,
                                    const std::vector<uint8_t>& data,
                                    const std::vector<uint8_t>& preview_png);

// `name` as one segment of a URL path: every byte but the letters, digits
// and "-._~" percent-encoded, so that the browser asks for that very name.
std::string UrlPathSegment(const std::string& name);
// Text made safe inside an HTML element or a quoted attribute.
std::string HtmlEscaped(const std::string& text);

}  // namespace cellshow
