// A family table's own controls as a person meets them: the leaderboard and
// invite buttons along the top bar, leaving the table's title to be read,
// and their popups closed by their close buttons however soon after opening,
// so that nothing is left over the table to swallow the next press.
#include <SDL.h>

#include <memory>
#include <string>

#include "lobby/family/FamilyLeaderboard.h"
#include "platform/engine/ui/Input.h"
#include "platform/sdl/Fonts.h"
#include "scene/table/GameWorld.h"
#include "support/Screenshots.h"
#include "table/InviteFriendPopup.h"

namespace kalvora::testing {
namespace {

using Json = protocol::Json;

class FamilyTableTest : public GameWorld {
 protected:
  void SetUp() override {
    GameWorld::SetUp();
    static sdl::SdlFontMetrics metrics;
    if (sdl::FontLibrary::Instance().available()) engine::FontMetrics::Install(&metrics);
    GameManager::RoomType = 6;
    GameManager::RoomId = "F-9";
    GameManager::PlayerGender = 1;
  }
  void TearDown() override {
    engine::FontMetrics::Install(nullptr);
    GameWorld::TearDown();
  }
  // Seated at one's own family table with a Facebook sign-in (guests
  // cannot invite).
  void Seat() {
    GameManager::isFBLogin = true;
    Json snapshot = Snapshot(Three(0));
    snapshot["FamilyTabelDetail"] = {{"RoomId", "F-9"}, {"CreaterId", "me"}, {"RoomType", 6}};
    Enter(snapshot);
    world.Advance(2);
  }
  // Where a press at the element's centre lands: the path of what takes it.
  std::string PressAt(const std::string& path) {
    engine::GameObject* go = world.Find(path);
    if (!go || !go->activeInHierarchy()) return "(" + path + " not shown)";
    engine::PointerHandler* got = engine::InputSystem::Of(world.engine()).Click(go);
    world.Frames(1);
    return got && got->gameObject() ? got->gameObject()->Path() : "nothing";
  }
  ShotsFolder shots;
};

TEST_F(FamilyTableTest, TheTopBarButtonsLeaveTheTitleFreeAndShowBesideTheMenu) {
  Seat();
  engine::GameObject* title = world.Find("Canvas/Title");
  ASSERT_NE(title, nullptr);
  const engine::Rect t = title->WorldRect();
  const char* buttons[] = {"FamilyTableBoard/BoardButton", "InviteFriendPopup/InviteButton",
                           "Canvas/BackBtn"};
  for (const char* path : buttons) {
    engine::GameObject* b = world.Find(path);
    ASSERT_TRUE(b && b->activeInHierarchy()) << path;
    const engine::Rect r = b->WorldRect();
    const bool overlaps =
        r.x < t.x + t.width && t.x < r.x + r.width && r.y < t.y + t.height && t.y < r.y + r.height;
    EXPECT_FALSE(overlaps) << path << " lies over the title";
    // Within the top bar, pressable where it shows.
    EXPECT_GE(r.y, 1080 - 110) << path;
    EXPECT_EQ(PressAt(path), path);
    world.Advance(0.5);
    // What it opened is closed again for the next button.
    if (table->backMenuPopup->isOpen) table->backMenuPopup->CloseForcefully();
    if (auto* board = FamilyLeaderboard::intance; board && board->popup->isOpen)
      board->CloseLeaderBaord();
    if (auto* invite = InviteFriendPopup::intance; invite && invite->popup->isOpen)
      invite->popup->CloseForcefully();
    world.Advance(0.5);
  }
  if (!sdl::FontLibrary::Instance().available()) GTEST_SKIP() << "no fonts to draw the title";
  auto shot = Shoot(world.engine(), shots.path() / "family-table-top.png");
  ASSERT_NE(shot->s, nullptr);
  // The gold letters of the title, all of them, on the dark bar.
  const Rgb gold{0xF6, 0xD2, 0x7A};
  int letters = 0;
  for (float x = t.x; x < t.x + t.width; x += 2)
    for (float y = t.y; y < t.y + t.height; y += 2)
      letters += Mean(shot->s, x, 1080 - y, 0).Distance(gold) < 50;
  EXPECT_GT(letters, 150) << "the title is covered or missing";
  // Each button drawn where it takes presses, the empty seats' invites too:
  // its label's ink on its face.
  for (const char* path :
       {"FamilyTableBoard/BoardButton/Label", "InviteFriendPopup/InviteButton/Label",
        "Canvas/Seat1/Invite/Label", "Canvas/Seat4/Invite/Label"})
    EXPECT_GT(InkPixels(shot->s, world.Find(path)->WorldRect()), 200) << path;
}

struct CloseCase {
  const char* name;
  const char* open;
  const char* close;
};

class FamilyTableCloseTest : public FamilyTableTest,
                             public ::testing::WithParamInterface<CloseCase> {};

TEST_P(FamilyTableCloseTest, AClosePressedAsThePopupOpensLeavesTheTableReachable) {
  const CloseCase& c = GetParam();
  Seat();
  ASSERT_EQ(PressAt(c.open), c.open);
  // The next frame, while the popup still grows.
  ASSERT_EQ(PressAt(c.close), c.close);
  world.Advance(0.5);
  EXPECT_EQ(PressAt("Canvas/BackBtn"), "Canvas/BackBtn");
  world.Advance(0.5);
  EXPECT_TRUE(table->backMenuPopup->isOpen);
}

INSTANTIATE_TEST_SUITE_P(Popups, FamilyTableCloseTest,
                         ::testing::Values(CloseCase{"Leaderboard", "FamilyTableBoard/BoardButton",
                                                     "FamilyTableBoard/BoardPopup/Box/Close"},
                                           CloseCase{"Invite", "InviteFriendPopup/InviteButton",
                                                     "InviteFriendPopup/Popup/Box/Close"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct SeatInviteCase {
  const char* name;
  std::int64_t roomType;
  const char* creator;  // of the family table ("" for none)
  bool shown;
};

class SeatInviteTest : public FamilyTableTest,
                       public ::testing::WithParamInterface<SeatInviteCase> {};

// The empty seats of a table invite friends; at a family table only its
// creator invites.
TEST_P(SeatInviteTest, AnEmptySeatInvitesAFriendWhereThePlayerMayInvite) {
  const SeatInviteCase& c = GetParam();
  GameManager::RoomType = c.roomType;
  GameManager::isFBLogin = true;
  Json snapshot = Snapshot(Three(0));
  if (*c.creator)
    snapshot["FamilyTabelDetail"] = {{"RoomId", "F-9"},
                                     {"CreaterId", c.creator},
                                     {"RoomName", "Sharma House"},
                                     {"RoomType", c.roomType}};
  Enter(snapshot);
  world.Advance(2);
  // Server seats 0 and 2 are free: screen seats 4 and 1 around the local seat 2.
  for (const char* seat : {"Canvas/Seat1/Invite", "Canvas/Seat4/Invite"}) {
    engine::GameObject* invite = world.Find(seat);
    ASSERT_NE(invite, nullptr) << seat;
    EXPECT_EQ(invite->activeInHierarchy(), c.shown) << seat;
  }
  // A taken seat never invites.
  EXPECT_FALSE(world.Find("Canvas/Seat0/Invite")->activeInHierarchy());
  if (!c.shown) return;
  EXPECT_EQ(PressAt("Canvas/Seat4/Invite"), "Canvas/Seat4/Invite");
  world.Advance(0.5);
  EXPECT_TRUE(InviteFriendPopup::intance->popup->isOpen);
}

INSTANTIATE_TEST_SUITE_P(Tables, SeatInviteTest,
                         ::testing::Values(SeatInviteCase{"Public", 0, "", true},
                                           SeatInviteCase{"OwnFamilyTable", 6, "me", true},
                                           SeatInviteCase{"AnotherPlayersFamilyTable", 7, "u4",
                                                          false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kalvora::testing
