// What the renderer's parts share: the cached pictures, one frame's drawing
// commands and the affine map of an element, plus small conversions. Only
// the renderer's own files include this.
#pragma once

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

#include "platform/engine/GameObject.h"
#include "platform/engine/ui/Controls.h"
#include "platform/engine/ui/Graphics.h"
#include "platform/engine/ui/Media.h"
#include "platform/sdl/Renderer.h"

namespace kalvora::sdl {

struct Renderer::Source {
  SDL_Texture* texture = nullptr;
  int width = 0, height = 0;
  bool opaque = false;
  int inset = -1;  // Pixels::OpaqueInset of the picture
  uint64_t version = 0;
  uint64_t lastPass = 0;
  // A picture from a file can be resampled: its pixels are kept while it
  // is, and read from the file again when it is after a long while.
  std::string file;
  bool resamplable = false;
  Pixels pixels;
  uint64_t pixelsPass = 0;                 // when the pixels were last resampled
  std::shared_ptr<engine::Texture> owner;  // for pictures made in memory
  Source() = default;
  Source(const Source&) = delete;
  Source& operator=(const Source&) = delete;
  ~Source() {
    if (texture) SDL_DestroyTexture(texture);
  }
};

struct Renderer::Baked {
  SDL_Texture* texture = nullptr;
  int width = 0, height = 0;
  bool opaque = false;
  size_t bytes = 0;
  uint64_t lastPass = 0;
  Baked() = default;
  Baked(const Baked&) = delete;
  Baked& operator=(const Baked&) = delete;
  ~Baked() {
    if (texture) SDL_DestroyTexture(texture);
  }
};

struct Renderer::TextEntry {
  std::string text;
  TextStyle style;
  Source source;
  uint64_t lastPass = 0;
};

struct Renderer::Command {
  enum class Kind : uint8_t { Sprite, Solid, Geometry };
  Kind kind = Kind::Sprite;
  bool bakeable = false;
  SDL_RendererFlip flip = SDL_FLIP_NONE;
  Source* source = nullptr;
  SDL_FRect src{};
  float cx = 0, cy = 0, w = 0, h = 0;  // pixels: centre and size
  float angle = 0;                     // degrees, clockwise on the screen
  SDL_Color color{255, 255, 255, 255};
  int clip = -1;
  int firstVertex = 0, vertexCount = 0;
  float slice = 0;       // nine-slice: the corners' size in the source (0: plain)
  float sliceScale = 1;  // output pixels per source pixel in the corners
  // Decided before drawing (Resolve):
  Baked* baked = nullptr;  // its resampled copy, drawn 1:1 instead
  SDL_Rect bounds{};       // the pixels it may touch, cut to its clip
};

// Canvas coordinates of an element's local space: x' = a x + c y + tx.
struct Renderer::Xform {
  float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
  engine::Vec2 Apply(engine::Vec2 p) const {
    return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty};
  }
  Xform Then(const Xform& l) const {
    return {a * l.a + c * l.b, b * l.a + d * l.b,        a * l.c + c * l.d,
            b * l.c + d * l.d, a * l.tx + c * l.ty + tx, b * l.tx + d * l.ty + ty};
  }
};

struct Renderer::Walk {
  CanvasView view;
};

namespace renderer {

inline SDL_Color ToSdl(engine::Color c) {
  auto b = [](float v) { return static_cast<Uint8>(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f); };
  return {b(c.r), b(c.g), b(c.b), b(c.a)};
}

inline uint32_t Pack(SDL_Color c) {
  return (uint32_t{c.r} << 24) | (uint32_t{c.g} << 16) | (uint32_t{c.b} << 8) | c.a;
}

inline SDL_Rect Intersect(const SDL_Rect& a, const SDL_Rect& b) {
  SDL_Rect r;
  if (!SDL_IntersectRect(&a, &b, &r)) r = {a.x, a.y, 0, 0};
  return r;
}

// The pixels of an upright box given by its centre and size, rounded.
inline SDL_Rect Bounds(float cx, float cy, float w, float h) {
  const int x0 = static_cast<int>(std::lround(cx - w / 2)),
            y0 = static_cast<int>(std::lround(cy - h / 2));
  const int x1 = static_cast<int>(std::lround(cx + w / 2)),
            y1 = static_cast<int>(std::lround(cy + h / 2));
  return {x0, y0, x1 - x0, y1 - y0};
}

// What a component is, as far as drawing goes, as bits. Found with
// dynamic_cast once per type and kept: the walk asks it of every component
// of every element in every frame, and a failed dynamic_cast searches the
// whole class tree.
enum Kind : uint16_t {
  kGroup = 1,
  kImage = 2,
  kRawImage = 4,
  kText = 8,
  kParticles = 16,
  kDropdown = 32,
  kScroll = 64,
  kField = 128,
  kToggle = 256,
  kSlider = 512,
};
uint16_t KindsOf(const engine::Component& c);

template <class T>
constexpr uint16_t KindOf() {
  if constexpr (std::is_same_v<T, engine::CanvasGroup>) return kGroup;
  if constexpr (std::is_same_v<T, engine::Image>) return kImage;
  if constexpr (std::is_same_v<T, engine::RawImage>) return kRawImage;
  if constexpr (std::is_same_v<T, engine::Text>) return kText;
  if constexpr (std::is_same_v<T, engine::ParticleEffect>) return kParticles;
  if constexpr (std::is_same_v<T, engine::Dropdown>) return kDropdown;
  if constexpr (std::is_same_v<T, engine::ScrollRect>) return kScroll;
  if constexpr (std::is_same_v<T, engine::InputField>) return kField;
  if constexpr (std::is_same_v<T, engine::Toggle>) return kToggle;
  if constexpr (std::is_same_v<T, engine::Slider>) return kSlider;
  return 0;
}

template <class T>
T* ComponentOf(const engine::GameObject& go) {
  static_assert(KindOf<T>() != 0);
  for (const auto& c : go.components())
    if ((KindsOf(*c) & KindOf<T>()) && !c->destroyed() && c->enabled())
      return static_cast<T*>(c.get());
  return nullptr;
}

}  // namespace renderer
}  // namespace kalvora::sdl
