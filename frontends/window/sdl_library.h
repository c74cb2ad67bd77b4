#pragma once
// SDL2, loaded when a window is first asked for rather than linked: a bound
// player is shipped to machines that may have no SDL, and there it must
// still play in a terminal. Only SDL's headers are needed to build; at run
// time the system's libSDL2-2.0.so.0 is opened, and its absence is one plain
// reason why no window opens.
//
// Every SDL function the window uses is named once in the list below and
// called through the table, as sdl.SDL_CreateWindow(…). Functions newer than
// SDL 2.0.18 are optional (null when the library has none).

#include <SDL2/SDL.h>

#include <string>

namespace cellshow::window {

// clang-format off
#define CELLSHOW_SDL_FUNCTIONS(X) \
  X(SDL_ConvertPixels) X(SDL_CreateRenderer) X(SDL_CreateRGBSurfaceWithFormatFrom)            \
  X(SDL_CreateTexture) X(SDL_CreateWindow) X(SDL_DestroyRenderer) X(SDL_DestroyTexture)       \
  X(SDL_DestroyWindow) X(SDL_EventState) X(SDL_FillRect) X(SDL_FreeSurface) X(SDL_GetCurrentVideoDriver)        \
  X(SDL_GetDisplayBounds) X(SDL_GetDisplayUsableBounds) X(SDL_GetError) X(SDL_GetHint)        \
  X(SDL_GetRendererInfo) X(SDL_GetRendererOutputSize) X(SDL_GetWindowDisplayIndex)            \
  X(SDL_GetWindowPosition) X(SDL_GetWindowSize) X(SDL_GetWindowSurface)                       \
  X(SDL_GL_GetProcAddress) X(SDL_HideWindow) X(SDL_InitSubSystem)      \
  X(SDL_LockSurface) X(SDL_MapRGB) X(SDL_PollEvent) X(SDL_Quit) X(SDL_QuitSubSystem)          \
  X(SDL_RaiseWindow) X(SDL_RenderClear) X(SDL_RenderCopy) X(SDL_RenderPresent) X(SDL_SetHint) \
  X(SDL_SetRenderDrawColor) X(SDL_SetTextureScaleMode) X(SDL_SetWindowBordered)               \
  X(SDL_SetWindowFullscreen) X(SDL_SetWindowIcon) X(SDL_SetWindowMinimumSize)                 \
  X(SDL_SetWindowPosition) X(SDL_SetWindowSize) X(SDL_SetWindowTitle) X(SDL_ShowCursor)       \
  X(SDL_ShowWindow) X(SDL_UnlockSurface) X(SDL_UpdateTexture) X(SDL_UpdateWindowSurface)      \
  X(SDL_UpdateWindowSurfaceRects) X(SDL_WaitEventTimeout)
// clang-format on

#define CELLSHOW_SDL_OPTIONAL_FUNCTIONS(X) X(SDL_GetWindowSizeInPixels)

struct SdlLibrary {
  void* handle = nullptr;  // from dlopen, for what needs more than the table
#define CELLSHOW_SDL_MEMBER(name) decltype(&::name) name = nullptr;
  CELLSHOW_SDL_FUNCTIONS(CELLSHOW_SDL_MEMBER)
  CELLSHOW_SDL_OPTIONAL_FUNCTIONS(CELLSHOW_SDL_MEMBER)
#undef CELLSHOW_SDL_MEMBER
};

// The library, loaded on the first call and kept for the life of the
// process (SDL's threads may outlive any one window). Null, with the reason
// in *error, when it cannot be loaded.
const SdlLibrary* LoadSdl(std::string* error);

}  // namespace cellshow::window
