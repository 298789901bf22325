// Pictures in memory for the renderer's own resampling: straight-alpha RGBA,
// 8 bits a channel, rows top to bottom. SDL's software renderer scales with
// nearest-neighbour sampling and rotates by making a new surface per call;
// sprites that hold still are instead resampled once, with area averaging
// and bilinear rotation, and then blitted 1:1.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct SDL_Surface;

namespace kalvora::sdl {

struct Pixels {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // width * height * 4

  Pixels() = default;
  Pixels(int w, int h) : width(w), height(h), rgba(static_cast<size_t>(w) * h * 4, 0) {}
  bool empty() const { return width <= 0 || height <= 0; }
  uint8_t* at(int x, int y) { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
  const uint8_t* at(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
  // True when every pixel is fully opaque (such a picture is copied, not blended).
  bool Opaque() const;
  // How far in from every edge the picture is fully opaque (0: all of it;
  // a card with round corners: a few pixels); -1 when no such middle exists.
  int OpaqueInset() const;
};

// A surface's pixels in this layout; empty for none or one SDL cannot convert.
Pixels FromSurface(SDL_Surface* s);

// A copy at another size: area averaging when shrinking, bilinear when
// growing, both weighted by alpha so transparent edges do not darken.
Pixels Resize(const Pixels& src, int width, int height);

// src turned by degrees counter-clockwise (as the canvas turns, y up) into
// its bounding box, bilinear, with soft edges; the box's size is returned.
Pixels Rotate(const Pixels& src, float degrees);

// A part of a picture (clipped to it).
Pixels Crop(const Pixels& src, int x, int y, int width, int height);

// Nine-slice: the corners (border pixels of src, drawn border2 pixels large)
// kept whole, the edges stretched one way, the middle both.
Pixels NineSlice(const Pixels& src, int width, int height, int border, int border2);

// Multiplies every pixel by a colour (RGBA, 0..255).
void Tint(Pixels& p, uint8_t r, uint8_t g, uint8_t b, uint8_t a);

// Draws src over dst at (x, y), "source over" with straight alpha.
void Composite(Pixels& dst, const Pixels& src, int x, int y);

}  // namespace kalvora::sdl
