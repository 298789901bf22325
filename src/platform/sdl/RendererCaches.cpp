// The renderer's caches: pictures read from files and uploaded once, the
// pictures made in memory, text textures and resampled copies, and what lets
// them go again.
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/engine/ui/Assets.h"
#include "platform/sdl/RendererParts.h"
#include "platform/services/Log.h"

namespace kalvora::sdl {

namespace {

constexpr size_t kMaxBakesPerPass = 32;
constexpr size_t kBakedBudget = 160u << 20;  // bytes of resampled textures kept
constexpr uint64_t kTextIdlePasses = 600;    // frames an unused text texture is kept
constexpr uint64_t kBakedIdlePasses = 3600;  // frames an unused resampled picture is kept
constexpr uint64_t kPixelsIdlePasses = 600;  // frames a picture's own pixels wait to be resampled

Pixels LoadPicture(const std::string& file) {
  SDL_Surface* s = IMG_Load(file.c_str());
  if (!s) {
    platform::Log("Renderer", "cannot read " + file + ": " + IMG_GetError());
    return {};
  }
  Pixels p = FromSurface(s);
  SDL_FreeSurface(s);
  return p;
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

}  // namespace

size_t Renderer::BakeKeyHash::operator()(const BakeKey& k) const {
  size_t h = std::hash<const void*>()(k.source);
  h ^= (static_cast<size_t>(k.width) * 73856093u) ^ (static_cast<size_t>(k.height) * 19349663u) ^
       (static_cast<size_t>(k.angle + 100000) * 83492791u) ^ (static_cast<size_t>(k.border) << 20) ^
       (static_cast<size_t>(k.tint) * 2654435761u);
  return h;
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
    s->file = sprite.file;
    s->resamplable = !s->pixels.empty();
    s->pixelsPass = pass_;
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
    solid_->resamplable = true;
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
  Source* s = key.source;
  const Pixels* from = PixelsOf(*s);
  if (!from) return nullptr;
  Pixels p;
  if (key.border > 0) {
    const int b = std::max(1, std::min(s->width, s->height) / 2 - 1);
    p = NineSlice(*from, key.width, key.height, b, key.border);
  } else {
    p = Resize(*from, key.width, key.height);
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

const Pixels* Renderer::PixelsOf(Source& s) {
  s.pixelsPass = pass_;
  if (s.pixels.empty() && !s.file.empty()) {
    s.pixels = LoadPicture(s.file);
    // Changed on disk: resampled from the picture that was uploaded, or not at all.
    if (s.pixels.width != s.width || s.pixels.height != s.height) {
      s.pixels = Pixels{};
      s.resamplable = false;
    }
  }
  return s.pixels.empty() ? nullptr : &s.pixels;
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
  // A picture's own pixels are kept only while it is resampled now and
  // then (its texture draws it): the table's background, drawn 1:1, needs
  // them never, a card face again only when it meets a new size. A picture
  // not drawn for a minute goes whole, its resampled copies with it.
  std::erase_if(baked_, [&](const auto& entry) {
    const Source* s = entry.first.source;
    if (s->file.empty() || pass_ - s->lastPass <= kBakedIdlePasses) return false;
    bakedBytes_ -= entry.second->bytes;
    return true;
  });
  pictureBytes_ = 0;
  textureBytes_ = 0;
  for (auto it = files_.begin(); it != files_.end();) {
    Source& s = *it->second;
    if (pass_ - s.lastPass > kBakedIdlePasses) {
      it = files_.erase(it);
      continue;
    }
    if (pass_ - s.pixelsPass > kPixelsIdlePasses) s.pixels = Pixels{};
    pictureBytes_ += s.pixels.rgba.size();
    textureBytes_ += static_cast<size_t>(s.width) * s.height * 4;
    ++it;
  }
  for (const auto& [k, s] : textures_)
    textureBytes_ += static_cast<size_t>(s->width) * s->height * 4;
  for (const auto& [k, e] : texts_)
    textureBytes_ += static_cast<size_t>(e->source.width) * e->source.height * 4;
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
