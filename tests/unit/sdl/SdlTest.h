// Shared by the front end's tests: SDL's dummy drivers (no display, no
// sound card) unless the environment picked others, and small helpers to
// read pixels of an offscreen frame.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "platform/engine/Engine.h"
#include "platform/sdl/Offscreen.h"

namespace kalvora::sdltest {

struct Rgba {
  int r = 0, g = 0, b = 0, a = 0;
};

inline Rgba PixelAt(const sdl::Offscreen& o, int x, int y) {
  uint32_t v = o.PixelAt(x, y);
  return {static_cast<int>((v >> 16) & 255), static_cast<int>((v >> 8) & 255),
          static_cast<int>(v & 255), static_cast<int>(v >> 24)};
}

// How many pixels of a box (pixel coordinates) pass a test.
template <class F>
int Count(const sdl::Offscreen& o, int x0, int y0, int x1, int y1, F pred) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      if (pred(PixelAt(o, x, y))) ++n;
  return n;
}

}  // namespace kalvora::sdltest
