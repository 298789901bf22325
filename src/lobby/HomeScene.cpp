#include "lobby/HomeScene.h"

#include <algorithm>
#include <cctype>
#include <random>
#include <utility>

#include <nlohmann/json.hpp>

#include "account/SocialLogin.h"
#include "core/CoreSignals.h"
#include "core/ExtentionMethods.h"
#include "core/GameManager.h"
#include "core/GeneralFunction.h"
#include "core/WebSeviceData.h"
#include "lobby/family/FamilyManager.h"
#include "lobby/invite/InviteFriendManager.h"
#include "lobby/invite/ShareDialoagManager.h"
#include "platform/engine/Engine.h"
#include "platform/engine/ui/Input.h"
#include "platform/engine/ui/SceneFile.h"
#include "platform/services/Desktop.h"
#include "ui/CenterInScroll.h"
#include "ui/HintManager.h"
#include "ui/Localization.h"
#include "ui/Popup.h"
#include "ui/Properties.h"
#include "ui/SoundSetting.h"
#include "ui/Widgets.h"

namespace kalvora {

KALVORA_REGISTER_COMPONENT(HomeScene)
KALVORA_REGISTER_COMPONENT(CreateTableDialoag)
KALVORA_REGISTER_COMPONENT(HowToPlayScene)

namespace {

constexpr float kToastSeconds = 2.5f;
constexpr int64_t kChipsPerBoot = 128;
constexpr int64_t kPotLimitPerBoot = 1024;
constexpr const char* kNoChips = "You don't have sufficient chips. Please buy chips.";

int WholeRandom(int from, int to) {
  std::uniform_int_distribution<int> pick(from, to);
  return pick(ExtentionMethods::RandomSource());
}

// Hermite blend of a towards b by t.
float SmoothStep(float a, float b, float t) {
  return a + (b - a) * t * t * (3 - 2 * t);
}

// Nothing but white space.
bool Blank(const std::string& text) {
  return std::all_of(text.begin(), text.end(),
                     [](unsigned char c) { return std::isspace(c) != 0; });
}

std::string Translated(const std::string& key) {
  return LocalizationManager::intance ? LocalizationManager::intance->getStringWithFont(key) : key;
}

// What each not-yet-landed feature will be, as its entry tells the player.
struct FeatureText {
  const char* title;
  const char* text;
};
constexpr FeatureText kFeatureTexts[HomeScene::kFeatures] = {
    {"Family Tables",
     "Create a table for your family and friends, and play at it whenever you like."},
    {"Spin Wheel", "Spin the wheel every day to win free chips."},
    {"Free Chips", "Watch a video to earn free chips."},
    {"Invite Friends", "Share your invite code and earn chips."},
    {"Leaderboard", "See where you stand on the leaderboard."},
    {"News", "The latest news and offers of the game."},
    {"Diamond Exchange", "Exchange your diamonds for chips, or redeem a coupon."},
};

}  // namespace

void LobbyRewards::ResetForTests() {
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
  if (auto it = p.find("variationActiveColor"); it != p.end())
    engine::ColorFromJson(*it, variationActiveColor);
  if (auto it = p.find("variationDeactiveColor"); it != p.end())
    engine::ColorFromJson(*it, variationDeactiveColor);
}

void HomeScene::Awake() {
  intance = this;
  using Action = void (HomeScene::*)();
  constexpr Action kModeActions[kModes] = {
      &HomeScene::OnSimpleGameClick,      &HomeScene::OnVariationGameClick,
      &HomeScene::OnPrivateGameClick,     &HomeScene::OnCustomGameClick,
      &HomeScene::OnKittySimpleGameClick, &HomeScene::OnKittyVariationGameClick};
  for (size_t i = 0; i < buttons.modes.size() && i < kModes; ++i)
    OnClick(buttons.modes[i], [this, a = kModeActions[i]] { (this->*a)(); });
  for (size_t i = 0; i < buttons.features.size() && i < kFeatures; ++i)
    OnClick(buttons.features[i], [this, i] {
      if (const auto& entry = featureEntries[i]) return entry();
      ShowFeature(static_cast<int>(i));
    });
  for (engine::Button* close : buttons.closes)
    OnClick(close, [this, close] {
      Click();
      // The popup the button sits on.
      for (auto* go = close->gameObject(); go; go = go->parent())
        if (auto* popup = go->GetComponent<Popup>()) return popup->Close(true);
    });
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
  for (auto* layer : bgList) bgHome_.push_back(layer->rect.anchoredPosition);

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
    std::string text = std::exchange(pendingToast, {});
    Invoke("PendingToast", pendingToastDelay, [this, text] { Toast(text); });
  }
}

engine::Coroutine HomeScene::StartSequence() {
  auto* gf = GeneralFunction::intance;
  if (gf && gf->loadingView1) gf->loadingView1->SetActive(true);
  HookLanguageToggles();
  if (GameManager::isFBLogin && FBManger::intance) FBManger::intance->getFriendList();
  UpdateGUI();
  if (WebSeviceData::intance) co_await WebSeviceData::intance->downloadProfilePic();
  UpdateGUI();
  gf = GeneralFunction::intance;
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
    t->onValueChanged.RemoveAll();
    t->SetIsOn(static_cast<int>(i) == current);
    t->onValueChanged.Add([this, i](bool on) {
      if (!on) return;
      if (LocalizationManager::intance)
        LocalizationManager::intance->setupLanguage(static_cast<int>(i));
      Click();
    });
  }
}

void HomeScene::UpdateGUI() {
  ++updateGuiCount;
  const engine::SpriteRef picture = GameManager::PlayerProfileTexture();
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
  const int pending =
      InviteFriendManager::intance ? InviteFriendManager::intance->inviteCountNum() : 0;
  if (invitationContainer) invitationContainer->SetActive(pending > 0);
  if (invitationText) invitationText->SetText(std::to_string(pending));
  if (bgMusic) {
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
  if (content.AdRewardDetail) GameManager::rewardAdsData = *content.AdRewardDetail;
  if (content.DailyBonus) return;
  if (GameManager::isAdsShowFirstTime) {
    showRateUsPopup();
  } else {
    GameManager::isAdsShowFirstTime = true;
    showRewardAdPopup();
  }
}

// ----------------------------------------------------------- game modes ---

int64_t HomeScene::SmallestBoot() const {
  return GameManager::bootAmountList.empty() ? GameManager::playbleBootAmount()
                                             : GameManager::bootAmountList.front();
}

bool HomeScene::RefusedForChips(int64_t boot, bool localised) {
  if (GameManager::CurrentCurrency() >= kChipsPerBoot * boot) return false;
  Toast(localised ? Tr(kNoChips) : std::string(kNoChips));
  return true;
}

void HomeScene::CancelRewardPopup() {
  CancelInvoke("iOpenRewardPopup");
}

void HomeScene::OnSelectCurrency(int64_t currencyType) {
  if (selectCurrencyPopup && selectCurrencyPopup->activeSelf())
    selectCurrencyPopup->SetActive(false);
  GameManager::CurrencyType = currencyType;
  if (onCurrencySelect) {
    auto action = onCurrencySelect;
    action();
  }
}

void HomeScene::ShowCurrencySelection(std::function<void()> action) {
  onCurrencySelect = std::move(action);
  OnSelectCurrency(0);
}

void HomeScene::OnSimpleGameClick() {
  CancelRewardPopup();
  if (!GameManager::isShowHowToPlay) {
    GameManager::isShowHowToPlay = true;
    if (TutorialUI) TutorialUI->Open(true);
    GameManager::LogEvent("SHOW_HOW_TO_PLAY");
    return;
  }
  ShowCurrencySelection([this] {
    if (RefusedForChips(SmallestBoot(), false)) return;
    Click();
    GameManager::LogEvent("PLAY_SIMPLE_GAME");
    StartGame(0, GameManager::playbleBootAmount());
  });
}

void HomeScene::OnVariationGameClick() {
  CancelRewardPopup();
  if (!GameManager::isShowLernVariation) {
    GameManager::isShowLernVariation = true;
    if (learnVariationPopup) learnVariationPopup->Open(true);
    GameManager::LogEvent("SHOW_LERN_VARIATION");
    return;
  }
  ShowCurrencySelection([this] {
    if (RefusedForChips(SmallestBoot(), false)) return;
    GameManager::LogEvent("PLAY_VARIATION_GAME");
    Click();
    StartGame(1, GameManager::playbleBootAmount());
  });
}

void HomeScene::OnPrivateGameClick() {
  CancelRewardPopup();
  if (GameManager::isGuestLogin()) {
    Toast("This feature cannot access in Guest Account.");
    return;
  }
  ShowCurrencySelection([this] {
    Click();
    if (!CreateTableDialoag::intance) return;
    CreateTableDialoag::intance->ShowDialog([this](bool variation, int64_t boot) {
      StartGame(variation ? 3 : 2, boot);
      Click();
      GameManager::LogEvent(std::string("PLAY_PRIAVET_") + (variation ? "VARIATION_" : "") +
                            "GAME");
    });
  });
}

void HomeScene::OnCustomGameClick() {
  CancelRewardPopup();
  ShowCurrencySelection([this] {
    Click();
    if (!CreateTableDialoag::intance) return;
    CreateTableDialoag::intance->ShowDialog([this](bool variation, int64_t boot) {
      StartGame(variation ? 1 : 0, boot);
      Click();
      GameManager::LogEvent("PLAY_CUSTOM_GAME");
    });
  });
}

void HomeScene::OnKittySimpleGameClick() {
  CancelRewardPopup();
  ShowCurrencySelection([this] {
    if (RefusedForChips(SmallestBoot(), false)) return;
    Click();
    StartGame(4, GameManager::playbleBootAmount());
  });
}

void HomeScene::OnKittyVariationGameClick() {
  CancelRewardPopup();
  ShowCurrencySelection([this] {
    if (RefusedForChips(SmallestBoot(), false)) return;
    Click();
    StartGame(5, GameManager::playbleBootAmount());
  });
}

void HomeScene::StartGame(int64_t roomType, int64_t bootAmount) {
  auto* gf = GeneralFunction::intance;
  if (gf && gf->loadingView1) gf->loadingView1->SetActive(true);
  GameManager::RoomType = roomType;
  GameManager::RoomBootAmount = bootAmount;
  if (gf) gf->EmitRequestGame();
}

void HomeScene::OnEnterTableCode() {
  if (!ETC_codeInput) return;
  const std::string typed = ETC_codeInput->text();
  if (Blank(typed)) {
    Toast("Enter valid Table Code ");
    return;
  }
  GameManager::LogEvent("PLAY_ENTER_TABLE_CODE_GAME");
  auto* gf = GeneralFunction::intance;
  if (gf && gf->loadingView1) gf->loadingView1->SetActive(true);
  GameManager::RoomId = typed;
  GameManager::goToInvitation = true;
  if (gf) gf->LoadSceneWithLoadingScreen("GameScene", 0);
}

// -------------------------------------------------- ads and the prompts ---

void HomeScene::ShowAds() {
  --showAdsCount;
  if (showAdsCount < 1 && showInterstitialAd) {
    ++interstitialsShown;
    if (LobbyRewards::ShowInterstitial) LobbyRewards::ShowInterstitial();
    showAdsCount = WholeRandom(2, 4);
  }
}

void HomeScene::showRewardAdPopup() {
  ++rewardAdsPopupCount;
  ShowAds();
  if (LobbyRewards::isOfferLoaded) {
    if (LobbyRewards::OpenOfferPopup) LobbyRewards::OpenOfferPopup();
    return;
  }
  if (LobbyRewards::currentAds <= 3)
    Invoke("iOpenRewardPopup", 2.5, [this] { iOpenRewardPopup(); });
}

void HomeScene::iOpenRewardPopup() {
  ++rewardPopupsOpened;
  // Until the video rewards land there is nothing to offer, and an entry
  // popping up on every return would only stand in the player's way: the
  // "Free Chips" button tells what is coming.
  if (LobbyRewards::OpenRewardPopup) LobbyRewards::OpenRewardPopup();
}

void HomeScene::showRateUsPopup() {
  ++ratingPromptCount;
  Invoke("iOpenRateUsPopup", 4, [this] { iOpenRateUsPopup(); });
}

void HomeScene::iOpenRateUsPopup() {
  if (!GameManager::isAdsShowFirstTime || GameManager::IsRated) return;
  if (GameManager::rateUsCounter <= 0 && rateUsPopup) rateUsPopup->Open(true);
  GameManager::rateUsCounter = GameManager::rateUsCounter - 1;
}

void HomeScene::OnRateNow() {
  ExtentionMethods::Log(GameManager::logFilePath);
  platform::Browser::Open(GameManager::storeURL());
  GameManager::IsRated = true;
  GameManager::LogEvent("RATE_APP");
  if (rateUsPopup) rateUsPopup->Close(true);
}

void HomeScene::RateUsLater() {
  const int target = GameManager::rateUsTargetCounter;
  GameManager::rateUsCounter = target;
  GameManager::rateUsTargetCounter = target >= 9 ? target + 3 : target - 6;
  if (rateUsPopup) rateUsPopup->Close(true);
  ShowAds();
}

// --------------------------------------------------------- the rest ---

void HomeScene::menuItemGetFocus(int index) {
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
  for (size_t i = 0; i < variationBtns.size(); ++i)
    if (auto* image = variationBtns[i]->GetComponent<engine::Image>())
      image->color = static_cast<int>(i) == index ? variationActiveColor : variationDeactiveColor;
  if (variationDetailLbl && index >= 0 && index < static_cast<int>(variationTexts.size()))
    variationDetailLbl->SetText(Tr(variationTexts[index]));
}

void HomeScene::Update() {
  const engine::Vec2 p = engine::InputSystem::Of(engine()).pointerPosition();
  if (p.x != 0 || p.y != 0) tiltX = std::clamp((p.x - 960) / 960, -1.0f, 1.0f);
  for (size_t i = 0; i < bgList.size() && i < bgHome_.size(); ++i) {
    auto& pos = bgList[i]->rect.anchoredPosition;
    const float home = bgHome_[i].x;
    pos.x = home + SmoothStep(pos.x - home, tiltX * moveMentValue, 0.2f);
    pos.y = bgHome_[i].y;
  }
  if (girlAnimation)
    girlAnimation->value = SmoothStep(girlAnimation->value, 1 - (tiltX + 1) * 0.5f, 0.2f);
}

void HomeScene::ShowFeature(int feature) {
  if (feature < 0 || feature >= kFeatures) return;
  if (feature == Invite && ShareDialoagManager::intance)
    return ShareDialoagManager::intance->Open();
  if (feature == Family && FamilyManager::intance) return FamilyManager::intance->OpenFamilyPopup();
  if (feature == Spin && LobbyRewards::OpenSpinWheel) return LobbyRewards::OpenSpinWheel();
  Click();
  if (feature == FreeChips && LobbyRewards::OpenRewardPopup) return LobbyRewards::OpenRewardPopup();
  if (featureTitle) featureTitle->SetText(Tr(kFeatureTexts[feature].title));
  if (featureText) featureText->SetText(Tr(kFeatureTexts[feature].text));
  if (featurePopup) {
    if (featurePopup->isOpen) featurePopup->CloseForcefully();
    featurePopup->Open(true);
  }
}

void HomeScene::OnProfileClick() {
  Click();
  UpdateGUI();
  GameManager::LogEvent("ON_PROFILE_CLICK");
  if (profilePopup) profilePopup->Open(true);
}

void HomeScene::OnProfileEdit() {
  auto* gf = GeneralFunction::intance;
  if (gf && gf->loadingView1) gf->loadingView1->SetActive(true);
  GameManager::comeFromLogin = false;
  if (gf) gf->LoadSceneWithLoadingScreen("Avatar", 0);
  GameManager::LogEvent("OpenChangeProfile");
  GameManager::LogEvent("ON_PROFILE_CLICK");
}

void HomeScene::OpenHowToPlay() {
  auto* gf = GeneralFunction::intance;
  if (gf && gf->loadingView1) gf->loadingView1->SetActive(true);
  if (gf) gf->LoadSceneWithLoadingScreen("HowToPlay", 0);
}

void HomeScene::OpenPrivacyPolicy() {
  platform::Browser::Open(GameManager::privacyPolicy());
}

void HomeScene::OpenTermsAndConditions() {
  platform::Browser::Open(GameManager::TermsCondition());
}

void HomeScene::OnSoundSetting() {
  if (SoundSetting::intance) SoundSetting::intance->ShowSettingPopup();
  Click();
}

void HomeScene::OnSettings() {
  Click();
  HookLanguageToggles();
  if (settingsPopup) settingsPopup->Open(true);
}

void HomeScene::OnInvititaion() {
  Click();
  if (InviteFriendManager::intance) InviteFriendManager::intance->ShowPopup();
}

void HomeScene::ShowHelp() {
  Click();
  if (HP_Email) HP_Email->SetText("");
  if (HP_Description) HP_Description->SetText("");
  if (helpPopup) helpPopup->Open(true);
}

void HomeScene::ReportIssue() {
  const std::string email = HP_Email ? HP_Email->text() : "";
  const std::string description = HP_Description ? HP_Description->text() : "";
  if (Blank(email)) return Toast("Enter Valid Email");
  if (Blank(description)) return Toast("Enter Valid Description");
  if (helpPopup) helpPopup->Close(true);
  // The controller carries it, so that the report ends even if the lobby goes.
  if (auto* gf = GeneralFunction::intance) gf->StartCoroutine(ReportSequence(email, description));
}

engine::Coroutine HomeScene::ReportSequence(std::string email, std::string description) {
  auto* gf = GeneralFunction::intance;
  if (gf && gf->loadingView2) gf->loadingView2->SetActive(true);
  ExtentionMethods::Log("------------------------------------------------");
  ExtentionMethods::Log("User Id " + GameManager::UserId.get());
  ExtentionMethods::Log("Email " + email);
  ExtentionMethods::Log("Description");
  ExtentionMethods::Log(description);
  if (WebSeviceData::intance) co_await WebSeviceData::intance->sendLogWebService();
  gf = GeneralFunction::intance;
  if (gf) {
    gf->showToast("Your issues reported successfully.", kToastSeconds);
    if (gf->loadingView2) gf->loadingView2->SetActive(false);
  }
}

void HomeScene::SendLogFile() {
  if (totalDebugCount >= 2) {
    --totalDebugCount;
    if (totalDebugCount <= 4) Toast(std::to_string(totalDebugCount));
  } else {
    totalDebugCount = 5;
  }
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
  Click();
  // The controller carries it: the lobby goes with the scene change.
  if (auto* gf = GeneralFunction::intance) gf->StartCoroutine(LogoutSequence());
}

void HomeScene::Toast(const std::string& text) {
  if (auto* gf = GeneralFunction::intance) gf->showToast(text, kToastSeconds);
}

void HomeScene::Click() {
  if (SoundSetting::intance) SoundSetting::intance->PlayBtnClick();
}

std::string HomeScene::Tr(const std::string& key) const {
  return Translated(key);
}

void HomeScene::OnDestroy() {
  if (intance == this) intance = nullptr;
}

// ======================================================= CreateTableDialoag ===

void CreateTableDialoag::BindReferences(engine::ReferenceBinder& b) {
  b.Bind("createTablePopup", createTablePopup);
  b.Bind("CTVariationToggle", CTVariationToggle);
  b.Bind("ChipsLbl", ChipsLbl);
  b.Bind("MinLbl", MinLbl);
  b.Bind("MaxLbl", MaxLbl);
  b.Bind("LeftLbl", LeftLbl);
  b.Bind("RightLbl", RightLbl);
  b.Bind("slider", slider);
  b.Bind("createTableBtn", createTableBtn);
  b.Bind("closeBtn", closeBtn);
}

void CreateTableDialoag::Awake() {
  intance = this;
  slider->wholeNumbers = true;
  slider->onValueChanged.Add([this](float) { UpdateUI(); });
  closeBtn->onClick.Add([this] {
    if (SoundSetting::intance) SoundSetting::intance->PlayBtnClick();
    createTablePopup->Close(true);
  });
  // Until a mode opens the dialog, the button has nothing to create.
  createTableBtn->onClick.Add([this] { createTablePopup->Close(true); });
}

void CreateTableDialoag::Start() {
  intance = this;
}

int64_t CreateTableDialoag::ChosenBoot() const {
  const auto& list = GameManager::bootAmountList;
  if (list.empty()) return 0;
  const int i = std::clamp(static_cast<int>(slider->value()), 0, static_cast<int>(list.size()) - 1);
  return list[i];
}

void CreateTableDialoag::ShowDialog(std::function<void(bool, int64_t)> onCreateTable) {
  onCreate_ = std::move(onCreateTable);
  const auto& list = GameManager::bootAmountList;
  slider->SetMinMax(0, list.empty() ? 0 : static_cast<float>(list.size() - 1));
  slider->SetValueWithoutNotify(0);
  const std::string& c = GameManager::CurrentCoinSprite();
  std::string chips = Translated("You have %s chips.");
  const std::string amount =
      c + " " + ExtentionMethods::FormatAmount(GameManager::CurrentCurrency());
  if (auto at = chips.find("%s"); at != std::string::npos) chips.replace(at, 2, amount);
  ChipsLbl->SetText(chips);
  MinLbl->SetText(c + " " + ExtentionMethods::FormatAmount(list.empty() ? 0 : list.front()));
  MaxLbl->SetText(c + " " + ExtentionMethods::FormatAmount(list.empty() ? 0 : list.back()));
  UpdateUI();
  createTablePopup->Open(true);
  createTableBtn->onClick.RemoveAll();
  createTableBtn->onClick.Add([this] {
    const int64_t b = ChosenBoot();
    if (GameManager::CurrentCurrency() < kChipsPerBoot * b) {
      if (GeneralFunction::intance) GeneralFunction::intance->showToast(Translated(kNoChips), 2.5f);
      return;
    }
    auto done = onCreate_;
    createTablePopup->Close(true);
    if (done) done(CTVariationToggle->isOn(), b);
  });
}

void CreateTableDialoag::UpdateUI() {
  const int64_t b = ChosenBoot();
  const std::string& c = GameManager::CurrentCoinSprite();
  LeftLbl->SetText(Translated("Boot amount :") + " " + c + " " + ExtentionMethods::FormatAmount(b) +
                   "\n" + Translated("Pot limit :") + " " + c + " " +
                   ExtentionMethods::FormatAmount(kPotLimitPerBoot * b));
  RightLbl->SetText(Translated("Number of Blinds :") + " 4\n" + Translated("Maximum bet value :") +
                    " " + c + " " + ExtentionMethods::FormatAmount(kChipsPerBoot * b));
}

void CreateTableDialoag::OnDestroy() {
  if (intance == this) intance = nullptr;
}

// =========================================================== HowToPlayScene ===

void HowToPlayScene::BindReferences(engine::ReferenceBinder& b) {
  b.Bind("pages", pages);
  b.Bind("nextBtn", nextBtn);
  b.Bind("previousBtn", previousBtn);
  b.Bind("backBtn", backBtn);
}

void HowToPlayScene::Awake() {
  nextBtn->onClick.Add([this] { ShowPage(page + 1); });
  previousBtn->onClick.Add([this] { ShowPage(page - 1); });
  backBtn->onClick.Add([] {
    if (auto* gf = GeneralFunction::intance) gf->LoadSceneWithLoadingScreen("HomeScene", 0);
  });
  ShowPage(0);
}

void HowToPlayScene::ShowPage(int index) {
  if (pages.empty()) return;
  page = std::clamp(index, 0, static_cast<int>(pages.size()) - 1);
  for (size_t i = 0; i < pages.size(); ++i) pages[i]->SetActive(static_cast<int>(i) == page);
  // At an end the button that would leave the pages goes away.
  previousBtn->gameObject()->SetActive(page > 0);
  nextBtn->gameObject()->SetActive(page + 1 < static_cast<int>(pages.size()));
}

}  // namespace kalvora
