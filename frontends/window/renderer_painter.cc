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

  bool Paint(const pixels::Picture& indices, const pixels::TextColours& colours,
             const std::vector<pixels::ChangedRows>& bands, bool everything) override {
    // The texture takes the hull of the bands: one upload, one present.
    pixels::ChangedRows changed{kScreenRows, 0};
    for (const pixels::ChangedRows& band : bands) {
      if (band.empty()) continue;
      changed.first = std::min(changed.first, band.first);
      changed.end = std::max(changed.end, band.end);
    }
    if (changed.empty()) changed = {};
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
    // The texture takes RGBA: the changed lines in their colours.
    picture_.Resize(indices.width, indices.height, pixels::PixelFormat::kRgba32);
    for (int y = first_line; y < changed.end * pixels::kCellHeight; ++y) {
      pixels::ExpandIndexRow(indices.Row(y), indices.width, colours, picture_.Row(y));
    }
    const pixels::Picture& picture = picture_;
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
  pixels::Picture picture_;  // the texture's pixels
};

}  // namespace

namespace {

// Whether an OpenGL renderer draws with the processor after all (Mesa's
// llvmpipe and softpipe, in a machine without a GPU): SDL counts it as
// accelerated, but it costs far more than the surface painter, all the more
// while it waits for a vertical sync it can only pretend.
bool DrawsInSoftware(const SdlLibrary& sdl, const SDL_RendererInfo& info) {
  if ((info.flags & SDL_RENDERER_SOFTWARE) != 0) return true;
  if (info.name == nullptr || std::string_view(info.name).substr(0, 6) != "opengl") return false;
  constexpr unsigned kGlRenderer = 0x1F01;
  using GetString = const unsigned char* (*)(unsigned);
  const auto get_string = reinterpret_cast<GetString>(sdl.SDL_GL_GetProcAddress("glGetString"));
  if (get_string == nullptr) return false;
  const auto* name = reinterpret_cast<const char*>(get_string(kGlRenderer));
  if (name == nullptr) return false;
  const std::string_view renderer(name);
  for (const std::string_view software : {"llvmpipe", "softpipe", "Software Rasterizer", "SWR"}) {
    if (renderer.find(software) != std::string_view::npos) return true;
  }
  return false;
}

}  // namespace

std::unique_ptr<Painter> MakeRendererPainter(const SdlLibrary& sdl, SDL_Window* window,
                                             const LayoutOptions& layout, bool gpu_only,
                                             std::string* error) {
  SDL_Renderer* renderer =
      sdl.SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  if (renderer == nullptr) {
    *error = sdl.SDL_GetError();
    return nullptr;
  }
  SDL_RendererInfo info{};
  sdl.SDL_GetRendererInfo(renderer, &info);
  if (gpu_only && DrawsInSoftware(sdl, info)) {
    sdl.SDL_DestroyRenderer(renderer);
    *error = "no renderer that draws on a GPU";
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

PainterKind ChosenPainter(const SdlLibrary& sdl, PainterKind asked) {
  if (asked != PainterKind::kAuto) return asked;
  // A render driver named (SDL_RENDER_DRIVER) is a choice made: software is
  // the surface, any other SDL's renderer, whatever it draws with.
  const char* driver = sdl.SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  if (driver == nullptr || *driver == 0) return PainterKind::kAuto;
  return std::string_view(driver) == "software" ? PainterKind::kSurface : PainterKind::kRenderer;
}

}  // namespace cellshow::window
