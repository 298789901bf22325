// The lobby as its screenshot tests meet it: the program world with the real
// fonts (the texts must show), the game socket up and no reward popup over
// the lobby. Open starts the home scene, lets the test say what its player
// has, and runs the lobby's first two seconds.
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "lobby/HomeScene.h"
#include "scene/screens/ProgramWorld.h"
#include "support/Screenshots.h"

namespace kalvora::testing {

class LobbyShotTest : public ShotTest<ProgramWorld> {
 protected:
  void SetUp() override {
    ShotTest::SetUp();
    ASSERT_TRUE(realFonts);
    LobbyRewards::ResetForTests();
    LobbyRewards::currentAds = 4;  // no popup over the lobby
    socket.connected = true;
  }
  void TearDown() override {
    LobbyRewards::ResetForTests();
    ShotTest::TearDown();
  }
  void Open(const std::function<void()>& player) {
    ASSERT_TRUE(Start("HomeScene"));
    player();
    world.Advance(2);
    HomeScene::intance->UpdateGUI();
  }
  // Mira with her chips and the usual stakes, as most pictures show her.
  static void Mira() {
    GameManager::bootAmountList = {100, 500, 1000, 5000, 10000, 50000};
    GameManager::Silver = 2'480'000;
    GameManager::Diamonds = 125;
    GameManager::PlayerName = "Mira";
  }
};

}  // namespace kalvora::testing
