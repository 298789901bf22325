// Screenshots for the scene tests: the world drawn by the real renderer
// offscreen, written as a PNG and read back as a person's viewer would, and
// the colours found in it; ShotTest, the fixture every screenshot test of a
// world starts from. Header only, for programs that link kalvora_sdl.
#pragma once

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/ui/Assets.h"
#include "platform/engine/ui/RichText.h"
#include "platform/sdl/Fonts.h"
#include "platform/sdl/Offscreen.h"
#include "support/Files.h"

namespace kalvora::testing {

// Where the pictures go: KALVORA_SHOTS_DIR when it is set, kept there for a
// person to look at; otherwise a temporary folder, removed with this.
class ShotsFolder {
 public:
  ShotsFolder() {
    if (const char* keep = std::getenv("KALVORA_SHOTS_DIR"); keep != nullptr && *keep != '\0') {
      path_ = keep;
      std::filesystem::create_directories(path_);
    } else {
      path_ = temp_.emplace().path();
    }
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::optional<TempDir> temp_;
  std::filesystem::path path_;
};

struct Rgb {
  float r = 0, g = 0, b = 0;
  // The largest difference of one channel.
  float Distance(const Rgb& o) const {
    return std::max({std::abs(r - o.r), std::abs(g - o.g), std::abs(b - o.b)});
  }
  Rgb Times(float k) const { return {r * k, g * k, b * k}; }
};

// The mean colour of a square of pixels around (x, y), y down.
inline Rgb Mean(SDL_Surface* s, float x, float y, int radius) {
  Rgb m;
  int n = 0;
  SDL_LockSurface(s);
  for (int j = -radius; j <= radius; ++j)
    for (int i = -radius; i <= radius; ++i) {
      int px = static_cast<int>(std::lround(x)) + i, py = static_cast<int>(std::lround(y)) + j;
      if (px < 0 || py < 0 || px >= s->w || py >= s->h) continue;
      Uint32 v = static_cast<const Uint32*>(s->pixels)[py * (s->pitch / 4) + px];
      Uint8 r, g, b;
      SDL_GetRGB(v, s->format, &r, &g, &b);
      m.r += r;
      m.g += g;
      m.b += b;
      ++n;
    }
  SDL_UnlockSurface(s);
  if (n) m = {m.r / n, m.g / n, m.b / n};
  return m;
}

// Pixels of a canvas rectangle (y up) that differ clearly from the colour at
// its top-left corner: the ink of what is drawn there.
inline int InkPixels(SDL_Surface* s, engine::Rect r) {
  SDL_LockSurface(s);
  auto at = [s](int x, int y) {
    return static_cast<const Uint32*>(s->pixels)[y * (s->pitch / 4) + x] & 0xFFFFFF;
  };
  // Canvas y grows upwards, rows of the surface downwards.
  const int x0 = static_cast<int>(r.x), x1 = static_cast<int>(r.x + r.width);
  const int y0 = s->h - static_cast<int>(r.y + r.height), y1 = s->h - static_cast<int>(r.y);
  const Uint32 background = at(x0, y0);
  int ink = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const Uint32 v = at(x, y);
      const int d =
          std::abs(static_cast<int>(v & 0xFF) - static_cast<int>(background & 0xFF)) +
          std::abs(static_cast<int>((v >> 8) & 0xFF) - static_cast<int>((background >> 8) & 0xFF)) +
          std::abs(static_cast<int>(v >> 16) - static_cast<int>(background >> 16));
      ink += d > 120;
    }
  SDL_UnlockSurface(s);
  return ink;
}

// A picture file read back in ARGB8888; s is null when it does not load.
struct Picture {
  SDL_Surface* s = nullptr;
  explicit Picture(const std::string& file) {
    if (SDL_Surface* raw = IMG_Load(file.c_str())) {
      s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
      SDL_FreeSurface(raw);
    }
  }
  ~Picture() {
    if (s) SDL_FreeSurface(s);
  }
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;
};

// Draws the world at 1920 x 1080, writes it to file and reads the file back.
inline std::unique_ptr<Picture> Shoot(engine::Engine& engine, const std::filesystem::path& file) {
  sdl::Offscreen target(1920, 1080);
  EXPECT_TRUE(target.ok()) << target.error();
  target.Draw(engine);
  std::string error;
  EXPECT_TRUE(target.SavePng(file.string(), error)) << error;
  auto picture = std::make_unique<Picture>(file.string());
  EXPECT_NE(picture->s, nullptr) << IMG_GetError();
  return picture;
}

// The point at (fx, fy) of an element's rectangle (y up), in screen pixels
// (y down).
inline SDL_FPoint OnScreen(const engine::GameObject* go, float fx, float fy) {
  const engine::Vec2 size = go->size();
  const engine::Vec2 p =
      go->LocalToWorld({(fx - go->rect.pivot.x) * size.x, (fy - go->rect.pivot.y) * size.y});
  return {p.x, 1080 - p.y};
}

// The shot at (fx, fy) of an element against its sprite's own picture there:
// the largest channel difference of the two mean colours (of a square of
// shotRadius around the point on the shot, of 3 on the picture). 255 when the
// picture does not load.
inline float AgainstSprite(SDL_Surface* shot, const engine::GameObject* go,
                           const std::string& sprite, float fx = 0.5f, float fy = 0.5f,
                           int shotRadius = 3) {
  Picture pic(engine::Assets::LoadSprite(sprite)->file);
  EXPECT_NE(pic.s, nullptr) << sprite;
  if (!pic.s) return 255;
  const SDL_FPoint at = OnScreen(go, fx, fy);
  const Rgb want = Mean(pic.s, fx * pic.s->w, (1 - fy) * pic.s->h, 3);
  return Mean(shot, at.x, at.y, shotRadius).Distance(want);
}

// The texts measured by the real fonts for as long as a screenshot test runs;
// false (and the stand-in metrics kept) when the font library has none.
inline bool InstallRealFonts() {
  static sdl::SdlFontMetrics metrics;
  if (!sdl::FontLibrary::Instance().available()) return false;
  engine::FontMetrics::Install(&metrics);
  return true;
}

inline void RemoveRealFonts() {
  engine::FontMetrics::Install(nullptr);
}

// A screenshot test of a world (anything with a TestWorld `world`): the real
// fonts from its set-up to its tear-down, the folder of its pictures, and
// shots and ink counted by the world's own elements.
template <class World>
class ShotTest : public World {
 protected:
  void SetUp() override {
    World::SetUp();
    realFonts = InstallRealFonts();
  }
  void TearDown() override {
    RemoveRealFonts();
    World::TearDown();
  }
  std::unique_ptr<Picture> Shoot(const std::string& name) {
    return testing::Shoot(this->world.engine(), shots.path() / name);
  }
  int Ink(const Picture& p, const engine::GameObject* go) {
    return InkPixels(p.s, go->WorldRect());
  }
  int Ink(const Picture& p, const std::string& path) { return Ink(p, this->world.Find(path)); }

  bool realFonts = false;
  ShotsFolder shots;
};

}  // namespace kalvora::testing
