// The practice bench loaded headless on the manual clock, with helpers to
// pick a variation, deal, fix the dealt hands and read what the seats show.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/ui/Input.h"
#include "platform/engine/ui/SceneFile.h"
#include "platform/headless/TestWorld.h"
#include "platform/services/PreferenceStore.h"
#include "rules/Card.h"
#include "table/practice/GamePlayManger.h"

namespace kalvora::testing {

// 1 s shuffle, 15 cards 0.15 s apart, 1.5 s to the turn, 1.5 s to the button.
inline constexpr double kDealSeconds = 1.0 + 15 * 0.15 + 1.5 + 1.5;

class Bench : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetPreferences(&prefs);
    engine::SceneFile::Install(world.engine());
  }
  void TearDown() override { platform::SetPreferences(nullptr); }

  void Load() {
    ASSERT_TRUE(world.LoadScene("Practice")) << world.engine().scenes().lastError();
    world.Frames(1);  // Start
    bench = world.Find<GamePlayManger>();
    ASSERT_NE(bench, nullptr);
    bench->random.seed(20240601);
  }
  engine::InputSystem& input() { return engine::InputSystem::Of(world.engine()); }
  // A click on an element, as a person makes it.
  void Click(const std::string& path) {
    engine::GameObject* go = world.Find(path);
    ASSERT_NE(go, nullptr) << path;
    input().Click(go);
    world.Frames(1);
  }
  // Opens the drop-down and picks a variation from its list.
  void Pick(int code) {
    Click("Canvas/Variation");
    ASSERT_TRUE(bench->dropdown->expanded);
    bench->dropdown->Choose(code);
  }
  void DealAll(int code) {
    Pick(code);
    Click("Canvas/DealBtn");
    world.Advance(kDealSeconds + 0.1);
  }
  // Gives the seats the hands a test needs (after the deal, before the result).
  void Rig(const std::vector<std::vector<rules::Card>>& hands) {
    ASSERT_EQ(hands.size(), bench->players.size());
    for (size_t s = 0; s < hands.size(); ++s) {
      ASSERT_EQ(bench->players[s]->cards.size(), 3u);
      for (size_t i = 0; i < 3; ++i) {
        bench->players[s]->cards[i]->card = hands[s][i];
        bench->players[s]->cards[i]->UpdateGUI();
      }
    }
  }
  std::string Message() const { return bench->messageLbl->text(); }
  std::vector<std::string> HandLabels() const {
    std::vector<std::string> out;
    for (auto* p : bench->players) out.push_back(p->lblHandType->text());
    return out;
  }
  std::vector<bool> Winners() const {
    std::vector<bool> out;
    for (auto* p : bench->players) out.push_back(p->winParticle->activeSelf());
    return out;
  }

  platform::MemoryPreferenceStore prefs;
  engine::TestWorld world;
  GamePlayManger* bench = nullptr;
};

inline rules::Card C(const char* text) {
  rules::Card c;
  EXPECT_TRUE(rules::ParseCard(text, c)) << text;
  return c;
}

}  // namespace kalvora::testing
