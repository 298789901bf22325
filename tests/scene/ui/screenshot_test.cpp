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
#include "support/Screenshots.h"
#include "support/UiWorld.h"
#include "ui/Localization.h"
#include "ui/Presentation.h"
#include "ui/SoundSetting.h"

using namespace kalvora;
using namespace kalvora::engine;
using kalvora::testing::InkPixels;

namespace {

class SettingsShot : public kalvora::testing::ShotTest<kalvora::testing::UiWorld> {
 protected:
  void SetUp() override {
    ShotTest::SetUp();
    ASSERT_TRUE(realFonts);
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
    std::string error;
    const auto file = shots.path() / ("sound-settings-" + std::to_string(i) + ".png");
    EXPECT_TRUE(target.SavePng(file.string(), error)) << error;
  }
}

}  // namespace
