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
#include "core/WebSeviceData.h"
#include "platform/engine/ui/Assets.h"
#include "scene/screens/ProgramWorld.h"
#include "support/Servers.h"
#include "table/practice/Demo.h"
#include "table/practice/GamePlayManger.h"

using namespace kalvora;
using namespace kalvora::engine;
using kalvora::testing::Devserver;
using kalvora::testing::RunUntil;

namespace {

// 1 s shuffle, 15 cards 0.15 s apart, 1.5 s to the turn, 1.5 s to the button.
constexpr double kDealSeconds = 1.0 + 15 * 0.15 + 1.5 + 1.5;

class ClickTest;

struct ClickCase {
  const char* scene;
  // The button's path; a trailing '*' stands for a family (the avatar strip).
  const char* button;
  // What a person does before (opens the panel the button sits on ...).
  std::function<void(ClickTest&)> before;
  // What the click promises, checked after it.
  std::function<void(ClickTest&)> promise;
};

void PrintTo(const ClickCase& c, std::ostream* os) {
  *os << c.scene << " " << c.button;
}

bool Matches(const std::string& pattern, const std::string& path) {
  if (!pattern.empty() && pattern.back() == '*')
    return path.rfind(pattern.substr(0, pattern.size() - 1), 0) == 0;
  return pattern == path;
}

class ClickTest : public kalvora::testing::ProgramWorld {
 public:
  // Waits out the screen's arrival (covers, fades) as a person does.
  void Settle() { world.Advance(1.5); }
  void ExpectScene(const std::string& name) {
    world.Advance(1.5);  // the loading cover's 0.2 s, the load, the next frame
    EXPECT_EQ(Scene(), name);
  }
  // The browser was asked for one address starting with this.
  void ExpectBrowserAt(const std::string& start) {
    ASSERT_EQ(opened.size(), 1u) << ::testing::PrintToString(opened);
    EXPECT_EQ(opened[0].rfind(start, 0), 0u) << opened[0];
  }
  // The web service of a devserver of the test's own.
  void UseDevserver() {
    server = std::make_unique<Devserver>(false);
    ASSERT_TRUE(server->ok()) << server->error();
    WebSeviceData::baseURL = server->apiBase();
    WebSeviceData::isEncrepted = true;
  }
  void ExpectSignedUpInTheLobby() {
    ASSERT_TRUE(RunUntil(world, [&] { return Scene() == "HomeScene"; }))
        << "toast: " << gf->lastToast;
    EXPECT_TRUE(GameManager::isLogin);
    EXPECT_NE(GameManager::UserId.get(), "-1");
  }
  AvatarScene& editor() { return *AvatarScene::intance; }
  GamePlayManger& bench() { return *world.Find<GamePlayManger>(); }
  Demo& demo() { return *world.Find<Demo>(); }
  // A picture file of the project's own.
  static std::string APicture() { return Assets::LoadSprite("UI/Popup")->file; }
  bool Shows(const std::string& path) {
    GameObject* go = world.Find(path);
    return go && go->activeInHierarchy();
  }

  std::unique_ptr<Devserver> server;
};

// A social sign-in: the loading cover while the browser shows the provider.
std::function<void(ClickTest&)> SignsInWith(OAuthProviderSettings SocialLoginSettings::*provider) {
  return [provider](ClickTest& t) {
    t.ExpectBrowserAt((SocialLoginSettings::Current().*provider).AuthorizationURL + "?");
    EXPECT_TRUE(t.gf->loadingView1->activeSelf());
  };
}

// Facebook asks first, in the controller's dialog; accepting opens the browser.
void AsksThenSignsInWithFacebook(ClickTest& t) {
  ASSERT_TRUE(t.gf->confirmDialog->activeInHierarchy());
  EXPECT_NE(t.gf->CDMessageLbl->text().find("Continue with Facebook?"), std::string::npos);
  EXPECT_EQ(t.gf->CDYesLbl->text(), "Accept");
  EXPECT_TRUE(t.opened.empty());
  t.ClickOn(t.gf->CDYesBtn->gameObject());
  EXPECT_FALSE(t.gf->confirmDialog->activeInHierarchy());
  SignsInWith (&SocialLoginSettings::Facebook)(t);
}

void ShowIosPanel(ClickTest&) {
  LoginScene::intance->noramlLoginObject->SetActive(false);
  LoginScene::intance->iosLoginObject->SetActive(true);
}

// The table's menu opened by its button, as a person opens it.
void OpenTableMenu(ClickTest& t) {
  t.ClickOn("Canvas/BackBtn");
  t.world.Advance(0.5);
  ASSERT_TRUE(t.Shows("Canvas/BackMenu/Box"));
}

// A new social player: the form filled, the invitation popup up.
void SocialPlayerAtTheInvitation(ClickTest& t) {
  t.UseDevserver();
  GameManager::comeFromLogin = true;
  GameManager::LoginType = 0;
  GameManager::SocialId = "GOOGLE_" + std::to_string(::getpid());
  t.editor().nameInput->SetText("Mira");
  t.ClickOn("Canvas/Form/Ok");
  ASSERT_TRUE(t.Shows("Canvas/InvitePopup"));
  t.editor().inviteCodeField->SetText("NOSUCHCODE");
}

void OpensThePhoto(ClickTest& t) {
  t.world.Frames(2);  // the chooser's answer comes through the inbox
  EXPECT_EQ(t.editor().profileType, 2);
  ASSERT_TRUE(t.editor().cameraImage);
  EXPECT_EQ(t.editor().profileImage2->texture, t.editor().cameraImage);
}

void Deal(ClickTest& t) {
  t.ClickOn("Canvas/DealBtn");
  t.world.Advance(kDealSeconds + 0.1);
}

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
       EXPECT_EQ(t.editor().profileType, 1);
       EXPECT_TRUE(t.Shows("Canvas/Strip"));
     }},
    {"Avatar", "Canvas/Picture/Social",
     [](ClickTest& t) {
       t.editor().fbImage = std::make_shared<Texture>();
       t.editor().fbImage->Resize(4, 4);
     },
     [](ClickTest& t) {
       EXPECT_EQ(t.editor().profileType, 0);
       EXPECT_EQ(t.editor().profileImage2->texture, t.editor().fbImage);
     }},
    {"Avatar", "Canvas/Picture/Camera", [](ClickTest& t) { t.chosenFile = ClickTest::APicture(); },
     [](ClickTest& t) {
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
       const int last = static_cast<int>(content->childCount()) - 1;
       EXPECT_EQ(t.editor().avatarIndex, last);
       EXPECT_EQ(t.editor().profileType, 1);
       EXPECT_TRUE(content->child(last)->Find("Selected")->activeSelf());
       EXPECT_FALSE(content->child(0)->Find("Selected")->activeSelf());
     }},
    {"Avatar", "Canvas/Form/Ok",
     [](ClickTest& t) {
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
       EXPECT_FALSE(t.gf->loadingView1->activeSelf());
       EXPECT_EQ(t.socket.Count("GET_PLAYER_INFO"), 1);
       t.ClickOn("Canvas/Practice");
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
       EXPECT_EQ(t.editor().profileType, 1);
     }},

    // ---- lobby ----
    {"HomeScene", "Canvas/Profile", nullptr,
     [](ClickTest& t) {
       t.ExpectScene("Avatar");
       EXPECT_FALSE(GameManager::comeFromLogin);  // the editor, not the sign-up
     }},
    {"HomeScene", "Canvas/Logout",
     [](ClickTest&) {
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
    {"HomeScene", "Canvas/Practice", nullptr,
     [](ClickTest& t) {
       t.ExpectScene("Practice");
       EXPECT_FALSE(t.gf->loadingView1->activeSelf());  // the cover went with the load
     }},

    // ---- table ----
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

class EveryButtonClickTest : public ClickTest, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(EveryButtonClickTest, DoesWhatItPromises) {
  const ClickCase& c = GetParam();
  ASSERT_TRUE(Start(c.scene));
  Settle();
  if (c.before) c.before(*this);
  if (HasFatalFailure()) return;
  // The family's last member, the others alike.
  Button* target = nullptr;
  for (Button* b : SceneButtons())
    if (Matches(c.button, b->gameObject()->Path())) target = b;
  ASSERT_NE(target, nullptr) << "no button " << c.button;
  ClickOn(target->gameObject());
  if (HasFatalFailure()) return;
  c.promise(*this);
}

INSTANTIATE_TEST_SUITE_P(Screens, EveryButtonClickTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) {
                           std::string n = std::string(info.param.scene) + "_" + info.param.button;
                           for (char& ch : n)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

// The roll call: every button these scenes show or can show has its case.
class ButtonRollCallTest : public ClickTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ButtonRollCallTest, EveryButtonHasAClickCase) {
  ASSERT_TRUE(Start(GetParam()));
  Settle();
  for (Button* b : SceneButtons()) {
    const std::string path = b->gameObject()->Path();
    bool covered = false;
    for (const ClickCase& c : kCases)
      covered |= c.scene == std::string(GetParam()) && Matches(c.button, path);
    EXPECT_TRUE(covered) << path << " has no click case";
  }
}

INSTANTIATE_TEST_SUITE_P(Screens, ButtonRollCallTest,
                         ::testing::Values("Login", "Avatar", "HomeScene", "GameScene", "Practice"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
