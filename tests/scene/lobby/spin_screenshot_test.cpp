// The wheel and the video rewards drawn by the real renderer offscreen, as a
// person sees them: the wheel turning (its slots moved under the pointer,
// the strips lit), the win (the ribbon, the icons bursting out), the reward
// panel, and a house video playing over the lobby. The pictures are kept for
// a person to look at when KALVORA_SHOTS_DIR is set.
#include <gtest/gtest.h>

#include <SDL.h>

#include <memory>
#include <string>

#include "scene/lobby/SpinWorld.h"
#include "support/Screenshots.h"

using namespace kalvora;
using namespace kalvora::engine;
using kalvora::testing::InkPixels;
using kalvora::testing::Mean;
using kalvora::testing::Picture;
using kalvora::testing::RewardRow;
using kalvora::testing::Rgb;

namespace {

class SpinShot : public kalvora::testing::ShotTest<kalvora::testing::SpinWorld> {
 protected:
  void SetUp() override {
    ShotTest::SetUp();
    ASSERT_TRUE(realFonts);
  }
  // The colour a little below the pointer's tip, y down in the picture.
  Rgb UnderThePointer(const Picture& p) {
    const Rect disc = world.Find("Canvas/SpinWheel/Popup/Box/Wheel/Disc")->WorldRect();
    return Mean(p.s, disc.x + disc.width / 2, 1080 - (disc.y + disc.height * 0.8f), 4);
  }
};

TEST_F(SpinShot, TheWheelTurningAndItsWin) {
  Arrive(Info(5));
  OpenWheel();
  auto rest = Shoot("spin-wheel-rest.png");
  ASSERT_NE(rest->s, nullptr);
  const Rgb slot0 = UnderThePointer(*rest);
  for (const char* part : {"Title", "Chips/Amount", "Diamonds/Amount", "Spins/Amount", "Free/Label",
                           "Paid/Label", "Paid/Price"})
    EXPECT_GT(Ink(*rest, std::string("Canvas/SpinWheel/Popup/Box/") + part), 60) << part;
  EXPECT_GT(Ink(*rest, "Canvas/SpinWheel/Popup/Box/Wheel/Disc/Slot0/Value"), 40);

  ClickOn("Canvas/SpinWheel/Popup/Box/Free");
  world.Advance(0.7);
  auto turning = Shoot("spin-wheel-mid-spin.png");
  ASSERT_NE(turning->s, nullptr);
  EXPECT_GT(UnderThePointer(*turning).Distance(slot0), 40) << "another slot under the pointer";
  EXPECT_GT(Ink(*turning, "Canvas/SpinWheel/Popup/Box/Reward"), 60) << "what it will win";

  world.Advance(5.3 + 1.6);  // the turn, the second, the burst
  auto won = Shoot("spin-wheel-win.png");
  ASSERT_NE(won->s, nullptr);
  // The red ribbon over the wheel, and icons burst over the disc.
  const Rect banner = world.Find("Canvas/SpinWheel/Popup/Box/Wheel/WinBanner")->WorldRect();
  const Rgb ribbon =
      Mean(won->s, banner.x + banner.width * 0.2f, 1080 - (banner.y + banner.height / 2), 3);
  EXPECT_GT(ribbon.r, ribbon.g + 60) << "the ribbon is red";
  EXPECT_EQ(wheel().rewardAnimRect->childCount(), 15u);
}

TEST_F(SpinShot, TheRewardPanelAndAHouseVideo) {
  Arrive(Info(0, 1, RewardRow(3725, 2)));
  ClickOn("Canvas/Features/FreeChips");
  world.Advance(0.5);
  auto panel = Shoot("rewards-panel.png");
  ASSERT_NE(panel->s, nullptr);
  for (int i = 0; i < 5; ++i) {
    const std::string slot = "Canvas/RewardsAds/Popup/Box/Row/Slot" + std::to_string(i);
    EXPECT_GT(Ink(*panel, slot + "/Reward"), 40) << i;
    EXPECT_GT(Ink(*panel, slot + "/Collect/Label"), 40) << i;
  }
  EXPECT_GT(Ink(*panel, "Canvas/RewardsAds/Popup/Box/Remain"), 60);

  ClickOn("Canvas/RewardsAds/Popup/Box/Row/Slot2/Collect");
  world.Advance(2.5);
  auto video = Shoot("house-ad.png");
  ASSERT_NE(video->s, nullptr);
  EXPECT_GT(Ink(*video, "HouseAdOverlay/Screen"), 2000) << "the film shows";
  EXPECT_GT(Ink(*video, "HouseAdOverlay/Top/Countdown"), 40);
  EXPECT_GT(Ink(*video, "HouseAdOverlay/Top/Close/Label"), 20);
}

}  // namespace
