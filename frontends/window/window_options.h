#pragma once
// What a window is asked to be: its title, where the picture goes in it,
// full screen or not, and how it is drawn; from words such as the
// environment variable CELLSHOW_WINDOW holds.

#include <optional>
#include <string>
#include <string_view>

#include "frontends/window/painter.h"
#include "frontends/window/window_layout.h"

namespace cellshow {

struct WindowOptions {
  std::string title = "cellshow";
  window::LayoutOptions layout;
  bool full_screen = false;
  window::PainterKind painter = window::PainterKind::kAuto;
};

// The options that the words of `text` ask for, separated by commas or
// blanks: "aspect" (the 4:3 monitor's stretch), "smooth" (filtered scaling
// to the window's size), "fullscreen", "software" (no GPU). Null, with the
// word that is not one of them in *error, otherwise.
std::optional<WindowOptions> WindowOptionsFromWords(std::string_view text, std::string* error);
// The options that the environment variable CELLSHOW_WINDOW asks for; null,
// with a message that says what is wrong, when a word is not an option.
std::optional<WindowOptions> WindowOptionsFromEnvironment(std::string* error);

}  // namespace cellshow
