// The renderer painter: the picture as a streaming texture, scaled by SDL's
// accelerated renderer and presented with vertical sync, so a frame never
// tears. The output size is the drawable's in real pixels, so a HiDPI
// display gets as many pixels per picture pixel as it has.

#include <cstring>
#include <string_view>

#include "frontends/window/painter.h"
#include "frontends/window/sdl_library.h"

namespace cellshow::window {
namespace {

constexpr Size kPictureSize{pixels::RowWidth(pixels::FontWidth::kNine),
                            pixels::kScreenHeightPixels};

class RendererPainter final : public Painter {
 public:
  RendererPainter(const SdlLibrary& sdl, SDL_Renderer* renderer, SDL_Texture* texture,
                  const LayoutOptions& layout)
      : sdl_(sdl), renderer_(renderer), texture_(texture), layout_(layout) {}
  ~RendererPainter() override {
    sdl_.SDL_DestroyTexture(texture_);
    sdl_.SDL_DestroyRenderer(renderer_);
  }
  RendererPainter(const RendererPainter&) = delete;
  RendererPainter& operator=(const RendererPainter&) = delete;

  void Resize() override { laid_out_ = false; }

  bool Paint(const pixels::Picture& picture, pixels::ChangedRows changed,
             bool everything) override {
    if (!laid_out_) {
      int width = 0;
      int height = 0;
      if (sdl_.SDL_GetRendererOutputSize(renderer_, &width, &height) != 0) return false;
      rect_ = window::PictureRect(kPictureSize, layout_, Size{width, height});
      laid_out_ = true;
      everything = true;
    }
    if (everything) changed = {0, kScreenRows};
    if (changed.empty()) return true;
    const int first_line = changed.first * pixels::kCellHeight;
    const SDL_Rect band{0, first_line, picture.width,
                        (changed.end - changed.first) * pixels::kCellHeight};
    if (sdl_.SDL_UpdateTexture(texture_, &band, picture.Row(first_line),
                               static_cast<int>(picture.Stride())) != 0) {
      return false;
    }
    // The back buffer is undefined after a present: the whole frame again.
    sdl_.SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    if (sdl_.SDL_RenderClear(renderer_) != 0) return false;
    const SDL_Rect target{rect_.x, rect_.y, rect_.width, rect_.height};
    if (sdl_.SDL_RenderCopy(renderer_, texture_, nullptr, &target) != 0) return false;
    sdl_.SDL_RenderPresent(renderer_);
    return true;
  }

  Rect PictureRect() const override { return rect_; }
  const char* Name() const override { return "renderer"; }

 private:
  const SdlLibrary& sdl_;
  SDL_Renderer* renderer_;  // owned, as is the texture
  SDL_Texture* texture_;
  LayoutOptions layout_;
  bool laid_out_ = false;
  Rect rect_;
};

}  // namespace

std::unique_ptr<Painter> MakeRendererPainter(const SdlLibrary& sdl, SDL_Window* window,
                                             const LayoutOptions& layout, bool any_driver,
                                             std::string* error) {
  SDL_Renderer* renderer =
      sdl.SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  if (renderer == nullptr) {
    *error = sdl.SDL_GetError();
    return nullptr;
  }
  SDL_RendererInfo info{};
  sdl.SDL_GetRendererInfo(renderer, &info);
  if (!any_driver && (info.flags & SDL_RENDERER_SOFTWARE) != 0) {
    sdl.SDL_DestroyRenderer(renderer);
    *error = "no accelerated renderer";
    return nullptr;
  }
  SDL_Texture* texture =
      sdl.SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING,
                            kPictureSize.width, kPictureSize.height);
  if (texture == nullptr) {
    *error = sdl.SDL_GetError();
    sdl.SDL_DestroyRenderer(renderer);
    return nullptr;
  }
  sdl.SDL_SetTextureScaleMode(
      texture, layout.scaling == Scaling::kSmooth ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
  return std::make_unique<RendererPainter>(sdl, renderer, texture, layout);
}

std::unique_ptr<Painter> MakePainter(const SdlLibrary& sdl, SDL_Window* window, PainterKind kind,
                                     const LayoutOptions& layout, std::string* error) {
  switch (kind) {
    case PainterKind::kSurface: return MakeSurfacePainter(sdl, window, layout, error);
    case PainterKind::kRenderer: return MakeRendererPainter(sdl, window, layout, true, error);
    case PainterKind::kAuto: break;
  }
  // SDL_RENDER_DRIVER=software asks for drawing without a GPU.
  const char* driver = sdl.SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  if (driver == nullptr || std::string_view(driver) != "software") {
    std::string ignored;
    if (auto painter = MakeRendererPainter(sdl, window, layout, false, &ignored)) return painter;
  }
  return MakeSurfacePainter(sdl, window, layout, error);
}

}  // namespace cellshow::window
