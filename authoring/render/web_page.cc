#include "authoring/render/web_page.h"

#include <string_view>

namespace cellshow {
namespace {

std::string Head(const WebPage& page, const std::string& preview_address,
                 const std::string& extra = {}) {
  const std::string title = HtmlEscaped(page.title);
  std::string head =
      "<!DOCTYPE html>\n"
      "<html lang=\"en\">\n"
      "<head>\n"
      "<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<title>" + title + "</title>\n"
      "<meta property=\"og:type\" content=\"website\">\n"
      "<meta property=\"og:title\" content=\"" + title + "\">\n"
      "<meta property=\"og:image\" content=\"" + HtmlEscaped(preview_address) + "\">\n"
      "<meta property=\"og:image:type\" content=\"image/png\">\n"
      "<meta property=\"og:image:width\" content=\"720\">\n"
      "<meta property=\"og:image:height\" content=\"400\">\n"
      "<meta name=\"twitter:card\" content=\"summary_large_image\">\n"
      // No icon: the browser asks for none.
      "<link rel=\"icon\" href=\"data:,\">\n";
  if (!page.url.empty()) head += "<meta property=\"og:url\" content=\"" + HtmlEscaped(page.url) + "\">\n";
  head += extra;
  head +=
      // Until the player runs (and where no script does), the element is
      // unknown to the browser and shows its picture as an image.
      "<style>html, body { margin: 0; background: #000; } "
      "cellshow-player { margin: 0 auto; } "
      "cellshow-player:not(:defined) { display: block; } "
      "cellshow-player:not(:defined) > img { display: block; margin: 0 auto; max-width: 100%; "
      "height: auto; }</style>\n"
      "</head>\n"
      "<body>\n";
  return head;
}

// The preview's address: beside the page, absolute when the page's own is
// known (link previews need that).
std::string PreviewAddress(const WebPage& page) {
  if (page.url.empty()) return kWebPreviewName;
  std::string base = page.url;
  if (base.back() != '/') {
    const size_t slash = base.rfind('/');
    // https://host/show/ or https://host/show/index.html: the folder.
    if (slash != std::string::npos && base.find('.', slash) != std::string::npos &&
        slash > base.find("//") + 1) {
      base.erase(slash + 1);
    } else {
      base += '/';
    }
  }
  return base + kWebPreviewName;
}

// The player element's opening: its data, the page's keys, the focus and
// its name for screen readers; inside it the first picture, shown until the
// player draws (and wherever no script runs, as in a link preview).
std::string PlayerElement(const WebPage& page, const std::string& source,
                          const std::string& preview_address) {
  const std::string title = HtmlEscaped(page.title);
  return "<cellshow-player " + source + " autofocus whole-page label=\"" + title +
         "\"><img src=\"" + HtmlEscaped(preview_address) + "\" alt=\"" + title +
         "\" width=\"720\" height=\"400\"></cellshow-player>\n";
}

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// A script's text inside <script>: nothing in it may close the element.
std::string ScriptText(const std::vector<uint8_t>& script) {
  std::string text(script.begin(), script.end());
  for (size_t at = text.find("</"); at != std::string::npos; at = text.find("</", at + 3)) {
    text.replace(at, 2, "<\\/");
  }
  return text;
}

}  // namespace

std::string HtmlEscaped(const std::string& text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c; break;
    }
  }
  return out;
}

std::string UrlPathSegment(const std::string& name) {
  static constexpr std::string_view kHex = "0123456789ABCDEF";
  std::string out;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                            (byte >= '0' && byte <= '9') || c == '-' || c == '.' || c == '_' ||
                            c == '~';
    if (unreserved) {
      out += c;
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    }
  }
  return out;
}

std::vector<uint8_t> FolderPage(const WebPage& page) {
  // The data file's name is an address relative to the page: a '#', '?',
  // '%' or space in it would end or change the address.
  const std::string data_segment = UrlPathSegment(page.data_file_name);
  const std::string data_address = HtmlEscaped(data_segment);
  // The module and the data file are asked for at once, not only once the
  // script has run; the module is compiled as it arrives and the data file
  // read (the player's element takes them from cellshowPlayerWasm and
  // cellshowPlayerData), while the main thread still has the time: the
  // first picture comes that much sooner.
  const std::string preloads =
      std::string("<link rel=\"preload\" href=\"") + kWebPlayerWasm +
      "\" as=\"fetch\" type=\"application/wasm\" crossorigin>\n<link rel=\"preload\" href=\"" +
      data_address + "\" as=\"fetch\" crossorigin>\n<link rel=\"preload\" href=\"" +
      kWebPlayerScript + "\" as=\"script\">\n<script>window.cellshowPlayerWasm = "
      "WebAssembly.compileStreaming(fetch(\"" + kWebPlayerWasm +
      "\")).catch(() => null);\nwindow.cellshowPlayerData = fetch(\"" + data_segment +
      "\").then((r) => r.ok ? r.arrayBuffer().then((bytes) => ({url: r.url, bytes})) : null)"
      ".catch(() => null);</script>\n";
  return Bytes(Head(page, PreviewAddress(page), preloads) +
               PlayerElement(page, "src=\"" + data_address + "\"", kWebPreviewName) +
               "<script src=\"" + kWebPlayerScript + "\"></script>\n</body>\n</html>\n");
}

std::vector<uint8_t> SingleFilePage(const WebPage& page, const std::vector<uint8_t>& script,
                                    const std::vector<uint8_t>& wasm,
                                    const std::vector<uint8_t>& data,
                                    const std::vector<uint8_t>& preview_png) {
  // Link previews cannot follow a data address; the page carries the
  // picture all the same, absolute when it will be served from --url.
  // The page itself shows the picture from its own bytes: it may be opened
  // from disk, away from any address.
  const std::string inline_preview = "data:image/png;base64," + Base64(preview_png);
  const std::string preview = page.url.empty() ? inline_preview : PreviewAddress(page);
  return Bytes(Head(page, preview) +
               "<script type=\"application/octet-stream\" id=\"cellshow-wasm\">" + Base64(wasm) +
               "</script>\n<script type=\"application/octet-stream\" id=\"cellshow-data\">" +
               Base64(data) + "</script>\n" +
               PlayerElement(
                   page, "data=\"cellshow-data\" name=\"" + HtmlEscaped(page.data_file_name) + "\"",
                   inline_preview) +
               "<script>\n" + ScriptText(script) + "\n</script>\n</body>\n</html>\n");
}

}  // namespace cellshow
