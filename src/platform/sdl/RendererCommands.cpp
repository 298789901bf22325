// The command list executed: each command drawn onto the target, resampled
// copies found or made, the parts of a picture that a later opaque one covers
// left out.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/sdl/RendererParts.h"

namespace kalvora::sdl {

using renderer::Bounds;
using renderer::Pack;

namespace {

// FNV-1a over the fields of a command.
struct Hasher {
  uint64_t h = 1469598103934665603ull;
  void Bytes(const void* p, size_t n) {
    auto* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i) {
      h ^= b[i];
      h *= 1099511628211ull;
    }
  }
  template <class T>
  void Add(const T& v) {
    Bytes(&v, sizeof v);
  }
};

// The pixels of a box given in fractions, with a pixel to spare each side.
SDL_Rect Around(float x0, float y0, float x1, float y1) {
  const int l = static_cast<int>(std::floor(x0)) - 2, t = static_cast<int>(std::floor(y0)) - 2;
  const int r = static_cast<int>(std::ceil(x1)) + 2, b = static_cast<int>(std::ceil(y1)) + 2;
  return {l, t, std::max(0, r - l), std::max(0, b - t)};
}

}  // namespace

// Where a resampled copy goes: centred on the command, 1:1.
SDL_Rect Renderer::BakedRect(const Command& c, const Baked& b) {
  return {static_cast<int>(std::lround(c.cx - b.width / 2.f)),
          static_cast<int>(std::lround(c.cy - b.height / 2.f)), b.width, b.height};
}

// A picture drawn at its own size, upright: copied pixel for pixel.
bool Renderer::OneToOne(const Command& c) {
  if (c.kind != Command::Kind::Sprite || c.slice > 0 || c.angle != 0 || c.flip != SDL_FLIP_NONE)
    return false;
  const SDL_Rect src = SourceRect(c);
  return std::abs(c.w - src.w) < 0.5f && std::abs(c.h - src.h) < 0.5f;
}

SDL_Rect Renderer::SourceRect(const Command& c) {
  return {static_cast<int>(std::lround(c.src.x)), static_cast<int>(std::lround(c.src.y)),
          std::max(1, static_cast<int>(std::lround(c.src.w))),
          std::max(1, static_cast<int>(std::lround(c.src.h)))};
}

SDL_Rect Renderer::OneToOneRect(const Command& c) {
  const SDL_Rect src = SourceRect(c);
  return {static_cast<int>(std::lround(c.cx - src.w / 2.f)),
          static_cast<int>(std::lround(c.cy - src.h / 2.f)), src.w, src.h};
}

void Renderer::DrawSlices(const Command& c) {
  Source* s = c.source;
  const float b = c.slice, bd = c.slice * c.sliceScale;
  const float sw = static_cast<float>(s->width), sh = static_cast<float>(s->height);
  const float x0 = c.cx - c.w / 2, y0 = c.cy - c.h / 2;
  const float sx[4] = {0, b, sw - b, sw}, sy[4] = {0, b, sh - b, sh};
  const float dx[4] = {x0, x0 + bd, x0 + c.w - bd, x0 + c.w};
  const float dy[4] = {y0, y0 + bd, y0 + c.h - bd, y0 + c.h};
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      SDL_Rect src{static_cast<int>(sx[i]), static_cast<int>(sy[j]),
                   static_cast<int>(sx[i + 1] - sx[i]), static_cast<int>(sy[j + 1] - sy[j])};
      SDL_FRect dst{dx[i], dy[j], dx[i + 1] - dx[i], dy[j + 1] - dy[j]};
      if (src.w > 0 && src.h > 0 && dst.w > 0 && dst.h > 0)
        SDL_RenderCopyF(target_, s->texture, &src, &dst);
    }
}

// The part of an upright picture that an opaque one drawn soon after covers
// anyway (a pile of cards shows only the edges of those below the top).
bool Renderer::HiddenPart(size_t index, SDL_Rect& hole) const {
  const Command& a = commands_[index];
  if (a.angle != 0 || a.flip != SDL_FLIP_NONE || a.slice > 0 ||
      (a.kind != Command::Kind::Sprite && a.kind != Command::Kind::Solid))
    return false;
  const SDL_Rect ar = Bounds(a.cx, a.cy, a.w, a.h);
  long best = 0;
  const size_t end = std::min(commands_.size(), index + 9);
  for (size_t j = index + 1; j < end; ++j) {
    const Command& b = commands_[j];
    if (b.clip != a.clip || b.angle != 0 || b.flip != SDL_FLIP_NONE || b.slice > 0 ||
        b.color.a != 255)
      continue;
    int inset = 0;
    if (b.kind == Command::Kind::Sprite) {
      const Source* s = b.source;
      if (!s || s->inset < 0 || b.src.x != 0 || b.src.y != 0 || b.src.w != s->width ||
          b.src.h != s->height)
        continue;
      // Resampling softens the edge of the opaque middle by a pixel.
      inset = static_cast<int>(std::ceil(s->inset * std::max(b.w / s->width, b.h / s->height))) + 1;
    } else if (b.kind != Command::Kind::Solid) {
      continue;
    }
    SDL_Rect br = Bounds(b.cx, b.cy, b.w, b.h);
    br = {br.x + inset, br.y + inset, br.w - 2 * inset, br.h - 2 * inset};
    SDL_Rect cut;
    if (br.w <= 0 || br.h <= 0 || !SDL_IntersectRect(&ar, &br, &cut)) continue;
    const long area = static_cast<long>(cut.w) * cut.h;
    if (area > best) {
      best = area;
      hole = cut;
    }
  }
  // Worth it only when most of the picture is covered.
  return best * 2 > static_cast<long>(ar.w) * ar.h;
}

void Renderer::CopyAround(SDL_Texture* t, const SDL_Rect& d, const SDL_Rect* hole) {
  if (!hole) {
    SDL_RenderCopy(target_, t, nullptr, &d);
    return;
  }
  SDL_Rect h;
  if (!SDL_IntersectRect(&d, hole, &h)) {
    SDL_RenderCopy(target_, t, nullptr, &d);
    return;
  }
  // The bands around the hole, each copied 1:1 from its own part of the texture.
  const SDL_Rect bands[4] = {{d.x, d.y, d.w, h.y - d.y},
                             {d.x, h.y + h.h, d.w, d.y + d.h - (h.y + h.h)},
                             {d.x, h.y, h.x - d.x, h.h},
                             {h.x + h.w, h.y, d.x + d.w - (h.x + h.w), h.h}};
  for (const SDL_Rect& band : bands) {
    if (band.w <= 0 || band.h <= 0) continue;
    SDL_Rect src{band.x - d.x, band.y - d.y, band.w, band.h};
    SDL_RenderCopy(target_, t, &src, &band);
  }
}

void Renderer::DrawCommand(const Command& c, const SDL_Rect* hole) {
  auto prepare = [&](SDL_Texture* t, bool opaque, SDL_Color mod) {
    SDL_SetTextureBlendMode(t, opaque && mod.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetTextureColorMod(t, mod.r, mod.g, mod.b);
    SDL_SetTextureAlphaMod(t, mod.a);
  };
  // A resampled copy, drawn 1:1 with its colour already in it.
  if (const Baked* b = c.baked) {
    const SDL_Rect dst = BakedRect(c, *b);
    prepare(b->texture, b->opaque, {255, 255, 255, 255});
    CopyAround(b->texture, dst, hole);
    return;
  }
  switch (c.kind) {
    case Command::Kind::Solid: {
      SDL_SetRenderDrawBlendMode(target_,
                                 c.color.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
      SDL_SetRenderDrawColor(target_, c.color.r, c.color.g, c.color.b, c.color.a);
      if (c.angle == 0) {
        SDL_FRect r{c.cx - c.w / 2, c.cy - c.h / 2, c.w, c.h};
        SDL_RenderFillRectF(target_, &r);
      } else {
        const float rad = c.angle * std::numbers::pi_v<float> / 180.f;
        const float cs = std::cos(rad), sn = std::sin(rad);
        SDL_Vertex v[4];
        const float hx[4] = {-1, 1, 1, -1}, hy[4] = {-1, -1, 1, 1};
        for (int i = 0; i < 4; ++i) {
          float x = hx[i] * c.w / 2, y = hy[i] * c.h / 2;
          v[i].position = {c.cx + x * cs - y * sn, c.cy + x * sn + y * cs};
          v[i].color = c.color;
          v[i].tex_coord = {0, 0};
        }
        const int idx[6] = {0, 1, 2, 0, 2, 3};
        SDL_RenderGeometry(target_, nullptr, v, 4, idx, 6);
      }
      return;
    }
    case Command::Kind::Geometry: {
      SDL_Texture* t = c.source ? c.source->texture : nullptr;
      if (t) prepare(t, false, {255, 255, 255, 255});
      SDL_RenderGeometry(target_, t, &vertices_[static_cast<size_t>(c.firstVertex)], c.vertexCount,
                         nullptr, 0);
      return;
    }
    case Command::Kind::Sprite:
      break;
  }
  Source* s = c.source;
  if (!s || !s->texture) return;
  if (c.slice > 0) {
    prepare(s->texture, false, c.color);
    DrawSlices(c);
    return;
  }
  prepare(s->texture, s->opaque, c.color);
  const SDL_Rect src = SourceRect(c);
  if (OneToOne(c)) {
    // Its own size: copied pixel for pixel (a fraction off would scale it).
    const SDL_Rect dst = OneToOneRect(c);
    if (hole && src.x == 0 && src.y == 0 && src.w == s->width && src.h == s->height)
      CopyAround(s->texture, dst, hole);
    else
      SDL_RenderCopy(target_, s->texture, &src, &dst);
    return;
  }
  SDL_FRect dst{c.cx - c.w / 2, c.cy - c.h / 2, c.w, c.h};
  if (c.angle == 0 && c.flip == SDL_FLIP_NONE)
    SDL_RenderCopyF(target_, s->texture, &src, &dst);
  else
    SDL_RenderCopyExF(target_, s->texture, &src, &dst, c.angle, nullptr, c.flip);
}

// What the frame's commands look like and reach, once their resampled
// copies are found (or made: a picture that held still since the last frame),
// handed to the dirty tracking.
void Renderer::Resolve() {
  refine_ = false;
  bakesThisPass_ = 0;
  missedLast_.swap(missedNow_);
  missedNow_.clear();
  dirty_.Begin(view_.outputWidth, view_.outputHeight);
  for (Command& c : commands_) {
    c.baked = nullptr;
    Source* s = c.kind == Command::Kind::Solid ? SolidSource() : c.source;
    if (c.bakeable && s && (c.kind == Command::Kind::Solid || s->texture)) {
      bool pending = false;
      const int border = c.slice > 0 ? static_cast<int>(std::lround(c.slice * c.sliceScale)) : 0;
      BakeKey key{s,
                  static_cast<int>(std::lround(c.w)),
                  static_cast<int>(std::lround(c.h)),
                  static_cast<int>(std::lround(c.angle * 10)),
                  border,
                  Pack(c.color)};
      c.baked = FindOrBake(key, pending);
      if (pending) refine_ = true;
    }
    // The pixels it may touch. Copies 1:1 and upright fills touch exactly
    // their rectangle whatever cuts them; whatever SDL scales, turns or
    // rasterises is given a margin for its rounding and is never cut.
    SDL_Rect b;
    bool exact = true;
    if (c.baked) {
      b = BakedRect(c, *c.baked);
    } else if (c.kind == Command::Kind::Geometry) {
      float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
      for (int k = 0; k < c.vertexCount; ++k) {
        const SDL_FPoint& p = vertices_[static_cast<size_t>(c.firstVertex + k)].position;
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
      }
      b = Around(x0, y0, x1, y1);
      exact = false;
    } else if (c.kind == Command::Kind::Solid && c.angle == 0) {
      b = Around(c.cx - c.w / 2, c.cy - c.h / 2, c.cx + c.w / 2, c.cy + c.h / 2);
    } else if (OneToOne(c)) {
      b = OneToOneRect(c);
    } else {
      // The box of the turned rectangle.
      const float rad = c.angle * std::numbers::pi_v<float> / 180.f;
      const float ex = (std::abs(c.w * std::cos(rad)) + std::abs(c.h * std::sin(rad))) / 2;
      const float ey = (std::abs(c.w * std::sin(rad)) + std::abs(c.h * std::cos(rad))) / 2;
      b = Around(c.cx - ex, c.cy - ey, c.cx + ex, c.cy + ey);
      exact = false;
    }
    if (c.clip >= 0) b = renderer::Intersect(b, clips_[static_cast<size_t>(c.clip)]);
    c.bounds = b;

    Hasher h;
    h.Add(c.kind);
    h.Add(c.source);
    if (c.source) h.Add(c.source->version);
    h.Add(c.baked);
    h.Add(c.src);
    h.Add(c.cx);
    h.Add(c.cy);
    h.Add(c.w);
    h.Add(c.h);
    h.Add(c.angle);
    h.Add(c.flip);
    h.Add(c.color);
    if (c.clip >= 0) h.Add(clips_[static_cast<size_t>(c.clip)]);
    h.Add(c.slice);
    h.Add(c.sliceScale);
    for (int k = 0; k < c.vertexCount; ++k)
      h.Add(vertices_[static_cast<size_t>(c.firstVertex + k)]);
    dirty_.Add(h.h, b, exact);
  }
}

void Renderer::Execute(const std::vector<SDL_Rect>& rects) {
  const SDL_Rect screen{0, 0, view_.outputWidth, view_.outputHeight};
  // The first picture usually covers everything opaquely (a background):
  // then clearing first is wasted work on every pixel.
  bool covered = false;
  if (!commands_.empty()) {
    const Command& f = commands_.front();
    covered = f.kind == Command::Kind::Sprite && f.source && f.source->opaque && f.slice == 0 &&
              f.color.a == 255 && f.angle == 0 && f.clip < 0 && f.cx - f.w / 2 <= 0.5f &&
              f.cy - f.h / 2 <= 0.5f && f.cx + f.w / 2 >= view_.outputWidth - 0.5f &&
              f.cy + f.h / 2 >= view_.outputHeight - 0.5f;
  }
  for (const SDL_Rect& d : rects) {
    // The whole output: every command, cut by its own clip only.
    const bool whole = SDL_RectEquals(&d, &screen);
    SDL_RenderSetClipRect(target_, whole ? nullptr : &d);
    if (!covered) {
      SDL_SetRenderDrawBlendMode(target_, SDL_BLENDMODE_NONE);
      SDL_SetRenderDrawColor(target_, 0, 0, 0, 255);
      SDL_RenderFillRect(target_, &d);
    }
    int clip = -1;
    for (const Command& c : commands_) {
      if (!whole && !SDL_HasIntersection(&c.bounds, &d)) continue;
      if (c.clip != clip || !whole) {
        clip = c.clip;
        if (whole) {
          SDL_RenderSetClipRect(target_, clip >= 0 ? &clips_[static_cast<size_t>(clip)] : nullptr);
        } else {
          const SDL_Rect cut =
              clip >= 0 ? renderer::Intersect(clips_[static_cast<size_t>(clip)], d) : d;
          SDL_RenderSetClipRect(target_, &cut);
        }
      }
      SDL_Rect hole;
      DrawCommand(c,
                  HiddenPart(static_cast<size_t>(&c - commands_.data()), hole) ? &hole : nullptr);
    }
  }
  SDL_RenderSetClipRect(target_, nullptr);
}

}  // namespace kalvora::sdl
