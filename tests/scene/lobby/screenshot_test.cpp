// The lobby drawn by the real renderer offscreen, as a person sees it: in
// English, Hindi and Bengali (the mode titles drawn in their own scripts),
// the create-table dialog and the settings popup. The pictures are kept for a
// person to look at when KALVORA_SHOTS_DIR is set.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "lobby/HomeScene.h"
#include "scene/lobby/LobbyShot.h"
#include "ui/Localization.h"
#include "ui/Popup.h"

using namespace kalvora;
using namespace kalvora::engine;
using kalvora::testing::InkPixels;
using kalvora::testing::Picture;

namespace {

class LobbyShot : public kalvora::testing::LobbyShotTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(LobbyShotTest::SetUp());
    Open(Mira);
  }
  HomeScene& lobby() { return *HomeScene::intance; }
};

TEST_F(LobbyShot, TheLobbyInEnglishHindiAndBengali) {
  const char* names[] = {"lobby-english.png", "lobby-hindi.png", "lobby-bengali.png"};
  int titleInk[3] = {};
  for (int i = 0; i < 3; ++i) {
    LocalizationManager::intance->setupLanguage(i);
    world.Advance(0.5);
    auto shot = Shoot(names[i]);
    ASSERT_NE(shot->s, nullptr);
    titleInk[i] = Ink(*shot, "Canvas/Menu/Content/Simple/Title");
    EXPECT_GT(titleInk[i], 150) << names[i];
    EXPECT_GT(Ink(*shot, "Canvas/Features/Leaderboard/Label"), 100) << names[i];
    EXPECT_GT(Ink(*shot, "Canvas/Top/Profile/Name"), 60) << names[i];
    EXPECT_GT(Ink(*shot, "Canvas/Top/Profile/Silver"), 60) << names[i];
  }
  // Three scripts, three different drawings of the one title.
  EXPECT_NE(titleInk[0], titleInk[1]);
  EXPECT_NE(titleInk[1], titleInk[2]);
}

TEST_F(LobbyShot, TheCreateTableDialog) {
  lobby().OnCustomGameClick();
  world.Advance(0.5);
  CreateTableDialoag::intance->slider->SetValue(2);
  auto shot = Shoot("lobby-create-table.png");
  ASSERT_NE(shot->s, nullptr);
  for (const char* part : {"Title", "Chips", "Left", "Right", "Min", "Max", "Create/Label"})
    EXPECT_GT(Ink(*shot, std::string("Canvas/CreateTable/Popup/Box/") + part), 60) << part;
}

TEST_F(LobbyShot, TheSettingsPopup) {
  lobby().OnSettings();
  world.Advance(0.5);
  auto shot = Shoot("lobby-settings.png");
  ASSERT_NE(shot->s, nullptr);
  for (const char* part : {"Title", "Languages/English/Label", "Languages/Hindi/Label",
                           "Languages/Bengali/Label", "Sound/Label"})
    EXPECT_GT(Ink(*shot, std::string("Canvas/SettingsPopup/Box/") + part), 60) << part;
  // The current language's switch is lit, the others are not.
  const auto on = kalvora::testing::Mean(shot->s, 960 - 280, 540 - 50 + 0, 4);
  const auto off = kalvora::testing::Mean(shot->s, 960, 540 - 50, 4);
  EXPECT_GT(on.Distance(off), 30);
}

}  // namespace
