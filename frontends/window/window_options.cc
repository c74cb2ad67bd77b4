/*
 * Builds the window's options by starting from the defaults and letting each recognised word
 * switch one setting, so the order of valid words and repeats do not matter. The environment's
 * text goes through the same parser, which hands back the bare rejected word for the message.
 */
#include "frontends/window/window_options.h"

#include <cstdlib>

namespace cellshow {

std::optional<WindowOptions> WindowOptionsFromWords(std::string_view text, std::string* error) {
  WindowOptions options;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find_first_of(", \t", at);
    const std::string_view word = text.substr(at, end == std::string_view::npos ? end : end - at);
    at = end == std::string_view::npos ? text.size() : end + 1;
    // Neighbouring separators leave an empty word between them: "aspect, smooth" yields one after
    // the comma.
    if (word.empty()) continue;
    if (word == "aspect") {
      options.layout.monitor_aspect = true;
    } else if (word == "smooth") {
      options.layout.scaling = window::Scaling::kSmooth;
    } else if (word == "fullscreen") {
      options.full_screen = true;
    } else if (word == "software") {
      options.painter = window::PainterKind::kSurface;
    } else {
      *error = std::string(word);
      // One unknown word discards the settings already gathered.
      return std::nullopt;
    }
  }
  return options;
}


std::optional<WindowOptions> WindowOptionsFromEnvironment(std::string* error) {
  const char* words = std::getenv("CELLSHOW_WINDOW");
  std::string word;
  std::optional<WindowOptions> options =
      WindowOptionsFromWords(words != nullptr ? words : "", &word);
  if (!options) {
    *error = "CELLSHOW_WINDOW: '" + word +
             "' is not a window option (aspect, smooth, fullscreen, software)";
  }
  return options;
}

}  // namespace cellshow
