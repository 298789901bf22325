/*
 * Runs the lobby screen: it wires the buttons, fills the profile and balance widgets, and moves
 * the background with the pointer. Awake connects controls and signals, then Start launches a
 * coroutine that loads the profile pictures and either opens the socket, enters an invited table
 * or reveals the lobby. The widgets hold no state of their own; signals lead to UpdateGUI, which
 * reads everything again from GameManager. After a socket login, OnLoggedIn decides which popup
 * follows. The static instance pointer is set in Awake and cleared in OnDestroy.
 */
#include "lobby/HomeScene.h"

#include <algorithm>
#include <utility>

#include <nlohmann/json.hpp>

#include "account/SocialLogin.h"
#include "core/CoreSignals.h"
#include "core/ExtentionMethods.h"
#include "core/GameManager.h"
#include "core/GeneralFunction.h"
#include "core/WebSeviceData.h"
#include "lobby/HomeSceneShared.h"
#include "lobby/invite/InviteFriendManager.h"
#include "platform/engine/Engine.h"
#include "platform/engine/ui/Input.h"
#include "platform/engine/ui/SceneFile.h"
#include "ui/CenterInScroll.h"
#include "ui/HintManager.h"
#include "ui/Localization.h"
#include "ui/Popup.h"
#include "ui/Properties.h"
#include "ui/SoundSetting.h"
#include "ui/Widgets.h"

namespace kalvora {

KALVORA_REGISTER_COMPONENT(HomeScene)

using home_detail::kToastSeconds;
using home_detail::Translated;

namespace {

// Hermite blend of a towards b by t.
float SmoothStep(float a, float b, float t) {
  // The weight is t*t*(3-2t), so t = 0.2 gives 0.04 * 2.6 = 0.104, about a tenth of the way from a
  // to b. t is not clamped, so callers keep it within 0..1.
  return a + (b - a) * t * t * (3 - 2 * t);
}

}  // namespace

void LobbyRewards::ResetForTests() {
  // These fields are static and would otherwise carry over from one test to the next.
  currentAds = 0;
  isOfferLoaded = false;
  interstitialLoaded = false;
  ShowInterstitial = nullptr;
  OpenOfferPopup = nullptr;
  OpenRewardPopup = nullptr;
  UpdateGUI = nullptr;
  OpenSpinWheel = nullptr;
}

// ================================================================ HomeScene ===

void HomeScene::BindReferences(engine::ReferenceBinder& b) {
  b.Bind("menuItem", menuItem);
  b.Bind("menuScroll", menuScroll);
  b.Bind("selectCurrencyPopup", selectCurrencyPopup);
  b.Bind("girlAnimation", girlAnimation);
  b.Bind("bgList", bgList);
  b.Bind("TutorialUI", TutorialUI);
  b.Bind("hintManager", hintManager);
  b.Bind("invitationContainer", invitationContainer);
  b.Bind("invitationText", invitationText);
  b.Bind("profileImage", profileImage);
  b.Bind("profileName", profileName);
  b.Bind("profileSilver", profileSilver);
  b.Bind("profilePopupImage", profilePopupImage);
  b.Bind("profilePopupName", profilePopupName);
  b.Bind("profilePopupSilver", profilePopupSilver);
  b.Bind("profilePopupDiamonds", profilePopupDiamonds);
  b.Bind("ETC_codeInput", ETC_codeInput);
  b.Bind("settingLanguageToggles", settingLanguageToggles);
  b.Bind("bgMusic", bgMusic);
  b.Bind("variationBtns", variationBtns);
  b.Bind("variationDetailLbl", variationDetailLbl);
  b.Bind("learnVariationPopup", learnVariationPopup);
  b.Bind("helpPopup", helpPopup);
  b.Bind("HP_Email", HP_Email);
  b.Bind("HP_Description", HP_Description);
  b.Bind("rateUsPopup", rateUsPopup);
  b.Bind("profilePopup", profilePopup);
  b.Bind("settingsPopup", settingsPopup);
  b.Bind("soundButton", buttons.sound);
  b.Bind("featurePopup", featurePopup);
  b.Bind("featureTitle", featureTitle);
  b.Bind("featureText", featureText);
  b.Bind("modeButtons", buttons.modes);
  b.Bind("featureButtons", buttons.features);
  b.Bind("closeButtons", buttons.closes);
  b.Bind("tutorialNextButtons", buttons.tutorialNext);
  b.Bind("tutorialFinishButton", buttons.tutorialFinish);
  b.Bind("enterCodeButton", buttons.enterCode);
  b.Bind("profileButton", buttons.profile);
  b.Bind("editProfileButton", buttons.editProfile);
  b.Bind("settingsButton", buttons.settings);
  b.Bind("helpButton", buttons.help);
  b.Bind("logoutButton", buttons.logout);
  b.Bind("rateNowButton", buttons.rateNow);
  b.Bind("rateLaterButton", buttons.rateLater);
  b.Bind("invitationButton", buttons.invitation);
  b.Bind("reportIssueButton", buttons.reportIssue);
  b.Bind("howToPlayButton", buttons.howToPlay);
  b.Bind("privacyButton", buttons.privacy);
  b.Bind("termsButton", buttons.terms);
  b.Bind("sendLogButton", buttons.sendLog);
}

void HomeScene::Configure(const nlohmann::json& p) {
  ui::ReadProperty(p, "moveMentValue", moveMentValue);
  ui::ReadProperty(p, "variationTexts", variationTexts);
  // An absent colour key leaves the header's default in place.
  if (auto it = p.find("variationActiveColor"); it != p.end())
    engine::ColorFromJson(*it, variationActiveColor);
  if (auto it = p.find("variationDeactiveColor"); it != p.end())
    engine::ColorFromJson(*it, variationDeactiveColor);
}

void HomeScene::Awake() {
  intance = this;
  using Action = void (HomeScene::*)();
  // Must keep the order of the Mode enum, because button i calls entry i: button 2 opens the
  // private game.
  constexpr Action kModeActions[kModes] = {
      &HomeScene::OnSimpleGameClick,      &HomeScene::OnVariationGameClick,
      &HomeScene::OnPrivateGameClick,     &HomeScene::OnCustomGameClick,
      &HomeScene::OnKittySimpleGameClick, &HomeScene::OnKittyVariationGameClick};
  // Stops at the shorter of the two lists, so a scene with fewer buttons works and surplus buttons
  // stay unbound.
  for (size_t i = 0; i < buttons.modes.size() && i < kModes; ++i)
    OnClick(buttons.modes[i], [this, a = kModeActions[i]] { (this->*a)(); });
  for (size_t i = 0; i < buttons.features.size() && i < kFeatures; ++i)
    OnClick(buttons.features[i], [this, i] {
      // Looked up at the click rather than in Awake, so a feature that registers its entry after
      // the lobby wakes is still found.
      if (const auto& entry = featureEntries[i]) return entry();
      ShowFeature(static_cast<int>(i));
    });
  // Walks up from the button through its parents and closes the nearest Popup only, so a popup
  // nested in another leaves the outer one open. With no popup above it, only the click sound
  // plays.
  for (engine::Button* close : buttons.closes)
    OnClick(close, [this, close] {
      Click();
      // The popup the button sits on.
      for (auto* go = close->gameObject(); go; go = go->parent())
        if (auto* popup = go->GetComponent<Popup>()) return popup->Close(true);
    });
  // The handlers keep this raw pointer, so the tutorial component must live as long as its buttons
  // can be clicked.
  if (auto* tutorial = TutorialUI ? TutorialUI->GetComponent<TutorialScript>() : nullptr) {
    for (size_t i = 0; i < buttons.tutorialNext.size(); ++i)
      OnClick(buttons.tutorialNext[i], [tutorial, i] { tutorial->Next(static_cast<int>(i)); });
    OnClick(buttons.tutorialFinish, [tutorial] { tutorial->Finish(); });
  }
  OnClick(buttons.enterCode, [this] { OnEnterTableCode(); });
  OnClick(buttons.profile, [this] { OnProfileClick(); });
  OnClick(buttons.editProfile, [this] { OnProfileEdit(); });
  OnClick(buttons.settings, [this] { OnSettings(); });
  OnClick(buttons.sound, [this] { OnSoundSetting(); });
  OnClick(buttons.help, [this] { ShowHelp(); });
  OnClick(buttons.logout, [this] { Logout(); });
  OnClick(buttons.rateNow, [this] { OnRateNow(); });
  OnClick(buttons.rateLater, [this] { RateUsLater(); });
  OnClick(buttons.invitation, [this] { OnInvititaion(); });
  OnClick(buttons.reportIssue, [this] { ReportIssue(); });
  OnClick(buttons.howToPlay, [this] { OpenHowToPlay(); });
  OnClick(buttons.privacy, [this] { OpenPrivacyPolicy(); });
  OnClick(buttons.terms, [this] { OpenTermsAndConditions(); });
  OnClick(buttons.sendLog, [this] { SendLogFile(); });
  if (menuScroll) {
    menuScroll->OnGetFocus.Add([this](int i) { menuItemGetFocus(i); });
    menuScroll->OnLostFocus.Add([this](int i) { menuItemLostFocus(i); });
  }
  // Records the resting places before Update starts shifting the layers. Update matches them to
  // bgList by index, so that list must not be reordered afterwards.
  for (auto* layer : bgList) bgHome_.push_back(layer->rect.anchoredPosition);

  // The signal payloads are ignored because UpdateGUI reads the current values itself. Only the
  // login passes its content on.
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

void HomeScene::Start() {
  StartCoroutine(StartSequence());
  if (!pendingToast.empty()) {
    // Taking the text empties the static field, so the toast appears in one lobby only and not
    // again in the next.
    std::string text = std::exchange(pendingToast, {});
    Invoke("PendingToast", pendingToastDelay, [this, text] { Toast(text); });
  }
}

engine::Coroutine HomeScene::StartSequence() {
  auto* gf = GeneralFunction::intance;
  if (gf && gf->loadingView1) gf->loadingView1->SetActive(true);
  HookLanguageToggles();
  if (GameManager::isFBLogin && FBManger::intance) FBManger::intance->getFriendList();
  // Shows what is already known before the picture download, which may take a while; the second
  // call below puts in what arrived.
  UpdateGUI();
  if (WebSeviceData::intance) co_await WebSeviceData::intance->downloadProfilePic();
  UpdateGUI();
  // Fetched again after each wait, since the object may have been replaced or destroyed while the
  // coroutine was suspended.
  gf = GeneralFunction::intance;
  // Without a socket object the lobby takes the other branch, as if it were connected. In this
  // branch the loading view is left showing.
  if (gf && gf->socketIo && !gf->socketIo->IsConnected()) {
    // The connect and its login drive the lobby from here (OnLoggedIn).
    gf->StartSocket();
    showInterstitialAd = false;
  } else {
    co_await engine::Seconds(0.5);
    if (GeneralFunction::intance) GeneralFunction::intance->UpdateUserDetail();
    co_await engine::Seconds(1);
    gf = GeneralFunction::intance;
    if (GameManager::goToInvitation) {
      // The room must be set before the table scene loads. Returning here also keeps the loading
      // view up and skips the menu and variation setup below.
      GameManager::RoomId = GameManager::goToInvitationRoomId;
      if (gf) gf->LoadSceneWithLoadingScreen("GameScene", 0);
      co_return;
    }
    if (gf && gf->loadingView1) gf->loadingView1->SetActive(false);
    showInterstitialAd = true;
    showRewardAdPopup();
  }
  if (menuScroll) menuScroll->SetCurrentIndex(GameManager::HomeMenuFocusItem);
  for (size_t i = 0; i < variationBtns.size(); ++i) {
    // Clears earlier handlers so that one click does not select the variation twice.
    variationBtns[i]->onClick.RemoveAll();
    variationBtns[i]->onClick.Add([this, i] { setupVeriationDetail(static_cast<int>(i)); });
  }
  if (!variationBtns.empty()) setupVeriationDetail(0);
  if (hintManager) hintManager->ShowLobbyHints();
}

void HomeScene::HookLanguageToggles() {
  const int current = LocalizationManager::currentLanguageIndex();
  for (size_t i = 0; i < settingLanguageToggles.size(); ++i) {
    engine::Toggle* t = settingLanguageToggles[i];
    if (!t->group && t->gameObject()->parent())
      if (auto* group = t->gameObject()->parent()->GetComponent<engine::ToggleGroup>())
        t->SetGroup(group);
    // The order matters: with the old handlers removed first and the new one added last, setting
    // the initial state neither changes the language nor plays a click.
    t->onValueChanged.RemoveAll();
    t->SetIsOn(static_cast<int>(i) == current);
    t->onValueChanged.Add([this, i](bool on) {
      // Choosing a language also switches another toggle of the group off; only the one turned on
      // may act.
      if (!on) return;
      if (LocalizationManager::intance)
        LocalizationManager::intance->setupLanguage(static_cast<int>(i));
      Click();
    });
  }
}

void HomeScene::UpdateGUI() {
  // Can run at any time and as often as needed: it copies the current values into whichever
  // widgets are bound.
  ++updateGuiCount;
  const engine::SpriteRef picture = GameManager::PlayerProfileTexture();
  // Without a picture the images keep the one they already show.
  if (picture) {
    if (profileImage) profileImage->sprite = picture;
    if (profilePopupImage) profilePopupImage->sprite = picture;
  }
  const std::string name = GameManager::PlayerName;
  if (profileName) profileName->SetText(name);
  if (profilePopupName) profilePopupName->SetText(name);
  const int64_t silver = GameManager::Silver;
  if (profileSilver) profileSilver->SetText(ExtentionMethods::FormatAmount(silver));
  if (profilePopupSilver)
    profilePopupSilver->SetText(" \U0001F535 " + ExtentionMethods::FormatAmount(silver));
  if (profilePopupDiamonds)
    profilePopupDiamonds->SetText(" \U0001F536 " + std::to_string(GameManager::Diamonds.get()));
  // No invitation manager counts as zero invitations, which hides the badge.
  const int pending =
      InviteFriendManager::intance ? InviteFriendManager::intance->inviteCountNum() : 0;
  if (invitationContainer) invitationContainer->SetActive(pending > 0);
  if (invitationText) invitationText->SetText(std::to_string(pending));
  if (bgMusic) {
    // Music is muted rather than stopped, so it goes on from its running position when sound is
    // switched back on.
    bgMusic->mute = GameManager::isDisableAllSound || !GameManager::isBGSound;
    if (!bgMusic->isPlaying()) bgMusic->Play();
  }
  GameManager::needLeaderboardUpdate = true;
  if (LobbyRewards::UpdateGUI) LobbyRewards::UpdateGUI();
}

void HomeScene::OnLoggedIn(const protocol::LoginContent& content) {
  // Still seated at a table: the controller takes the player there.
  if (content.RoomId) return;
  UpdateGUI();
  // Stored before the daily bonus check, so the reward data is kept even when the bonus ends this
  // method.
  if (content.AdRewardDetail) GameManager::rewardAdsData = *content.AdRewardDetail;
  // With a daily bonus in the login, neither the rating prompt nor the reward popup is requested
  // here.
  if (content.DailyBonus) return;
  // The first login to get this far sets the flag and asks for the reward popup; later ones ask
  // for the rating prompt.
  if (GameManager::isAdsShowFirstTime) {
    showRateUsPopup();
  } else {
    GameManager::isAdsShowFirstTime = true;
    showRewardAdPopup();
  }
}

void HomeScene::menuItemGetFocus(int index) {
  // An index outside the menu is ignored, as in menuItemLostFocus, which undoes both the animation
  // flag and the scale set here.
  if (index < 0 || index >= static_cast<int>(menuItem.size())) return;
  menuItem[index]->SetBool("Open", true);
  menuItem[index]->gameObject()->rect.localScale = {1.08f, 1.08f, 1};
}

void HomeScene::menuItemLostFocus(int index) {
  if (index < 0 || index >= static_cast<int>(menuItem.size())) return;
  menuItem[index]->SetBool("Open", false);
  menuItem[index]->gameObject()->rect.localScale = {1, 1, 1};
}

void HomeScene::setupVeriationDetail(int index) {
  // Recolours every button so that exactly the chosen one is highlighted. If there is no text for
  // the index, the label keeps its previous one.
  for (size_t i = 0; i < variationBtns.size(); ++i)
    if (auto* image = variationBtns[i]->GetComponent<engine::Image>())
      image->color = static_cast<int>(i) == index ? variationActiveColor : variationDeactiveColor;
  if (variationDetailLbl && index >= 0 && index < static_cast<int>(variationTexts.size()))
    variationDetailLbl->SetText(Tr(variationTexts[index]));
}

void HomeScene::Update() {
  const engine::Vec2 p = engine::InputSystem::Of(engine()).pointerPosition();
  // A position of exactly (0, 0) is taken as no pointer, and the last tilt stays. Otherwise x =
  // 960 gives 0 and x = 1440 gives 0.5, clamped to -1..1.
  if (p.x != 0 || p.y != 0) tiltX = std::clamp((p.x - 960) / 960, -1.0f, 1.0f);
  for (size_t i = 0; i < bgList.size() && i < bgHome_.size(); ++i) {
    auto& pos = bgList[i]->rect.anchoredPosition;
    const float home = bgHome_[i].x;
    // Eases the offset from the resting place, not the position itself. With tilt 0.5 and
    // moveMentValue 20 the target is 10, so an offset of 0 goes to 1.04 and then to about 1.97.
    pos.x = home + SmoothStep(pos.x - home, tiltX * moveMentValue, 0.2f);
    pos.y = bgHome_[i].y;
  }
  // Maps the tilt in reverse onto 0..1: -1 aims at 1, 0 at 0.5 and 1 at 0.
  if (girlAnimation)
    girlAnimation->value = SmoothStep(girlAnimation->value, 1 - (tiltX + 1) * 0.5f, 0.2f);
}

void HomeScene::Toast(const std::string& text) {
  // Without GeneralFunction the message is dropped.
  if (auto* gf = GeneralFunction::intance) gf->showToast(text, kToastSeconds);
}

void HomeScene::Click() {
  if (SoundSetting::intance) SoundSetting::intance->PlayBtnClick();
}

std::string HomeScene::Tr(const std::string& key) const {
  return Translated(key);
}

void HomeScene::OnDestroy() {
  // Clears the pointer only if it is still this lobby's, so a newer lobby that woke before this
  // one was destroyed stays registered.
  if (intance == this) intance = nullptr;
}

}  // namespace kalvora
