// Apart from the rest: the window system's own headers define names
// (KeyPress, Window, None…) that would clash with the code around them.

#include "frontends/window/events_descriptor.h"

#include <SDL2/SDL_syswm.h>
#include <dlfcn.h>

#include "frontends/window/sdl_library.h"

namespace cellshow::window {

int SdlEventsDescriptor(const SdlLibrary& sdl, SDL_Window* window) {
  using GetInfo = SDL_bool (*)(SDL_Window*, SDL_SysWMinfo*);
  const auto get_info = reinterpret_cast<GetInfo>(dlsym(sdl.handle, "SDL_GetWindowWMInfo"));
  if (get_info == nullptr) return -1;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (get_info(window, &info) != SDL_TRUE) return -1;
  if (info.subsystem == SDL_SYSWM_X11) return ConnectionNumber(info.info.x11.display);
  if (info.subsystem == SDL_SYSWM_WAYLAND) {
    // The Wayland client library is in the process already: SDL opened it.
    void* wayland = dlopen("libwayland-client.so.0", RTLD_NOW | RTLD_NOLOAD);
    if (wayland == nullptr) return -1;
    using GetFd = int (*)(struct wl_display*);
    const auto get_fd = reinterpret_cast<GetFd>(dlsym(wayland, "wl_display_get_fd"));
    const int fd = get_fd != nullptr ? get_fd(info.info.wl.display) : -1;
    dlclose(wayland);  // only the reference taken here
    return fd;
  }
  return -1;
}

}  // namespace cellshow::window
