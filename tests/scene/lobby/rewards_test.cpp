// The video-ad rewards as a person meets them in the lobby, on the manual
// clock: the row of slots and its period, the countdown and the refresh it
// waits for, a diamond slot, a house video watched to its end (paid) or
// closed early (not paid), and the interstitials that removeAds stops.
#include <gtest/gtest.h>

#include <string>

#include "core/ExtentionMethods.h"
#include "scene/lobby/SpinWorld.h"

using namespace kalvora;
using namespace kalvora::engine;
using kalvora::testing::RewardRow;

namespace {

// Opens the rewards panel in a lobby started by Arrive and plays the server's part by answering
// player-info requests. The first number of RewardRow is the seconds left in the period and the
// second the slots already collected. The panel follows those answers; time passes only when a
// test advances the world.
class RewardsTest : public kalvora::testing::SpinWorld {
 public:
  // Arrive must come first. The half second lets the popup finish opening before it is asked
  // whether it is open.
  void OpenPanel() {
    ClickOn("Canvas/Features/FreeChips");
    world.Advance(0.5);
    ASSERT_TRUE(rewards().popup->isOpen);
  }
  std::string Label(int slot) {
    return world.Find(Slot(slot) + "/Collect/Label")->GetComponent<Text>()->text();
  }
  std::string Reward(int slot) {
    return world.Find(Slot(slot) + "/Reward")->GetComponent<Text>()->text();
  }
  // The label alone does not tell whether a slot can be taken, because later slots read "Collect"
  // too.
  bool Pressable(int slot) { return rewards().CollectButtons[slot]->interactable; }
  static std::string Slot(int i) {
    return "Canvas/RewardsAds/Popup/Box/Row/Slot" + std::to_string(i);
  }
  // Sends the GET_PLAYER_INFO request that AnswerInfo then answers.
  void UpdateUserDetail() { gf->UpdateUserDetail(); }
  // The player-info answer with a new row, as the server sends it.
  void AnswerInfo(const protocol::Json& row) {
    // Answering needs a request that is still open, from UpdateUserDetail or from the panel
    // itself.
    ASSERT_TRUE(
        socket.Answer("GET_PLAYER_INFO",
                      {{"StatusCode", 200}, {"Message", "Success"}, {"Content", Info(0, 1, row)}}));
    world.Frames(1);
  }
};

TEST_F(RewardsTest, NoPeriodRunningMakesSlotZeroTheCurrentOneAndHidesTheCountdown) {
  // With 0 seconds left no period is running, so the 3 collected slots no longer count and the row
  // starts again at slot 0.
  Arrive(Info(0, 1, RewardRow(0, 3)));
  OpenPanel();
  EXPECT_EQ(rewards().currentAds, 0);
  EXPECT_EQ(Label(0), "Collect");
  EXPECT_TRUE(Pressable(0));
  for (int i = 1; i < 5; ++i) {
    EXPECT_EQ(Label(i), "Collect") << i;
    EXPECT_FALSE(Pressable(i)) << i;
  }
  EXPECT_FALSE(rewards().remainText->gameObject()->activeSelf());
}

TEST_F(RewardsTest, CollectedSlotsComeFirstAndOnlyTheNextOneCanBePressed) {
  Arrive(Info(0, 1, RewardRow(600, 2)));
  OpenPanel();
  EXPECT_EQ(Label(0), "Collected");
  EXPECT_EQ(Label(1), "Collected");
  EXPECT_FALSE(Pressable(1));
  EXPECT_EQ(Label(2), "Collect");
  EXPECT_TRUE(Pressable(2));
  EXPECT_FALSE(Pressable(3));
  // One slot of each kind: 0 is collected, 2 is the current one and 4 is still to come, each with
  // its own background.
  EXPECT_EQ(rewards().mainBgs[0]->sprite, rewards().mainBg_Prev);
  EXPECT_EQ(rewards().mainBgs[2]->sprite, rewards().mainBg_Current);
  EXPECT_EQ(rewards().mainBgs[4]->sprite, rewards().mainBg_Next);
}

TEST_F(RewardsTest, TheCountdownShowsHoursMinutesAndSecondsThenOneSecondLess) {
  Arrive(Info(0, 1, RewardRow(0, 0)));
  OpenPanel();
  UpdateUserDetail();
  // 3725 seconds are 1 hour (3600), 2 minutes (120) and 5 seconds.
  AnswerInfo(RewardRow(3725, 1));
  EXPECT_EQ(rewards().remainText->text(), "Reset in : 01h : 02m : 05s");
  EXPECT_TRUE(rewards().remainText->gameObject()->activeInHierarchy());
  world.Advance(1);
  EXPECT_EQ(rewards().remainText->text(), "Reset in : 01h : 02m : 04s");
  // A refresh of the lobby (a balance push) does not set it back.
  HomeScene::intance->UpdateGUI();
  // Two seconds have passed since the answer, so 05 has become 03. Had the refresh restarted the
  // countdown from the stored 3725, it would read 04.
  world.Advance(1);
  EXPECT_EQ(rewards().remainText->text(), "Reset in : 01h : 02m : 03s");
}

TEST_F(RewardsTest, ASlotWithoutSilverShowsItsDiamonds) {
  Arrive(Info(0, 1, RewardRow(0, 0)));
  OpenPanel();
  // Slot 2 gives no silver, so its 5 diamonds are shown behind a different sign from the silver of
  // slot 0.
  EXPECT_EQ(Reward(2), " \U0001F536 5");
  EXPECT_EQ(Reward(0), " \U0001F535 " + ExtentionMethods::ToShortAmount(2000));
}

TEST_F(RewardsTest, AtZeroThePanelWaitsForThePlayerInfoAnswer) {
  Arrive(Info(0, 1, RewardRow(0, 0)));
  OpenPanel();
  UpdateUserDetail();
  AnswerInfo(RewardRow(2, 4));
  // Counted after the answer above, so only requests made by the countdown add to it.
  const int asked = socket.Count("GET_PLAYER_INFO");
  EXPECT_EQ(Label(4), "Collect");
  // Of the 2 seconds, 1.1 are gone. The countdown has reached its last second, and the panel asks
  // for fresh data then.
  world.Advance(1.1);
  EXPECT_EQ(socket.Count("GET_PLAYER_INFO"), asked + 1) << "the refresh asked for";
  HomeScene::intance->UpdateGUI();
  // Neither a lobby refresh nor three more seconds may send a second request while the first is
  // unanswered.
  world.Advance(3);
  EXPECT_EQ(socket.Count("GET_PLAYER_INFO"), asked + 1) << "once";
  // Nothing changed by itself: the last second, slot 4 still the one.
  EXPECT_EQ(rewards().remainText->text(), "Reset in : 00h : 00m : 01s");
  EXPECT_EQ(rewards().currentAds, 4);
  EXPECT_EQ(Label(3), "Collected");
  // Only this answer ends the period: slot 0 is current again, slot 3 loses its "Collected" and
  // the countdown goes.
  AnswerInfo(RewardRow(0, 0));
  EXPECT_EQ(rewards().currentAds, 0);
  EXPECT_EQ(Label(3), "Collect");
  EXPECT_FALSE(rewards().remainText->gameObject()->activeSelf());
}

TEST_F(RewardsTest, AHouseVideoWatchedToItsEndPaysAndOneClosedEarlyDoesNot) {
  Arrive(Info(0, 1, RewardRow(0, 0)));
  OpenPanel();
  ClickOn(Slot(0) + "/Collect");
  HouseAdOverlay* ad = Overlay();
  ASSERT_NE(ad, nullptr);
  EXPECT_EQ(ad->countdown->text(), "Reward in 5 s");
  // 2.9 of the 5 seconds are left and the text rounds up, so it says 3.
  world.Advance(2.1);
  EXPECT_EQ(ad->countdown->text(), "Reward in 3 s");
  ClickOn("HouseAdOverlay/Top/Close");
  world.Frames(1);
  EXPECT_EQ(Overlay(), nullptr);
  EXPECT_EQ(rewards().rewardsAsked, 0) << "closed early: nothing";

  world.Advance(0.5);  // a new video loaded
  ClickOn(Slot(0) + "/Collect");
  ASSERT_NE(Overlay(), nullptr);
  // 4.9 s is just before the end and 5.1 s just after it, so the reward is tied to the end and not
  // to the start.
  world.Advance(4.9);
  EXPECT_EQ(rewards().rewardsAsked, 0);
  world.Advance(0.2);
  EXPECT_EQ(rewards().rewardsAsked, 1) << "paid at the end";
  EXPECT_EQ(Overlay()->countdown->text(), "Reward earned!");
  // The overlay stays open after paying, and closing it then must not pay a second time.
  ClickOn("HouseAdOverlay/Top/Close");
  world.Frames(1);
  EXPECT_EQ(Overlay(), nullptr);
  EXPECT_EQ(rewards().rewardsAsked, 1);
}

TEST_F(RewardsTest, RemoveAdsStopsInterstitialsButNotRewardedVideos) {
  Arrive(Info(0, 1, RewardRow(0, 0)));
  // The interstitial has to be loaded already; otherwise its absence below could come from that
  // and not from removeAds.
  ASSERT_TRUE(rewards().isIntersialLoaded);
  GameManager::removeAds = true;
  rewards().ShowInterstitial();
  world.Frames(1);
  EXPECT_EQ(Overlay(), nullptr);
  EXPECT_EQ(rewards().interstitialsShown, 0);
  OpenPanel();
  ClickOn(Slot(0) + "/Collect");
  ASSERT_NE(Overlay(), nullptr) << "the rewarded video still shows";
  world.Advance(5.2);
  EXPECT_EQ(rewards().rewardsAsked, 1);
  ClickOn("HouseAdOverlay/Top/Close");
  world.Frames(1);

  // Without the flag the interstitial shows, and pays nothing at its end.
  GameManager::removeAds = false;
  rewards().ShowInterstitial();
  world.Frames(1);
  ASSERT_NE(Overlay(), nullptr);
  EXPECT_EQ(rewards().interstitialsShown, 1);
  // Longer than the five seconds that pay for a rewarded video. The count stays at the 1 earned
  // above.
  world.Advance(5.2);
  EXPECT_EQ(rewards().rewardsAsked, 1);
}

}  // namespace
