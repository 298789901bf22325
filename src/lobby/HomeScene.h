// The lobby ("HomeScene"): the player's profile and balances, the game modes
// that lead to a table (each behind its chip check), private and custom
// tables through the create-table dialog, joining a table by its code, the
// settings and languages, help and the issue report, the rating prompt, the
// interstitial pacing and the reward popups on return, and the entries to
// the lobby's other features.
//
// The lobby never waits for a table itself: it fixes the room context in
// GameManager and asks the application controller for a table; the answer's
// room loads the table scene.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/ui/Controls.h"
#include "platform/engine/ui/Graphics.h"
#include "platform/engine/ui/Media.h"
#include "protocol/messages/Session.h"

namespace kalvora {

class Popup;
class CenterInScroll;
class HintManager;
class PathAnimator;

// What the lobby needs of the video-ad rewards and the news offer. Those
// features plug their own in here; until they do, each stands as the entry
// that shows what it will be (see HomeScene::ShowFeature).
struct LobbyRewards {
  // Ad rewards collected in the current period.
  static inline int currentAds = 0;
  // The news offer is loaded and may be shown.
  static inline bool isOfferLoaded = false;
  // Whether an interstitial is loaded to show.
  static inline bool interstitialLoaded = false;
  static inline std::function<void()> ShowInterstitial;
  static inline std::function<void()> OpenOfferPopup;
  // The video-ad reward popup.
  static inline std::function<void()> OpenRewardPopup;
  // The reward panel's refresh when the lobby refreshes.
  static inline std::function<void()> UpdateGUI;
  // The spin wheel's popup.
  static inline std::function<void()> OpenSpinWheel;
  static void ResetForTests();
};

class HomeScene : public engine::Component {
 public:
  static inline HomeScene* intance = nullptr;
  // Interstitial pacing, counted across the whole run.
  static inline int32_t showAdsCount = 0;
  // A toast to show this long after the next lobby starts (a table that
  // sends the player back with too few chips leaves it here).
  static inline std::string pendingToast;
  static inline float pendingToastDelay = 4;

  // The game modes, in the order of the menu.
  enum Mode : int { Simple, Variation, Private, Custom, KittySimple, KittyVariation, kModes };
  // The lobby's other features, in the order of their entries.
  enum Feature : int { Family, Spin, FreeChips, Invite, Leaderboard, News, Exchange, kFeatures };
  // What the entry of a feature that has landed opens: its component sets it
  // when it wakes in the lobby and clears it when it goes. An empty one
  // shows what the feature will be (ShowFeature).
  static inline std::function<void()> featureEntries[kFeatures];

  // ---- state set by code ----
  bool showInterstitialAd = false;
  std::function<void()> onCurrencySelect;
  int32_t totalDebugCount = 10;
  float moveMentValue = 20;

  // ---- scene references ----
  std::vector<engine::Animator*> menuItem;
  CenterInScroll* menuScroll = nullptr;
  engine::GameObject* selectCurrencyPopup = nullptr;
  PathAnimator* girlAnimation = nullptr;
  std::vector<engine::GameObject*> bgList;
  Popup* TutorialUI = nullptr;
  HintManager* hintManager = nullptr;
  engine::GameObject* invitationContainer = nullptr;
  engine::Text* invitationText = nullptr;
  engine::Image* profileImage = nullptr;
  engine::Text* profileName = nullptr;
  engine::Text* profileSilver = nullptr;
  engine::Image* profilePopupImage = nullptr;
  engine::Text* profilePopupName = nullptr;
  engine::Text* profilePopupSilver = nullptr;
  engine::Text* profilePopupDiamonds = nullptr;
  engine::InputField* ETC_codeInput = nullptr;
  std::vector<engine::Toggle*> settingLanguageToggles;
  engine::AudioSource* bgMusic = nullptr;
  std::vector<engine::Button*> variationBtns;
  std::vector<std::string> variationTexts;
  engine::Text* variationDetailLbl = nullptr;
  Popup* learnVariationPopup = nullptr;
  engine::Color variationActiveColor{1, 0.82f, 0.35f, 1};
  engine::Color variationDeactiveColor{1, 1, 1, 0.55f};
  Popup* helpPopup = nullptr;
  engine::InputField* HP_Email = nullptr;
  engine::InputField* HP_Description = nullptr;
  Popup* rateUsPopup = nullptr;
  Popup* profilePopup = nullptr;
  // The language switches and the way to the sound settings.
  Popup* settingsPopup = nullptr;
  // The entry that shows what a feature will be until it lands.
  Popup* featurePopup = nullptr;
  engine::Text* featureTitle = nullptr;
  engine::Text* featureText = nullptr;

  // The buttons, each bound to its operation in Awake. Lists may be empty.
  struct Buttons {
    std::vector<engine::Button*> modes;         // one per Mode, in that order
    std::vector<engine::Button*> features;      // one per Feature, in that order
    std::vector<engine::Button*> closes;        // close the popup they sit on
    std::vector<engine::Button*> tutorialNext;  // the how-to-play panels' next buttons
    engine::Button* tutorialFinish = nullptr;
    engine::Button *enterCode = nullptr, *profile = nullptr, *editProfile = nullptr,
                   *settings = nullptr, *sound = nullptr, *help = nullptr, *logout = nullptr,
                   *rateNow = nullptr, *rateLater = nullptr, *invitation = nullptr,
                   *reportIssue = nullptr, *howToPlay = nullptr, *privacy = nullptr,
                   *terms = nullptr, *sendLog = nullptr;
  } buttons;

  // ---- operations bound to lobby controls ----
  void OnSimpleGameClick();
  void OnVariationGameClick();
  void OnPrivateGameClick();
  void OnCustomGameClick();
  void OnKittySimpleGameClick();
  void OnKittyVariationGameClick();
  void OnEnterTableCode();
  void OnProfileEdit();
  void OnProfileClick();
  void OnSoundSetting();
  void OnSettings();
  void Logout();
  void OnRateNow();
  void RateUsLater();
  void OnInvititaion();
  void ShowHelp();
  void ReportIssue();
  void OpenHowToPlay();
  void OpenPrivacyPolicy();
  void OpenTermsAndConditions();
  void SendLogFile();
  void OnSelectCurrency(int64_t currencyType);
  void menuItemGetFocus(int index);
  void menuItemLostFocus(int index);
  void setupVeriationDetail(int index);
  // Opens the entry of a feature that has not landed: what it will be.
  void ShowFeature(int feature);

  // ---- operations called by others ----
  void UpdateGUI();
  void showRewardAdPopup();
  void showRateUsPopup();
  void ShowCurrencySelection(std::function<void()> action);
  void StartGame(int64_t roomType, int64_t bootAmount);
  // The socket login succeeded while the lobby shows.
  void OnLoggedIn(const protocol::LoginContent& content);

  // Test access: how often the lobby refreshed and was asked for its popups.
  int updateGuiCount = 0;
  int rewardAdsPopupCount = 0;
  int ratingPromptCount = 0;
  int interstitialsShown = 0;
  int rewardPopupsOpened = 0;
  // Desktop stand-in for the phone's tilt (-1..1); the pointer's place.
  float tiltX = 0;

  void BindReferences(engine::ReferenceBinder& b) override;
  void Configure(const nlohmann::json& p) override;
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  engine::Coroutine StartSequence();
  engine::Coroutine ReportSequence(std::string email, std::string description);
  // Balance in the table currency below 128 x the boot: the toast, true.
  bool RefusedForChips(int64_t boot, bool localised);
  int64_t SmallestBoot() const;
  void CancelRewardPopup();
  void ShowAds();
  void iOpenRewardPopup();
  void iOpenRateUsPopup();
  void Toast(const std::string& text);
  void Click();
  std::string Tr(const std::string& key) const;
  void HookLanguageToggles();
  std::vector<engine::Vec2> bgHome_;
};

// The dialog in which a private or custom table's boot amount is chosen.
class CreateTableDialoag : public engine::Component {
 public:
  static inline CreateTableDialoag* intance = nullptr;

  Popup* createTablePopup = nullptr;
  engine::Toggle* CTVariationToggle = nullptr;
  engine::Text* ChipsLbl = nullptr;
  engine::Text* MinLbl = nullptr;
  engine::Text* MaxLbl = nullptr;
  engine::Text* LeftLbl = nullptr;
  engine::Text* RightLbl = nullptr;
  engine::Slider* slider = nullptr;
  engine::Button* createTableBtn = nullptr;
  engine::Button* closeBtn = nullptr;

  // Opens the dialog at the smallest boot; on a confirmed choice that the
  // balance covers, hands over (variation table, boot) and closes.
  void ShowDialog(std::function<void(bool isVariation, int64_t bootAmount)> onCreateTable);
  // The boot amount under the slider (0 with no boot amounts).
  int64_t ChosenBoot() const;
  void UpdateUI();

  void BindReferences(engine::ReferenceBinder& b) override;
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  std::function<void(bool, int64_t)> onCreate_;
};

// The rules pages ("HowToPlay"): one page at a time, and the way back.
class HowToPlayScene : public engine::Component {
 public:
  std::vector<engine::GameObject*> pages;
  engine::Button* nextBtn = nullptr;
  engine::Button* previousBtn = nullptr;
  engine::Button* backBtn = nullptr;
  int page = 0;

  void ShowPage(int index);
  void BindReferences(engine::ReferenceBinder& b) override;
  void Awake() override;
};

}  // namespace kalvora
