// The pot display on the manual clock: chips thrown by the seats land in the
// pot, the pile shows the pot in chip groups, a tip flies to the dealer, the
// pot moves to the winner, and a scene change mid-flight leaves nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ExtentionMethods.h"
#include "scene/table/TableWorld.h"

using namespace kalvora;
using namespace kalvora::engine;
using kalvora::testing::kThrow;
using kalvora::testing::TableWorld;

namespace {

class ChipTest : public TableWorld {
 protected:
  // What the pile shows: for each stack on, its chip count and sprite.
  std::vector<std::pair<int, std::string>> Pile() {
    std::vector<std::pair<int, std::string>> out;
    for (const auto& stack : pot->potChipsGroup->children()) {
      if (stack->name.rfind("Stack", 0) != 0 || !stack->activeSelf()) continue;
      int n = 0;
      std::string sprite;
      for (const auto& chip : stack->children())
        if (chip->activeSelf()) {
          ++n;
          sprite = chip->GetComponent<Image>()->spriteName();
        }
      out.emplace_back(n, sprite);
    }
    return out;
  }
};

TEST_F(ChipTest, ThePotAfterASequenceOfStakesIsTheirSum) {
  Load();
  SeatEveryone();
  struct Stake {
    size_t screen;
    std::int64_t status, amount;
  };
  const Stake stakes[] = {{0, PlayerStatus::Boot, 100},  {1, PlayerStatus::Boot, 100},
                          {3, PlayerStatus::Boot, 100},  {4, PlayerStatus::Blind, 100},
                          {0, PlayerStatus::Chaal, 400}, {1, PlayerStatus::Blind, 200},
                          {3, PlayerStatus::Show, 400}};
  std::int64_t sum = 0;
  int thrown = 0;
  for (const Stake& s : stakes) {
    seat(s.screen)->SetPlayerStatus(s.status, s.amount, true);
    sum += s.amount;
    ++thrown;
    EXPECT_EQ(pot->flyingChips(), static_cast<size_t>((thrown - 1) % 3 + 1));
    world.Advance(0.3);  // the next stake while earlier chips are in the air
    if (thrown % 3 == 0) world.Advance(kThrow);
  }
  world.Advance(kThrow + 0.1);
  EXPECT_EQ(GameManager::RoomPotAmount, sum);
  EXPECT_EQ(pot->potText->text(), ExtentionMethods::ToShortAmount(sum));
  EXPECT_EQ(pot->flyingChips(), 0u);
  EXPECT_EQ(ChipsInScene(), 0);
  // Every chip landed with the chip sound, at half volume.
  EXPECT_EQ(Played("Sounds/Chip"), thrown);
  for (const auto& p : sink.played)
    if (p.clip == "Sounds/Chip") {
      EXPECT_FLOAT_EQ(p.volume, 0.5f);
    }
  // 1,400: one chip of a thousand, four of a hundred.
  ASSERT_EQ(sum, 1400);
  const auto pile = Pile();
  ASSERT_EQ(pile.size(), 2u);
  EXPECT_EQ(pile[0].first, 1);
  EXPECT_EQ(pile[1].first, 4);
  EXPECT_NE(pile[0].second, pile[1].second);
}

TEST_F(ChipTest, AThrownChipLeavesBelowThePictureCarriesTheAmountAndLandsOnThePot) {
  Load();
  SeatEveryone();
  seat(3)->SetPlayerStatus(PlayerStatus::Blind, 150000, true);
  ASSERT_EQ(pot->flyingChips(), 1u);
  GameObject* chip = nullptr;
  for (const auto& c : pot->gameObject()->children())
    if (c->name == "Chip") chip = c.get();
  ASSERT_NE(chip, nullptr);
  const Vec2 from = seat(3)->profileImage->gameObject()->position();
  EXPECT_NEAR(chip->position().x, from.x, 0.01);
  EXPECT_NEAR(chip->position().y, from.y - 75, 0.01);
  EXPECT_EQ(chip->GetComponentInChildren<Text>()->text(), "1.5 L");
  std::vector<Image*> images;
  chip->GetComponentsInChildren<Image>(images);
  ASSERT_GE(images.size(), 2u);
  EXPECT_EQ(images[1]->spriteName().rfind("Chips/Chip_", 0), 0u);
  // Not there before its time, there at the end.
  world.Advance(kThrow - 0.1);
  EXPECT_EQ(Played("Sounds/Chip"), 0);
  EXPECT_TRUE(pot->potText->text() == "0");
  world.Advance(0.15);
  EXPECT_EQ(Played("Sounds/Chip"), 1);
  EXPECT_EQ(pot->potText->text(), "1.5 L");
  EXPECT_EQ(ChipsInScene(), 0);
}

TEST_F(ChipTest, ThePileShowsTheLeadingPlacesAndHidesAtZero) {
  Load();
  struct PileCase {
    std::int64_t amount;
    std::vector<int> stacks;
  };
  for (const PileCase& c : {PileCase{0, {}}, PileCase{9, {9}}, PileCase{250, {2, 5}},
                            PileCase{12345, {1, 2, 3}}, PileCase{70001, {7}}}) {
    SCOPED_TRACE(c.amount);
    GameManager::RoomPotAmount = c.amount;
    pot->UpdadeChipGroup();
    EXPECT_EQ(pot->potChipsGroup->activeSelf(), c.amount > 0);
    std::vector<int> counts;
    for (const auto& [n, sprite] : Pile()) counts.push_back(n);
    if (c.amount > 0) {
      EXPECT_EQ(counts, c.stacks);
    }
    EXPECT_EQ(pot->potText->text(), ExtentionMethods::ToShortAmount(c.amount));
  }
  // Stacks of the same place keep their colour: 12,345's thousands and
  // 2,500's thousands show the same chip.
  GameManager::RoomPotAmount = 12345;
  pot->UpdadeChipGroup();
  const std::string thousands = Pile()[1].second;
  GameManager::RoomPotAmount = 2500;
  pot->UpdadeChipGroup();
  EXPECT_EQ(Pile()[0].second, thousands);
}

TEST_F(ChipTest, ATipFliesToTheDealer) {
  Load();
  SeatEveryone();
  const std::int64_t chips = seat(4)->playerChips;
  seat(4)->SetPlayerStatus(PlayerStatus::DealerTip, 500, true);
  EXPECT_EQ(GameManager::RoomTips, 500);
  EXPECT_EQ(seat(4)->playerChips, chips - 500);
  EXPECT_EQ(GameManager::RoomPotAmount, 0);
  ASSERT_EQ(pot->flyingChips(), 1u);
  world.Advance(kThrow / 2);
  world.Advance(kThrow / 2 + 0.05);
  EXPECT_EQ(pot->flyingChips(), 0u);
  EXPECT_EQ(Played("Sounds/Chip"), 1);
}

TEST_F(ChipTest, TheEndActionRunsWhenTheChipLands) {
  Load();
  int ended = 0;
  pot->addToPotAmount(
      seat(2)->profileImage->gameObject(), 10, [&] { ++ended; }, 1.0f, 0.5f);
  world.Advance(1.4);
  EXPECT_EQ(ended, 0);
  world.Advance(0.2);
  EXPECT_EQ(ended, 1);
}

TEST_F(ChipTest, AFlightCancelledByASceneChangeLeavesNothingBehind) {
  Load();
  SeatEveryone();
  int ended = 0;
  seat(0)->SetPlayerStatus(PlayerStatus::Boot, 100, true);
  seat(1)->SetPlayerStatus(PlayerStatus::DealerTip, 50, true);
  pot->addToPotAmount(
      seat(3)->profileImage->gameObject(), 10, [&] { ++ended; }, kThrow, 0);
  GameManager::RoomPotAmount = 900;
  pot->UpdadeChipGroup();
  seat(4)->SetPlayerStatus(PlayerStatus::Winner, 900, true);
  world.Advance(0.3);
  ASSERT_EQ(pot->flyingChips(), 3u);
  ASSERT_GT(ChipsInScene(), 0);

  ASSERT_TRUE(world.LoadScene("HomeScene"));
  world.Advance(6);
  EXPECT_EQ(ChipViewManager::intance, nullptr);
  EXPECT_EQ(GameScene::intance, nullptr);
  EXPECT_EQ(ChipsInScene(), 0);
  EXPECT_EQ(world.engine().tweens().size(), 0u);
  EXPECT_EQ(ended, 0);
  EXPECT_EQ(Played("Sounds/Chip"), 0);
  // Nothing of the table is left among the roots either.
  for (const auto& root : world.engine().roots())
    if (!root->destroyed()) {
      EXPECT_EQ(root->FindDeep("Pile"), nullptr) << root->name;
    }
}

}  // namespace
