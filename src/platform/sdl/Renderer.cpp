#include "platform/sdl/Renderer.h"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "platform/engine/GameObject.h"
#include "platform/engine/ui/Assets.h"
#include "platform/engine/ui/Input.h"
#include "platform/engine/ui/Media.h"
#include "platform/services/Log.h"

namespace kalvora::sdl {

using engine::Color;
using engine::GameObject;
using engine::Rect;
using engine::Vec2;

namespace {

constexpr size_t kMaxBakesPerPass = 32;
constexpr size_t kBakedBudget = 160u << 20;  // bytes of resampled textures kept
constexpr uint64_t kTextIdlePasses = 600;    // frames an unused text texture is kept
constexpr uint64_t kBakedIdlePasses = 3600;  // frames an unused resampled picture is kept
constexpr int kTextPad = 2;                  // TextLayout's margin, in pixels

SDL_Color ToSdl(Color c) {
  auto b = [](float v) { return static_cast<Uint8>(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f); };
  return {b(c.r), b(c.g), b(c.b), b(c.a)};
}

Pixels PixelsFromSurface(SDL_Surface* s) {
  Pixels out;
  if (!s) return out;
  SDL_Surface* conv = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
  if (!conv) return out;
  out = Pixels(conv->w, conv->h);
  SDL_LockSurface(conv);
  for (int y = 0; y < conv->h; ++y)
    std::memcpy(out.at(0, y), static_cast<const uint8_t*>(conv->pixels) + y * conv->pitch,
                static_cast<size_t>(conv->w) * 4);
  SDL_UnlockSurface(conv);
  SDL_FreeSurface(conv);
  return out;
}

Pixels LoadPicture(const std::string& file) {
  SDL_Surface* s = IMG_Load(file.c_str());
  if (!s) {
    platform::Log("Renderer", "cannot read " + file + ": " + IMG_GetError());
    return {};
  }
  Pixels p = PixelsFromSurface(s);
  SDL_FreeSurface(s);
  return p;
}

// FNV-1a over the fields of the frame's commands.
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

SDL_Rect Intersect(const SDL_Rect& a, const SDL_Rect& b) {
  SDL_Rect r;
  if (!SDL_IntersectRect(&a, &b, &r)) r = {a.x, a.y, 0, 0};
  return r;
}

const char* IconPath(engine::GlyphIcon icon) {
  switch (icon) {
    case engine::GlyphIcon::GoldCoin:
      return "Icons/GoldCoin";
    case engine::GlyphIcon::SilverCoin:
      return "Icons/SilverCoin";
    case engine::GlyphIcon::Diamond:
      return "Icons/Diamond";
    case engine::GlyphIcon::Spin:
      return "Icons/Spin";
    default:
      return nullptr;
  }
}

template <class T>
T* ComponentOf(const GameObject& go) {
  for (const auto& c : go.components())
    if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed() && c->enabled()) return t;
  return nullptr;
}

void FindOpen(const GameObject& go, engine::Dropdown*& out) {
  if (go.destroyed() || !go.activeSelf()) return;
  if (auto* dd = ComponentOf<engine::Dropdown>(go); dd && dd->expanded) out = dd;
  for (const auto& c : go.children()) FindOpen(*c, out);
}

}  // namespace

// ------------------------------------------------------------- geometry ---

CanvasView CanvasView::Fit(int width, int height) {
  CanvasView v;
  v.outputWidth = std::max(1, width);
  v.outputHeight = std::max(1, height);
  v.scale = std::min(v.outputWidth / kCanvasWidth, v.outputHeight / kCanvasHeight);
  v.offsetX = (v.outputWidth - kCanvasWidth * v.scale) / 2;
  v.offsetY = (v.outputHeight - kCanvasHeight * v.scale) / 2;
  return v;
}

Rect DropdownOptionRect(const engine::Dropdown& dd, int index) {
  Rect r = dd.gameObject() ? dd.gameObject()->WorldRect() : Rect{};
  const float n = static_cast<float>(dd.options.size());
  const bool below = r.y - n * r.height >= 0 || r.y + r.height + n * r.height > kCanvasHeight;
  if (below) return {r.x, r.y - (index + 1) * r.height, r.width, r.height};
  return {r.x, r.y + r.height + (n - 1 - index) * r.height, r.width, r.height};
}

int DropdownOptionAt(const engine::Dropdown& dd, Vec2 p) {
  for (int i = 0; i < static_cast<int>(dd.options.size()); ++i)
    if (DropdownOptionRect(dd, i).Contains(p)) return i;
  return -1;
}

engine::Dropdown* OpenDropdown(engine::Engine& engine) {
  engine::Dropdown* out = nullptr;
  for (const GameObject* r : engine.DrawOrder()) FindOpen(*r, out);
  return out;
}

// ------------------------------------------------------------ internals ---

struct Renderer::Source {
  SDL_Texture* texture = nullptr;
  int width = 0, height = 0;
  bool opaque = false;
  int inset = -1;  // Pixels::OpaqueInset of the picture
  uint64_t version = 0;
  uint64_t lastPass = 0;
  Pixels pixels;                           // kept for resampling (sprite files)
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

size_t Renderer::BakeKeyHash::operator()(const BakeKey& k) const {
  size_t h = std::hash<const void*>()(k.source);
  h ^= (static_cast<size_t>(k.width) * 73856093u) ^ (static_cast<size_t>(k.height) * 19349663u) ^
       (static_cast<size_t>(k.angle + 100000) * 83492791u) ^ (static_cast<size_t>(k.border) << 20) ^
       (static_cast<size_t>(k.tint) * 2654435761u);
  return h;
}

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
};

// Canvas coordinates of an element's local space: x' = a x + c y + tx.
struct Renderer::Xform {
  float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
  Vec2 Apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  Xform Then(const Xform& l) const {
    return {a * l.a + c * l.b, b * l.a + d * l.b,        a * l.c + c * l.d,
            b * l.c + d * l.d, a * l.tx + c * l.ty + tx, b * l.tx + d * l.ty + ty};
  }
};

struct Renderer::Walk {
  CanvasView view;
};

Renderer::Renderer(SDL_Renderer* target) : target_(target) {
  commands_.reserve(1024);
  vertices_.reserve(512);
  clips_.reserve(16);
  missedLast_.reserve(256);
  missedNow_.reserve(256);
}

Renderer::~Renderer() {
  ClearCaches();
}

void Renderer::ClearCaches() {
  baked_.clear();
  bakedBytes_ = 0;
  texts_.clear();
  files_.clear();
  textures_.clear();
  dot_.reset();
  missedLast_.clear();
  missedNow_.clear();
  drewOnce_ = false;
}

SDL_Texture* Renderer::Upload(const Pixels& p) {
  if (p.empty()) return nullptr;
  SDL_Surface* s =
      SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(p.rgba.data()), p.width, p.height, 32,
                                         p.width * 4, SDL_PIXELFORMAT_RGBA32);
  if (!s) return nullptr;
  // In the software renderer's own layout: a blit between equal layouts takes
  // SDL's fast path; any other converts every pixel on every copy.
  SDL_Surface* native = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(s);
  if (!native) return nullptr;
  SDL_Texture* t = SDL_CreateTextureFromSurface(target_, native);
  SDL_FreeSurface(native);
  if (!t) platform::Log("Renderer", std::string("texture: ") + SDL_GetError());
  return t;
}

Renderer::Source* Renderer::SpriteSource(const engine::Sprite& sprite) {
  if (sprite.texture) return TextureSource(sprite.texture);
  if (sprite.file.empty()) return nullptr;
  auto it = files_.find(sprite.file);
  if (it == files_.end()) {
    auto s = std::make_unique<Source>();
    s->pixels = LoadPicture(sprite.file);
    s->width = s->pixels.width;
    s->height = s->pixels.height;
    s->opaque = s->pixels.Opaque();
    s->inset = s->pixels.OpaqueInset();
    s->texture = Upload(s->pixels);
    it = files_.emplace(sprite.file, std::move(s)).first;
  }
  Source* s = it->second.get();
  s->lastPass = pass_;
  return s->texture ? s : nullptr;
}

Renderer::Source* Renderer::TextureSource(const std::shared_ptr<engine::Texture>& tex) {
  if (!tex || tex->width <= 0 || tex->height <= 0 ||
      tex->rgba.size() < static_cast<size_t>(tex->width) * tex->height * 4)
    return nullptr;
  auto& slot = textures_[tex.get()];
  if (!slot || slot->owner != tex) {
    slot = std::make_unique<Source>();
    slot->owner = tex;
    slot->version = tex->version + 1;  // differs: uploaded below
  }
  Source* s = slot.get();
  if (s->version != tex->version || !s->texture) {
    Pixels p(tex->width, tex->height);
    std::memcpy(p.rgba.data(), tex->rgba.data(), p.rgba.size());
    if (s->texture && (s->width != p.width || s->height != p.height)) {
      SDL_DestroyTexture(s->texture);
      s->texture = nullptr;
    }
    if (!s->texture) {
      s->texture = SDL_CreateTexture(target_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC,
                                     p.width, p.height);
      if (s->texture) SDL_SetTextureBlendMode(s->texture, SDL_BLENDMODE_BLEND);
    }
    if (s->texture) SDL_UpdateTexture(s->texture, nullptr, p.rgba.data(), p.width * 4);
    s->width = p.width;
    s->height = p.height;
    s->opaque = false;
    s->version = tex->version;
  }
  s->lastPass = pass_;
  return s->texture ? s : nullptr;
}

Renderer::Source* Renderer::DotSource() {
  if (!dot_) {
    // A soft round spot: the particles' picture.
    Pixels p(32, 32);
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) {
        float dx = (x + 0.5f - 16) / 16, dy = (y + 0.5f - 16) / 16;
        float r = std::sqrt(dx * dx + dy * dy);
        float a = std::clamp(1 - r, 0.f, 1.f);
        uint8_t* px = p.at(x, y);
        px[0] = px[1] = px[2] = 255;
        px[3] = static_cast<uint8_t>(a * a * 255);
      }
    dot_ = std::make_unique<Source>();
    dot_->texture = Upload(p);
    dot_->width = dot_->height = 32;
  }
  return dot_->texture ? dot_.get() : nullptr;
}

Renderer::Source* Renderer::SolidSource() {
  if (!solid_) {
    // One white pixel: plain colours resampled and tinted like any picture.
    solid_ = std::make_unique<Source>();
    solid_->pixels = Pixels(1, 1);
    std::fill(solid_->pixels.rgba.begin(), solid_->pixels.rgba.end(), uint8_t{255});
    solid_->width = solid_->height = 1;
    solid_->opaque = true;
    solid_->inset = 0;
  }
  return solid_.get();
}

const Pixels* Renderer::IconPixels(engine::GlyphIcon icon) {
  int k = static_cast<int>(icon);
  if (auto it = icons_.find(k); it != icons_.end())
    return it->second.empty() ? nullptr : &it->second;
  Pixels p;
  if (const char* path = IconPath(icon))
    if (auto sprite = engine::Assets::LoadSprite(path); sprite && !sprite->file.empty())
      p = LoadPicture(sprite->file);
  auto& slot = icons_[k] = std::move(p);
  return slot.empty() ? nullptr : &slot;
}

namespace {
bool SameStyle(const TextStyle& a, const TextStyle& b) {
  return a.font == b.font && a.size == b.size && a.bold == b.bold && a.italic == b.italic &&
         a.lineSpacing == b.lineSpacing &&
         static_cast<int>(a.alignment) % 3 == static_cast<int>(b.alignment) % 3 &&
         a.color.r == b.color.r && a.color.g == b.color.g && a.color.b == b.color.b &&
         a.scale == b.scale && a.wrapWidth == b.wrapWidth && a.boxHeight == b.boxHeight &&
         a.bestFit == b.bestFit && a.minSize == b.minSize;
}
}  // namespace

Renderer::TextEntry& Renderer::TextFor(const void* key, const std::string& text,
                                       const std::vector<engine::TextRun>* runs,
                                       const engine::Text& label, const TextStyle& style) {
  auto& slot = texts_[key];
  if (!slot) slot = std::make_unique<TextEntry>();
  TextEntry& e = *slot;
  e.lastPass = pass_;
  if (e.source.version != 0 && e.text == text && SameStyle(e.style, style)) return e;
  e.text = text;
  e.style = style;
  // A text shown in place of the label's own (a field's, a caption) is
  // parsed here, only when it changed.
  std::vector<engine::TextRun> parsed;
  if (!runs) {
    parsed = engine::ParseRichText(text, label.fontSize, label.richText);
    if (label.bold || label.italic)
      for (auto& r : parsed) {
        r.bold = r.bold || label.bold;
        r.italic = r.italic || label.italic;
      }
    runs = &parsed;
  }
  TextImage img = RenderText(*runs, style, [this](engine::GlyphIcon i) { return IconPixels(i); });
  if (e.source.texture) SDL_DestroyTexture(e.source.texture);
  e.source.texture = Upload(img.pixels);
  e.source.width = img.pixels.width;
  e.source.height = img.pixels.height;
  e.source.version += 1;
  stats_.textRenders += 1;
  return e;
}

// ------------------------------------------------------------- emitting ---

void Renderer::EmitQuad(Walk& w, Source* src, SDL_FRect srcRect, const Xform& m, Rect local,
                        Color color, int clip, bool bakeable, float sliceBorder) {
  if (local.width <= 0 || local.height <= 0) return;
  const CanvasView& v = w.view;
  SDL_FPoint p0 = v.ToPixels(m.Apply({local.x, local.y}));
  SDL_FPoint p1 = v.ToPixels(m.Apply({local.x + local.width, local.y}));
  SDL_FPoint p2 = v.ToPixels(m.Apply({local.x, local.y + local.height}));
  const float ux = p1.x - p0.x, uy = p1.y - p0.y, vx = p2.x - p0.x, vy = p2.y - p0.y;
  Command c;
  c.w = std::sqrt(ux * ux + uy * uy);
  c.h = std::sqrt(vx * vx + vy * vy);
  if (c.w < 0.05f || c.h < 0.05f) return;
  c.cx = p0.x + (ux + vx) / 2;
  c.cy = p0.y + (uy + vy) / 2;
  // Off the output: nothing to draw.
  const float reach = (c.w + c.h) / 2;
  if (c.cx + reach < 0 || c.cy + reach < 0 || c.cx - reach > v.outputWidth ||
      c.cy - reach > v.outputHeight)
    return;
  c.angle = std::atan2(uy, ux) * 180.f / std::numbers::pi_v<float>;
  if (std::abs(c.angle) < 0.05f) c.angle = 0;
  // The local y axis points up on the canvas, so down the screen means mirrored.
  if (ux * vy - uy * vx > 0) c.flip = SDL_FLIP_VERTICAL;
  c.kind = src ? Command::Kind::Sprite : Command::Kind::Solid;
  c.source = src;
  c.src = srcRect;
  c.color = ToSdl(color);
  c.clip = clip;
  const bool white = c.color.r == 255 && c.color.g == 255 && c.color.b == 255 && c.color.a == 255;
  if (sliceBorder > 0) {
    // Nine-slice, upright only (turned ones are cut into pieces by the caller).
    c.slice = sliceBorder;
    const float k =
        std::min({1.f, local.width / (2 * sliceBorder), local.height / (2 * sliceBorder)});
    c.sliceScale = k * c.h / local.height;
    c.bakeable = bakeable && !src->pixels.empty();
  } else if (!src) {
    // A plain colour: filled directly when opaque and upright, else a tinted
    // picture once it holds still.
    c.bakeable = bakeable && c.color.a != 255 && c.angle == 0;
  } else {
    c.bakeable = bakeable && !src->pixels.empty() && c.flip == SDL_FLIP_NONE && srcRect.x == 0 &&
                 srcRect.y == 0 && srcRect.w == src->width && srcRect.h == src->height &&
                 (std::abs(c.w - src->width) >= 0.5f || std::abs(c.h - src->height) >= 0.5f ||
                  c.angle != 0 || !white);
  }
  commands_.push_back(c);
}

void Renderer::EmitSolidRect(Walk& w, Rect r, Color color) {
  EmitQuad(w, nullptr, {}, Xform{}, r, color, -1, true);
}

void Renderer::EmitImage(Walk& w, const GameObject&, const engine::Image& image, const Xform& m,
                         Rect local, float alpha, int clip, float fillLimit) {
  Color col = image.color;
  col.a *= alpha;
  if (col.a <= 0.002f) return;
  Source* s = image.sprite ? SpriteSource(*image.sprite) : nullptr;
  if (image.sprite && !s) return;  // unreadable file: nothing rather than a white box
  const float sw = s ? static_cast<float>(s->width) : 1, sh = s ? static_cast<float>(s->height) : 1;
  const SDL_FRect full{0, 0, sw, sh};
  using engine::FillMethod;
  using engine::ImageType;

  if (fillLimit < 1) {
    // A slider's fill: cut from the left.
    float f = std::clamp(fillLimit, 0.f, 1.f);
    EmitQuad(w, s, {0, 0, sw * f, sh}, m, {local.x, local.y, local.width * f, local.height}, col,
             clip, false);
    return;
  }
  if (image.type == ImageType::Simple || (!s && image.type == ImageType::Sliced)) {
    if (s && image.preserveAspect && sw > 0 && sh > 0) {
      float k = std::min(local.width / sw, local.height / sh);
      float nw = sw * k, nh = sh * k;
      local = {local.x + (local.width - nw) / 2, local.y + (local.height - nh) / 2, nw, nh};
    }
    EmitQuad(w, s, full, m, local, col, clip, true);
    return;
  }
  if (image.type == ImageType::Sliced && std::abs(m.b) < 1e-4f && std::abs(m.c) < 1e-4f &&
      m.a > 0 && m.d > 0) {
    // Upright: one command, drawn in pieces until it holds still, then copied whole.
    EmitQuad(w, s, full, m, local, col, clip, true,
             std::max(1.f, std::floor(std::min(sw, sh) / 2) - 1));
    return;
  }
  if (image.type == ImageType::Sliced) {
    // Corners of half the shorter side: rounded buttons, pills and panels
    // keep their ends whole while the middle stretches.
    const float b = std::max(1.f, std::floor(std::min(sw, sh) / 2) - 1);
    const float bd = std::min({b, local.width / 2, local.height / 2});
    const float sx[4] = {0, b, sw - b, sw}, sy[4] = {0, b, sh - b, sh};
    const float dx[4] = {local.x, local.x + bd, local.x + local.width - bd, local.x + local.width};
    // Rows of the sprite run downwards; the canvas's y upwards.
    const float dy[4] = {local.y + local.height, local.y + local.height - bd, local.y + bd,
                         local.y};
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 3; ++i) {
        Rect cell{dx[i], dy[j + 1], dx[i + 1] - dx[i], dy[j] - dy[j + 1]};
        SDL_FRect src{sx[i], sy[j], sx[i + 1] - sx[i], sy[j + 1] - sy[j]};
        if (src.w > 0 && src.h > 0) EmitQuad(w, s, src, m, cell, col, clip, false);
      }
    return;
  }
  // Filled.
  const float f = std::clamp(image.fillAmount, 0.f, 1.f);
  if (f <= 0) return;
  if (image.fillMethod == FillMethod::Horizontal) {
    bool fromRight = image.fillOrigin == 1;
    Rect r{fromRight ? local.x + local.width * (1 - f) : local.x, local.y, local.width * f,
           local.height};
    SDL_FRect src{fromRight ? sw * (1 - f) : 0, 0, sw * f, sh};
    EmitQuad(w, s, src, m, r, col, clip, false);
    return;
  }
  if (image.fillMethod == FillMethod::Vertical) {
    bool fromTop = image.fillOrigin == 1;
    Rect r{local.x, fromTop ? local.y + local.height * (1 - f) : local.y, local.width,
           local.height * f};
    SDL_FRect src{0, fromTop ? 0 : sh * (1 - f), sw, sh * f};
    EmitQuad(w, s, src, m, r, col, clip, false);
    return;
  }
  if (f >= 1) {
    EmitQuad(w, s, full, m, local, col, clip, true);
    return;
  }
  // Radial: a fan from the centre (360), an edge's middle (180) or a corner
  // (90), swept from the origin side, clockwise unless told otherwise.
  const float x0 = local.x, y0 = local.y, x1 = local.x + local.width, y1 = local.y + local.height;
  const float cxm = (x0 + x1) / 2, cym = (y0 + y1) / 2;
  Vec2 centre{cxm, cym};
  float start = 0, range = 360;  // degrees, counter-clockwise from +x
  const int o = image.fillOrigin & 3;
  if (image.fillMethod == FillMethod::Radial360) {
    const float starts[4] = {270, 0, 90, 180};  // bottom, right, top, left
    start = starts[o];
  } else if (image.fillMethod == FillMethod::Radial180) {
    const Vec2 centres[4] = {{cxm, y0}, {x0, cym}, {cxm, y1}, {x1, cym}};
    const float starts[4] = {180, 90, 0, 270};
    centre = centres[o];
    start = starts[o];
    range = 180;
  } else {
    const Vec2 corners[4] = {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
    const float starts[4] = {90, 0, 270, 180};
    centre = corners[o];
    start = starts[o];
    range = 90;
  }
  // Clockwise sweeps run towards smaller angles. The partial fills cover the
  // same quarter or half either way, from its other side.
  const bool cw = image.fillClockwise;
  if (image.fillMethod != FillMethod::Radial360 && !cw) start -= range;
  const float dir = cw ? -1.f : 1.f;
  const float sweep = range * f;
  auto boundary = [&](float deg) {
    float rad = deg * std::numbers::pi_v<float> / 180.f;
    float dx = std::cos(rad), dy = std::sin(rad);
    float t = 1e9f;
    if (dx > 1e-6f) t = std::min(t, (x1 - centre.x) / dx);
    if (dx < -1e-6f) t = std::min(t, (x0 - centre.x) / dx);
    if (dy > 1e-6f) t = std::min(t, (y1 - centre.y) / dy);
    if (dy < -1e-6f) t = std::min(t, (y0 - centre.y) / dy);
    if (t > 1e8f) t = 0;
    return Vec2{centre.x + dx * t, centre.y + dy * t};
  };
  // The outline is exact with the start, the end and every corner between.
  float at[6];
  int count = 0;
  at[count++] = 0;
  const Vec2 corners[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  for (const Vec2& k : corners) {
    float dx = k.x - centre.x, dy = k.y - centre.y;
    if (std::abs(dx) < 1e-3f && std::abs(dy) < 1e-3f) continue;
    float deg = std::atan2(dy, dx) * 180.f / std::numbers::pi_v<float>;
    float rel = std::fmod((deg - start) * dir + 720.f, 360.f);
    if (rel > 1e-3f && rel < sweep - 1e-3f) at[count++] = rel;
  }
  std::sort(at + 1, at + count);
  at[count++] = sweep;
  const CanvasView& v = w.view;
  SDL_Color c = ToSdl(col);
  auto vertex = [&](Vec2 p) {
    SDL_FPoint px = v.ToPixels(m.Apply(p));
    SDL_Vertex vert;
    vert.position = px;
    vert.color = c;
    vert.tex_coord = {(p.x - x0) / local.width, 1 - (p.y - y0) / local.height};
    return vert;
  };
  Command cmd;
  cmd.kind = Command::Kind::Geometry;
  cmd.source = s;
  cmd.clip = clip;
  cmd.color = c;
  cmd.firstVertex = static_cast<int>(vertices_.size());
  Vec2 prev = boundary(start);
  for (int i = 1; i < count; ++i) {
    Vec2 next = boundary(start + dir * at[i]);
    vertices_.push_back(vertex(centre));
    vertices_.push_back(vertex(prev));
    vertices_.push_back(vertex(next));
    prev = next;
  }
  cmd.vertexCount = static_cast<int>(vertices_.size()) - cmd.firstVertex;
  if (cmd.vertexCount > 0) commands_.push_back(cmd);
}

void Renderer::EmitText(Walk& w, const void* key, const std::string& text,
                        const std::vector<engine::TextRun>* runs, const engine::Text& t,
                        const Xform& m, Rect local, float alpha, int clip) {
  Color col = t.color;
  const float a = col.a * alpha;
  if (a <= 0.002f || text.empty()) return;
  const float kx = w.view.scale * std::sqrt(m.a * m.a + m.b * m.b);
  const float ky = w.view.scale * std::sqrt(m.c * m.c + m.d * m.d);
  if (kx <= 0.0001f || ky <= 0.0001f) return;
  TextStyle style;
  style.font = t.font;
  style.size = t.fontSize;
  style.bold = t.bold;
  style.italic = t.italic;
  style.lineSpacing = t.lineSpacing;
  style.alignment = t.alignment;
  style.color = {col.r, col.g, col.b, 1};
  style.scale = ky;
  style.wrapWidth = std::round(local.width * kx);
  style.boxHeight = std::round(local.height * ky);
  style.bestFit = t.bestFit;
  style.minSize = t.minSize;
  TextEntry& e = TextFor(key, text, runs, t, style);
  if (!e.source.texture) return;
  const float bw = e.source.width / kx, bh = e.source.height / ky;
  const float padX = kTextPad / kx, padY = kTextPad / ky;
  const int hor = static_cast<int>(t.alignment) % 3, ver = static_cast<int>(t.alignment) / 3;
  float x = hor == 0   ? local.x - padX
            : hor == 1 ? local.x + (local.width - bw) / 2
                       : local.x + local.width - bw + padX;
  float y = ver == 0   ? local.y + local.height + padY - bh
            : ver == 1 ? local.y + (local.height - bh) / 2
                       : local.y - padY;
  EmitQuad(w, &e.source,
           {0, 0, static_cast<float>(e.source.width), static_cast<float>(e.source.height)}, m,
           {x, y, bw, bh}, {1, 1, 1, a}, clip, false);
}

void Renderer::EmitParticles(Walk& w, const engine::ParticleEffect& fx, const Xform& m, float alpha,
                             int clip) {
  Source* dot = DotSource();
  if (!dot) return;
  const float k = std::sqrt(std::abs(m.a * m.d - m.b * m.c));
  for (const auto& p : fx.particles()) {
    float life = p.life > 0 ? std::clamp(1 - p.age / p.life, 0.f, 1.f) : 0;
    if (life <= 0) continue;
    Vec2 at = m.Apply(p.position);
    float size = p.size * k * (0.6f + 0.4f * life) * 2;
    Xform t{1, 0, 0, 1, at.x, at.y};
    EmitQuad(w, dot, {0, 0, 32, 32}, t, {-size / 2, -size / 2, size, size},
             {1.f, 0.85f, 0.35f, alpha * life}, clip, false);
  }
}

void Renderer::EmitDropdownList(Walk& w, const engine::Dropdown& dd, float alpha) {
  const GameObject* go = dd.gameObject();
  if (!go || dd.options.empty()) return;
  // The caption's own text style, when the drop-down has a label.
  const engine::Text* label = nullptr;
  for (const auto& ch : go->children())
    if (auto* t = ComponentOf<engine::Text>(*ch)) {
      label = t;
      break;
    }
  engine::Text style;
  style.fontSize = DropdownOptionRect(dd, 0).height * 0.45f;
  style.color = Color::White();
  style.alignment = engine::TextAnchor::MiddleLeft;
  if (label) {
    style.font = label->font;
    style.fontSize = label->fontSize;
    style.bold = label->bold;
    style.color = label->color;
  }
  style.richText = false;
  const int n = static_cast<int>(dd.options.size());
  Rect first = DropdownOptionRect(dd, 0), last = DropdownOptionRect(dd, n - 1);
  Rect all{first.x, std::min(first.y, last.y), first.width, first.height * n};
  EmitSolidRect(w, {all.x - 3, all.y - 3, all.width + 6, all.height + 6},
                {0.85f, 0.68f, 0.3f, 0.95f * alpha});
  for (int i = 0; i < n; ++i) {
    Rect r = DropdownOptionRect(dd, i);
    Color bg = i == dd.highlighted ? Color{0.55f, 0.42f, 0.12f, 0.98f}
               : i == dd.value()   ? Color{0.16f, 0.45f, 0.3f, 0.98f}
                                   : Color{0.1f, 0.11f, 0.2f, 0.98f};
    bg.a *= alpha;
    EmitSolidRect(w, r, bg);
    if (i + 1 < n) EmitSolidRect(w, {r.x + 8, r.y, r.width - 16, 1.5f}, {1, 1, 1, 0.12f * alpha});
    const void* key = reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(&dd) ^
                                                    (static_cast<uintptr_t>(i + 1) << 40));
    EmitText(w, key, dd.options[static_cast<size_t>(i)], nullptr, style, Xform{},
             {r.x + 24, r.y, r.width - 48, r.height}, alpha, -1);
  }
}

// The keyboard's selection, over everything: a ring in two tones, so that it
// shows on the table's dark felt and on the light popups alike.
void Renderer::EmitFocusRing(Walk& w, engine::Engine& engine) {
  const auto& in = engine::InputSystem::Of(engine);
  const engine::PointerHandler* sel = in.selected();
  if (!in.focusVisible() || !sel->gameObject()->activeInHierarchy()) return;
  Rect r = sel->gameObject()->WorldRect();
  auto frame = [&](float out, float width, Color color) {
    Rect o{r.x - out, r.y - out, r.width + 2 * out, r.height + 2 * out};
    EmitSolidRect(w, {o.x, o.y, o.width, width}, color);
    EmitSolidRect(w, {o.x, o.y + o.height - width, o.width, width}, color);
    EmitSolidRect(w, {o.x, o.y + width, width, o.height - 2 * width}, color);
    EmitSolidRect(w, {o.x + o.width - width, o.y + width, width, o.height - 2 * width}, color);
  };
  frame(8, 3, {0.05f, 0.05f, 0.1f, 0.9f});
  frame(5, 4, {1.f, 0.84f, 0.2f, 1.f});
}

void Renderer::Visit(Walk& w, const GameObject& go, const Xform& parent, Vec2 ps, Vec2 pp,
                     float alpha, int clip) {
  if (go.destroyed() || !go.activeSelf()) return;
  const engine::RectTransform& r = go.rect;
  const Vec2 size{(r.anchorMax.x - r.anchorMin.x) * ps.x + r.sizeDelta.x,
                  (r.anchorMax.y - r.anchorMin.y) * ps.y + r.sizeDelta.y};
  const Vec2 anchor{engine::Lerp(r.anchorMin.x, r.anchorMax.x, r.pivot.x),
                    engine::Lerp(r.anchorMin.y, r.anchorMax.y, r.pivot.y)};
  const Vec2 lp{-pp.x * ps.x + anchor.x * ps.x + r.anchoredPosition.x,
                -pp.y * ps.y + anchor.y * ps.y + r.anchoredPosition.y};
  const float rad = r.localRotation * std::numbers::pi_v<float> / 180.f;
  const float cs = std::cos(rad), sn = std::sin(rad);
  const Xform local{cs * r.localScale.x,
                    sn * r.localScale.x,
                    -sn * r.localScale.y,
                    cs * r.localScale.y,
                    lp.x,
                    lp.y};
  const Xform m = parent.Then(local);
  const Rect rect{-r.pivot.x * size.x, -r.pivot.y * size.y, size.x, size.y};

  // What this element is, in one pass over its components.
  const engine::Image* image = nullptr;
  const engine::RawImage* raw = nullptr;
  const engine::Text* text = nullptr;
  const engine::ParticleEffect* fx = nullptr;
  const engine::Dropdown* dropdown = nullptr;
  const engine::ScrollRect* scroll = nullptr;
  for (const auto& c : go.components()) {
    if (c->destroyed()) continue;
    engine::Component* p = c.get();
    if (auto* g = dynamic_cast<engine::CanvasGroup*>(p)) {
      if (g->enabled()) alpha *= std::clamp(g->alpha, 0.f, 1.f);
    } else if (!c->enabled()) {
      continue;
    } else if (auto* i = dynamic_cast<engine::Image*>(p)) {
      if (!image) image = i;
    } else if (auto* ri = dynamic_cast<engine::RawImage*>(p)) {
      raw = ri;
    } else if (auto* t = dynamic_cast<engine::Text*>(p)) {
      if (!text) text = t;
    } else if (auto* f = dynamic_cast<engine::ParticleEffect*>(p)) {
      fx = f;
    } else if (auto* d = dynamic_cast<engine::Dropdown*>(p)) {
      dropdown = d;
    } else if (auto* s = dynamic_cast<engine::ScrollRect*>(p)) {
      scroll = s;
    }
  }
  if (alpha <= 0.002f) return;

  // Parts of controls that show their state.
  float fillLimit = 1;
  const GameObject* up = go.parent();
  const engine::InputField* field = up ? ComponentOf<engine::InputField>(*up) : nullptr;
  const engine::Dropdown* captionOf = up ? ComponentOf<engine::Dropdown>(*up) : nullptr;
  bool viewportOfParent = false;
  if (up) {
    if (go.name == "Checkmark")
      if (auto* t = ComponentOf<engine::Toggle>(*up); t && !t->isOn()) return;
    if (go.name == "Fill") {
      const engine::Slider* sl = ComponentOf<engine::Slider>(*up);
      if (!sl && up->parent()) sl = ComponentOf<engine::Slider>(*up->parent());
      if (sl) fillLimit = sl->normalizedValue();
    }
    if (auto* s = ComponentOf<engine::ScrollRect>(*up); s && s->viewport == &go)
      viewportOfParent = true;
  }

  if (image) EmitImage(w, go, *image, m, rect, alpha, clip, fillLimit);
  if (raw) {
    Color col = raw->color;
    col.a *= alpha;
    if (Source* s = TextureSource(raw->texture); s && col.a > 0.002f) {
      const Rect& uv = raw->uvRect;
      SDL_FRect src{uv.x * s->width, (1 - uv.y - uv.height) * s->height, uv.width * s->width,
                    uv.height * s->height};
      EmitQuad(w, s, src, m, rect, col, clip, false);
    }
  }
  if (text) {
    const bool firstText = [&] {
      if (!up) return false;
      for (const auto& ch : up->children())
        if (ComponentOf<engine::Text>(*ch)) return ch.get() == &go;
      return false;
    }();
    if (field && firstText) {
      bool placeholder = field->text().empty();
      EmitText(w, text, field->displayText(), nullptr, *text, m, rect,
               placeholder ? alpha * 0.5f : alpha, clip);
    } else if (captionOf && firstText) {
      EmitText(w, text, captionOf->captionText(), nullptr, *text, m, rect, alpha, clip);
    } else {
      EmitText(w, text, text->text(), &text->runs(), *text, m, rect, alpha, clip);
    }
  }
  if (fx) EmitParticles(w, *fx, m, alpha, clip);
  if (dropdown && dropdown->expanded) openLists_.push_back(dropdown);

  int childClip = clip;
  if ((scroll && (!scroll->viewport || scroll->viewport == &go)) || viewportOfParent) {
    Rect wr = go.WorldRect();
    SDL_FPoint a = w.view.ToPixels({wr.x, wr.y + wr.height});
    SDL_Rect px{static_cast<int>(std::floor(a.x)), static_cast<int>(std::floor(a.y)),
                static_cast<int>(std::ceil(wr.width * w.view.scale)),
                static_cast<int>(std::ceil(wr.height * w.view.scale))};
    if (clip >= 0) px = Intersect(px, clips_[static_cast<size_t>(clip)]);
    clips_.push_back(px);
    childClip = static_cast<int>(clips_.size()) - 1;
  }
  for (const auto& ch : go.children()) Visit(w, *ch, m, size, r.pivot, alpha, childClip);
}

// ---------------------------------------------------------------- frame ---

bool Renderer::Draw(engine::Engine& engine, bool force) {
  int ow = 0, oh = 0;
  if (SDL_GetRendererOutputSize(target_, &ow, &oh) != 0 || ow <= 0 || oh <= 0) return false;
  ++pass_;
  view_ = CanvasView::Fit(ow, oh);
  commands_.clear();
  vertices_.clear();
  clips_.clear();
  openLists_.clear();
  Walk w{view_};
  for (const GameObject* root : engine.DrawOrder())
    Visit(w, *root, Xform{}, {kCanvasWidth, kCanvasHeight}, {0, 0}, 1, -1);
  for (const auto* dd : openLists_) EmitDropdownList(w, *dd, 1);
  EmitFocusRing(w, engine);

  Hasher h;
  h.Add(view_.outputWidth);
  h.Add(view_.outputHeight);
  for (const Command& c : commands_) {
    h.Add(c.kind);
    h.Add(c.source);
    if (c.source) h.Add(c.source->version);
    h.Add(c.src);
    h.Add(c.cx);
    h.Add(c.cy);
    h.Add(c.w);
    h.Add(c.h);
    h.Add(c.angle);
    h.Add(c.flip);
    h.Add(c.color);
    h.Add(c.clip);
    h.Add(c.vertexCount);
    h.Add(c.slice);
    h.Add(c.sliceScale);
  }
  for (const SDL_Vertex& v : vertices_) h.Add(v);
  for (const SDL_Rect& r : clips_) h.Add(r);
  stats_.commands = commands_.size();
  if (!force && !refine_ && drewOnce_ && h.h == lastHash_) {
    --pass_;  // an undrawn frame does not count towards holding still
    stats_.skipped += 1;
    return false;
  }
  lastHash_ = h.h;
  drewOnce_ = true;
  Execute();
  stats_.draws += 1;
  if (pass_ % 120 == 0) Evict();
  stats_.bakedBytes = bakedBytes_;
  stats_.cachedTexts = texts_.size();
  return true;
}

Renderer::Baked* Renderer::FindOrBake(const BakeKey& key, bool& pending) {
  if (auto it = baked_.find(key); it != baked_.end()) {
    it->second->lastPass = pass_;
    return it->second.get();
  }
  const bool again = std::find(missedLast_.begin(), missedLast_.end(), key) != missedLast_.end();
  if (!again || bakesThisPass_ >= kMaxBakesPerPass || key.width > 4096 || key.height > 4096 ||
      key.width <= 0 || key.height <= 0) {
    missedNow_.push_back(key);
    pending = true;
    return nullptr;
  }
  const Source* s = key.source;
  Pixels p;
  if (key.border > 0) {
    const int b = std::max(1, std::min(s->width, s->height) / 2 - 1);
    p = NineSlice(s->pixels, key.width, key.height, b, key.border);
  } else {
    p = Resize(s->pixels, key.width, key.height);
  }
  Tint(p, static_cast<uint8_t>(key.tint >> 24), static_cast<uint8_t>(key.tint >> 16),
       static_cast<uint8_t>(key.tint >> 8), static_cast<uint8_t>(key.tint));
  if (key.angle != 0) p = Rotate(p, -static_cast<float>(key.angle) / 10.f);
  auto b = std::make_unique<Baked>();
  b->texture = Upload(p);
  b->width = p.width;
  b->height = p.height;
  b->opaque = p.Opaque();
  b->bytes = p.rgba.size();
  b->lastPass = pass_;
  if (!b->texture) return nullptr;
  bakedBytes_ += b->bytes;
  stats_.bakes += 1;
  bakesThisPass_ += 1;
  return baked_.emplace(key, std::move(b)).first->second.get();
}

namespace {
uint32_t Pack(SDL_Color c) {
  return (uint32_t{c.r} << 24) | (uint32_t{c.g} << 16) | (uint32_t{c.b} << 8) | c.a;
}
}  // namespace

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

namespace {
SDL_Rect Bounds(float cx, float cy, float w, float h) {
  const int x0 = static_cast<int>(std::lround(cx - w / 2)),
            y0 = static_cast<int>(std::lround(cy - h / 2));
  const int x1 = static_cast<int>(std::lround(cx + w / 2)),
            y1 = static_cast<int>(std::lround(cy + h / 2));
  return {x0, y0, x1 - x0, y1 - y0};
}
}  // namespace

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
  auto baked = [&](Source* s, int border) {
    if (!c.bakeable) return false;
    bool pending = false;
    BakeKey key{s,
                static_cast<int>(std::lround(c.w)),
                static_cast<int>(std::lround(c.h)),
                static_cast<int>(std::lround(c.angle * 10)),
                border,
                Pack(c.color)};
    Baked* b = FindOrBake(key, pending);
    if (!b) {
      if (pending) refine_ = true;
      return false;
    }
    SDL_Rect dst{static_cast<int>(std::lround(c.cx - b->width / 2.f)),
                 static_cast<int>(std::lround(c.cy - b->height / 2.f)), b->width, b->height};
    prepare(b->texture, b->opaque, {255, 255, 255, 255});
    CopyAround(b->texture, dst, hole);
    return true;
  };
  switch (c.kind) {
    case Command::Kind::Solid: {
      if (baked(SolidSource(), 0)) return;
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
    if (baked(s, static_cast<int>(std::lround(c.slice * c.sliceScale)))) return;
    prepare(s->texture, false, c.color);
    DrawSlices(c);
    return;
  }
  if (baked(s, 0)) return;
  prepare(s->texture, s->opaque, c.color);
  SDL_Rect src{static_cast<int>(std::lround(c.src.x)), static_cast<int>(std::lround(c.src.y)),
               std::max(1, static_cast<int>(std::lround(c.src.w))),
               std::max(1, static_cast<int>(std::lround(c.src.h)))};
  if (c.angle == 0 && c.flip == SDL_FLIP_NONE && std::abs(c.w - src.w) < 0.5f &&
      std::abs(c.h - src.h) < 0.5f) {
    // Its own size: copied pixel for pixel (a fraction off would scale it).
    SDL_Rect dst{static_cast<int>(std::lround(c.cx - src.w / 2.f)),
                 static_cast<int>(std::lround(c.cy - src.h / 2.f)), src.w, src.h};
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

void Renderer::Execute() {
  refine_ = false;
  bakesThisPass_ = 0;
  missedLast_.swap(missedNow_);
  missedNow_.clear();
  SDL_RenderSetClipRect(target_, nullptr);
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
  if (!covered) {
    SDL_SetRenderDrawBlendMode(target_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(target_, 0, 0, 0, 255);
    SDL_RenderClear(target_);
  }
  int clip = -1;
  for (const Command& c : commands_) {
    if (c.clip != clip) {
      clip = c.clip;
      SDL_RenderSetClipRect(target_, clip >= 0 ? &clips_[static_cast<size_t>(clip)] : nullptr);
    }
    SDL_Rect hole;
    DrawCommand(c, HiddenPart(static_cast<size_t>(&c - commands_.data()), hole) ? &hole : nullptr);
  }
  SDL_RenderSetClipRect(target_, nullptr);
}

void Renderer::Evict() {
  for (auto it = texts_.begin(); it != texts_.end();)
    it = pass_ - it->second->lastPass > kTextIdlePasses ? texts_.erase(it) : std::next(it);
  for (auto it = textures_.begin(); it != textures_.end();)
    it = pass_ - it->second->lastPass > kTextIdlePasses ? textures_.erase(it) : std::next(it);
  // A resampled picture unused for a minute of drawing (last rounds' card
  // faces, a popup long closed) goes too: without this the cache only fills
  // towards its budget, and a seated client's memory creeps up with every
  // new face it meets.
  for (auto it = baked_.begin(); it != baked_.end();) {
    if (pass_ - it->second->lastPass <= kBakedIdlePasses) {
      ++it;
      continue;
    }
    bakedBytes_ -= it->second->bytes;
    it = baked_.erase(it);
  }
  if (bakedBytes_ <= kBakedBudget) return;
  std::vector<std::pair<uint64_t, BakeKey>> order;
  for (const auto& [k, b] : baked_) order.emplace_back(b->lastPass, k);
  std::sort(order.begin(), order.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [when, k] : order) {
    if (bakedBytes_ <= kBakedBudget * 3 / 4) break;
    auto it = baked_.find(k);
    bakedBytes_ -= it->second->bytes;
    baked_.erase(it);
  }
}

}  // namespace kalvora::sdl
