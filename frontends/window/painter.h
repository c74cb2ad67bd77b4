#pragma once
// How the picture reaches the window: one interface, two ways. The surface
// painter scales the picture itself into the window's own pixels and sends
// only the rows that changed (no GPU needed; what SDL's software renderer
// would do, without redrawing the whole window for a blinking cursor). The
// renderer painter hands the picture to SDL's accelerated renderer as a
// texture, which scales it on the GPU and presents in step with the
// display's refresh, so nothing tears.

#include <SDL2/SDL_video.h>

#include <memory>
#include <string>
#include <vector>

#include "frontends/window/window_layout.h"
#include "pixels/picture.h"
#include "pixels/screen_picture.h"
#include "pixels/text_cells.h"

namespace cellshow::window {

struct SdlLibrary;

class Painter {
 public:
  virtual ~Painter() = default;
  // The window changed size (or was just shown): the next Paint lays the
  // picture out again and draws everything.
  virtual void Resize() = 0;
  // Brings the window up to `picture`, an index picture (pixels::
  // PixelFormat::kIndex8) shown in `colours`, whose text rows in the bands
  // `changed` look different from the last call (all of it after Resize or
  // when `everything` is set). False, with SDL's error, when the window
  // cannot be drawn.
  virtual bool Paint(const pixels::Picture& picture, const pixels::TextColours& colours,
                     const std::vector<pixels::ChangedRows>& changed, bool everything) = 0;
  // The picture's place in the window's drawable pixels.
  virtual Rect PictureRect() const = 0;
  virtual const char* Name() const = 0;
};

enum class PainterKind : uint8_t {
  kAuto,      // SDL's renderer when it draws on a GPU, else the surface
  kSurface,   // always the software path
  kRenderer,  // SDL's renderer, whichever driver SDL picks
};

// What `asked` comes to here: a render driver named in SDL_RENDER_DRIVER
// decides kAuto ("software": the surface; any other: the renderer).
PainterKind ChosenPainter(const SdlLibrary& sdl, PainterKind asked);

std::unique_ptr<Painter> MakeSurfacePainter(const SdlLibrary& sdl, SDL_Window* window,
                                            const LayoutOptions& layout, std::string* error);
// Null when SDL has no accelerated renderer here (or, with `gpu_only`, when
// the one it has draws with the processor). A renderer may make the window
// anew for itself (an OpenGL window), also when it is then refused.
std::unique_ptr<Painter> MakeRendererPainter(const SdlLibrary& sdl, SDL_Window* window,
                                             const LayoutOptions& layout, bool gpu_only,
                                             std::string* error);

}  // namespace cellshow::window
