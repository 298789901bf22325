// The lobby reached from a table (the game socket up), with the wheel and the
// video rewards of its scene, and the player-info answer the lobby asks for
// on arrival given by the test: the spin state, the wheel's slots and the
// reward row as the server would send them.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/AdProvider.h"
#include "core/HouseAds.h"
#include "lobby/HomeScene.h"
#include "lobby/spin/RewardsAds.h"
#include "lobby/spin/SpinWheel.h"
#include "scene/screens/ProgramWorld.h"
#include "ui/Popup.h"

namespace kalvora::testing {

// The devserver's wheel: silver, diamonds and spins.
inline protocol::Json WheelSlots() {
  return protocol::Json::parse(R"([
    {"Value": 5000, "Type": 0}, {"Value": 2, "Type": 1}, {"Value": 10000, "Type": 0},
    {"Value": 1, "Type": 2}, {"Value": 25000, "Type": 0}, {"Value": 5, "Type": 1},
    {"Value": 2500, "Type": 0}, {"Value": 50000, "Type": 0}, {"Value": 1, "Type": 1},
    {"Value": 15000, "Type": 0}, {"Value": 2, "Type": 2}, {"Value": 100000, "Type": 0}])");
}

inline protocol::Json RewardRow(double remaining, int count) {
  return {{"AdRemainingTime", remaining}, {"AdCount", count}, {"AdList", protocol::Json::parse(R"([
             {"Silver": 2000, "Diamonds": 0}, {"Silver": 4000, "Diamonds": 0},
             {"Silver": 0, "Diamonds": 5}, {"Silver": 8000, "Diamonds": 0},
             {"Silver": 0, "Diamonds": 3}])")}};
}

class SpinWorld : public ProgramWorld {
 public:
  void SetUp() override {
    ProgramWorld::SetUp();
    LobbyRewards::ResetForTests();
    HomeScene::showAdsCount = 0;
    // No reward popup over the wheel unless a case asks for it.
    LobbyRewards::currentAds = 4;
  }
  void TearDown() override {
    LobbyRewards::ResetForTests();
    AdProvider::Install(nullptr, nullptr);
    ProgramWorld::TearDown();
  }

  // The player-info answer's content: 1 free spin, the next spin on slot
  // `next`, 3 diamonds a paid spin; a player without interstitials (the
  // first return would show one over the lobby).
  static protocol::Json Info(std::int64_t next, std::int64_t spins = 1,
                             protocol::Json row = RewardRow(0, 0)) {
    return {{"Gold", 0},
            {"Silver", 100000},
            {"Diamonds", 20},
            {"SpinPrice", 3},
            {"SpinResult", next},
            {"SpinCount", spins},
            {"SpinDayIndex", 7},
            {"SpinOptions", WheelSlots()},
            {"AdRewardDetail", row},
            {"IsAd", 1}};
  }

  // In the lobby with the player info answered as given.
  void Arrive(const protocol::Json& content) {
    socket.connected = true;
    ASSERT_TRUE(Start("HomeScene"));
    GameManager::UserId = "42";
    ASSERT_TRUE(RunUntil([&] { return socket.Count("GET_PLAYER_INFO") > 0; }));
    ASSERT_TRUE(socket.Answer("GET_PLAYER_INFO",
                              {{"StatusCode", 200}, {"Message", "Success"}, {"Content", content}}));
    world.Advance(1.5);
    // The return's reward popup would cover the wheel; cases that want it
    // open it themselves.
    HomeScene::intance->CancelInvoke("iOpenRewardPopup");
    ASSERT_NE(SpinWheel::intance, nullptr);
    ASSERT_NE(RewardsAds::intance, nullptr);
  }
  bool RunUntil(const std::function<bool()>& done, double seconds = 5) {
    for (double t = 0; t < seconds; t += 0.05) {
      if (done()) return true;
      world.Advance(0.05);
    }
    return done();
  }

  SpinWheel& wheel() { return *SpinWheel::intance; }
  RewardsAds& rewards() { return *RewardsAds::intance; }
  // The wheel open, as its lobby entry opens it.
  void OpenWheel() {
    ClickOn("Canvas/Features/Spin");
    world.Advance(0.5);
    ASSERT_TRUE(wheel().spinWheelPopup->isOpen);
  }
  float angle() { return wheel().spinWheel->rect.localRotation; }
  // The ad on the screen, or null.
  HouseAdOverlay* Overlay() { return world.Find<HouseAdOverlay>(); }
};

}  // namespace kalvora::testing
