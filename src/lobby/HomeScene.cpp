#include "lobby/HomeScene.h"

#include "core/CoreSignals.h"
#include "core/ExtentionMethods.h"
#include "core/GameManager.h"
#include "core/GeneralFunction.h"
#include "core/WebSeviceData.h"
#include "platform/engine/ui/SceneFile.h"
#include "ui/SoundSetting.h"

namespace kalvora {

KALVORA_REGISTER_COMPONENT(HomeScene)

void HomeScene::BindReferences(engine::ReferenceBinder& b) {
  b.BindOptional("statusText", statusText);
  b.Bind("practiceButton", practiceButton);
  b.Bind("profileButton", profileButton);
  b.Bind("logoutButton", logoutButton);
}

void HomeScene::Awake() {
  intance = this;
  if (practiceButton) practiceButton->onClick.Add([this] { OnPracticeBtn(); });
  if (profileButton) profileButton->onClick.Add([this] { OnProfileEdit(); });
  if (logoutButton) logoutButton->onClick.Add([this] { Logout(); });
  auto refresh = [this] { UpdateGUI(); };
  CoreSignals::balancesChanged.Connect(*this, refresh);
  CoreSignals::playerInfoRefreshed.Connect(
      *this, [this](const protocol::PlayerInfoContent&) { UpdateGUI(); });
  CoreSignals::profilePicturesLoaded.Connect(*this, refresh);
  CoreSignals::invitationReceived.Connect(
      *this, [this](const protocol::Invitation&, bool) { UpdateGUI(); });
  CoreSignals::loggedIn.Connect(*this, [this](const protocol::LoginContent& c) { OnLoggedIn(c); });
  SoundSetting::settingsChanged.Connect(*this, refresh);
}

void HomeScene::OnLoggedIn(const protocol::LoginContent& content) {
  // Still seated at a table: the controller takes the player there.
  if (content.RoomId) return;
  UpdateGUI();
  if (content.AdRewardDetail) GameManager::rewardAdsData = *content.AdRewardDetail;
  RefreshVideoReward();
  if (content.DailyBonus) return;
  if (GameManager::isAdsShowFirstTime) {
    ShowRatingPrompt();
  } else {
    ExtentionMethods::Log("OpenPopup");
    GameManager::isAdsShowFirstTime = true;
    ShowRewardAdsPopup();
  }
}

void HomeScene::OnProfileEdit() {
  GameManager::comeFromLogin = false;
  if (auto* gf = GeneralFunction::intance) gf->LoadSceneWithLoadingScreen("Avatar", 0);
}

namespace {

engine::Coroutine LogoutSequence() {
  auto* gf = GeneralFunction::intance;
  if (gf && gf->loadingView1) gf->loadingView1->SetActive(true);
  if (gf) gf->ResetUserData();
  if (WebSeviceData::intance) co_await WebSeviceData::intance->logOutWebService();
  if (GeneralFunction::intance) GeneralFunction::intance->LoadSceneWithLoadingScreen("Login", 0);
}

}  // namespace

void HomeScene::Logout() {
  if (SoundSetting::intance) SoundSetting::intance->PlayBtnClick();
  // The controller carries it: the lobby goes with the scene change.
  if (auto* gf = GeneralFunction::intance) gf->StartCoroutine(LogoutSequence());
}

void HomeScene::OnPracticeBtn() {
  if (auto* gf = GeneralFunction::intance)
    gf->LoadSceneWithLoadingScreen("Practice", 0);
  else
    engine().scenes().LoadSceneAsync("Practice");
}

void HomeScene::Start() {
  auto* gf = GeneralFunction::intance;
  if (!gf || !gf->socketIo) return;
  if (!gf->socketIo->IsConnected())
    gf->StartSocket();  // its login answer takes the loading cover away
  else
    StartCoroutine(RefreshPlayer());
  UpdateGUI();
}

// Back from another screen with the link up: no login follows, so the lobby
// takes down the cover the screen it came from left up (the profile editor
// keeps it over the scene change) once the player's details have been asked for.
engine::Coroutine HomeScene::RefreshPlayer() {
  co_await engine::Seconds(0.5);
  if (auto* gf = GeneralFunction::intance) gf->UpdateUserDetail();
  co_await engine::Seconds(1);
  if (auto* gf = GeneralFunction::intance; gf && gf->loadingView1)
    gf->loadingView1->SetActive(false);
}

void HomeScene::UpdateGUI() {
  ++updateGuiCount;
  if (statusText)
    statusText->SetText(GameManager::PlayerName.get() + "  " + GameManager::CurrentCoinSprite() +
                        " " + ExtentionMethods::FormatAmount(GameManager::CurrentCurrency()));
}

void HomeScene::OnDestroy() {
  if (intance == this) intance = nullptr;
}

}  // namespace kalvora
