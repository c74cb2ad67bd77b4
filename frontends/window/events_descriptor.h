#pragma once
// The descriptor that a window's events arrive on: the connection to the X
// server or to the Wayland compositor. The display thread sleeps on it (and
// on its own wake descriptor) rather than inside SDL, so that waking it never
// goes through the window system: a wake sent that way can reach a window
// just destroyed, an error that ends the process.

#include <SDL2/SDL_video.h>

namespace cellshow::window {

struct SdlLibrary;

// -1 when the window system is neither, or SDL does not tell.
int SdlEventsDescriptor(const SdlLibrary& sdl, SDL_Window* window);

}  // namespace cellshow::window
