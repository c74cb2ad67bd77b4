// The surface painter: the window's own pixels (an X shared-memory image,
// a Wayland buffer), filled by Scaler and sent row band by row band.

#include <algorithm>
#include <optional>
#include <vector>

#include "frontends/window/painter.h"
#include "frontends/window/scaler.h"
#include "frontends/window/sdl_library.h"

namespace cellshow::window {
namespace {

// The scaler and the layout both assume this size, so any picture given to Paint must have it.
constexpr Size kPictureSize{pixels::RowWidth(pixels::FontWidth::kNine),
                            pixels::kScreenHeightPixels};

// Whether 32-bit pixels of this format can be packed by shifts (the formats
// every X server and compositor offers); others are drawn into a buffer and
// converted by SDL.
std::optional<PixelLayout> PackedLayout(const SDL_PixelFormat& format) {
  // Each colour must fill exactly one whole byte, in any order. A 16-bit format fails on its size,
  // and one with 10 bits a colour on its shifts or masks.
  if (format.BytesPerPixel != 4 || format.Rshift % 8 != 0 || format.Gshift % 8 != 0 ||
      format.Bshift % 8 != 0 || format.Rmask != 0xFFu << format.Rshift ||
      format.Gmask != 0xFFu << format.Gshift || format.Bmask != 0xFFu << format.Bshift) {
    return std::nullopt;
  }
  PixelLayout layout;
  layout.red_shift = format.Rshift;
  layout.green_shift = format.Gshift;
  layout.blue_shift = format.Bshift;
  // Every bit outside the colours is set, so an alpha byte comes out opaque: shifts 16, 8 and 0
  // give 0xFF000000.
  layout.fixed_bits = ~(format.Rmask | format.Gmask | format.Bmask);
  return layout;
}

class SurfacePainter final : public Painter {
 public:
  SurfacePainter(const SdlLibrary& sdl, SDL_Window* window, const LayoutOptions& layout)
      : sdl_(sdl), window_(window), layout_(layout) {}

  // Only forgets the pointer: the surface belongs to the window and must not be freed here.
  void Resize() override { surface_ = nullptr; }

  bool Paint(const pixels::Picture& picture, const pixels::TextColours& colours,
             const std::vector<pixels::ChangedRows>& changed, bool everything) override {
    if (PaintOnce(picture, colours, changed, everything)) return true;
    // The window's size changed between taking its surface and sending it
    // (full screen, a window manager's resize): the surface went stale, and
    // SDL asks for it to be taken again. The frame is drawn again whole on
    // the new one; only a second failure in a row means the window is gone.
    surface_ = nullptr;
    return PaintOnce(picture, colours, changed, /*everything=*/true);
  }

  // Meaningful only after a Paint has taken the surface; after Resize it stays the old rectangle
  // until the next one.
  Rect PictureRect() const override { return rect_; }
  const char* Name() const override { return "surface"; }

 private:
  bool PaintOnce(const pixels::Picture& picture, const pixels::TextColours& colours,
                 const std::vector<pixels::ChangedRows>& changed, bool everything) {
    if (surface_ == nullptr) {
      if (!TakeSurface()) return false;
      everything = true;
    }
    if (!everything && changed.empty()) return true;
    if (SDL_MUSTLOCK(surface_) && sdl_.SDL_LockSurface(surface_) != 0) return false;
    bands_.clear();
    if (everything) {
      FillBorders();
      DrawRows(picture, colours, ScreenRows{0, rect_.height});
    } else {
      for (const pixels::ChangedRows& text_rows : changed) {
        const ScreenRows rows = scaler_->RowsShowing(text_rows.first * pixels::kCellHeight,
                                                     text_rows.end * pixels::kCellHeight);
        if (rows.empty()) continue;
        DrawRows(picture, colours, rows);
        bands_.push_back(SDL_Rect{rect_.x, rect_.y + rows.first, rect_.width, rows.end - rows.first});
      }
    }
    if (SDL_MUSTLOCK(surface_)) sdl_.SDL_UnlockSurface(surface_);
    if (everything) return sdl_.SDL_UpdateWindowSurface(window_) == 0;
    if (bands_.empty()) return true;
    return sdl_.SDL_UpdateWindowSurfaceRects(window_, bands_.data(),
                                             static_cast<int>(bands_.size())) == 0;
  }

  bool TakeSurface() {
    surface_ = sdl_.SDL_GetWindowSurface(window_);
    if (surface_ == nullptr) return false;
    // Laid out from the surface's own size, so that rect_ is in the pixels that drawing and
    // updates count in.
    rect_ = window::PictureRect(kPictureSize, layout_, Size{surface_->w, surface_->h});
    scaler_.emplace(kPictureSize, Size{rect_.width, rect_.height}, layout_.scaling);
    packed_ = PackedLayout(*surface_->format);
    if (!packed_) buffer_.assign(static_cast<size_t>(rect_.width) * rect_.height, 0);
    return true;
  }

  void FillBorders() {
    const uint32_t black = sdl_.SDL_MapRGB(surface_->format, 0, 0, 0);
    // Top and bottom span the full width, left and right only the picture's height, so none
    // overlap. A 720 x 400 picture at (140, 50) in 1000 x 500 has bands 50 high and sides 140
    // wide.
    const SDL_Rect sides[] = {
        {0, 0, surface_->w, rect_.y},
        {0, rect_.y + rect_.height, surface_->w, surface_->h - rect_.y - rect_.height},
        {0, rect_.y, rect_.x, rect_.height},
        {rect_.x + rect_.width, rect_.y, surface_->w - rect_.x - rect_.width, rect_.height},
    };
    for (const SDL_Rect& side : sides) {
      if (side.w > 0 && side.h > 0) sdl_.SDL_FillRect(surface_, &side, black);
    }
  }

  void DrawRows(const pixels::Picture& picture, const pixels::TextColours& colours,
                ScreenRows rows) {
    if (rows.empty()) return;
    auto* pixels = static_cast<uint8_t*>(surface_->pixels);
    const auto pitch = static_cast<size_t>(surface_->pitch);
    if (packed_) {
      uint8_t* origin =
          pixels + static_cast<size_t>(rect_.y) * pitch + static_cast<size_t>(rect_.x) * 4;
      scaler_->Draw(picture, colours, rows, *packed_, origin, pitch);
      return;
    }
    // Drawn as ARGB8888 into the buffer, then converted into the surface.
    const size_t buffer_pitch = static_cast<size_t>(rect_.width) * 4;
    auto* buffer = reinterpret_cast<uint8_t*>(buffer_.data());
    scaler_->Draw(picture, colours, rows, PixelLayout{}, buffer, buffer_pitch);
    const int bpp = surface_->format->BytesPerPixel;
    sdl_.SDL_ConvertPixels(rect_.width, rows.end - rows.first, SDL_PIXELFORMAT_ARGB8888,
                           buffer + static_cast<size_t>(rows.first) * buffer_pitch,
                           static_cast<int>(buffer_pitch), surface_->format->format,
                           pixels + static_cast<size_t>(rect_.y + rows.first) * pitch +
                               static_cast<size_t>(rect_.x) * bpp,
                           surface_->pitch);
  }

  const SdlLibrary& sdl_;
  SDL_Window* window_;
  LayoutOptions layout_;
  SDL_Surface* surface_ = nullptr;  // the window's; invalid after a resize
  Rect rect_;
  std::optional<Scaler> scaler_;
  std::optional<PixelLayout> packed_;
  std::vector<uint32_t> buffer_;
  std::vector<SDL_Rect> bands_;  // the window's rows sent this frame
};

}  // namespace

std::unique_ptr<Painter> MakeSurfacePainter(const SdlLibrary& sdl, SDL_Window* window,
                                            const LayoutOptions& layout, std::string* error) {
  auto painter = std::make_unique<SurfacePainter>(sdl, window, layout);
  // The surface is taken here once, to report at start-up that it cannot be.
  if (sdl.SDL_GetWindowSurface(window) == nullptr) {
    *error = sdl.SDL_GetError();
    // The caller gets null with SDL's reason in *error. On success the surface is not kept: the
    // first Paint fetches it again.
    return nullptr;
  }
  return painter;
}

}  // namespace cellshow::window
