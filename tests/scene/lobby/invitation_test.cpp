// Invitations as a person meets them, with the program started as it starts
// and the game socket the test's: the incoming list (one row per friend and
// room, accept and reject, the wait for a table that cannot be left), the
// links that add invitations or only remember a code, the table's invite
// popup and its share text, and the lobby's invite-code popup.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "core/CoreSignals.h"
#include "core/DeviceServices.h"
#include "core/ExtentionMethods.h"
#include "lobby/HomeScene.h"
#include "lobby/invite/InviteFriendManager.h"
#include "lobby/invite/InviteLinks.h"
#include "lobby/invite/LinkEntry.h"
#include "lobby/invite/ShareDialoagManager.h"
#include "platform/engine/ui/Input.h"
#include "platform/services/Share.h"
#include "protocol/Base64.h"
#include "protocol/SecureEncryptor.h"
#include "scene/screens/ProgramWorld.h"
#include "support/Servers.h"
#include "table/GameScene.h"
#include "table/InviteFriendPopup.h"
#include "table/PlayerController.h"
#include "ui/Popup.h"

using namespace kalvora;
using namespace kalvora::engine;

namespace {

const std::vector<std::int64_t> kBoots = {100, 500, 1000, 5000, 10000};

protocol::Invitation From(const std::string& userId, const std::string& roomId,
                          std::int64_t boot = 100) {
  protocol::Invitation i;
  i.RoomId = roomId;
  i.RoomType = 2;
  i.RoomBootAmount = boot;
  i.UserId = userId;
  i.PlayerName = "Friend " + userId;
  i.ProfileType = 1;
  return i;
}

class InvitationTest : public kalvora::testing::ProgramWorld {
 public:
  [[nodiscard]] bool Begin(const std::string& scene) {
    socket.connected = true;
    if (!Start(scene)) return false;
    GameManager::bootAmountList = kBoots;
    GameManager::UserId = "42";
    GameManager::PlayerName = "Asha";
    GameManager::isLogin = true;
    GameManager::LoginType = 0;
    GameManager::Silver = 1'000'000;
    GameManager::socialImage = std::make_shared<Texture>();
    GameManager::socialImage->Resize(4, 4);
    world.Advance(2);
    return list() != nullptr;
  }
  InviteFriendManager* list() { return InviteFriendManager::intance; }
  // Runs the manual clock until done, up to that many seconds of it.
  bool AdvanceUntil(const std::function<bool()>& done, double seconds) {
    for (double t = 0; t < seconds; t += 0.1) {
      if (done()) return true;
      world.Advance(0.1);
    }
    return done();
  }
  // The rows shown, top first.
  std::vector<InvitationItem*> Rows() {
    std::vector<InvitationItem*> out;
    for (const auto& child : list()->_content->children())
      if (!child->destroyed() && child->activeSelf())
        if (auto* row = child->GetComponent<InvitationItem>()) out.push_back(row);
    return out;
  }
  void Invite(const protocol::Invitation& i, bool fromLink = false) {
    CoreSignals::invitationReceived.Emit(i, fromLink);
    world.Advance(0.5);  // the list's opening
  }
  // A press on a row's button as a person makes it (the row may go with it).
  void Press(Button* button) {
    ASSERT_TRUE(button->gameObject()->activeInHierarchy());
    PointerHandler* handler = button->gameObject()->GetComponent<PointerHandler>();
    PointerHandler* got = InputSystem::Of(world.engine()).Click(button->gameObject());
    ASSERT_EQ(got, handler) << "the press went to "
                            << (got ? got->gameObject()->Path() : "nothing");
    world.Frames(1);
  }
  void CloseList() {
    list()->_popup->CloseForcefully();
    world.Frames(1);
  }
  static std::string Toasted(const std::string& text) {
    return ExtentionMethods::WrapText(text, 100);
  }
  // A link as another player shares it.
  static std::string LinkFrom(const std::string& userId, const std::string& code = "FRND") {
    protocol::Json payload = {
        {"RoomId", "555111"}, {"RoomType", 2},          {"RoomBootAmount", 500},
        {"CurrencyType", 0},  {"UserId", userId},       {"PlayerName", "Ravi"},
        {"PlayerGender", 1},  {"PlayerAvatarIndex", 2}, {"ProfileType", 1},
        {"ProfileImage", ""}, {"FacebookId", ""},       {"InviteCode", code}};
    return GameManager::inviteURL() + protocol::Base64Encode(protocol::DumpJson(payload));
  }
};

// ---------------------------------------------------------- the list ---

TEST_F(InvitationTest, ASecondInvitationFromTheSameFriendAndRoomLeavesOneNewerRowAndDoesNotReopen) {
  ASSERT_TRUE(Begin("HomeScene"));
  Invite(From("7", "100200"));
  EXPECT_TRUE(list()->_popup->isOpen);
  ASSERT_EQ(Rows().size(), 1u);
  const auto firstTime = Rows()[0]->recivedTime;
  EXPECT_EQ(Rows()[0]->playerDetail->text().rfind(
                "Friend 7 has invited to play \nPrivate Simple Boot Amount :  \U0001F535100\n", 0),
            0u)
      << Rows()[0]->playerDetail->text();
  CloseList();

  Invite(From("7", "100200", 500));
  EXPECT_FALSE(list()->_popup->isOpen);
  ASSERT_EQ(Rows().size(), 1u);
  EXPECT_EQ(Rows()[0]->bootAmount, 500);
  EXPECT_GE(Rows()[0]->recivedTime, firstTime);
  EXPECT_EQ(list()->inviteCountNum(), 1);

  // Another room of the same friend is another row, on top, and opens the list.
  Invite(From("7", "100300"));
  EXPECT_TRUE(list()->_popup->isOpen);
  ASSERT_EQ(Rows().size(), 2u);
  EXPECT_EQ(Rows()[0]->roomId, "100300");
  EXPECT_TRUE(world.Find("Canvas/Top/Invitation/Badge")->activeSelf());
  EXPECT_EQ(world.Find("Canvas/Top/Invitation/Badge/Count")->GetComponent<Text>()->text(), "2");
}

TEST_F(InvitationTest, TheServersPushAddsARow) {
  ASSERT_TRUE(Begin("HomeScene"));
  gf->StartSocket();
  socket.Push("ON_INVITE_FRIEND", {{"RoomId", "100200"},
                                   {"RoomType", 0},
                                   {"RoomBootAmount", 1000},
                                   {"CurrencyType", 1},
                                   {"UserId", "9"},
                                   {"PlayerName", "Kabir"}});
  world.Frames(1);
  ASSERT_EQ(Rows().size(), 1u);
  EXPECT_NE(Rows()[0]->playerDetail->text().find("Public Simple Boot Amount :  \U0001F5341,000"),
            std::string::npos)
      << Rows()[0]->playerDetail->text();
}

TEST_F(InvitationTest, AcceptingInTheLobbyJoinsTheInvitedRoom) {
  ASSERT_TRUE(Begin("HomeScene"));
  Invite(From("7", "100200"));
  Press(Rows()[0]->yesBtn);
  EXPECT_TRUE(GameManager::goToInvitation);
  EXPECT_EQ(GameManager::goToInvitationRoomId, "100200");
  ASSERT_TRUE(AdvanceUntil([&] { return Scene() == "GameScene"; }, 10));
  EXPECT_EQ(GameManager::RoomId, "100200");
  EXPECT_TRUE(Rows().empty());
}

TEST_F(InvitationTest, AcceptingWithTooFewChipsToastsAndTheRowIsGone) {
  ASSERT_TRUE(Begin("HomeScene"));
  Invite(From("7", "100200", 10000));
  GameManager::Silver = 128 * 10000 - 1;
  Press(Rows()[0]->yesBtn);
  EXPECT_EQ(gf->lastToast, Toasted("You don't have sufficient chips. Please buy chips."));
  EXPECT_FALSE(GameManager::goToInvitation);
  EXPECT_TRUE(Rows().empty());
  EXPECT_EQ(Scene(), "HomeScene");
}

TEST_F(InvitationTest, RejectingHidesALinkRowRemovesAnOtherAndClosesWhenNoneRemain) {
  ASSERT_TRUE(Begin("HomeScene"));
  Invite(From("7", "100200"), true);
  Invite(From("8", "100300"));
  ASSERT_EQ(Rows().size(), 2u);
  Press(Rows()[0]->noBtn);  // the server's, on top
  EXPECT_EQ(list()->invitationList.size(), 1u);
  EXPECT_TRUE(list()->_popup->isOpen);
  Press(Rows()[0]->noBtn);  // the link's: hidden, kept
  EXPECT_TRUE(Rows().empty());
  EXPECT_EQ(list()->invitationList.size(), 1u);
  EXPECT_EQ(list()->inviteCountNum(), 0);
  world.Advance(0.5);
  EXPECT_FALSE(list()->_popup->isOpen);
  EXPECT_FALSE(world.Find("Canvas/Top/Invitation/Badge")->activeSelf());
}

TEST_F(InvitationTest, AcceptingDuringOnesTurnWaitsAndTheNextLobbyJoinsTheRoom) {
  ASSERT_TRUE(Begin("GameScene"));
  GameScene* table = GameScene::intance;
  ASSERT_NE(table, nullptr);
  // The local player's turn in a round under way, with another player seated.
  GameManager::UserId = "me";
  GameManager::RoomGameStatus = 2;
  for (std::size_t i : {std::size_t{1}, std::size_t{2}}) {
    PlayerController* p = table->players[i];
    p->active = true;
    p->isPacked = false;
    p->sitIndex = static_cast<std::int64_t>(i);
    p->playerId = i == 2 ? "me" : "u1";
  }
  GameManager::RoomCurrentPlayerUserId = "me";
  ASSERT_FALSE(table->canLeaveGame());

  Invite(From("7", "100200"));
  Press(Rows()[0]->yesBtn);
  EXPECT_EQ(gf->lastToast, Toasted("Please wait for your turn end!"));
  EXPECT_EQ(socket.Count("LEAVE_TABLE"), 0);
  world.Advance(1);
  EXPECT_EQ(Scene(), "GameScene");

  // Later the player goes back to the lobby, which takes him to the room.
  gf->LoadSceneWithLoadingScreen("HomeScene", 0);
  ASSERT_TRUE(AdvanceUntil([&] { return Scene() == "HomeScene"; }, 5));
  ASSERT_TRUE(AdvanceUntil([&] { return Scene() == "GameScene"; }, 10));
  EXPECT_EQ(GameManager::RoomId, "100200");
}

TEST_F(InvitationTest, AcceptingAtATableThatMayBeLeftLeavesIt) {
  ASSERT_TRUE(Begin("GameScene"));
  Invite(From("7", "100200"));
  ASSERT_TRUE(GameScene::intance->canLeaveGame());
  Press(Rows()[0]->yesBtn);
  EXPECT_EQ(socket.Count("LEAVE_TABLE"), 1);
  ASSERT_TRUE(AdvanceUntil([&] { return Scene() == "HomeScene"; }, 5));
}

// ------------------------------------------------------------ links ---

struct LinkCase {
  const char* name;
  const char* from;  // the link's creator
  bool loggedIn;
  int loginType;  // 0 social, 1 guest
  bool adds;
};

class LinkTest : public InvitationTest, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(LinkTest,
       AddsAnInvitationOnlyFromAnotherPlayerToASignedInSocialPlayerAndAlwaysKeepsTheCode) {
  const LinkCase& c = GetParam();
  ASSERT_TRUE(Begin("HomeScene"));
  CloseList();
  GameManager::isLogin = c.loggedIn;
  GameManager::LoginType = c.loginType;
  GameManager::FriendInviteCode = "";
  LinkEntry::intance->Receive(LinkFrom(c.from, "CODE9"));
  world.Advance(2.5);
  EXPECT_EQ(GameManager::FriendInviteCode.get(), "CODE9");
  ASSERT_EQ(Rows().size(), c.adds ? 1u : 0u);
  if (c.adds) {
    EXPECT_TRUE(Rows()[0]->fromLink);
    EXPECT_EQ(Rows()[0]->roomId, "555111");
  }
}

INSTANTIATE_TEST_SUITE_P(Links, LinkTest,
                         ::testing::Values(LinkCase{"Friend", "77", true, 0, true},
                                           LinkCase{"OwnLink", "42", true, 0, false},
                                           LinkCase{"Guest", "77", true, 1, false},
                                           LinkCase{"LoggedOut", "77", false, 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(InvitationTest, TheAppAddressFormIsUnwrappedAndBadLinksAreRefused) {
  ASSERT_TRUE(Begin("HomeScene"));
  CloseList();
  auto& entry = *LinkEntry::intance;
  entry.Receive("kalvora://open?link=" + invite::PercentEncode(LinkFrom("77")));
  world.Advance(2.5);
  EXPECT_EQ(Rows().size(), 1u);
  const int refused = entry.refused;
  for (const std::string& bad :
       {std::string("kalvora://open?link=%zz"), std::string("kalvora://run?cmd=rm"),
        std::string("kalvora://open?link=") + invite::PercentEncode("file:///etc/passwd"),
        std::string(invite::kMaxLinkBytes + 1, 'a'), std::string("http://x/\x01")})
    entry.Receive(bad);
  EXPECT_EQ(entry.refused, refused + 5);
  // Not Base64 JSON behind the invite address: nothing, and nothing breaks.
  entry.Receive(GameManager::inviteURL() + "%%%%");
  entry.Receive(GameManager::inviteURL() + protocol::Base64Encode("[1,2"));
  world.Advance(2.5);
  EXPECT_EQ(Rows().size(), 1u);
}

// ------------------------------------------------------ the table popup ---

// A link service that takes the connection and never answers, until closed.
class SilentService {
 public:
  SilentService() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), len) == 0 && ::listen(fd_, 4) == 0 &&
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) == 0)
      port_ = ntohs(a.sin_port);
  }
  ~SilentService() { Close(); }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

TEST_F(InvitationTest, TheShareTextBeforeTheShortLinkEndsAfterLinkAndTheLongLinkFollowsAFailure) {
  SilentService service;
  ASSERT_NE(service.port(), 0);
  invite::LinkServiceSettings::Override(invite::LinkServiceSettings{
      "http://127.0.0.1:" + std::to_string(service.port()) + "/l", "0"});
  ASSERT_TRUE(Begin("GameScene"));
  auto& popup = *InviteFriendPopup::intance;
  ClickOn("InviteFriendPopup/InviteButton");
  world.Advance(0.5);
  ClickOn("InviteFriendPopup/Popup/Box/Share");
  EXPECT_EQ(platform::Clipboard::GetText(),
            "Hey! Let's Play Kalvora By Brannoc,\nJoin with following Link : ");
  // The service fails: the long link follows three line breaks.
  service.Close();
  const bool failed = kalvora::testing::RunUntil(world, [&] { return !popup.deepLink.empty(); });
  invite::LinkServiceSettings::Override(std::nullopt);
  ASSERT_TRUE(failed);
  EXPECT_EQ(popup.deepLink.rfind("\n\n\n" + GameManager::inviteURL(), 0), 0u) << popup.deepLink;
  auto payload = protocol::SecureEncryptor::Base64ToJsonObject(
      popup.deepLink.substr(3 + GameManager::inviteURL().size()));
  ASSERT_TRUE(payload);
  EXPECT_EQ((*payload)["RoomId"], GameManager::RoomId);
}

TEST_F(InvitationTest, InviteWithNoFriendToggledClosesThePopupAndSendsNothing) {
  ASSERT_TRUE(Begin("GameScene"));
  auto& popup = *InviteFriendPopup::intance;
  ClickOn("InviteFriendPopup/InviteButton");
  protocol::OnlineFriendsAnswer a;
  a.StatusCode = 200;
  for (const char* id : {"5", "6"}) {
    protocol::OnlineFriend f;
    f.UserId = id;
    f.Name = std::string("F") + id;
    f.Status = id[0] == '6';
    a.friends.push_back(f);
  }
  popup.OnFriends(a);
  world.Advance(0.5);
  ASSERT_EQ(popup.items.size(), 2u);
  EXPECT_EQ(popup.items[0]->userId, "6");  // online first
  ClickOn("InviteFriendPopup/Popup/Box/Invite");
  world.Advance(0.5);
  EXPECT_FALSE(popup.popup->isOpen);
  EXPECT_EQ(socket.Count("INVITE_FRIEND_ON_TABLE"), 0);
}

TEST_F(InvitationTest, AGuestGetsTheToastAndNoPopup) {
  ASSERT_TRUE(Begin("GameScene"));
  GameManager::LoginType = 1;
  GameManager::isFBLogin = true;
  ClickOn("InviteFriendPopup/InviteButton");
  EXPECT_EQ(gf->lastToast, Toasted("This feature cannot access in Guest Account."));
  EXPECT_FALSE(InviteFriendPopup::intance->popup->isOpen);
  EXPECT_EQ(socket.Count("GET_ONLINE_FRIENDS"), 0);
}

// ------------------------------------------------- the invite-code popup ---

TEST_F(InvitationTest, TheInviteCodePopupShowsTheCodeAndWhatItEarns) {
  ASSERT_TRUE(Begin("HomeScene"));
  GameManager::InviteCode = "K7Q2";
  GameManager::InviteReward = 400000;
  GameManager::InvitedReward = 80000;
  ClickOn("Canvas/Features/Invite");
  auto& share = *ShareDialoagManager::intance;
  EXPECT_EQ(share.SD_InviteCode->text(), "K7Q2");
  EXPECT_EQ(share.SD_BodyWriteUp->text(), "AND GET  \U0001F535 400,000 CHIPS");
  EXPECT_EQ(share.SD_FotterWriteUp->text(),
            "Your friend will get :<color=white>  \U0001F535 80,000 chips</color> \nInvite Limit : "
            "10 Friends");
  EXPECT_EQ(share.ECD_FotterText->text(),
            "You and your friend will get <font=Roboto-Regular SDF>80,000</font> chips");
}

}  // namespace
