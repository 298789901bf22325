// Every button of the first screens clicked as a person clicks it, with the
// program started as it starts (the application controller and its covers
// on top): each click must reach its button and do what the button promises
// (another scene, a popup, the browser at the right address, a picture).
// A button of these scenes without a case here fails the roll call below.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "account/AvatarScene.h"
#include "account/DesktopOAuth.h"
#include "account/LoginScene.h"
#include "core/ExtentionMethods.h"
#include "core/HouseAds.h"
#include "core/WebSeviceData.h"
#include "lobby/HomeScene.h"
#include "lobby/exchange/CurrencyExchangeManager.h"
#include "lobby/family/FamilyLeaderboard.h"
#include "lobby/family/FamilyManager.h"
#include "lobby/family/FamilyTutorial.h"
#include "lobby/invite/InviteFriendManager.h"
#include "lobby/invite/ShareDialoagManager.h"
#include "lobby/leaderboard/LeaderboardManger.h"
#include "lobby/news/NewsPopup.h"
#include "lobby/news/UpdateGameManager.h"
#include "lobby/spin/RewardsAds.h"
#include "lobby/spin/SpinWheel.h"
#include "platform/engine/ui/Assets.h"
#include "scene/lobby/SpinWorld.h"
#include "scene/screens/ProgramWorld.h"
#include "support/Servers.h"
#include "table/ChatManager.h"
#include "table/DealerManager.h"
#include "table/GameScene.h"
#include "table/GiftManager.h"
#include "table/InviteFriendPopup.h"
#include "table/MyPlayerController.h"
#include "table/ProfilePopup.h"
#include "table/VariationPopupManager.h"
#include "table/practice/Demo.h"
#include "table/practice/GamePlayManger.h"
#include "ui/Localization.h"
#include "ui/Popup.h"
#include "ui/SoundSetting.h"
#include "ui/ValueNavigator.h"

using namespace kalvora;
using namespace kalvora::engine;
using kalvora::testing::Devserver;
using kalvora::testing::RunUntil;

namespace {

// 1 s shuffle, 15 cards 0.15 s apart, 1.5 s to the turn, 1.5 s to the button.
constexpr double kDealSeconds = 1.0 + 15 * 0.15 + 1.5 + 1.5;

// ClickCase below only names ClickTest& in its function signatures, and a reference to an
// incomplete type is enough for that. The fixture itself can therefore stay after the case type
// and the path matcher.
class ClickTest;

// One row of kCases. Run takes the fields in order: start the scene, run `before`, look up and
// press the button, run `promise`. A nullptr `before` makes an empty std::function, which Run
// tests and skips. `promise` is called without such a test, and calling an empty std::function
// throws, so each row must supply one.
struct ClickCase {
  // The name handed to StartOn. The roll call also compares it, as text, with its own scene list,
  // so the spelling has to be the same in both places.
  const char* scene;
  // The button's path; a trailing '*' stands for a family (the avatar strip).
  const char* button;
  // What a person does before (opens the panel the button sits on ...).
  std::function<void(ClickTest&)> before;
  // What the click promises, checked after it.
  std::function<void(ClickTest&)> promise;
};

// GoogleTest finds this by argument-dependent lookup and uses it whenever it prints a test
// parameter. Without it a failing case would be described by the raw bytes of the struct instead
// of, say, "Login Canvas/Links/Terms".
void PrintTo(const ClickCase& c, std::ostream* os) {
  *os << c.scene << " " << c.button;
}

// Decides whether a case covers a button path. With a trailing '*' the rest is a prefix:
// "Canvas/Strip/Content/Avatar*" accepts "Canvas/Strip/Content/Avatar3" and whatever lies deeper
// under such a name. Without it the whole path must be equal. A '*' in another position is an
// ordinary character.
bool Matches(const std::string& pattern, const std::string& path) {
  // back() on an empty string is undefined, so the empty test has to come first. An empty pattern
  // then falls through to the comparison and matches an empty path alone. rfind with start
  // position 0 can only match at the very beginning, which makes it a prefix test.
  if (!pattern.empty() && pattern.back() == '*')
    return path.rfind(pattern.substr(0, pattern.size() - 1), 0) == 0;
  return pattern == path;
}

// The helpers are public, not protected as is usual in a fixture, because the preparations and
// promises are free functions and lambdas that work on a ClickTest& from outside the class. The
// two button suites and the roll call derive from it.
class ClickTest : public kalvora::testing::ProgramWorld {
 public:
  // Undoes the static state that StartOn sets, before the base takes the world down. The fixture
  // object, and with it a devserver started by the case, is destroyed after TearDown has returned,
  // so the web service outlives the world's teardown.
  void TearDown() override {
    // currentAds is static and StartOn has put it at 4. Left there, it would carry over into the
    // next test of the same process.
    LobbyRewards::ResetForTests();
    ProgramWorld::TearDown();
  }
  // The program started on the scene; the lobby as a player reaches it from
  // a table, the game socket up (else its cover stays until the login).
  [[nodiscard]] bool StartOn(const std::string& scene) {
    // Set before Start so that the scene finds the link's state as it comes up. It is true for the
    // lobby and false for the other scenes. A case that needs the link elsewhere raises it in its
    // own preparation, as the editor's Close case does before it returns to the lobby.
    socket.connected = scene == "HomeScene";
    // No reward popup over the lobby's own (its order has tests of its own).
    LobbyRewards::currentAds = 4;
    // The result says whether the scene came up. The function is marked nodiscard so that a caller
    // has to look at it; Run and the roll call both assert it before they touch a button.
    return Start(scene);
  }
  // Waits out the screen's arrival (covers, fades) as a person does.
  void Settle() { world.Advance(1.5); }
  // Moves the clock itself, so a promise calls it straight after the click without a wait of its
  // own. The check is non-fatal: the lines after it in the promise still run when the scene is
  // wrong.
  void ExpectScene(const std::string& name) {
    // The 1.5 s leaves room for the whole change of scene. Checking right after the click would
    // still find the old scene, because the cover's 0.2 s come before the load.
    world.Advance(1.5);  // the loading cover's 0.2 s, the load, the next frame
    EXPECT_EQ(Scene(), name);
  }
  // The browser was asked for one address starting with this.
  void ExpectBrowserAt(const std::string& start) {
    // Exactly one address: none means that the click did not get through, two that it opened
    // something extra. The fatal form protects opened[0] below. It returns from this helper alone,
    // so the promise that called it carries on with its next line.
    ASSERT_EQ(opened.size(), 1u) << ::testing::PrintToString(opened);
    // A prefix is compared because the rest of an address can hold values that differ from run to
    // run. The whole address is printed when it does not fit.
    EXPECT_EQ(opened[0].rfind(start, 0), 0u) << opened[0];
  }
  // The web service of a devserver of the test's own.
  void UseDevserver() {
    // The server has to be up before its address can be read, hence the check between the two
    // steps. When it fails the helper returns, and Run sees the fatal failure after the
    // preparation and does not click.
    server = std::make_unique<Devserver>(false);
    ASSERT_TRUE(server->ok()) << server->error();
    // Points the web service calls at the test's own server. This belongs in the preparation,
    // after the scene has started and before the click that sends the sign-up.
    WebSeviceData::baseURL = server->apiBase();
    WebSeviceData::isEncrepted = true;
  }
  // Ends the sign-up cases. It needs UseDevserver to have run in the preparation, since the
  // account is made by a web service that really answers.
  void ExpectSignedUpInTheLobby() {
    // Waits for a condition, not a fixed time, because the length of the exchange with the server
    // is not known beforehand. If the lobby is not reached, the last toast is printed, as the
    // screen's own word on what happened.
    ASSERT_TRUE(RunUntil(world, [&] { return Scene() == "HomeScene"; }))
        << "toast: " << gf->lastToast;
    EXPECT_TRUE(GameManager::isLogin);
    // The scene alone would not prove a sign-up. The id must have moved off "-1", which shows that
    // an account came back from the server.
    EXPECT_NE(GameManager::UserId.get(), "-1");
  }
  // editor() and lobby() follow a static pointer of their scene, bench() and demo() search the
  // running world. None of the four checks for null, so each is to be called only while its scene
  // is up: Avatar, HomeScene, and Practice for the last two.
  AvatarScene& editor() { return *AvatarScene::intance; }
  HomeScene& lobby() { return *HomeScene::intance; }
  GamePlayManger& bench() { return *world.Find<GamePlayManger>(); }
  Demo& demo() { return *world.Find<Demo>(); }
  // A picture file of the project's own.
  static std::string APicture() { return Assets::LoadSprite("UI/Popup")->file; }
  // True when the object exists and it and its parents are all active, so a button inside a closed
  // panel does not count. A path that finds nothing also gives false, the same answer as for a
  // hidden object. Spell the path with care where the expected answer is false.
  bool Shows(const std::string& path) {
    GameObject* go = world.Find(path);
    return go && go->activeInHierarchy();
  }
  // Gives the text of a label found by path. A missing object and an object without a Text both
  // yield "(no text)", so the comparison in the caller fails with a readable value and nothing is
  // dereferenced.
  std::string Label(const std::string& path) {
    GameObject* go = world.Find(path);
    return go && go->GetComponent<Text>() ? go->GetComponent<Text>()->text() : "(no text)";
  }
  // Activates the object at the path and does nothing if there is none; a wrong path then surfaces
  // when Run fails to find the button. It sets the object's own flag, so hidden parents have to be
  // shown separately, outermost first, as the InviteFb case does.
  void Show(const std::string& path) {
    if (GameObject* go = world.Find(path)) go->SetActive(true);
  }

  // Null until UseDevserver is called. The fixture owns it, so each test that needs a web service
  // starts with a fresh one and shares no accounts with other tests through it.
  std::unique_ptr<Devserver> server;
};

// A social sign-in: the loading cover while the browser shows the provider.
std::function<void(ClickTest&)> SignsInWith(OAuthProviderSettings SocialLoginSettings::*provider) {
  // The provider comes as a pointer to member, so the table can name Google or Apple at start-up
  // while the settings are read after the click. The added "?" makes sure that the full
  // authorization address is followed directly by its query: an address that merely continues the
  // path does not pass.
  return [provider](ClickTest& t) {
    t.ExpectBrowserAt((SocialLoginSettings::Current().*provider).AuthorizationURL + "?");
    EXPECT_TRUE(t.gf->loadingView1->activeSelf());
  };
}

// Facebook asks first, in the controller's dialog; accepting opens the browser.
void AsksThenSignsInWithFacebook(ClickTest& t) {
  // Fatal, because the lines below read the dialog's labels and click its button, which makes
  // sense only while it is up.
  ASSERT_TRUE(t.gf->confirmDialog->activeInHierarchy());
  EXPECT_NE(t.gf->CDMessageLbl->text().find("Continue with Facebook?"), std::string::npos);
  EXPECT_EQ(t.gf->CDYesLbl->text(), "Accept");
  // Nothing may have been opened while the question stands. It also makes the check at the end
  // count the Accept click alone, since that one wants exactly one address.
  EXPECT_TRUE(t.opened.empty());
  t.ClickOn(t.gf->CDYesBtn->gameObject());
  EXPECT_FALSE(t.gf->confirmDialog->activeInHierarchy());
  // SignsInWith returns a checker; the second pair of brackets runs it at once on this test.
  // Facebook is thereby held to the same promise as the providers that do not ask first.
  SignsInWith (&SocialLoginSettings::Facebook)(t);
}

// Both panels carry the same four buttons under different parents. Swapping them by hand lets the
// IosLogin rows run on whatever platform the test is built for, with the other panel out of the
// way of the pointer.
void ShowIosPanel(ClickTest&) {
  LoginScene::intance->noramlLoginObject->SetActive(false);
  LoginScene::intance->iosLoginObject->SetActive(true);
}

// The table's menu opened by its button, as a person opens it.
void OpenTableMenu(ClickTest& t) {
  // The half second lets the menu finish opening, so that its buttons stand where they will be
  // clicked. If the box is not up, the fatal check makes Run stop before it presses a button of a
  // closed menu.
  t.ClickOn("Canvas/BackBtn");
  t.world.Advance(0.5);
  ASSERT_TRUE(t.Shows("Canvas/BackMenu/Box"));
}

// The local player's turn at a table of three who have all seen, a boot of
// 100 paid: every button of the action panel shows.
MyPlayerController* MyTurn(ClickTest& t) {
  // Builds the turn straight in the seats' fields, without messages from a server. Seats 1, 2 and
  // 3 play, and seat 2 is the local player and has not looked at its cards. The returned pointer
  // lets a case go one step further, such as OnPlusBtn() or OnSeeBtn(), before the click.
  GameScene* table = GameScene::intance;
  auto* me = dynamic_cast<MyPlayerController*>(table->players[2]);
  GameManager::RoomBootAmount = 100;
  GameManager::isDealing = false;
  // Indexed by seat, so position 0 is a filler: the loop runs from 1 to 3. Seat 3 gets "u3", the
  // id that the side show case later expects in the answer.
  const char* ids[] = {"u0", "u1", "me", "u3"};
  for (std::size_t i = 1; i <= 3; ++i) {
    PlayerController* p = table->players[i];
    p->active = true;
    p->isPacked = false;
    // Seats 1 and 3 have seen their cards, seat 2 has not. That is why See is on offer and why the
    // first bet is a blind one.
    p->isCardSeen = i != 2;
    p->sitIndex = static_cast<std::int64_t>(i);
    p->playerId = ids[i];
    p->playerStatus = PlayerStatus::Chaal;
    // The amount the bets are derived from. With 100 as the last amount of players who have seen,
    // a blind bet costs half, 50; Plus raises it to 100, and once seat 2 has seen its cards it
    // pays the full 100.
    p->playerLastAmount = 100;
    p->playerChips = 100000;
  }
  // Comes after the loop because the turn works out its buttons and its amount from the fields set
  // there. The short wait that follows lets the panel arrive before it is clicked.
  me->OnPlayerTurnStart();
  t.world.Advance(0.3);
  return me;
}

// The body of the newest status message, so a status sent during the preparation does not get in
// the way: the side show case presses See first and still reads the side show here. At least one
// such message must have been sent, as the pointer is followed without a test.
const protocol::Json& SentStatus(ClickTest& t) {
  return t.socket.Last("CHANGE_PLAYER_STATUS")->body;
}

// A new social player: the form filled, the invitation popup up.
void SocialPlayerAtTheInvitation(ClickTest& t) {
  // Leaves the editor one step before the sign-up. The server comes first because the click that
  // follows the popup will call it. If a check in here fails, Run does not go on to press Submit
  // or Skip.
  t.UseDevserver();
  GameManager::comeFromLogin = true;
  // Type 0 with a social id leads to the invitation popup when Ok is pressed. The guest case sets
  // type 1, and there Ok goes on to the lobby without the question. The process id in the social
  // id keeps the players of different test processes apart.
  GameManager::LoginType = 0;
  GameManager::SocialId = "GOOGLE_" + std::to_string(::getpid());
  t.editor().nameInput->SetText("Mira");
  t.ClickOn("Canvas/Form/Ok");
  ASSERT_TRUE(t.Shows("Canvas/InvitePopup"));
  // The code is typed for both Submit and Skip. Submit must keep it in referCode, whereas Skip
  // must leave referCode empty although the field is filled, which an empty field could not show.
  t.editor().inviteCodeField->SetText("NOSUCHCODE");
}

// The common promise of Camera, Gallery and the typed path: type 2 is the player's own photo, and
// the picture on the screen must be the very texture loaded into cameraImage, not just some
// picture.
void OpensThePhoto(ClickTest& t) {
  t.world.Frames(2);  // the chooser's answer comes through the inbox
  EXPECT_EQ(t.editor().profileType, 2);
  ASSERT_TRUE(t.editor().cameraImage);
  EXPECT_EQ(t.editor().profileImage2->texture, t.editor().cameraImage);
}

// Brings the bench to the point where the result button stands. kDealSeconds is 1 + 2.25 + 1.5 +
// 1.5 = 6.25 s, and the extra 0.1 s puts the clock safely past the last step, not exactly on it.
void Deal(ClickTest& t) {
  t.ClickOn("Canvas/DealBtn");
  t.world.Advance(kDealSeconds + 0.1);
}

// ---- lobby helpers ----

// Opens one of the lobby's popups as its button would, and waits out the
// opening.
std::function<void(ClickTest&)> OpenLobbyPopup(Popup* HomeScene::*popup) {
  // Takes a pointer to a member of HomeScene because the table is built before a lobby exists. The
  // member names the popup, and t.lobby() supplies the object when the case runs. Passing the
  // popup itself would read the scene pointer far too early.
  return [popup](ClickTest& t) {
    (t.lobby().*popup)->Open(true);
    // While a popup is still opening its buttons may not be at their final place, so the click
    // waits until it has arrived.
    t.world.Advance(0.5);
  };
}

// The counterpart of OpenLobbyPopup, with the same pointer to member for the same reason. A Close
// row passes the same popup to both, so the promise is about the popup that was opened.
std::function<void(ClickTest&)> Closed(Popup* HomeScene::*popup) {
  return [popup](ClickTest& t) {
    t.world.Advance(0.5);
    EXPECT_FALSE((t.lobby().*popup)->isOpen);
  };
}

// The lobby's news, leaderboard and currency popups, opened as their entries
// open them.
void OpenNews(ClickTest& t) {
  // Opened by a direct call, so that a fault in the lobby's entry button shows in that button's
  // own case and not in each case of this popup.
  NewsPopup::intance->OpenNewsPopup();
  t.world.Advance(0.5);
}
// Makes the running version too old: whatever currentVersion is, the minimum is one higher. The
// Update case relies on this being the compulsory dialog, since it expects the dialog to remain
// after the browser has opened. The Close case uses the optional one instead, which goes away.
void ForcedUpdate(ClickTest&) {
  auto& update = *QV::UpdateGameManager::intance;
  update.minVersion = update.currentVersion + 1;
  // A loopback address that the test can recognise in the list of opened pages. It has to be set
  // before the click, since the button reads the store's address from here.
  update.letestAndroidURL = "http://127.0.0.1/store";
  update.ShowUpdateNeedPopup();
}
// The flag and the address are set before the dialog is shown. Both of its buttons start from
// here: Open must hand this address to the browser, and Close must leave the list of opened pages
// empty.
void NewsPicture(ClickTest&) {
  auto& update = *QV::UpdateGameManager::intance;
  update.ShowNews = true;
  update.NewsClickAndroidURL = "http://127.0.0.1/news/tonight";
  update.showNewsPopup();
}
// Shows the list the popup starts with, the world's. The World button therefore needs a further
// click on Friends in its preparation, or there would be nothing to switch back from.
void OpenLeaderboard(ClickTest& t) {
  LeaderboardManger::intance->ShowLeaderBoard();
  t.world.Advance(0.5);
}
void OpenExchange(ClickTest& t) {
  // Three diamonds against a picker that starts at 1 leave room for Plus to go to 2. With a single
  // diamond there would be nothing to step up to. The value is set before the popup opens, which
  // is when the picker is set up.
  GameManager::Diamonds = 3;
  CurrencyExchangeManager::intance->showConvertDiamondPopup();
  t.world.Advance(0.5);
}
// Opens the coupon popup directly. The way to it through the Coupon button of the convert popup
// has a case of its own.
void OpenCoupon(ClickTest& t) {
  CurrencyExchangeManager::intance->ShowRedeemCoupon();
  t.world.Advance(0.5);
}

// The wheel open with its slots, spins and diamonds, the next spin on slot 3.
std::function<void(ClickTest&)> OpenWheel(std::int64_t spins, std::int64_t diamonds) {
  // Both numbers are captured by value, since the function runs long after OpenWheel has returned.
  // One spin with 10 diamonds serves the Free button, no spin with 10 diamonds the Paid one.
  return [spins, diamonds](ClickTest& t) {
    std::vector<protocol::SpinOption> slots;
    // Turns the JSON rows of the shared test data into the slot type the wheel takes, with the
    // value first and the type second. The order matters, because the pair fills the struct by
    // position.
    for (const auto& o : kalvora::testing::WheelSlots())
      slots.push_back({o["Value"].get<std::int64_t>(), o["Type"].get<std::int32_t>()});
    SpinWheel::intance->SetupSpinWheelOption(slots);
    // Count, result, price and diamonds are all in place before the wheel is shown, so it opens
    // with the button that fits them. The price of 3 is what the Paid case counts on: 10 diamonds
    // become 7.
    GameManager::SpinCount = spins;
    GameManager::SpinResult = 3;
    GameManager::SpinPrice = 3;
    GameManager::Diamonds = diamonds;
    SpinWheel::intance->ShowSpinWheel();
    t.world.Advance(0.5);
  };
}

// The video rewards open with `count` of five collected in a running period.
std::function<void(ClickTest&)> OpenRewards(int count) {
  // A count of 0 asks for RewardRow(0, 0), a count of 4 for RewardRow(600, 4). The row is stored
  // before the popup opens because the popup draws its slots from it.
  return [count](ClickTest& t) {
    GameManager::rewardAdsData = kalvora::testing::RewardRow(count ? 600 : 0, count);
    RewardsAds::intance->OpenPopup();
    t.world.Advance(0.5);
  };
}

// Gives the lobby what it needs to ask for a table at once: a list of boots, silver far above the
// largest of them (1,000,000 against 1000), and the how-to-play mark. The Simple case goes without
// this preparation and ends in the tutorial instead of a table request.
void RichPlayer(ClickTest&) {
  GameManager::bootAmountList = {100, 500, 1000};
  GameManager::Silver = 1'000'000;
  GameManager::isShowHowToPlay = true;
}

// The room type is the point of the check, as the table buttons send the same message and differ
// in this number: the rows expect 4 for KittySimple, 5 for KittyVariation and 0 for the form's
// Create.
std::function<void(ClickTest&)> AsksForTable(std::int64_t roomType) {
  return [roomType](ClickTest& t) {
    const auto* sent = t.socket.Last("REQUEST_TABLE");
    // Fatal because the next line reads the message's body. The last toast is printed along with
    // it, since a refusal by the lobby would be told to the player there.
    ASSERT_NE(sent, nullptr) << t.gf->lastToast;
    EXPECT_EQ(sent->body["RoomType"], roomType);
    // The test does not answer the request, so the cover must still be up here.
    EXPECT_TRUE(t.gf->loadingView1->activeSelf());
  };
}

// The how-to-play popup open at panel i.
std::function<void(ClickTest&)> TutorialAt(int i) {
  // Walks to the panel through the popup's own Next buttons, so each panel is reached in the state
  // a player finds it in. For i = 2 it presses Next on Step0 and on Step1 and then stands at
  // Step2, whose button is called Finish.
  return [i](ClickTest& t) {
    t.lobby().TutorialUI->Open(true);
    // A longer wait than for the other popups, so that the first panel is fully there before its
    // Next is pressed. The steps inside the loop need just half a second.
    t.world.Advance(2.5);
    for (int k = 0; k < i; ++k) {
      t.ClickOn("Canvas/HowToPlayPopup/Step" + std::to_string(k) + "/Next");
      t.world.Advance(0.5);
    }
  };
}

// Checks the new panel and the one before it, so that two panels lying over each other do not
// pass. Call it with 1 or more: for 0 the second path would name a Step-1 that does not exist.
std::function<void(ClickTest&)> TutorialShows(int i) {
  return [i](ClickTest& t) {
    t.world.Advance(0.5);
    EXPECT_TRUE(t.Shows("Canvas/HowToPlayPopup/Step" + std::to_string(i)));
    EXPECT_FALSE(t.Shows("Canvas/HowToPlayPopup/Step" + std::to_string(i - 1)));
  };
}

// The index follows the order of variationTexts: 0 for Joker, 1 for AK47, 2 for Muflis, 3 for
// BestofFour. The expected text goes through the same localization as the label, so the check
// holds in whichever language is selected.
std::function<void(ClickTest&)> ExplainsVariation(int i) {
  return [i](ClickTest& t) {
    EXPECT_EQ(t.lobby().variationDetailLbl->text(),
              LocalizationManager::intance->getStringWithFont(t.lobby().variationTexts[i]));
  };
}

// ---- table side helpers ----

// Five players at the table as the server numbers them, the local player
// "me" in screen seat 2, everyone with 100,000 chips.
void SeatFive(ClickTest& t) {
  // The player's id is set before the seats are filled, so it already names the player of seat 2
  // when setupPlayer runs there. The room and the boot come back in the invitation case, which
  // expects "room-1" and 100.
  GameManager::UserId = "me";
  GameManager::RoomId = "room-1";
  GameManager::RoomBootAmount = 100;
  GameManager::isDealing = false;
  const char* names[] = {"Kabir", "Priya", "Aarav", "Meera", "Rohan"};
  GameScene* table = GameScene::intance;
  for (std::size_t c = 0; c < 5; ++c) {
    protocol::TablePlayer p;
    // Gives the ids u0, u1, me, u3 and u4. The names and seats run alongside: seat 3 is Meera,
    // "u3", with the socket id "sock-u3", and the private message case expects exactly these two
    // ids.
    p.UserId = c == 2 ? "me" : "u" + std::to_string(c);
    p.SitIndex = static_cast<std::int64_t>(c);
    p.PlayerName = names[c];
    p.PlayerChips = p.JoiningAmount = 100000;
    p.SocketId = "sock-" + p.UserId;
    // The seat number is written to the screen seat before the player is set up there. Server seat
    // and screen seat are equal in this layout, so a case can use one index for both.
    table->players[c]->sitIndex = p.SitIndex;
    table->players[c]->setupPlayer(p, false);
  }
  t.world.Advance(0.3);
}

// A seat's picture opens that player's profile; the local player's has no
// message or report.
std::function<void(ClickTest&)> ShowsProfileOf(std::size_t screen) {
  // For seat 3 the popup must be open, carry the name Meera and show Message and Report. For seat
  // 2, the player's own, both buttons must be hidden. The wait covers the popup's opening.
  return [screen](ClickTest& t) {
    t.world.Advance(0.5);
    ProfilePopup& p = *ProfilePopup::intance;
    ASSERT_TRUE(p.profilePopup->isOpen);
    EXPECT_EQ(p.PP_playerName->text(), GameScene::intance->players[screen]->playerName);
    EXPECT_EQ(p.PP_MessageBtn->gameObject()->activeSelf(), screen != 2);
    EXPECT_EQ(p.PP_ReportBtn->gameObject()->activeSelf(), screen != 2);
  };
}

// A seat's gift badge opens the gift popup aimed at that player.
std::function<void(ClickTest&)> OpensGiftsFor(std::size_t screen) {
  // The receiver list must hold exactly one id, for example ["u3"] for seat 3. Comparing the whole
  // array also catches a list that still contains other players.
  return [screen](ClickTest& t) {
    t.world.Advance(0.5);
    GiftManager& g = *GiftManager::intance;
    EXPECT_TRUE(g.giftPopup->isOpen);
    EXPECT_EQ(g.rIds, protocol::Json::array({GameScene::intance->players[screen]->playerId}));
  };
}

// Seats nobody. The cases that send something call SeatFive first, so that the message has a
// player to come from.
void OpenChat(ClickTest& t) {
  ChatManager::intance->OpenChat();
  t.world.Advance(0.5);
}

// The seats are filled first because a tip is paid out of the local player's chips: the Tip case
// expects seat 2 to go from 100,000 down to 99,950.
void OpenDealerInfo(ClickTest& t) {
  SeatFive(t);
  DealerManager::intance->ShowDealerInfo();
  t.world.Advance(0.5);
}

// The profile of the player in screen seat 3, on its message page.
std::function<void(ClickTest&)> ProfileOfSeatThree(bool messagePage) {
  // With false the popup stays on the page it opens with, where Close, Message and Report are.
  // With true it turns to the message page, labelled for sending and not for reporting. Seat 3 is
  // another player's, so both buttons are there.
  return [messagePage](ClickTest& t) {
    SeatFive(t);
    GameScene::intance->ShowPorfilePopup(GameScene::intance->players[3]);
    t.world.Advance(0.5);
    if (messagePage) ProfilePopup::intance->OpenMessagePage(ProfilePopup::kSendLabel);
  };
}

// Takes a function that returns the popup, not the popup itself. The table is filled before a
// scene exists, so the scene pointers can be followed only after the click, which is when this
// calls it.
std::function<void(ClickTest&)> PopupClosed(std::function<Popup*()> popup) {
  return [popup](ClickTest& t) {
    t.world.Advance(0.5);
    EXPECT_FALSE(popup()->isOpen);
  };
}

// ---- invitations and sharing ----

ShareDialoagManager& Share() {
  // Looks the object up anew at each call, so no reference is held from one scene or test to the
  // next. It is valid while the lobby is up.
  return *ShareDialoagManager::intance;
}

void OpenShareDialog(ClickTest& t) {
  // The code goes in before the dialog opens, so that the text to be shared can contain it. The
  // Share case looks for "Use My Code K7Q2" on the clipboard.
  GameManager::InviteCode = "K7Q2";
  Share().Open();
  t.world.Advance(0.5);
}

// Opens the code dialog over the share dialog, the order in which a player gets there. The input
// is left empty, and that is what the Submit case is about: it expects the request to enter a
// code.
void OpenEnterCode(ClickTest& t) {
  OpenShareDialog(t);
  Share().OpenEnterCode();
  t.world.Advance(0.5);
}

// The table's counterpart of Share(), valid while the GameScene is up.
InviteFriendPopup& TableInvite() {
  return *InviteFriendPopup::intance;
}

void OpenTableInvite(ClickTest& t) {
  TableInvite().ShowInvitePopup();
  t.world.Advance(0.5);
}

// The friends' invitation to this table opened, its table code shown.
void InvitesToTheTable(ClickTest& t) {
  // Shared by the seats 0, 1, 3 and 4; seat 2 is the local player's and has no such row. The
  // expected text is put together from the current RoomId, so the cases do not need to set one.
  t.world.Advance(0.5);
  EXPECT_TRUE(t.Shows("InviteFriendPopup/Popup/Box/TableCode"));
  EXPECT_EQ(TableInvite().tableCodeText->text(), "Table Code : " + GameManager::RoomId);
}

// Looks for a part of the text, so the rest of the invitation may change. The pointer is kept and
// not the characters, so pass a string literal. The clipboard is checked as well as the toast,
// because the toast alone would not prove that something was copied.
std::function<void(ClickTest&)> CopiedToClipboard(const char* part) {
  return [part](ClickTest& t) {
    EXPECT_NE(platform::Clipboard::GetText().find(part), std::string::npos)
        << platform::Clipboard::GetText();
    // The toast is kept in its wrapped form, so the expected text goes through the same wrapping
    // at 100 before the two are compared.
    EXPECT_EQ(t.gf->lastToast, ExtentionMethods::WrapText(DesktopShare::kCopiedToast, 100));
  };
}

// Checks by path what the player sees, where PopupClosed asks the popup's own flag. The path is
// kept as a pointer, so it has to be a literal too.
std::function<void(ClickTest&)> ClosedAt(const char* path) {
  return [path](ClickTest& t) {
    t.world.Advance(0.5);
    EXPECT_FALSE(t.Shows(path));
  };
}

// ---- family tables ----

FamilyManager& Family() {
  // Fetched at each call like Share(), and valid in the lobby, where the family popup's rows run.
  return *FamilyManager::intance;
}

// The server's answer to GET_FAMILY_TABLE, reduced to one purchase option and one table. The cases
// refer to its values: "700001" is the room that Play and Leaderboard must use, and the option of
// 24 for 10 diamonds is the one OpenFamilyForm picks. array() keeps the lists of one entry lists.
protocol::Json FamilyAnswer() {
  return {{"StatusCode", 200},
          {"TableOption", protocol::Json::array({{{"TableValidity", 24}, {"PriceDiamond", 10}}})},
          {"FamilyTabels", protocol::Json::array({{{"RoomId", "700001"},
                                                   {"CreaterId", "-1"},
                                                   {"RoomName", "Home Game"},
                                                   {"RoomType", 6},
                                                   {"BootAmount", 100},
                                                   {"Created", "2026-12-24 10:00:00"},
                                                   {"Expire", "2026-12-25 10:00:00"},
                                                   {"Name", "Asha"},
                                                   {"TotalPlayer", 2},
                                                   {"IsExpire", 0}}})}};
}

// The family list open with one table of the player's and one option.
void OpenFamily(ClickTest& t) {
  // Clearing the first-click flag leads straight to the list instead of the tutorial. UserId is
  // "-1" because the answer gives "-1" as the table's creator, and that makes the table the
  // player's own.
  GameManager::isFirstFamilyClick = false;
  GameManager::UserId = "-1";
  GameManager::Silver = 1'000'000;
  Family().OpenFamilyPopup();
  // The answer can be given only after the popup has asked, so the order of these two lines is
  // fixed. The check is fatal: without rows in the list the clicks that follow would have no
  // target.
  ASSERT_TRUE(t.socket.Answer("GET_FAMILY_TABLE", FamilyAnswer()));
  t.world.Advance(0.5);
}

// Goes through the list to the form in one go. The diamonds and the boots are set before the
// create popup opens. 50 diamonds cover the option's price of 10, and OnCreate(24, 10) picks that
// option the way its Buy button would.
void OpenFamilyForm(ClickTest& t) {
  OpenFamily(t);
  GameManager::Diamonds = 50;
  GameManager::bootAmountList = {100, 500};
  Family().OpenCreateTable();
  t.world.Advance(0.5);
  Family().OnCreate(24, 10);
}

// The step tells how far to go: -1 stops at the choice of language, 0 at Step0, 1 at Step1, 2 at
// the board. For 2 the language is chosen and then setupStep(1) and setupStep(2) are called in
// turn, so no step is jumped over.
void FamilyTutorialAt(ClickTest& t, int step) {
  GameManager::isFirstFamilyClick = true;
  Family().OpenFamilyPopup();
  t.world.Advance(1.5);
  if (step >= 0) FamilyTutorial::intance->SelectLanguage(0);
  for (int i = 0; i < step; ++i) FamilyTutorial::intance->setupStep(i + 1);
  // The board's bubble grows a second after it is set up.
  t.world.Advance(2);
}

// Used where a click must end in the family list: the lobby's entry, the tutorial's last Next and
// its Skip. A count of exactly 1 also shows that the tutorial had not already asked for the list
// while it was running.
std::function<void(ClickTest&)> FamilyListAsked() {
  return [](ClickTest& t) {
    EXPECT_EQ(t.socket.Count("GET_FAMILY_TABLE"), 1);
    EXPECT_TRUE(Family().popup->isOpen);
  };
}

// Filled before main, when no scene exists, so a row may hold names, literals and functions but
// nothing read from a scene. The pointer suite, the keyboard suite and the roll call all read this
// table. Scene and button together must be unique, because CaseName makes the test's name out of
// them.
const ClickCase kCases[] = {
    // ---- sign-in ----
    {"Login", "Canvas/NormalLogin/Facebook", nullptr, AsksThenSignsInWithFacebook},
    {"Login", "Canvas/NormalLogin/Google", nullptr, SignsInWith(&SocialLoginSettings::Google)},
    {"Login", "Canvas/NormalLogin/Apple", nullptr, SignsInWith(&SocialLoginSettings::Apple)},
    {"Login", "Canvas/NormalLogin/Guest", nullptr,
     [](ClickTest& t) {
       t.ExpectScene("Avatar");
       EXPECT_TRUE(GameManager::isGuestLogin());
     }},
    {"Login", "Canvas/IosLogin/Facebook", ShowIosPanel, AsksThenSignsInWithFacebook},
    {"Login", "Canvas/IosLogin/Google", ShowIosPanel, SignsInWith(&SocialLoginSettings::Google)},
    {"Login", "Canvas/IosLogin/Apple", ShowIosPanel, SignsInWith(&SocialLoginSettings::Apple)},
    {"Login", "Canvas/IosLogin/Guest", ShowIosPanel, [](ClickTest& t) { t.ExpectScene("Avatar"); }},
    {"Login", "Canvas/Links/Privacy", nullptr,
     [](ClickTest& t) { t.ExpectBrowserAt(GameManager::privacyPolicy()); }},
    {"Login", "Canvas/Links/Terms", nullptr,
     [](ClickTest& t) { t.ExpectBrowserAt(GameManager::TermsCondition()); }},

    // ---- profile editor ----
    {"Avatar", "Canvas/Picture/Avatar", [](ClickTest& t) { t.editor().profileType = 2; },
     [](ClickTest& t) {
       // The preparation put the type at 2, so a 1 here can only come from the click.
       EXPECT_EQ(t.editor().profileType, 1);
       EXPECT_TRUE(t.Shows("Canvas/Strip"));
     }},
    {"Avatar", "Canvas/Picture/Social",
     [](ClickTest& t) {
       // Stands in for a picture fetched from a social account; its content does not matter, since
       // the promise compares the texture itself. The button needs such a picture to have
       // something to show.
       t.editor().fbImage = std::make_shared<Texture>();
       t.editor().fbImage->Resize(4, 4);
     },
     [](ClickTest& t) {
       EXPECT_EQ(t.editor().profileType, 0);
       EXPECT_EQ(t.editor().profileImage2->texture, t.editor().fbImage);
     }},
    {"Avatar", "Canvas/Picture/Camera", [](ClickTest& t) { t.chosenFile = ClickTest::APicture(); },
     [](ClickTest& t) {
       // Camera and Gallery end in the same photo, so the title of the chooser is what tells the
       // two buttons apart.
       EXPECT_EQ(t.chooserTitles, std::vector<std::string>{"Select a photo"});
       OpensThePhoto(t);
     }},
    {"Avatar", "Canvas/Picture/Gallery", [](ClickTest& t) { t.chosenFile = ClickTest::APicture(); },
     [](ClickTest& t) {
       EXPECT_EQ(t.chooserTitles, std::vector<std::string>{"Select a PNG image"});
       OpensThePhoto(t);
     }},
    {"Avatar", "Canvas/Strip/Content/Avatar*", nullptr,
     [](ClickTest& t) {
       // The case clicks the last of the strip.
       GameObject* content = t.world.Find("Canvas/Strip/Content");
       // Target() takes the last member of the family that is shown, so the index to expect is the
       // number of children less one: 7 for a strip of eight. The first avatar must have lost its
       // mark, which needs a strip of at least two.
       const int last = static_cast<int>(content->childCount()) - 1;
       EXPECT_EQ(t.editor().avatarIndex, last);
       EXPECT_EQ(t.editor().profileType, 1);
       EXPECT_TRUE(content->child(last)->Find("Selected")->activeSelf());
       EXPECT_FALSE(content->child(0)->Find("Selected")->activeSelf());
     }},
    {"Avatar", "Canvas/Form/Ok",
     [](ClickTest& t) {
       // A guest's sign-up goes from Ok straight to the lobby without the invitation popup, so one
       // click is enough here. The server has to be up before it.
       t.UseDevserver();
       GameManager::comeFromLogin = true;
       GameManager::LoginType = 1;  // a guest
       t.editor().nameInput->SetText("Mira");
     },
     [](ClickTest& t) {
       t.ExpectSignedUpInTheLobby();
       EXPECT_EQ(GameManager::PlayerName.get(), "Mira");
     }},
    {"Avatar", "Canvas/Close",
     // Opened from the lobby, with the game link up.
     [](ClickTest& t) { t.socket.connected = true; },
     [](ClickTest& t) {
       t.ExpectScene("HomeScene");
       // The lobby is usable again: the editor's cover is taken down.
       t.world.Advance(1.6);
       // A cover left up would swallow the clicks on the lobby. That is why the case goes on to
       // press Settings and expects its popup: the flag shows that the cover is gone, the click
       // that nothing else lies on top.
       EXPECT_FALSE(t.gf->loadingView1->activeSelf());
       EXPECT_EQ(t.socket.Count("GET_PLAYER_INFO"), 1);
       t.ClickOn("Canvas/Top/Settings");
       t.world.Advance(0.5);
       EXPECT_TRUE(t.lobby().settingsPopup->isOpen);
     }},
    {"Avatar", "Canvas/InvitePopup/Submit", SocialPlayerAtTheInvitation,
     [](ClickTest& t) {
       EXPECT_FALSE(t.Shows("Canvas/InvitePopup"));
       EXPECT_EQ(GameManager::referCode, "NOSUCHCODE");
       t.ExpectSignedUpInTheLobby();
     }},
    {"Avatar", "Canvas/InvitePopup/Skip", SocialPlayerAtTheInvitation,
     [](ClickTest& t) {
       EXPECT_FALSE(t.Shows("Canvas/InvitePopup"));
       EXPECT_EQ(GameManager::referCode, "");
       t.ExpectSignedUpInTheLobby();
     }},
    {"Avatar", "Canvas/PathPanel/Open",
     [](ClickTest& t) {
       // The gallery on a desktop without a file chooser.
       t.editor().pathPanel->SetActive(true);
       t.editor().pathField->SetText(ClickTest::APicture());
     },
     [](ClickTest& t) {
       EXPECT_FALSE(t.Shows("Canvas/PathPanel"));
       OpensThePhoto(t);
     }},
    {"Avatar", "Canvas/PathPanel/Cancel",
     [](ClickTest& t) {
       t.editor().pathPanel->SetActive(true);
       t.editor().pathField->SetText(ClickTest::APicture());
     },
     [](ClickTest& t) {
       EXPECT_FALSE(t.Shows("Canvas/PathPanel"));
       t.world.Frames(2);
       // The path field holds a valid picture, yet the type must still be 1, the avatar. The two
       // frames before it are the time OpensThePhoto gives a photo to arrive, so one loaded by
       // mistake would show up by now.
       EXPECT_EQ(t.editor().profileType, 1);
     }},

    // ---- lobby ----
    {"HomeScene", "Canvas/Top/Profile", nullptr,
     [](ClickTest& t) {
       t.world.Advance(0.5);
       EXPECT_TRUE(t.Shows("Canvas/ProfilePopup"));
       EXPECT_EQ(t.lobby().profilePopupName->text(), GameManager::PlayerName.get());
     }},
    {"HomeScene", "Canvas/ProfilePopup/Box/Edit", OpenLobbyPopup(&HomeScene::profilePopup),
     [](ClickTest& t) {
       t.ExpectScene("Avatar");
       EXPECT_FALSE(GameManager::comeFromLogin);  // the editor, not the sign-up
     }},
    {"HomeScene", "Canvas/Top/Logout",
     [](ClickTest&) {
       // A signed-in player is set up by hand, so that the cleared login and the empty name
       // afterwards are the work of the logout and not just the state the test began in.
       GameManager::UserId = "77";
       GameManager::isLogin = true;
       GameManager::PlayerName = "Asha";
     },
     [](ClickTest& t) {
       // Whatever the server says to the logout call, it ends at sign-in.
       ASSERT_TRUE(RunUntil(t.world, [&] { return t.Scene() == "Login"; }));
       EXPECT_FALSE(GameManager::isLogin);
       EXPECT_EQ(GameManager::PlayerName.get(), "");
     }},
    {"HomeScene", "Canvas/Top/Invitation", nullptr,
     [](ClickTest& t) {
       t.world.Advance(0.5);
       EXPECT_TRUE(InviteFriendManager::intance->_popup->isOpen);
     }},
    {"HomeScene", "ShareDialog/Popup/Box/Share", OpenShareDialog,
     CopiedToClipboard("Use My Code K7Q2")},
    {"HomeScene", "ShareDialog/Popup/Box/WhatsApp", OpenShareDialog,
     [](ClickTest& t) {
       t.ExpectBrowserAt("https://api.whatsapp.com/send?text=Download%20Kalvora");
     }},
    {"HomeScene", "ShareDialog/Popup/Box/Facebook", OpenShareDialog,
     [](ClickTest& t) {
       t.ExpectBrowserAt(SocialLoginSettings::Current().Facebook.ShareURL + "?");
     }},
    {"HomeScene", "ShareDialog/Popup/Box/Mail", OpenShareDialog,
     [](ClickTest& t) {
       ASSERT_EQ(t.mailed.size(), 1u);
       // Mails are recorded apart from the opened addresses, so ExpectBrowserAt would not see this
       // one. The address is percent-encoded: each space of "Play Kalvora with me" has become %20.
       EXPECT_EQ(t.mailed[0].rfind("mailto:?subject=Play%20Kalvora%20with%20me&body=Download", 0),
                 0u)
           << t.mailed[0];
     }},
    {"HomeScene", "ShareDialog/Popup/Box/EnterCode", OpenShareDialog,
     [](ClickTest& t) {
       t.world.Advance(0.5);
       EXPECT_TRUE(t.Shows("ShareDialog/EnterCodeDialog/Box/Input"));
     }},
    {"HomeScene", "ShareDialog/EnterCodeDialog/Box/Submit", OpenEnterCode,
     [](ClickTest& t) {
       EXPECT_EQ(t.gf->lastToast, ExtentionMethods::WrapText("Please enter code to submit", 100));
     }},
    {"HomeScene", "ShareDialog/Popup/Box/Close", OpenShareDialog, ClosedAt("ShareDialog/Popup")},
    {"HomeScene", "ShareDialog/EnterCodeDialog/Box/Close", OpenEnterCode,
     ClosedAt("ShareDialog/EnterCodeDialog")},
    {"HomeScene", "Canvas/Top/Settings", nullptr,
     [](ClickTest& t) {
       t.world.Advance(0.5);
       EXPECT_TRUE(t.Shows("Canvas/SettingsPopup"));
       EXPECT_TRUE(t.lobby().settingLanguageToggles[0]->isOn());
     }},
    {"HomeScene", "Canvas/SettingsPopup/Box/Sound", OpenLobbyPopup(&HomeScene::settingsPopup),
     [](ClickTest& t) {
       t.world.Advance(0.5);
       EXPECT_TRUE(SoundSetting::intance->soundPopup->isOpen);
     }},
    {"HomeScene", "Canvas/Top/Help", nullptr,
     [](ClickTest& t) {
       t.world.Advance(0.5);
       EXPECT_TRUE(t.Shows("Canvas/HelpPopup"));
       EXPECT_EQ(t.lobby().HP_Email->text(), "");
     }},
    {"HomeScene", "Canvas/HelpPopup/Box/Send",
     [](ClickTest& t) {
       // Opening the popup comes before filling it in, because the case of the Help button shows
       // that the mail field is empty when it opens. Both fields are filled so that the report is
       // complete enough to be sent.
       OpenLobbyPopup (&HomeScene::helpPopup)(t);
       t.lobby().HP_Email->SetText("asha@example.com");
       t.lobby().HP_Description->SetText("The cards froze.");
     },
     [](ClickTest& t) {
       t.world.Advance(1);
       EXPECT_FALSE(t.lobby().helpPopup->isOpen);
       EXPECT_EQ(t.gf->lastToast,
                 ExtentionMethods::WrapText("Your issues reported successfully.", 100));
     }},
    {"HomeScene", "Canvas/HelpPopup/Box/HowToPlay", OpenLobbyPopup(&HomeScene::helpPopup),
     [](ClickTest& t) { t.ExpectScene("HowToPlay"); }},
    {"HomeScene", "Canvas/HelpPopup/Box/Privacy", OpenLobbyPopup(&HomeScene::helpPopup),
     [](ClickTest& t) { t.ExpectBrowserAt(GameManager::privacyPolicy()); }},
    {"HomeScene", "Canvas/HelpPopup/Box/Terms", OpenLobbyPopup(&HomeScene::helpPopup),
     [](ClickTest& t) { t.ExpectBrowserAt(GameManager::TermsCondition()); }},
    {"HomeScene", "Canvas/HelpPopup/Box/Version", OpenLobbyPopup(&HomeScene::helpPopup),
     [](ClickTest& t) { EXPECT_EQ(t.lobby().totalDebugCount, 9); }},
    {"HomeScene", "Canvas/RateUsPopup/Box/RateNow", OpenLobbyPopup(&HomeScene::rateUsPopup),
     [](ClickTest& t) {
       t.ExpectBrowserAt(GameManager::storeURL());
       EXPECT_TRUE(GameManager::IsRated);
     }},
    {"HomeScene", "Canvas/RateUsPopup/Box/Later", OpenLobbyPopup(&HomeScene::rateUsPopup),
     [](ClickTest& t) {
       EXPECT_FALSE(t.lobby().rateUsPopup->isOpen);
       EXPECT_EQ(GameManager::rateUsCounter.get(), 3);
     }},
    {"HomeScene", "Canvas/Menu/Content/Simple", nullptr,
     [](ClickTest& t) {
       // A fresh install: how to play first, no table yet.
       EXPECT_TRUE(t.lobby().TutorialUI->isOpen);
       EXPECT_EQ(t.socket.Count("REQUEST_TABLE"), 0);
     }},
    {"HomeScene", "Canvas/Menu/Content/Variation", nullptr,
     [](ClickTest& t) { EXPECT_TRUE(t.lobby().learnVariationPopup->isOpen); }},
    {"HomeScene", "Canvas/Menu/Content/Private", nullptr,
     [](ClickTest&) { EXPECT_TRUE(CreateTableDialoag::intance->createTablePopup->isOpen); }},
    {"HomeScene", "Canvas/Menu/Content/Custom", nullptr,
     [](ClickTest&) { EXPECT_TRUE(CreateTableDialoag::intance->createTablePopup->isOpen); }},
    {"HomeScene", "Canvas/Menu/Content/KittySimple", RichPlayer, AsksForTable(4)},
    {"HomeScene", "Canvas/Menu/Content/KittyVariation", RichPlayer, AsksForTable(5)},
    {"HomeScene", "Canvas/CreateTable/Popup/Box/Create",
     [](ClickTest& t) {
       RichPlayer(t);
       t.lobby().OnCustomGameClick();
       t.world.Advance(0.5);
     },
     AsksForTable(0)},
    {"HomeScene", "Canvas/CreateTable/Popup/Box/Close",
     [](ClickTest& t) {
       t.lobby().OnCustomGameClick();
       t.world.Advance(0.5);
     },
     [](ClickTest&) { EXPECT_FALSE(CreateTableDialoag::intance->createTablePopup->isOpen); }},
    {"HomeScene", "Canvas/TableCode/Join",
     [](ClickTest& t) { t.lobby().ETC_codeInput->SetText("314159"); },
     [](ClickTest& t) {
       // The typed code must become the current room, and the table scene must follow. Checking
       // the room first tells a code that was not taken over from a scene that did not load.
       EXPECT_EQ(GameManager::RoomId, "314159");
       t.ExpectScene("GameScene");
     }},
    {"HomeScene", "Canvas/Features/Family", [](ClickTest&) { GameManager::isFirstFamilyClick = false; },
     FamilyListAsked()},
    {"HomeScene", "FamilyPopup/ListPopup/Box/Create", OpenFamily,
     [](ClickTest& t) {
       t.world.Advance(0.5);
       EXPECT_TRUE(t.Shows("FamilyPopup/CreatePopup/Box/Options/Content/FamilyOption"));
     }},
    {"HomeScene", "FamilyPopup/ListPopup/Box/Close", OpenFamily, ClosedAt("FamilyPopup/ListPopup")},
    {"HomeScene", "FamilyPopup/ListPopup/Box/List/Content/FamilyTableItem/Play", OpenFamily,
     [](ClickTest& t) {
       EXPECT_EQ(GameManager::RoomId, "700001");
       t.ExpectScene("GameScene");
     }},
    {"HomeScene", "FamilyPopup/ListPopup/Box/List/Content/FamilyTableItem/Leaderboard", OpenFamily,
     [](ClickTest& t) {
       const auto* sent = t.socket.Last("GET_FAMILY_LEADERBOARD");
       ASSERT_NE(sent, nullptr);
       EXPECT_EQ(sent->body["RoomId"], "700001");
     }},
    {"HomeScene", "FamilyPopup/ListPopup/Box/List/Content/FamilyTableItem/Share", OpenFamily,
     CopiedToClipboard("Join with following Link : ")},
    {"HomeScene", "FamilyPopup/CreatePopup/Box/Options/Content/FamilyOption/Buy",
     [](ClickTest& t) {
       // The list comes first, since its answer brings the option to buy. The 50 diamonds are in
       // place before the create popup opens and cover the price of 10, so Buy leads on to the
       // form.
       OpenFamily(t);
       GameManager::Diamonds = 50;
       Family().OpenCreateTable();
       t.world.Advance(0.5);
     },
     [](ClickTest& t) { EXPECT_TRUE(t.Shows("FamilyPopup/CreatePopup/Box/Form/Name")); }},
    {"HomeScene", "FamilyPopup/CreatePopup/Box/Form/Create",
     [](ClickTest& t) {
       OpenFamilyForm(t);
       Family().TableName->SetText("Sharmas");
     },
     [](ClickTest& t) {
       const auto* sent = t.socket.Last("CREATE_FAMILY_TABLE");
       ASSERT_NE(sent, nullptr);
       EXPECT_EQ(sent->body["RoomName"], "Sharmas");
     }},
    {"HomeScene", "FamilyPopup/CreatePopup/Box/Close", OpenFamilyForm,
     ClosedAt("FamilyPopup/CreatePopup")},
    {"HomeScene", "FamilyPopup/BoardPopup/Box/Refresh",
     [](ClickTest& t) {
       OpenFamily(t);
       Family().Rows().at(0)->onLeaderBoard();
       // Answers the first request for the board with an empty list so that it is finished before
       // Refresh is pressed. The promise counts 2 requests in all: this one and the one of the
       // click.
       ASSERT_TRUE(t.socket.Answer("GET_FAMILY_LEADERBOARD", {{"Leaderboard", protocol::Json::array()}}));
       t.world.Advance(0.5);
     },
     [](ClickTest& t) { EXPECT_EQ(t.socket.Count("GET_FAMILY_LEADERBOARD"), 2); }},
    {"HomeScene", "FamilyPopup/BoardPopup/Box/Close",
     [](ClickTest& t) {
       OpenFamily(t);
       Family().Rows().at(0)->onLeaderBoard();
       ASSERT_TRUE(t.socket.Answer("GET_FAMILY_LEADERBOARD", {{"Leaderboard", protocol::Json::array()}}));
       t.world.Advance(0.5);
     },
     ClosedAt("FamilyPopup/BoardPopup")},
    {"HomeScene", "FamilyPopup/Tutorial/Language/English", [](ClickTest& t) { FamilyTutorialAt(t, -1); },
     [](ClickTest& t) { EXPECT_TRUE(t.Shows("FamilyPopup/Tutorial/Step0")); }},
    {"HomeScene", "FamilyPopup/Tutorial/Language/Hindi", [](ClickTest& t) { FamilyTutorialAt(t, -1); },
     [](ClickTest& t) {
       EXPECT_EQ(FamilyTutorial::intance->selectedLanguage, 1);
       EXPECT_TRUE(t.Shows("FamilyPopup/Tutorial/Step0"));
     }},
    {"HomeScene", "FamilyPopup/Tutorial/Step0/Next", [](ClickTest& t) { FamilyTutorialAt(t, 0); },
     [](ClickTest& t) { EXPECT_TRUE(t.Shows("FamilyPopup/Tutorial/Step1")); }},
    {"HomeScene", "FamilyPopup/Tutorial/Step1/Next", [](ClickTest& t) { FamilyTutorialAt(t, 1); },
     [](ClickTest& t) { EXPECT_TRUE(t.Shows("FamilyPopup/Tutorial/Board")); }},
    {"HomeScene", "FamilyPopup/Tutorial/Board/Next", [](ClickTest& t) { FamilyTutorialAt(t, 2); },
     FamilyListAsked()},
    {"HomeScene", "FamilyPopup/Tutorial/Skip", [](ClickTest& t) { FamilyTutorialAt(t, 0); },
     FamilyListAsked()},
    {"HomeScene", "Canvas/Features/Invite", nullptr,
     [](ClickTest& t) {
       t.world.Advance(0.5);
       EXPECT_TRUE(t.Shows("ShareDialog/Popup/Box/Code"));
     }},
    {"HomeScene", "Canvas/Features/Leaderboard", nullptr,
     [](ClickTest& t) {
       t.world.Advance(0.5);
       EXPECT_TRUE(t.Shows("Canvas/Leaderboard/Popup"));
       EXPECT_EQ(LeaderboardManger::intance->loads, 1);
     }},
    {"HomeScene", "Canvas/Features/News", nullptr,
     [](ClickTest& t) {
       t.world.Advance(0.5);
       EXPECT_TRUE(t.Shows("Canvas/News/Popup"));
     }},
    {"HomeScene", "Canvas/Features/Exchange", [](ClickTest&) { GameManager::Diamonds = 3; },
     [](ClickTest& t) {
       t.world.Advance(0.5);
       EXPECT_TRUE(t.Shows("Canvas/CurrencyExchange/ConvertPopup"));
       EXPECT_EQ(t.Label("Canvas/CurrencyExchange/ConvertPopup/Box/Diamonds"), "1");
     }},
    {"HomeScene", "Notices/UpdateDialog/Box/Update", ForcedUpdate,
     [](ClickTest& t) {
       t.ExpectBrowserAt("http://127.0.0.1/store");
       // The dialog of a compulsory update stays up after the store has been opened, in contrast
       // to the news dialog, which closes when its picture is followed.
       EXPECT_TRUE(t.Shows("Notices/UpdateDialog"));
     }},
    {"HomeScene", "Notices/UpdateDialog/Box/Close",
     [](ClickTest&) {
       auto& update = *QV::UpdateGameManager::intance;
       update.ShowUpdateAvaliblePopup();
     },
     [](ClickTest& t) { EXPECT_FALSE(t.Shows("Notices/UpdateDialog")); }},
    {"HomeScene", "Notices/NewsDialog/Box/Open", NewsPicture,
     [](ClickTest& t) {
       t.ExpectBrowserAt("http://127.0.0.1/news/tonight");
       EXPECT_FALSE(t.Shows("Notices/NewsDialog"));
     }},
    {"HomeScene", "Notices/NewsDialog/Box/Close", NewsPicture,
     [](ClickTest& t) {
       EXPECT_FALSE(t.Shows("Notices/NewsDialog"));
       EXPECT_TRUE(t.opened.empty());
     }},
    {"HomeScene", "Canvas/News/Popup/Box/Close", OpenNews,
     [](ClickTest& t) {
       t.world.Advance(0.5);
       EXPECT_FALSE(t.Shows("Canvas/News/Popup"));
     }},
    {"HomeScene", "Canvas/News/Offer/Box/Close",
     [](ClickTest& t) {
       NewsPopup::intance->offerPopup->Open(true);
       t.world.Advance(0.5);
     },
     [](ClickTest& t) {
       t.world.Advance(0.5);
       EXPECT_FALSE(t.Shows("Canvas/News/Offer"));
     }},
    {"HomeScene", "Canvas/Leaderboard/Popup/Box/Friends", OpenLeaderboard,
     [](ClickTest& t) {
       EXPECT_TRUE(t.Shows("Canvas/Leaderboard/Popup/Box/FriendList"));
       EXPECT_FALSE(t.Shows("Canvas/Leaderboard/Popup/Box/WorldList"));
     }},
    {"HomeScene", "Canvas/Leaderboard/Popup/Box/World",
     [](ClickTest& t) {
       OpenLeaderboard(t);
       t.ClickOn("Canvas/Leaderboard/Popup/Box/Friends");
     },
     [](ClickTest& t) {
       EXPECT_TRUE(t.Shows("Canvas/Leaderboard/Popup/Box/WorldList"));
       EXPECT_FALSE(t.Shows("Canvas/Leaderboard/Popup/Box/FriendList"));
     }},
    {"HomeScene", "Canvas/Leaderboard/Popup/Box/FriendList/Invite/InviteFb",
     [](ClickTest& t) {
       // The invitation is part of the friends' list for a player signed in with Facebook, so the
       // flag is set before the leaderboard opens and the list is turned to friends before the
       // button is shown.
       GameManager::isFBLogin = true;
       OpenLeaderboard(t);
       t.ClickOn("Canvas/Leaderboard/Popup/Box/Friends");
       // No friends who play: the invitation to bring some.
       t.Show("Canvas/Leaderboard/Popup/Box/FriendList/Invite");
       t.Show("Canvas/Leaderboard/Popup/Box/FriendList/Invite/InviteFb");
     },
     [](ClickTest& t) {
       t.ExpectBrowserAt(SocialLoginSettings::Current().Facebook.ShareURL + "?");
     }},
    {"HomeScene", "Canvas/Leaderboard/Popup/Box/Close", OpenLeaderboard,
     [](ClickTest& t) {
       t.world.Advance(0.5);
       EXPECT_FALSE(t.Shows("Canvas/Leaderboard/Popup"));
     }},
    {"HomeScene", "Canvas/CurrencyExchange/ConvertPopup/Box/Picker/Plus", OpenExchange,
     [](ClickTest& t) {
       EXPECT_EQ(t.Label("Canvas/CurrencyExchange/ConvertPopup/Box/Diamonds"), "2");
       // The chips are derived from the current price, not written as a number: two diamonds at
       // DiamondPrice each, formatted in the same way as the label. A change of the price does not
       // break the case.
       EXPECT_EQ(t.Label("Canvas/CurrencyExchange/ConvertPopup/Box/Chips"),
                 ExtentionMethods::FormatAmount(2 * GameManager::DiamondPrice));
     }},
    {"HomeScene", "Canvas/CurrencyExchange/ConvertPopup/Box/Picker/Minus",
     [](ClickTest& t) {
       OpenExchange(t);
       t.ClickOn("Canvas/CurrencyExchange/ConvertPopup/Box/Picker/Plus");
     },
     [](ClickTest& t) {
       EXPECT_EQ(t.Label("Canvas/CurrencyExchange/ConvertPopup/Box/Diamonds"), "1");
     }},
    {"HomeScene", "Canvas/CurrencyExchange/ConvertPopup/Box/Convert", OpenExchange,
     [](ClickTest& t) {
       const auto* sent = t.socket.Last("CONVERT_DIAMOND_TO_CHIPS");
       ASSERT_NE(sent, nullptr);
       EXPECT_EQ(sent->body["Diamonds"], 1);
       EXPECT_EQ(sent->body["Silver"], GameManager::DiamondPrice);
     }},
    {"HomeScene", "Canvas/CurrencyExchange/ConvertPopup/Box/Coupon", OpenExchange,
     [](ClickTest& t) {
       t.world.Advance(0.5);
       EXPECT_TRUE(t.Shows("Canvas/CurrencyExchange/CouponPopup"));
       EXPECT_FALSE(t.Shows("Canvas/CurrencyExchange/ConvertPopup"));
     }},
    {"HomeScene", "Canvas/CurrencyExchange/ConvertPopup/Box/Close", OpenExchange,
     [](ClickTest& t) {
       t.world.Advance(0.5);
       EXPECT_FALSE(t.Shows("Canvas/CurrencyExchange/ConvertPopup"));
     }},
    {"HomeScene", "Canvas/CurrencyExchange/CouponPopup/Box/Redeem",
     [](ClickTest& t) {
       OpenCoupon(t);
       // The blanks around the code are deliberate: the message must carry "WELCOME" without them.
       CurrencyExchangeManager::intance->RC_code->SetText(" WELCOME ");
     },
     [](ClickTest& t) {
       const auto* sent = t.socket.Last("REDEEM_CODE");
       ASSERT_NE(sent, nullptr);
       EXPECT_EQ(sent->body["Code"], "WELCOME");
     }},
    {"HomeScene", "Canvas/CurrencyExchange/CouponPopup/Box/Close", OpenCoupon,
     [](ClickTest& t) {
       t.world.Advance(0.5);
       EXPECT_FALSE(t.Shows("Canvas/CurrencyExchange/CouponPopup"));
     }},
    {"HomeScene", "Canvas/Features/Spin", nullptr,
     [](ClickTest& t) {
       t.world.Advance(0.5);
       EXPECT_TRUE(SpinWheel::intance->spinWheelPopup->isOpen);
       EXPECT_FALSE(t.lobby().featurePopup->isOpen);
     }},
    {"HomeScene", "Canvas/Features/FreeChips", nullptr,
     [](ClickTest& t) {
       t.world.Advance(0.5);
       EXPECT_TRUE(RewardsAds::intance->popup->isOpen);
       EXPECT_FALSE(t.lobby().featurePopup->isOpen);
     }},
    {"HomeScene", "Canvas/SpinWheel/Popup/Box/Free", OpenWheel(1, 10),
     [](ClickTest& t) {
       // Checked right after the click, with no time passed, so the wheel must still be turning.
       // The message carries the slot set in advance, 3, and type 0 for a free spin. The one spin
       // has been used: 1 - 1 = 0.
       ASSERT_NE(t.socket.Last("GET_SPIN_REWARD"), nullptr);
       EXPECT_EQ(t.socket.Last("GET_SPIN_REWARD")->body["SpinResult"], 3);
       EXPECT_EQ(t.socket.Last("GET_SPIN_REWARD")->body["Type"], 0);
       EXPECT_EQ(GameManager::SpinCount, 0);
       EXPECT_TRUE(SpinWheel::intance->isSpinning);
     }},
    {"HomeScene", "Canvas/SpinWheel/Popup/Box/Paid", OpenWheel(0, 10),
     [](ClickTest& t) {
       ASSERT_NE(t.socket.Last("GET_SPIN_REWARD"), nullptr);
       EXPECT_EQ(t.socket.Last("GET_SPIN_REWARD")->body["Type"], 1);
       // The paid spin takes its price at once: 10 diamonds less 3 leave 7. Type 1 in the message
       // tells it from a free spin.
       EXPECT_EQ(GameManager::Diamonds.get(), 7);
       EXPECT_TRUE(SpinWheel::intance->isSpinning);
     }},
    {"HomeScene", "Canvas/SpinWheel/Popup/Box/Back", OpenWheel(1, 10),
     [](ClickTest& t) {
       t.world.Advance(0.5);
       EXPECT_FALSE(SpinWheel::intance->spinWheelPopup->isOpen);
     }},
    {"HomeScene", "Canvas/RewardsAds/Popup/Box/Row/Slot*", OpenRewards(4),
     [](ClickTest& t) {
       EXPECT_NE(t.world.Find<HouseAdOverlay>(), nullptr) << "the video shows";
       EXPECT_EQ(RewardsAds::intance->rewardType, RewardsAds::RewardSlot);
     }},
    {"HomeScene", "Canvas/RewardsAds/Popup/Box/Close", OpenRewards(0),
     [](ClickTest& t) {
       t.world.Advance(0.5);
       EXPECT_FALSE(RewardsAds::intance->popup->isOpen);
     }},
    {"HomeScene", "HouseAdOverlay/Top/Close",
     [](ClickTest& t) {
       OpenRewards(0)(t);
       // Starts the video directly and lets it run for one second, so that Close is pressed long
       // before its end. The overlay must exist by then, or the click would have no target.
       RewardsAds::intance->ShowRewardedVideo(0);
       t.world.Advance(1);
       ASSERT_NE(t.world.Find<HouseAdOverlay>(), nullptr);
     },
     [](ClickTest& t) {
       t.world.Frames(1);
       // One frame is given for the overlay to be taken away. That no reward was asked for is the
       // real point of the case: the video was not watched to its end.
       EXPECT_EQ(t.world.Find<HouseAdOverlay>(), nullptr);
       EXPECT_EQ(RewardsAds::intance->rewardsAsked, 0) << "closed early: no pay";
     }},
    {"HomeScene", "Canvas/HowToPlayPopup/Step0/Next", TutorialAt(0), TutorialShows(1)},
    {"HomeScene", "Canvas/HowToPlayPopup/Step1/Next", TutorialAt(1), TutorialShows(2)},
    {"HomeScene", "Canvas/HowToPlayPopup/Step2/Finish", TutorialAt(2),
     [](ClickTest& t) {
       t.world.Advance(1);
       EXPECT_FALSE(t.lobby().TutorialUI->isOpen);
     }},
    {"HomeScene", "Canvas/LearnVariationPopup/Box/Joker",
     OpenLobbyPopup(&HomeScene::learnVariationPopup), ExplainsVariation(0)},
    {"HomeScene", "Canvas/LearnVariationPopup/Box/AK47",
     OpenLobbyPopup(&HomeScene::learnVariationPopup), ExplainsVariation(1)},
    {"HomeScene", "Canvas/LearnVariationPopup/Box/Muflis",
     OpenLobbyPopup(&HomeScene::learnVariationPopup), ExplainsVariation(2)},
    {"HomeScene", "Canvas/LearnVariationPopup/Box/BestofFour",
     OpenLobbyPopup(&HomeScene::learnVariationPopup), ExplainsVariation(3)},
    {"HomeScene", "Canvas/LearnVariationPopup/Box/Close",
     OpenLobbyPopup(&HomeScene::learnVariationPopup), Closed(&HomeScene::learnVariationPopup)},
    {"HomeScene", "Canvas/ProfilePopup/Box/Close", OpenLobbyPopup(&HomeScene::profilePopup),
     Closed(&HomeScene::profilePopup)},
    {"HomeScene", "Canvas/HelpPopup/Box/Close", OpenLobbyPopup(&HomeScene::helpPopup),
     Closed(&HomeScene::helpPopup)},
    {"HomeScene", "Canvas/FeaturePopup/Box/Close", OpenLobbyPopup(&HomeScene::featurePopup),
     Closed(&HomeScene::featurePopup)},
    {"HomeScene", "Canvas/SettingsPopup/Box/Close", OpenLobbyPopup(&HomeScene::settingsPopup),
     Closed(&HomeScene::settingsPopup)},

    // ---- the rules pages ----
    {"HowToPlay", "Canvas/Box/Next", nullptr,
     [](ClickTest& t) {
       EXPECT_TRUE(t.Shows("Canvas/Box/Page1"));
       EXPECT_FALSE(t.Shows("Canvas/Box/Page0"));
     }},
    {"HowToPlay", "Canvas/Box/Previous", [](ClickTest& t) { t.ClickOn("Canvas/Box/Next"); },
     [](ClickTest& t) {
       EXPECT_TRUE(t.Shows("Canvas/Box/Page0"));
       EXPECT_FALSE(t.Shows("Canvas/Box/Previous"));
     }},
    {"HowToPlay", "Canvas/Back", nullptr, [](ClickTest& t) { t.ExpectScene("HomeScene"); }},

    // ---- table ----
    {"GameScene", "FamilyTableBoard/BoardButton",
     [](ClickTest&) { FamilyLeaderboard::intance->openBtn->gameObject()->SetActive(true); },
     [](ClickTest& t) {
       t.world.Advance(0.5);
       EXPECT_TRUE(FamilyLeaderboard::intance->popup->isOpen);
       EXPECT_EQ(t.socket.Count("GET_FAMILY_LEADERBOARD"), 1);
     }},
    {"GameScene", "FamilyTableBoard/BoardPopup/Box/Refresh",
     [](ClickTest& t) {
       FamilyLeaderboard::intance->ShowLeaderboardGameScne();
       // Opening the board sends the first request, and answering it lets the popup settle.
       // Refresh then has to bring the count to 2.
       ASSERT_TRUE(t.socket.Answer("GET_FAMILY_LEADERBOARD", {{"Leaderboard", protocol::Json::array()}}));
       t.world.Advance(0.5);
     },
     [](ClickTest& t) { EXPECT_EQ(t.socket.Count("GET_FAMILY_LEADERBOARD"), 2); }},
    {"GameScene", "FamilyTableBoard/BoardPopup/Box/Close",
     [](ClickTest& t) {
       FamilyLeaderboard::intance->ShowLeaderboardGameScne();
       ASSERT_TRUE(t.socket.Answer("GET_FAMILY_LEADERBOARD", {{"Leaderboard", protocol::Json::array()}}));
       t.world.Advance(0.5);
     },
     ClosedAt("FamilyTableBoard/BoardPopup")},
    {"GameScene", "Canvas/Seat0/Invite", [](ClickTest& t) { t.Show("Canvas/Seat0/Invite"); },
     InvitesToTheTable},
    {"GameScene", "Canvas/Seat1/Invite", [](ClickTest& t) { t.Show("Canvas/Seat1/Invite"); },
     InvitesToTheTable},
    {"GameScene", "Canvas/Seat3/Invite", [](ClickTest& t) { t.Show("Canvas/Seat3/Invite"); },
     InvitesToTheTable},
    {"GameScene", "Canvas/Seat4/Invite", [](ClickTest& t) { t.Show("Canvas/Seat4/Invite"); },
     InvitesToTheTable},
    {"GameScene", "InviteFriendPopup/InviteButton", nullptr,
     [](ClickTest& t) {
       t.world.Advance(0.5);
       EXPECT_TRUE(t.Shows("InviteFriendPopup/Popup/Box/TableCode"));
       EXPECT_EQ(TableInvite().tableCodeText->text(), "Table Code : " + GameManager::RoomId);
     }},
    {"GameScene", "InviteFriendPopup/Popup/Box/Invite",
     [](ClickTest& t) {
       OpenTableInvite(t);
       // The friends' answer is built by hand and passed to the popup, as if the server had sent
       // it. The friend must also be ticked, because the invitation names the ticked ones: "77" is
       // the id the message has to carry.
       protocol::OnlineFriendsAnswer a;
       a.StatusCode = 200;
       protocol::OnlineFriend meera;
       meera.UserId = "77";
       meera.Name = "Meera";
       meera.Status = 1;
       a.friends.push_back(meera);
       TableInvite().OnFriends(a);
       TableInvite().items.at(0)->isInvite->SetIsOn(true);
     },
     [](ClickTest& t) {
       const auto* sent = t.socket.Last("INVITE_FRIEND_ON_TABLE");
       ASSERT_NE(sent, nullptr);
       EXPECT_EQ(sent->body["FriendIdList"], "77");
     }},
    {"GameScene", "InviteFriendPopup/Popup/Box/Share", OpenTableInvite,
     CopiedToClipboard("Join with following Link : ")},
    {"GameScene", "InviteFriendPopup/Popup/Box/WhatsApp", OpenTableInvite,
     [](ClickTest& t) { t.ExpectBrowserAt("https://api.whatsapp.com/send?text=Hey%21"); }},
    {"GameScene", "InviteFriendPopup/Popup/Box/Facebook", OpenTableInvite,
     [](ClickTest& t) {
       t.ExpectBrowserAt(SocialLoginSettings::Current().Facebook.ShareURL + "?");
     }},
    {"GameScene", "InviteFriendPopup/Popup/Box/Mail", OpenTableInvite,
     [](ClickTest& t) { ASSERT_EQ(t.mailed.size(), 1u); }},
    {"GameScene", "InviteFriendPopup/Popup/Box/Close", OpenTableInvite,
     ClosedAt("InviteFriendPopup/Popup")},
    {"GameScene", "Canvas/BackBtn", nullptr,
     [](ClickTest& t) {
       t.world.Advance(0.5);
       EXPECT_TRUE(t.Shows("Canvas/BackMenu/Box"));
     }},
    {"GameScene", "Canvas/BackMenu/Box/Lobby", OpenTableMenu,
     [](ClickTest& t) {
       EXPECT_EQ(t.socket.Count("LEAVE_TABLE"), 1);
       t.world.Advance(1);
       t.ExpectScene("HomeScene");
     }},
    {"GameScene", "Canvas/BackMenu/Box/Switch", OpenTableMenu,
     [](ClickTest& t) {
       // Switch leaves the table just as Lobby does, with one LEAVE_TABLE, but stays in the scene
       // and merely closes the menu. Close shuts the menu as well and must send no such message.
       EXPECT_EQ(t.socket.Count("LEAVE_TABLE"), 1);
       t.world.Advance(0.5);
       EXPECT_FALSE(t.Shows("Canvas/BackMenu"));
     }},
    {"GameScene", "Canvas/BackMenu/Box/Close", OpenTableMenu,
     [](ClickTest& t) {
       t.world.Advance(0.5);
       EXPECT_FALSE(t.Shows("Canvas/BackMenu"));
       EXPECT_EQ(t.socket.Count("LEAVE_TABLE"), 0);
     }},

    {"GameScene", "Canvas/Seat2/ActionPanel/Pack", [](ClickTest& t) { MyTurn(t); },
     [](ClickTest& t) {
       EXPECT_EQ(SentStatus(t)["Status"], PlayerStatus::Packed);
       EXPECT_TRUE(GameScene::intance->players[2]->isPacked);
     }},
    {"GameScene", "Canvas/Seat2/ActionPanel/See", [](ClickTest& t) { MyTurn(t); },
     [](ClickTest& t) {
       EXPECT_EQ(SentStatus(t)["Status"], PlayerStatus::CardSeen);
       EXPECT_TRUE(GameScene::intance->players[2]->isCardSeen);
     }},
    {"GameScene", "Canvas/Seat2/ActionPanel/Chaal", [](ClickTest& t) { MyTurn(t); },
     [](ClickTest& t) {
       EXPECT_EQ(SentStatus(t)["Status"], PlayerStatus::Blind);
       EXPECT_EQ(SentStatus(t)["LastAmount"], 50);  // half of a chaal of 100
     }},
    {"GameScene", "Canvas/Seat2/ActionPanel/Plus", [](ClickTest& t) { MyTurn(t); },
     [](ClickTest&) {
       auto* me = dynamic_cast<MyPlayerController*>(GameScene::intance->players[2]);
       EXPECT_TRUE(me->isRaised);
       EXPECT_EQ(me->chaalAmountLbl->text(), "100");
     }},
    {"GameScene", "Canvas/Seat2/ActionPanel/Minus", [](ClickTest& t) { MyTurn(t)->OnPlusBtn(); },
     [](ClickTest&) {
       auto* me = dynamic_cast<MyPlayerController*>(GameScene::intance->players[2]);
       EXPECT_FALSE(me->isRaised);
       EXPECT_EQ(me->chaalAmountLbl->text(), "50");
     }},
    {"GameScene", "Canvas/Seat2/ActionPanel/Show",
     [](ClickTest& t) {
       MyTurn(t);
       // Show is for the last two players. With seat 3 packed, seats 1 and 2 remain, and UpdateBtn
       // works out the buttons again, since the panel was laid out while three were playing.
       GameScene::intance->players[3]->isPacked = true;  // two left
       GameScene::intance->players[2]->UpdateBtn();
     },
     [](ClickTest& t) { EXPECT_EQ(SentStatus(t)["Status"], PlayerStatus::Show); }},
    {"GameScene", "Canvas/Seat2/ActionPanel/SideShow",
     [](ClickTest& t) {
       // A side show is for a player who has seen the cards, and MyTurn leaves seat 2 blind, so
       // See comes first. From then on the amount is the full 100 and no longer the blind 50, and
       // the promise checks that.
       MyTurn(t)->OnSeeBtn();
       t.world.Advance(0.3);
     },
     [](ClickTest& t) {
       EXPECT_EQ(SentStatus(t)["Status"], PlayerStatus::SideShow);
       EXPECT_EQ(SentStatus(t)["LastAmount"], 100);
     }},
    {"GameScene", "Canvas/SideShow/Box/Accept",
     [](ClickTest& t) {
       MyTurn(t);
       GameScene::intance->ShowSideShowPopup(GameScene::intance->players[3]);
       t.world.Advance(0.5);
     },
     [](ClickTest& t) {
       // Accept answers with status 8 and Decline with 9. The id sent along must be that of seat
       // 3, the player the popup was opened for.
       EXPECT_EQ(t.socket.Last("SIDESHOW_RESPONSE")->body["Status"], 8);
       EXPECT_EQ(t.socket.Last("SIDESHOW_RESPONSE")->body["SideShowUserId"], "u3");
     }},
    {"GameScene", "Canvas/SideShow/Box/Decline",
     [](ClickTest& t) {
       MyTurn(t);
       GameScene::intance->ShowSideShowPopup(GameScene::intance->players[3]);
       t.world.Advance(0.5);
     },
     [](ClickTest& t) { EXPECT_EQ(t.socket.Last("SIDESHOW_RESPONSE")->body["Status"], 9); }},

    {"GameScene", "Canvas/VariationSelect/Box/List/Content/V*",
     [](ClickTest& t) {
       VariationPopupManager::intance->ShowTimerPopup();
       t.world.Advance(0.5);
     },
     [](ClickTest& t) {
       EXPECT_EQ(t.socket.Count("SELECT_TABLE_VARIATION"), 1);
       EXPECT_FALSE(VariationPopupManager::intance->variationSelectionPopup->isOpen);
     }},

    // ---- table side: profiles, gifts, chat, dealer ----
    {"GameScene", "Canvas/Seat0/PlayerUI/Avatar/Picture", SeatFive, ShowsProfileOf(0)},
    {"GameScene", "Canvas/Seat1/PlayerUI/Avatar/Picture", SeatFive, ShowsProfileOf(1)},
    {"GameScene", "Canvas/Seat2/PlayerUI/Avatar/Picture", SeatFive, ShowsProfileOf(2)},
    {"GameScene", "Canvas/Seat3/PlayerUI/Avatar/Picture", SeatFive, ShowsProfileOf(3)},
    {"GameScene", "Canvas/Seat4/PlayerUI/Avatar/Picture", SeatFive, ShowsProfileOf(4)},
    {"GameScene", "Canvas/Seat0/PlayerUI/Gift", SeatFive, OpensGiftsFor(0)},
    {"GameScene", "Canvas/Seat1/PlayerUI/Gift", SeatFive, OpensGiftsFor(1)},
    {"GameScene", "Canvas/Seat2/PlayerUI/Gift", SeatFive, OpensGiftsFor(2)},
    {"GameScene", "Canvas/Seat3/PlayerUI/Gift", SeatFive, OpensGiftsFor(3)},
    {"GameScene", "Canvas/Seat4/PlayerUI/Gift", SeatFive, OpensGiftsFor(4)},
    {"GameScene", "Canvas/Profile/Invite", SeatFive,
     [](ClickTest& t) {
       const auto* sent = t.socket.Last("INVITE_BOT");
       ASSERT_NE(sent, nullptr);
       EXPECT_EQ(sent->body["BootAmount"], 100);
       EXPECT_EQ(sent->body["RoomId"], "room-1");
     }},
    {"GameScene", "Canvas/Profile/Popup/Box/Close", ProfileOfSeatThree(false),
     PopupClosed([] { return ProfilePopup::intance->profilePopup; })},
    {"GameScene", "Canvas/Profile/Popup/Box/Detail/Message", ProfileOfSeatThree(false),
     [](ClickTest& t) {
       EXPECT_TRUE(t.Shows("Canvas/Profile/Popup/Box/MessagePage"));
       EXPECT_FALSE(t.Shows("Canvas/Profile/Popup/Box/Detail"));
       EXPECT_EQ(ProfilePopup::intance->PP_sendLabel->text(), "Send");
     }},
    {"GameScene", "Canvas/Profile/Popup/Box/Detail/Report", ProfileOfSeatThree(false),
     [](ClickTest& t) {
       EXPECT_TRUE(t.Shows("Canvas/Profile/Popup/Box/MessagePage"));
       EXPECT_EQ(ProfilePopup::intance->PP_sendLabel->text(), "Report");
     }},
    {"GameScene", "Canvas/Profile/Popup/Box/MessagePage/Send",
     [](ClickTest& t) {
       ProfileOfSeatThree(true)(t);
       ProfilePopup::intance->PP_privateMessageInput->SetText("see you later");
     },
     [](ClickTest& t) {
       const auto* sent = t.socket.Last("SEND_PRIVATE_CHAT_MESSAGE");
       ASSERT_NE(sent, nullptr);
       EXPECT_EQ(sent->body["PrivateUserId"], "u3");
       EXPECT_EQ(sent->body["PrivateSocketId"], "sock-u3");
       EXPECT_EQ(sent->body["Message"], "see you later");
       t.world.Advance(0.5);
       EXPECT_FALSE(ProfilePopup::intance->profilePopup->isOpen);
     }},
    {"GameScene", "Canvas/Chat/ChatButton", nullptr,
     [](ClickTest& t) {
       t.world.Advance(0.5);
       EXPECT_TRUE(ChatManager::intance->chatPopup->isOpen);
     }},
    {"GameScene", "Canvas/Chat/Popup/Box/Close", OpenChat,
     PopupClosed([] { return ChatManager::intance->chatPopup; })},
    {"GameScene", "Canvas/Chat/Popup/Box/Send",
     [](ClickTest& t) {
       // The seats are filled before the chat opens, so the message has a sender at the table. The
       // text is set last, when the input is on the screen.
       SeatFive(t);
       OpenChat(t);
       ChatManager::intance->msgInput->SetText("good luck all");
     },
     [](ClickTest& t) {
       const auto* sent = t.socket.Last("SEND_CHAT_MESSAGE");
       ASSERT_NE(sent, nullptr);
       EXPECT_EQ(sent->body["Message"], "good luck all");
       EXPECT_EQ(sent->body["MessageType"], "TEXT");
     }},
    {"GameScene", "Canvas/Chat/Popup/Box/Quick/Content/QuickMessage*", OpenChat,
     [](ClickTest&) { EXPECT_FALSE(ChatManager::intance->msgInput->text().empty()); }},
    {"GameScene", "Canvas/Chat/Popup/Box/Add",
     [](ClickTest& t) {
       OpenChat(t);
       ChatManager::intance->pdmInput->SetText("Nice hand!");
     },
     [](ClickTest&) {
       EXPECT_EQ(ChatManager::intance->userPdms.pdmList, std::vector<std::string>{"Nice hand!"});
     }},
    {"GameScene", "Canvas/Chat/Popup/Box/Voice/Content/VoiceQuickMessage*",
     [](ClickTest& t) {
       SeatFive(t);
       OpenChat(t);
     },
     [](ClickTest& t) {
       const auto* sent = t.socket.Last("SEND_CHAT_MESSAGE");
       ASSERT_NE(sent, nullptr);
       EXPECT_EQ(sent->body["MessageType"], "V_TEXT");
     }},
    {"GameScene", "Canvas/Gifts/Popup/Box/Close",
     [](ClickTest& t) {
       SeatFive(t);
       GiftManager::intance->OpenGiftPopup("u3", 3);
       t.world.Advance(0.5);
     },
     PopupClosed([] { return GiftManager::intance->giftPopup; })},
    {"GameScene", "Canvas/Gifts/Popup/Box/Scroll/Content/*",
     [](ClickTest& t) {
       SeatFive(t);
       GiftManager::intance->OpenGiftPopup("u3", 3);
       t.world.Advance(0.5);
     },
     [](ClickTest& t) {
       const auto* sent = t.socket.Last("SEND_GIFT");
       ASSERT_NE(sent, nullptr);
       // The popup opens for everyone seated, the local player left out.
       EXPECT_EQ(sent->body["ReceiversSitIndex"], protocol::Json::array({0, 1, 3, 4}));
     }},
    {"GameScene", "Canvas/DealerService/Tap", SeatFive,
     [](ClickTest& t) {
       t.world.Advance(0.5);
       EXPECT_TRUE(DealerManager::intance->dealerInfoPopup->isOpen);
       EXPECT_TRUE(t.Shows("Canvas/DealerService/Info/Box/TipContainer"));
     }},
    {"GameScene", "Canvas/DealerService/Heart", SeatFive,
     [](ClickTest& t) {
       const auto* sent = t.socket.Last("CHANGE_PLAYER_STATUS");
       ASSERT_NE(sent, nullptr);
       EXPECT_EQ(sent->body["Status"], PlayerStatus::DealerTip);
       EXPECT_EQ(sent->body["LastAmount"], 50);
     }},
    {"GameScene", "Canvas/DealerService/Info/Box/Close", OpenDealerInfo,
     PopupClosed([] { return DealerManager::intance->dealerInfoPopup; })},
    {"GameScene", "Canvas/DealerService/Info/Box/TipContainer/Amount/Plus", OpenDealerInfo,
     [](ClickTest&) { EXPECT_EQ(DealerManager::intance->tipNavigator->Value(), 100); }},
    {"GameScene", "Canvas/DealerService/Info/Box/TipContainer/Amount/Minus",
     [](ClickTest& t) {
       OpenDealerInfo(t);
       // Minus halves the tip, as Plus doubles it: 400 becomes 200 here, and Plus takes the
       // opening 50 to 100. Starting from 400 keeps the step clear of the lowest value.
       DealerManager::intance->tipNavigator->SetValue(400);
     },
     [](ClickTest&) { EXPECT_EQ(DealerManager::intance->tipNavigator->Value(), 200); }},
    {"GameScene", "Canvas/DealerService/Info/Box/TipContainer/Tip", OpenDealerInfo,
     [](ClickTest& t) {
       const auto* sent = t.socket.Last("CHANGE_PLAYER_STATUS");
       ASSERT_NE(sent, nullptr);
       EXPECT_EQ(sent->body["Status"], PlayerStatus::DealerTip);
       EXPECT_EQ(GameScene::intance->players[2]->playerChips, 100000 - 50);
     }},
    {"GameScene", "Canvas/DealerService/Info/Box/Change", OpenDealerInfo,
     [](ClickTest& t) {
       t.world.Advance(0.5);
       EXPECT_TRUE(DealerManager::intance->dealerChangePopup->isOpen);
       EXPECT_FALSE(DealerManager::intance->dealerInfoPopup->isOpen);
     }},
    {"GameScene", "Canvas/DealerService/Change/Box/Close",
     [](ClickTest& t) {
       DealerManager::intance->dealerChangePopup->Open();
       t.world.Advance(0.5);
     },
     PopupClosed([] { return DealerManager::intance->dealerChangePopup; })},
    {"GameScene", "Canvas/DealerService/Change/Box/List/DealerItem*",
     [](ClickTest& t) {
       SeatFive(t);
       DealerManager::intance->SetupDealerChangePopup();
       DealerManager::intance->dealerChangePopup->Open();
       t.world.Advance(0.5);
     },
     [](ClickTest& t) {
       const auto* sent = t.socket.Last("CHANGE_TABLE_DEALER");
       ASSERT_NE(sent, nullptr);
       // Target() picks the last dealer shown, and the ids count from 0, so the third of three is
       // 2.
       EXPECT_EQ(sent->body["DealerId"], 2);  // the last of three
     }},

    // ---- practice bench ----
    {"Practice", "Canvas/SweepBtn", nullptr,
     [](ClickTest& t) {
       EXPECT_TRUE(t.Shows("Canvas/DemoPanel"));
       EXPECT_FALSE(t.demo().lbl->text().empty());
     }},
    {"Practice", "Canvas/SpecialBtn", nullptr,
     [](ClickTest& t) {
       EXPECT_TRUE(t.Shows("Canvas/DemoPanel"));
       EXPECT_FALSE(t.demo().lbl->text().empty());
     }},
    {"Practice", "Canvas/DealBtn", nullptr,
     [](ClickTest& t) {
       EXPECT_FALSE(t.Shows("Canvas/DealBtn"));
       t.world.Advance(kDealSeconds + 0.1);
       // Three cards at each seat account for the 15 cards in kDealSeconds. The check comes after
       // the whole deal; earlier some seats would still be short.
       for (auto* seat : t.bench().players) EXPECT_EQ(seat->cards.size(), 3u);
       EXPECT_TRUE(t.Shows("Canvas/ResultBtn"));
     }},
    {"Practice", "Canvas/ResultBtn", Deal,
     [](ClickTest& t) {
       t.world.Advance(1);
       EXPECT_FALSE(t.bench().messageLbl->text().empty());
       EXPECT_TRUE(t.Shows("Canvas/ResetBtn"));
     }},
    {"Practice", "Canvas/ResetBtn",
     [](ClickTest& t) {
       Deal(t);
       t.ClickOn("Canvas/ResultBtn");
       t.world.Advance(1);
     },
     [](ClickTest& t) {
       t.world.Advance(1);
       for (auto* seat : t.bench().players) EXPECT_TRUE(seat->cards.empty());
       EXPECT_TRUE(t.Shows("Canvas/DealBtn"));
     }},
    {"Practice", "Canvas/DemoPanel/CloseBtn", [](ClickTest& t) { t.ClickOn("Canvas/SweepBtn"); },
     [](ClickTest& t) { EXPECT_FALSE(t.Shows("Canvas/DemoPanel")); }},
};

// Carries out one row of the table. How the button is pressed is left to the test, so the pointer
// and the keyboard suites share the same search, preparation and promise.
class EveryButtonClickTest : public ClickTest, public ::testing::WithParamInterface<ClickCase> {
 protected:
  // The family's last member shown (the last one when none is), the others
  // alike.
  Button* Target(const ClickCase& c) {
    // A shown button replaces whatever was found before, a hidden one replaces only another hidden
    // one. With slots 0 and 1 shown and 2 hidden the result is slot 1; with all three hidden it is
    // slot 2. An exact path goes through the same loop with one candidate.
    Button* target = nullptr;
    for (Button* b : SceneButtons())
      if (Matches(c.button, b->gameObject()->Path()) &&
          (!target || b->gameObject()->activeInHierarchy() ||
           !target->gameObject()->activeInHierarchy()))
        target = b;
    // The persistent objects' own (the update and news dialogs above every scene).
    if (GameObject* go = target ? nullptr : world.Find(c.button))
      target = go->GetComponent<Button>();
    // Null when neither search finds a button; Run reports that with the path. The second search
    // uses the case's text as it stands, so a '*' family cannot be found among the persistent
    // objects.
    return target;
  }
  // The case's scene and preparation, its button pressed by `press`, then its
  // promise.
  template <class Press>
  void Run(const ClickCase& c, Press press) {
    // The order is fixed. The scene settles before the preparation, and the button is looked up
    // after it, because some buttons exist only once the preparation has run, such as the rows of
    // the family list.
    ASSERT_TRUE(StartOn(c.scene));
    Settle();
    if (c.before) c.before(*this);
    // An ASSERT inside a helper returns from that helper alone, so Run has to ask whether one
    // failed. Without this it would click in a half-prepared scene, and the report would be full
    // of follow-up failures.
    if (HasFatalFailure()) return;
    Button* target = Target(c);
    ASSERT_NE(target, nullptr) << "no button " << c.button;
    press(target->gameObject());
    // The same question after the press: if the click did not reach its button, there is no
    // promise to check.
    if (HasFatalFailure()) return;
    c.promise(*this);
  }
};

TEST_P(EveryButtonClickTest, DoesWhatItPromises) {
  // Clicks the found object itself, not its path, because a '*' pattern is not the path of one
  // button.
  Run(GetParam(), [this](GameObject* go) { ClickOn(go); });
}

// GoogleTest takes letters, digits and underscores in a parameter's name, so the rest becomes '_':
// "Login" with "Canvas/Links/Terms" gives Login_Canvas_Links_Terms, and a trailing '*' ends in
// '_'. The names must stay unique, so two paths of a scene may not differ in punctuation alone.
std::string CaseName(const ::testing::TestParamInfo<ClickCase>& info) {
  std::string n = std::string(info.param.scene) + "_" + info.param.button;
  for (char& ch : n)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  // The characters are cast to unsigned char in the loop above because isalnum is undefined for
  // negative values, which a plain char can have.
  return n;
}

// Makes one test out of each row of kCases, so a new row is run without a change here.
INSTANTIATE_TEST_SUITE_P(Screens, EveryButtonClickTest, ::testing::ValuesIn(kCases), CaseName);

// The same buttons without a pointer: reached with Tab from wherever the
// keyboard's selection stands, pressed with Return, keeping the same promise.
class EveryButtonByKeyboardTest : public EveryButtonClickTest {};

TEST_P(EveryButtonByKeyboardTest, IsReachedByTabAndDoesWhatItPromises) {
  // Only the final press goes by keyboard. The preparations still click with the pointer where
  // they need to, so the selection may stand anywhere when the Tab presses begin.
  Run(GetParam(), [this](GameObject* go) { PressByKeyboard(go); });
}

// A second instantiation over the same table, on a fixture type of its own: a new row therefore
// gets a pointer test and a keyboard test.
INSTANTIATE_TEST_SUITE_P(Screens, EveryButtonByKeyboardTest, ::testing::ValuesIn(kCases), CaseName);

// The roll call: every button these scenes show or can show has its case.
class ButtonRollCallTest : public ClickTest, public ::testing::WithParamInterface<const char*> {};

// Works in the opposite direction to the suites above. They fail when a case has no button, this
// one when a button has no case. It looks at the scene as it stands after its start, without
// running a preparation.
TEST_P(ButtonRollCallTest, EveryButtonHasAClickCase) {
  ASSERT_TRUE(StartOn(GetParam()));
  Settle();
  for (Button* b : SceneButtons()) {
    const std::string path = b->gameObject()->Path();
    // Starts false for each button and is set by any row that fits, whichever comes first. The
    // scene is compared as a std::string because two const char* would compare addresses, not
    // text.
    bool covered = false;
    for (const ClickCase& c : kCases)
      covered |= c.scene == std::string(GetParam()) && Matches(c.button, path);
    // Not fatal, so one run lists all the uncovered buttons of the scene, each with the path to
    // put into the new case.
    EXPECT_TRUE(covered) << path << " has no click case";
  }
}

// The scenes are listed by hand: a scene that gains rows in kCases must be added here too, or its
// buttons are not called up. The names contain only letters, so they serve as test names without
// CaseName.
INSTANTIATE_TEST_SUITE_P(Screens, ButtonRollCallTest,
                         ::testing::Values("Login", "Avatar", "HomeScene", "HowToPlay", "GameScene",
                                           "Practice"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
