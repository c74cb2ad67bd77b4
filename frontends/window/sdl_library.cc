#include "frontends/window/sdl_library.h"

#include <dlfcn.h>

#include <memory>

namespace cellshow::window {
namespace {

// The name SDL 2's runtime library has on each system.
#if defined(__APPLE__)
constexpr const char* kLibraryName = "libSDL2-2.0.0.dylib";
#else
constexpr const char* kLibraryName = "libSDL2-2.0.so.0";
#endif

struct Loaded {
  SdlLibrary library;
  std::string error;  // empty when loaded
};

Loaded Load() {
  Loaded loaded;
  void* handle = dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    loaded.error = std::string("SDL 2 (") + kLibraryName +
                   ") is not installed here; a window needs it (Debian: libsdl2-2.0-0)";
    return loaded;
  }
  SdlLibrary& sdl = loaded.library;
  sdl.handle = handle;
#define CELLSHOW_SDL_LOAD(name)                                                 \
  sdl.name = reinterpret_cast<decltype(sdl.name)>(dlsym(handle, #name));        \
  if (sdl.name == nullptr && loaded.error.empty()) {                            \
    loaded.error = std::string(kLibraryName) + " is too old: it has no " #name; \
  }
  CELLSHOW_SDL_FUNCTIONS(CELLSHOW_SDL_LOAD)
#undef CELLSHOW_SDL_LOAD
#define CELLSHOW_SDL_LOAD_OPTIONAL(name) \
  sdl.name = reinterpret_cast<decltype(sdl.name)>(dlsym(handle, #name));
  CELLSHOW_SDL_OPTIONAL_FUNCTIONS(CELLSHOW_SDL_LOAD_OPTIONAL)
#undef CELLSHOW_SDL_LOAD_OPTIONAL
  // The handle stays open for the life of the process.
  return loaded;
}

}  // namespace

const SdlLibrary* LoadSdl(std::string* error) {
  // Loaded once, then only read.
  static const Loaded loaded = Load();
  if (!loaded.error.empty()) {
    *error = loaded.error;
    return nullptr;
  }
  return &loaded.library;
}

}  // namespace cellshow::window

// SDL and the D-Bus library it loads keep process-wide caches that they never
// free. In a build with LeakSanitizer those would fail every run that opens a
// window, and a program started with an environment of its own (as the tests
// start the player) can be given suppressions no other way. It lives here, in
// the file every program with a window links, so that the linker keeps it.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\n"
         "leak:libSDL2-2.0.so\n";
}
// Quietly: what the program says on standard error is part of what is tested.
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
#endif
