/*
 * Draws the engine's tree into a surface in memory and reads the result back as a PNG or as single
 * pixels. The constructor makes the surface, its software renderer and the drawer in that order
 * and stops at the first failure, leaving the reason in error_. Draw has to run before SavePng or
 * PixelAt has a frame to show.
 */
#include "platform/sdl/Offscreen.h"

#include <SDL_image.h>

namespace kalvora::sdl {

Offscreen::Offscreen(int width, int height) {
  surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!surface_) {
    error_ = std::string("surface: ") + SDL_GetError();
    return;
  }
  renderer_ = SDL_CreateSoftwareRenderer(surface_);
  if (!renderer_) {
    error_ = std::string("software renderer: ") + SDL_GetError();
    return;
  }
  drawer_ = std::make_unique<Renderer>(renderer_);
}

Offscreen::~Offscreen() {
  // Reverse order of creation: the drawer's textures belong to renderer_, which in turn draws into
  // surface_.
  drawer_.reset();
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (surface_) SDL_FreeSurface(surface_);
}

void Offscreen::Draw(engine::Engine& engine) {
  if (!ok()) return;
  drawer_->Draw(engine, true);
  // Capped at three more passes, so a picture that keeps waiting cannot hold the caller here.
  for (int i = 0; i < 3 && drawer_->wantsRefine(); ++i) drawer_->Draw(engine, true);
  SDL_RenderPresent(renderer_);
}

bool Offscreen::SavePng(const std::string& file, std::string& error) const {
  if (!surface_) {
    error = error_;
    return false;
  }
  if (IMG_SavePNG(surface_, file.c_str()) != 0) {
    error = "cannot write " + file + ": " + IMG_GetError();
    return false;
  }
  return true;
}

uint32_t Offscreen::PixelAt(int x, int y) const {
  if (!surface_ || x < 0 || y < 0 || x >= surface_->w || y >= surface_->h) return 0;
  SDL_LockSurface(surface_);
  // pitch is in bytes and may include padding, so the row step is pitch / 4 pixels rather than w.
  uint32_t v = static_cast<const uint32_t*>(surface_->pixels)[y * (surface_->pitch / 4) + x];
  SDL_UnlockSurface(surface_);
  return v;
}

bool DrawToPng(engine::Engine& engine, const std::string& file, int width, int height,
               std::string& error) {
  Offscreen target(width, height);
  if (!target.ok()) {
    error = target.error();
    return false;
  }
  target.Draw(engine);
  return target.SavePng(file, error);
}

}  // namespace kalvora::sdl
