/*
 * Resamples, turns, cuts, tints and layers straight-alpha RGBA pictures on the CPU. Shrink, Grow
 * and Rotate gather weighted source pixels in an Accum, which multiplies colour by alpha on the
 * way in and divides it out again when the output pixel is stored. Resize picks Shrink, Grow or
 * one after the other, and NineSlice builds its cells from Crop and Resize. Tint and Composite
 * change a picture in place, while the resampling and cutting functions return a new one.
 */
#include "platform/sdl/Pixels.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace kalvora::sdl {

namespace {

// Premultiplied floating-point accumulation of one output pixel.
struct Accum {
  // r, g and b sum colour times alpha times weight, a sums alpha times weight, and w sums the
  // weights alone.
  float r = 0, g = 0, b = 0, a = 0, w = 0;
  void Add(const uint8_t* p, float weight) {
    float al = p[3] * weight;
    r += p[0] * al;
    g += p[1] * al;
    b += p[2] * al;
    a += al;
    w += weight;
  }
  void Store(uint8_t* out) const {
    // With no alpha gathered there is no colour to recover, and r / a would divide by zero.
    if (a <= 0 || w <= 0) {
      out[0] = out[1] = out[2] = out[3] = 0;
      return;
    }
    auto c = [](float v) { return static_cast<uint8_t>(std::clamp(v + 0.5f, 0.f, 255.f)); };
    // Colour is divided by the alpha sum, alpha by the weight sum. An opaque red and a clear pixel
    // at weight 0.5 each give r / a = 255 and a / w = 127.5, stored as full red at alpha 128
    // instead of a darkened red.
    out[0] = c(r / a);
    out[1] = c(g / a);
    out[2] = c(b / a);
    out[3] = c(a / w);
  }
};

// Area average: each output pixel covers a box of the source.
Pixels Shrink(const Pixels& src, int width, int height) {
  Pixels out(width, height);
  const float sx = static_cast<float>(src.width) / width;
  const float sy = static_cast<float>(src.height) / height;
  for (int y = 0; y < height; ++y) {
    float y0 = y * sy, y1 = y0 + sy;
    // The cap matters because rounding can push y1 just past the last row, and at() checks no
    // bounds.
    int iy0 = static_cast<int>(y0), iy1 = std::min(src.height, static_cast<int>(std::ceil(y1)));
    for (int x = 0; x < width; ++x) {
      float x0 = x * sx, x1 = x0 + sx;
      int ix0 = static_cast<int>(x0), ix1 = std::min(src.width, static_cast<int>(std::ceil(x1)));
      Accum acc;
      for (int j = iy0; j < iy1; ++j) {
        // The part of source row j that lies inside the box. Shrinking 3 rows to 2 makes sy 1.5,
        // so output row 0 takes row 0 with weight 1 and row 1 with weight 0.5.
        float wy = std::min<float>(j + 1, y1) - std::max<float>(j, y0);
        for (int i = ix0; i < ix1; ++i) {
          float wx = std::min<float>(i + 1, x1) - std::max<float>(i, x0);
          acc.Add(src.at(i, j), wx * wy);
        }
      }
      acc.Store(out.at(x, y));
    }
  }
  return out;
}

// Bilinear sample at a source position (pixel centres at +0.5); outside the
// picture counts as transparent, which gives turned edges a soft rim.
void Sample(const Pixels& src, float fx, float fy, Accum& acc) {
  // Shifts to a grid where pixel centres are whole numbers: 2.0 becomes 1.5, halfway between
  // pixels 1 and 2.
  fx -= 0.5f;
  fy -= 0.5f;
  // floor rather than a plain cast, which would round -0.3 up to 0 and make the weight tx
  // negative.
  int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
  float tx = fx - x0, ty = fy - y0;
  static const uint8_t kClear[4] = {0, 0, 0, 0};
  auto px = [&](int x, int y) -> const uint8_t* {
    if (x < 0 || y < 0 || x >= src.width || y >= src.height) return kClear;
    return src.at(x, y);
  };
  // The four weights add up to 1. A clear neighbour adds no colour but still counts in w, so alpha
  // fades at the rim while the colour holds.
  acc.Add(px(x0, y0), (1 - tx) * (1 - ty));
  acc.Add(px(x0 + 1, y0), tx * (1 - ty));
  acc.Add(px(x0, y0 + 1), (1 - tx) * ty);
  acc.Add(px(x0 + 1, y0 + 1), tx * ty);
}

// Bilinear, clamped at the edges (a grown picture keeps its border).
Pixels Grow(const Pixels& src, int width, int height) {
  Pixels out(width, height);
  const float sx = static_cast<float>(src.width) / width;
  const float sy = static_cast<float>(src.height) / height;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Held between the first and last pixel centres, where the neighbour outside the picture
      // gets weight 0. Growing 2 columns to 4 puts output column 0 at 0.25, which is raised to 0.5
      // and so takes source column 0 alone.
      float fx = std::clamp((x + 0.5f) * sx, 0.5f, src.width - 0.5f);
      float fy = std::clamp((y + 0.5f) * sy, 0.5f, src.height - 0.5f);
      Accum acc;
      Sample(src, fx, fy, acc);
      acc.Store(out.at(x, y));
    }
  return out;
}

}  // namespace

bool Pixels::Opaque() const {
  for (size_t i = 3; i < rgba.size(); i += 4)
    if (rgba[i] != 255) return false;
  // An empty picture passes the loop untested, but does not count as opaque.
  return !rgba.empty();
}

int Pixels::OpaqueInset() const {
  if (empty()) return -1;
  // Each pixel that is not opaque pushes the inset one past its distance to the nearest edge.
  int inset = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (at(x, y)[3] != 255)
        inset = std::max(inset, std::min({x, y, width - 1 - x, height - 1 - y}) + 1);
  // The inset is taken from both sides, so something must be left of the shorter side. In a 10 x
  // 10 picture a clear pixel at (2, 1) gives 2, while one at (4, 4) gives 5, which leaves no
  // middle and returns -1.
  return inset * 2 < std::min(width, height) ? inset : -1;
}

Pixels Resize(const Pixels& src, int width, int height) {
  // The result has at least one pixel each way, even for an empty source, which yields a clear
  // picture.
  width = std::max(1, width);
  height = std::max(1, height);
  if (src.empty()) return Pixels(width, height);
  if (width == src.width && height == src.height) return src;
  // Each axis on its own terms: shrink where smaller, grow where larger.
  if (width <= src.width && height <= src.height) return Shrink(src, width, height);
  if (width >= src.width && height >= src.height) return Grow(src, width, height);
  // One side shrinks and the other grows: 100 x 10 to 50 x 20 goes through 50 x 10.
  Pixels mid = Shrink(src, std::min(width, src.width), std::min(height, src.height));
  return Grow(mid, width, height);
}

Pixels Rotate(const Pixels& src, float degrees) {
  if (src.empty()) return src;
  // Screen rows run downwards, so a counter-clockwise turn on the canvas is
  // a clockwise one in pixel coordinates.
  const float rad = -degrees * std::numbers::pi_v<float> / 180.f;
  const float c = std::cos(rad), s = std::sin(rad);
  const float w = static_cast<float>(src.width), h = static_cast<float>(src.height);
  const float bw = std::abs(w * c) + std::abs(h * s);
  const float bh = std::abs(w * s) + std::abs(h * c);
  // The 0.01 keeps rounding noise in the cosine from adding a column, and the 2 leaves a pixel on
  // either side for the soft edge. A 100 x 50 picture turned by 90 degrees becomes 52 x 102.
  const int ow = static_cast<int>(std::ceil(bw - 0.01f)) + 2;
  const int oh = static_cast<int>(std::ceil(bh - 0.01f)) + 2;
  Pixels out(ow, oh);
  const float ocx = ow / 2.f, ocy = oh / 2.f, scx = w / 2.f, scy = h / 2.f;
  for (int y = 0; y < oh; ++y)
    for (int x = 0; x < ow; ++x) {
      // Inverse rotation of the output pixel centre into the source.
      float dx = x + 0.5f - ocx, dy = y + 0.5f - ocy;
      float fx = dx * c + dy * s + scx;
      float fy = -dx * s + dy * c + scy;
      // This far out all four neighbours are clear, and out already starts at zero.
      if (fx < -1 || fy < -1 || fx > w + 1 || fy > h + 1) continue;
      Accum acc;
      Sample(src, fx, fy, acc);
      acc.Store(out.at(x, y));
    }
  return out;
}

Pixels Crop(const Pixels& src, int x, int y, int width, int height) {
  x = std::clamp(x, 0, src.width);
  y = std::clamp(y, 0, src.height);
  // Counted from the clamped start: x = 90 and width 20 in a picture 100 wide leave 10 columns.
  width = std::clamp(width, 0, src.width - x);
  height = std::clamp(height, 0, src.height - y);
  Pixels out(width, height);
  for (int j = 0; j < height; ++j)
    std::copy_n(src.at(x, y + j), static_cast<size_t>(width) * 4, out.at(0, j));
  return out;
}

Pixels NineSlice(const Pixels& src, int width, int height, int border, int border2) {
  Pixels out(std::max(1, width), std::max(1, height));
  // At most half the shorter side, so opposite corners cannot overlap and the cut positions below
  // never run backwards.
  border = std::clamp(border, 0, std::min(src.width, src.height) / 2);
  border2 = std::clamp(border2, 0, std::min(out.width, out.height) / 2);
  const int sx[4] = {0, border, src.width - border, src.width};
  const int sy[4] = {0, border, src.height - border, src.height};
  const int dx[4] = {0, border2, out.width - border2, out.width};
  const int dy[4] = {0, border2, out.height - border2, out.height};
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      const int sw = sx[i + 1] - sx[i], sh = sy[j + 1] - sy[j];
      const int dw = dx[i + 1] - dx[i], dh = dy[j + 1] - dy[j];
      // A zero border, or one of exactly half the side, leaves empty bands. They must be skipped
      // because Resize would raise a zero size to 1.
      if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) continue;
      Pixels cell = Resize(Crop(src, sx[i], sy[j], sw, sh), dw, dh);
      for (int y = 0; y < dh; ++y)
        std::copy_n(cell.at(0, y), static_cast<size_t>(dw) * 4, out.at(dx[i], dy[j] + y));
    }
  return out;
}

void Tint(Pixels& p, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  if (r == 255 && g == 255 && b == 255 && a == 255) return;
  const unsigned k[4] = {r, g, b, a};
  // i & 3 picks the channel, and 127 rounds to the nearest value: 200 times 128 gives 25727 / 255
  // = 100. A factor of 255 leaves the channel as it was.
  for (size_t i = 0; i < p.rgba.size(); ++i)
    p.rgba[i] = static_cast<uint8_t>((p.rgba[i] * k[i & 3] + 127) / 255);
}

void Composite(Pixels& dst, const Pixels& src, int x, int y) {
  for (int j = 0; j < src.height; ++j) {
    int dy = y + j;
    if (dy < 0 || dy >= dst.height) continue;
    for (int i = 0; i < src.width; ++i) {
      int dx = x + i;
      if (dx < 0 || dx >= dst.width) continue;
      const uint8_t* s = src.at(i, j);
      // Besides saving work, this keeps oa above zero for the division below.
      if (s[3] == 0) continue;
      uint8_t* d = dst.at(dx, dy);
      float sa = s[3] / 255.f, da = d[3] / 255.f;
      float oa = sa + da * (1 - sa);
      for (int k = 0; k < 3; ++k) {
        float v = (s[k] * sa + d[k] * da * (1 - sa)) / oa;
        d[k] = static_cast<uint8_t>(std::clamp(v + 0.5f, 0.f, 255.f));
      }
      d[3] = static_cast<uint8_t>(std::clamp(oa * 255.f + 0.5f, 0.f, 255.f));
    }
  }
}

Pixels FromSurface(SDL_Surface* s) {
  Pixels out;
  if (!s) return out;
  // RGBA32 means the bytes R, G, B, A in memory order on either endianness, as rgba holds them.
  // The converted surface is a new one, freed here, and s stays the caller's.
  SDL_Surface* conv = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
  if (!conv) return out;
  out = Pixels(conv->w, conv->h);
  SDL_LockSurface(conv);
  // Row by row, since a surface row may be padded beyond its pixels.
  for (int y = 0; y < conv->h; ++y)
    std::memcpy(out.at(0, y), static_cast<const uint8_t*>(conv->pixels) + y * conv->pitch,
                static_cast<size_t>(conv->w) * 4);
  SDL_UnlockSurface(conv);
  SDL_FreeSurface(conv);
  return out;
}

}  // namespace kalvora::sdl
