// The variation chooser on the real table scene, on the manual clock: the
// dealer's list with its countdown, the other players' banner, the times
// truncated, nothing for no time left, and one SELECT_TABLE_VARIATION a
// choice.
#include <string>

#include "scene/table/GameWorld.h"
#include "table/Autoplay.h"
#include "table/VariationPopupManager.h"
#include "ui/Popup.h"

namespace kalvora::testing {
namespace {

using Json = protocol::Json;

class VariationPopupTest : public GameWorld {
 protected:
  VariationPopupManager* chooser() const { return VariationPopupManager::intance; }
  bool ListOpen() const { return chooser()->variationSelectionPopup->isOpen; }
  bool BannerShown() const { return chooser()->variationPopup->activeSelf(); }
  // A variation table in status 3 with the dealer's "Timer" seconds used.
  void Choosing(const std::string& dealer, double timer) {
    // RoomType and RoomDealUserId are static and must be set before Enter, which works on the
    // finished room context.
    GameManager::RoomType = 1;
    Json s = Snapshot(Three(0), 3, 3);
    s["Timer"] = timer;
    // Whoever is not "me" is put on seat 4, which is why the tests name only "u4" as the other
    // dealer.
    s["DealSitIndex"] = dealer == "me" ? 3 : 4;
    s["DealPlayerUserId"] = dealer;
    GameManager::RoomDealUserId = dealer;
    Enter(s);
  }
};

// One row for VariationTimes. The timer is the time already used, not the time left, and timeLeft
// is compared only in rows where the list opens.
struct TimerCase {
  const char* name;
  double timer;
  bool opens;
  int timeLeft;  // as shown first
};

class VariationTimes : public VariationPopupTest,
                       public ::testing::WithParamInterface<TimerCase> {};

// Of 20 seconds 5.6 are used, 14.4 remain and the label shows 14. The timeLeft field is already
// one step ahead of the label, at 13. With 19.5 used, the half second left is cut to 0 and the
// list stays closed.
TEST_P(VariationTimes, TheSnapshotOffersWhatIsLeftTruncated) {
  const TimerCase& c = GetParam();
  Choosing("me", c.timer);
  EXPECT_EQ(ListOpen(), c.opens);
  if (c.opens) {
    EXPECT_EQ(chooser()->timerText->text(), std::to_string(c.timeLeft));
    EXPECT_EQ(chooser()->timeLeft, c.timeLeft - 1);
  }
  EXPECT_FALSE(BannerShown());
}

INSTANTIATE_TEST_SUITE_P(Cases, VariationTimes,
                         ::testing::Values(TimerCase{"Timer5_6", 5.6, true, 14},
                                           TimerCase{"Timer0", 0, true, 20},
                                           TimerCase{"Timer19_5", 19.5, false, 0},
                                           TimerCase{"Timer20", 20, false, 0},
                                           TimerCase{"Timer25", 25, false, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Entering with 25 seconds used opens neither popup, so the direct calls start from a closed
// state. Zero and negative times, the fraction -0.5 included, must leave both closed.
TEST_F(VariationPopupTest, NoTimeOpensNothing) {
  Choosing("u4", 25);
  for (float t : {0.f, -1.f, -0.5f}) {
    chooser()->showVariationSelection(t);
    chooser()->showVariation(t, ByUser("u4"));
    EXPECT_FALSE(ListOpen());
    EXPECT_FALSE(BannerShown());
  }
}

// Entering with no time left sets up the dealer without starting a countdown, so ShowTimerPopup
// begins a fresh one at 20. The label drops by one each second: after 18.9 seconds it reads 20 -
// 18 = 2, and at 19 it turns to 1 and the list closes in the same step.
TEST_F(VariationPopupTest, TwentySecondsRunDownToOneAndCloseNineteenSecondsOn) {
  Choosing("me", 25);
  chooser()->ShowTimerPopup();
  EXPECT_EQ(chooser()->timerText->text(), "20");
  world.Advance(18.9);
  EXPECT_TRUE(ListOpen());
  EXPECT_EQ(chooser()->timerText->text(), "2");
  world.Advance(0.2);
  EXPECT_EQ(chooser()->timerText->text(), "1");
  EXPECT_FALSE(ListOpen());
  EXPECT_EQ(socket.Count("SELECT_TABLE_VARIATION"), 0);  // the server chooses
}

TEST_F(VariationPopupTest, OneChoiceSendsOneRequestAndClosesTheList) {
  Choosing("me", 2);
  ASSERT_TRUE(ListOpen());
  ASSERT_EQ(chooser()->codes().size(), 13u);
  // The button is looked up by its variation code, and that same code must go out as
  // VariationType.
  engine::Button* muflis = chooser()->ButtonFor(6);
  ASSERT_NE(muflis, nullptr);
  muflis->Click();
  EXPECT_FALSE(ListOpen());
  // The list is closed by now, so neither a second press on the same button nor one on another may
  // send a further request.
  muflis->Click();
  chooser()->ButtonFor(3)->Click();
  ASSERT_EQ(socket.Count("SELECT_TABLE_VARIATION"), 1);
  const Json& sent = socket.Last("SELECT_TABLE_VARIATION")->body;
  EXPECT_EQ(sent["VariationType"], 6);
  EXPECT_EQ(sent["UserId"], "me");
  EXPECT_EQ(sent["DealPlayerUserId"], "me");
  EXPECT_EQ(sent["BootAmount"], 100);
  EXPECT_EQ(sent["RoomId"], "T-7");
}

// Used up are 10.2 of 20 seconds, so 9.8 remain and the banner starts at 9. It still has 6 seconds
// to go when the status change arrives, which shows that the message takes it down and not its own
// countdown.
TEST_F(VariationPopupTest, OthersSeeWhoChoosesUntilTheNextStatus) {
  Choosing("u4", 10.2);
  EXPECT_FALSE(ListOpen());
  ASSERT_TRUE(BannerShown());
  EXPECT_EQ(chooser()->playerDetailText->text(), "Kabir Rao is selecting variation.");
  EXPECT_EQ(chooser()->otherTimerText->text(), "9");
  world.Advance(3);
  EXPECT_EQ(chooser()->otherTimerText->text(), "6");
  socket.Push("ON_PLAYER_STATUS_CHANGE",
              Json{{"PlayerUserId", "u1"}, {"PlayerStatus", 0}, {"PlayerLastAmount", 0}});
  EXPECT_FALSE(BannerShown());
}

struct AutoCase {
  const char* name;
  const char* dealer;
  double timer;
  int sent;  // SELECT_TABLE_VARIATION sent
};

// The autoplay policy is static and would go on pressing buttons in later tests, so it is put back
// to None after each row.
class VariationAutoplay : public VariationPopupTest,
                          public ::testing::WithParamInterface<AutoCase> {
 protected:
  void TearDown() override {
    Autoplay::policy = AutoplayPolicy::None;
    VariationPopupTest::TearDown();
  }
};

// The autoplay policy chooses on the list's own buttons, only for its own
// deal and only while the list is open.
TEST_P(VariationAutoplay, TheDealingPlayerChoosesOnTheList) {
  const AutoCase& c = GetParam();
  Autoplay::policy = AutoplayPolicy::Cautious;
  Choosing(c.dealer, c.timer);
  // Stops just short of the thinking time, when nothing may have been sent, and then steps over
  // it. The 20 seconds after that outlast the whole countdown, so a second request or a late one
  // would show in the count.
  world.Advance(Autoplay::kThinkSeconds - 0.1);
  EXPECT_EQ(socket.Count("SELECT_TABLE_VARIATION"), 0);
  world.Advance(0.2);
  world.Advance(20);
  ASSERT_EQ(socket.Count("SELECT_TABLE_VARIATION"), c.sent);
  EXPECT_FALSE(ListOpen());
  if (c.sent) {
    const auto code =
        socket.Last("SELECT_TABLE_VARIATION")->body["VariationType"].get<std::int64_t>();
    EXPECT_NE(chooser()->ButtonFor(code), nullptr) << code;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, VariationAutoplay,
                         ::testing::Values(AutoCase{"OwnDeal", "me", 2, 1},
                                           AutoCase{"AnothersDeal", "u4", 2, 0},
                                           // a second left: the list closes before the press
                                           AutoCase{"NoTimeToThink", "me", 18.5, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// The status change comes halfway through the thinking time. The full thinking time that follows
// goes past the moment of the planned press, so a choice that was still pending would have been
// sent by then.
TEST_F(VariationPopupTest, TheNextStatusCancelsTheAutoplayChoice) {
  Autoplay::policy = AutoplayPolicy::RandomLegal;
  Choosing("me", 2);
  world.Advance(Autoplay::kThinkSeconds / 2);
  socket.Push("ON_PLAYER_STATUS_CHANGE",
              Json{{"PlayerUserId", "u1"}, {"PlayerStatus", 0}, {"PlayerLastAmount", 0}});
  world.Advance(Autoplay::kThinkSeconds);
  // This fixture does not reset the policy in its TearDown, so the test has to do it.
  Autoplay::policy = AutoplayPolicy::None;
  EXPECT_EQ(socket.Count("SELECT_TABLE_VARIATION"), 0);
}

// The pick is spread over the list: 0.5 of three codes lands on index 1, code 6. A pick of exactly
// 1.0 would point past the end and is held to the last code. Cautious chooses by the pick here
// just as RandomLegal does. The None policy and an empty list both give no choice.
TEST(AutoplayVariation, PicksFromTheListOrNothing) {
  const std::int64_t codes[] = {1, 6, 13};
  EXPECT_EQ(Autoplay::ChooseVariation(AutoplayPolicy::Cautious, codes, 0.0), 1);
  EXPECT_EQ(Autoplay::ChooseVariation(AutoplayPolicy::RandomLegal, codes, 0.5), 6);
  EXPECT_EQ(Autoplay::ChooseVariation(AutoplayPolicy::Cautious, codes, 0.999), 13);
  EXPECT_EQ(Autoplay::ChooseVariation(AutoplayPolicy::Cautious, codes, 1.0), 13);
  EXPECT_EQ(Autoplay::ChooseVariation(AutoplayPolicy::None, codes, 0.5), std::nullopt);
  EXPECT_EQ(Autoplay::ChooseVariation(AutoplayPolicy::Cautious, {}, 0.5), std::nullopt);
}

}  // namespace
}  // namespace kalvora::testing
