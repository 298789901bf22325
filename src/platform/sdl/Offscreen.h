// Drawing without a display: SDL's software renderer onto a surface in
// memory. Needs no video driver and no X server.
#pragma once

#include <SDL.h>

#include <memory>
#include <string>

#include "platform/engine/Engine.h"
#include "platform/sdl/Renderer.h"

namespace kalvora::sdl {

class Offscreen {
 public:
  Offscreen(int width, int height);
  ~Offscreen();
  Offscreen(const Offscreen&) = delete;
  Offscreen& operator=(const Offscreen&) = delete;

  bool ok() const { return renderer_ != nullptr; }
  const std::string& error() const { return error_; }
  SDL_Surface* surface() const { return surface_; }
  Renderer& drawer() { return *drawer_; }

  // Draws the engine's tree (again until no picture waits to be resampled,
  // so the result is the steady frame a window would show).
  void Draw(engine::Engine& engine);
  // The surface as a PNG file.
  bool SavePng(const std::string& file, std::string& error) const;
  // The colour of one pixel (0xAARRGGBB), for tests.
  uint32_t PixelAt(int x, int y) const;

 private:
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  std::unique_ptr<Renderer> drawer_;
  std::string error_;
};

// One frame of the engine's tree into a PNG of that size.
bool DrawToPng(engine::Engine& engine, const std::string& file, int width, int height,
               std::string& error);

}  // namespace kalvora::sdl
