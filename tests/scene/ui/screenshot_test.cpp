// The sound settings popup drawn by the real renderer offscreen, in each
// language: the title and the switch labels come out as drawn text in the
// language's own script (the label area holds more than the box colour), and
// the picture can be kept for a person to look at (KALVORA_SHOTS_DIR).
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/sdl/Fonts.h"
#include "platform/sdl/Offscreen.h"
#include "support/UiWorld.h"
#include "ui/Localization.h"
#include "ui/Presentation.h"
#include "ui/SoundSetting.h"

using namespace kalvora;
using namespace kalvora::engine;

namespace {

// How many pixels of a canvas rectangle differ clearly from its most common
// colour: the ink of whatever text is drawn there.
int InkPixels(SDL_Surface* s, Rect r) {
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
      Uint32 v = at(x, y);
      int d =
          std::abs(static_cast<int>(v & 0xFF) - static_cast<int>(background & 0xFF)) +
          std::abs(static_cast<int>((v >> 8) & 0xFF) - static_cast<int>((background >> 8) & 0xFF)) +
          std::abs(static_cast<int>(v >> 16) - static_cast<int>(background >> 16));
      ink += d > 120;
    }
  SDL_UnlockSurface(s);
  return ink;
}

class SettingsShot : public kalvora::testing::UiWorld {
 protected:
  void SetUp() override {
    UiWorld::SetUp();
    static sdl::SdlFontMetrics metrics;
    ASSERT_TRUE(sdl::FontLibrary::Instance().available());
    FontMetrics::Install(&metrics);
  }
  void TearDown() override {
    FontMetrics::Install(nullptr);
    UiWorld::TearDown();
  }
};

TEST_F(SettingsShot, ThePopupDrawsInEveryLanguage) {
  auto* manager = Presentation::CreateLocalizationManager(world.engine());
  auto* sound = Presentation::CreateSoundSetting(world.engine());
  ASSERT_NE(sound, nullptr);
  sound->ShowSettingPopup();
  world.Advance(0.5);
  for (int i = 0; i < static_cast<int>(manager->languages.size()); ++i) {
    manager->setupLanguage(i);
    world.Frames(1);
    sdl::Offscreen target(1920, 1080);
    ASSERT_TRUE(target.ok()) << target.error();
    target.Draw(world.engine());
    const GameObject* title = Find("SoundSettingPopup/Popup/Box/Title");
    const GameObject* label = Find("SoundSettingPopup/Popup/Box/Options/Vibration/Label");
    EXPECT_GT(InkPixels(target.surface(), title->WorldRect()), 200) << i;
    EXPECT_GT(InkPixels(target.surface(), label->WorldRect()), 100) << i;
    if (const char* keep = std::getenv("KALVORA_SHOTS_DIR"); keep && *keep) {
      std::string error;
      const auto file =
          std::filesystem::path(keep) / ("sound-settings-" + std::to_string(i) + ".png");
      EXPECT_TRUE(target.SavePng(file.string(), error)) << error;
    }
  }
}

}  // namespace
