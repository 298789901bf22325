// The spin wheel as a person meets it in the lobby, on the manual clock: the
// turn onto the server's slot and its duration, the free spin's count and
// badge, the claim sent as the wheel starts and its answer taken mid-spin,
// the win, a login answer that stops a spin, the diamond spin and the video
// that buys a spin when none is left.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/ExtentionMethods.h"
#include "scene/lobby/SpinWorld.h"
#include "ui/Widgets.h"

using namespace kalvora;
using namespace kalvora::engine;

namespace {

class SpinTest : public kalvora::testing::SpinWorld {};

struct LandingCase {
  std::int64_t slot;
  float angle;     // where the wheel stops
  double seconds;  // how long it turns
};

class LandingTest : public SpinTest, public ::testing::WithParamInterface<LandingCase> {};

TEST_P(LandingTest, TheWheelTurnsTenTimesAndOntoTheSlotInItsTime) {
  const LandingCase& c = GetParam();
  Arrive(Info(c.slot));
  OpenWheel();
  ClickOn("Canvas/SpinWheel/Popup/Box/Free");
  world.Advance(c.seconds - 0.5);
  EXPECT_GT(angle(), c.angle + 1) << "still turning";
  world.Advance(0.6);
  EXPECT_FLOAT_EQ(angle(), c.angle);
  // The slot under the pointer: a whole number of turns plus its 30 degrees.
  EXPECT_NEAR(std::fmod(-angle(), 360.0f), std::fmod(30.0f * c.slot, 360.0f), 1e-3);
  // Twenty samples over the turn, each wait at most a frame late.
  world.Advance(0.3);
  EXPECT_EQ(wheel().samplesTaken, 20);
  EXPECT_TRUE(wheel().isSpinning) << "the win is still to come";
}

INSTANTIATE_TEST_SUITE_P(Slots, LandingTest,
                         ::testing::Values(LandingCase{0, -3600, 5.0},
                                           LandingCase{11, -3930, 5.0 + 11.0 / 24}),
                         [](const auto& info) { return "Slot" + std::to_string(info.param.slot); });

TEST_F(SpinTest, AFreeSpinWithOneLeftCountsItAndShowsTheVideoBadgeAtOnce) {
  Arrive(Info(4, 1));
  OpenWheel();
  EXPECT_EQ(wheel().btnLbl->sprite, wheel().freeSprit);
  ClickOn("Canvas/SpinWheel/Popup/Box/Free");
  EXPECT_EQ(GameManager::SpinCount, 0);
  EXPECT_EQ(wheel().btnLbl->sprite, wheel().adSprite);
  EXPECT_EQ(wheel().spinLbl->text(), "0 \U0001F537");
  EXPECT_TRUE(wheel().isSpinning);
  // Every button locked while it turns.
  EXPECT_FALSE(wheel().spinBtn1->interactable);
  EXPECT_FALSE(wheel().spinBtn2->interactable);
  EXPECT_FALSE(wheel().backBtn->interactable);
  EXPECT_FALSE(wheel().wheelShine->activeSelf());
}

TEST_F(SpinTest, TheClaimGoesAsTheWheelStartsAndItsAnswerIsTakenWithoutDisturbingTheTurn) {
  Arrive(Info(2));
  OpenWheel();
  ClickOn("Canvas/SpinWheel/Popup/Box/Free");
  const auto* claim = socket.Last("GET_SPIN_REWARD");
  ASSERT_NE(claim, nullptr) << "sent as the wheel starts";
  EXPECT_EQ(
      claim->body,
      (protocol::Json{{"UserId", "42"}, {"SpinResult", 2}, {"SpinDayIndex", 7}, {"Type", 0}}));
  EXPECT_EQ(wheel().rewardLbl->text(),
            "You win  \U0001F535" + ExtentionMethods::ToShortAmount(10000) + ".");
  // The first sample: the wheel at rest, the strips at their slowest and
  // the sound at its lowest pitch.
  EXPECT_EQ(wheel().bgLightLine[0]->frameUpdate, 15);
  EXPECT_FLOAT_EQ(wheel().spinPitch, 0.7f);
  world.Advance(1);
  EXPECT_EQ(wheel().bgLightLine[0]->frameUpdate, 5) << "fast";
  const float before = angle();

  ASSERT_TRUE(socket.Answer("GET_SPIN_REWARD", {{"StatusCode", 200},
                                                {"Message", "Success"},
                                                {"Content",
                                                 {{"Silver", 110000},
                                                  {"Diamonds", 20},
                                                  {"Gold", 0},
                                                  {"SpinResult", 9},
                                                  {"SpinCount", 0},
                                                  {"SpinDayIndex", 7}}}}));
  world.Frames(1);
  EXPECT_EQ(GameManager::Silver.get(), 110000);
  EXPECT_EQ(GameManager::SpinResult, 9);
  EXPECT_EQ(HomeScene::intance->profileSilver->text(), ExtentionMethods::FormatAmount(110000));
  // The wheel goes on as it was, and shows the old balance until the end.
  EXPECT_LT(angle(), before);
  EXPECT_TRUE(wheel().isSpinning);
  EXPECT_EQ(wheel().chipsLbl->text(), "100000");
  world.Advance(5.1 - 1);
  EXPECT_FLOAT_EQ(angle(), -3660);
  // The twenty samples end with the turn (each wait at most a frame late),
  // the sound stops, a second, the burst.
  world.Advance(1 + 0.6);
  EXPECT_TRUE(wheel().winAnimator->gameObject()->activeSelf());
  EXPECT_EQ(wheel().rewardAnimRect->childCount(), 15u);
  EXPECT_FALSE(wheel().bgLightLine[0]->enabled());
  world.Advance(2 + 2 + 1);  // the icons wait, then fly one by one
  EXPECT_FALSE(wheel().isSpinning);
  EXPECT_EQ(wheel().chipsLbl->text(), "110000");
  EXPECT_EQ(wheel().rewardAnimRect->childCount(), 0u);
  EXPECT_TRUE(wheel().spinBtn1->interactable);
  EXPECT_TRUE(wheel().backBtn->interactable);
  EXPECT_TRUE(wheel().wheelShine->activeSelf());
  // The next spin goes to the answered slot.
  EXPECT_EQ(socket.Count("GET_SPIN_REWARD"), 1);
}

TEST_F(SpinTest, ALoginAnswerDuringASpinClosesThePopupAndStopsTheSpinAtOnce) {
  Arrive(Info(5));
  OpenWheel();
  ClickOn("Canvas/SpinWheel/Popup/Box/Free");
  world.Advance(2);
  ASSERT_TRUE(wheel().isSpinning);
  gf->EmitLogin();  // as every reconnection logs in again
  protocol::Json content = Info(3, 1);
  content.erase("IsAd");
  ASSERT_TRUE(socket.Answer("PLAYER_LOGIN",
                            {{"StatusCode", 200}, {"Message", "Success"}, {"Content", content}}));
  world.Frames(1);
  EXPECT_FALSE(wheel().isSpinning);
  EXPECT_FALSE(wheel().spinWheelPopup->isOpen);
  EXPECT_TRUE(wheel().spinBtn1->interactable);
  EXPECT_TRUE(wheel().spinBtn2->interactable);
  EXPECT_TRUE(wheel().backBtn->interactable);
  EXPECT_TRUE(wheel().wheelShine->activeSelf());
  EXPECT_FALSE(wheel().audioSource->isPlaying());
  const float stood = angle();
  world.Advance(6);
  EXPECT_FLOAT_EQ(angle(), stood) << "the wheel stands";
  EXPECT_EQ(wheel().rewardAnimRect->childCount(), 0u);
}

TEST_F(SpinTest, ADiamondSpinCostsItsPriceAndLowDiamondsAreRefused) {
  protocol::Json poor = Info(1);
  poor["Diamonds"] = 2;
  Arrive(poor);
  OpenWheel();
  EXPECT_EQ(wheel().spinPriceLbl->text(), "3 \U0001F536");
  ClickOn("Canvas/SpinWheel/Popup/Box/Paid");
  EXPECT_EQ(gf->lastToast, ExtentionMethods::WrapText("You have low Diamonds", 100));
  EXPECT_FALSE(wheel().isSpinning);
  EXPECT_EQ(socket.Count("GET_SPIN_REWARD"), 0);

  GameManager::Diamonds = 10;
  ClickOn("Canvas/SpinWheel/Popup/Box/Paid");
  EXPECT_EQ(GameManager::Diamonds.get(), 7);
  EXPECT_EQ(wheel().diamondLbl->text(), "7");
  ASSERT_NE(socket.Last("GET_SPIN_REWARD"), nullptr);
  EXPECT_EQ(socket.Last("GET_SPIN_REWARD")->body["Type"], 1);
  EXPECT_EQ(GameManager::SpinCount, 1) << "the free spin is kept";
}

TEST_F(SpinTest, WithNoFreeSpinLeftTheSpinButtonShowsAVideoThatBuysOne) {
  Arrive(Info(1, 0));
  OpenWheel();
  EXPECT_EQ(wheel().btnLbl->sprite, wheel().adSprite);
  ClickOn("Canvas/SpinWheel/Popup/Box/Free");
  EXPECT_FALSE(wheel().isSpinning);
  EXPECT_EQ(socket.Count("GET_SPIN_REWARD"), 0);
  EXPECT_EQ(rewards().rewardType, RewardsAds::RewardSpin);
  ASSERT_NE(Overlay(), nullptr) << "the video shows";
}

TEST_F(SpinTest, TheSlotsShowTheirAmountsAndRewardIcons) {
  Arrive(Info(0));
  auto part = [&](int i, const char* child) {
    return world.Find("Canvas/SpinWheel/Popup/Box/Wheel/Disc/Slot" + std::to_string(i) + "/" +
                      child);
  };
  EXPECT_EQ(part(0, "Value")->GetComponent<Text>()->text(), "5,000");
  EXPECT_EQ(part(11, "Value")->GetComponent<Text>()->text(),
            ExtentionMethods::ToShortAmount(100000));
  EXPECT_EQ(part(0, "Icon")->GetComponent<Image>()->sprite, wheel().rewardIcons[0]);
  EXPECT_EQ(part(1, "Icon")->GetComponent<Image>()->sprite, wheel().rewardIcons[1]);
  EXPECT_EQ(part(3, "Icon")->GetComponent<Image>()->sprite, wheel().rewardIcons[2]);
}

}  // namespace
