// What the lobby's other entries open: the features (or what a feature will
// be until it lands), the profile, the settings and sound, the rules pages,
// help and the issue report, the invitations and the way out.
#include "lobby/HomeScene.h"

#include <string>
#include <utility>

#include "core/ExtentionMethods.h"
#include "core/GameManager.h"
#include "core/GeneralFunction.h"
#include "core/WebSeviceData.h"
#include "lobby/HomeSceneShared.h"
#include "lobby/family/FamilyManager.h"
#include "lobby/invite/InviteFriendManager.h"
#include "lobby/invite/ShareDialoagManager.h"
#include "platform/services/Desktop.h"
#include "ui/Popup.h"
#include "ui/SoundSetting.h"

namespace kalvora {

using home_detail::Blank;
using home_detail::kToastSeconds;

namespace {

// What each not-yet-landed feature will be, as its entry tells the player.
struct FeatureText {
  const char* title;
  const char* text;
};
// ShowFeature indexes this table with the feature number, so the rows must keep the order of
// HomeScene's feature constants. A surplus row fails to compile, but a missing one would leave
// null pointers at the end.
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

// Uses no HomeScene member, so it can run on after the lobby is destroyed.
engine::Coroutine LogoutSequence() {
  auto* gf = GeneralFunction::intance;
  if (gf && gf->loadingView1) gf->loadingView1->SetActive(true);
  if (gf) gf->ResetUserData();
  if (WebSeviceData::intance) co_await WebSeviceData::intance->logOutWebService();
  // Read again instead of reusing gf, since the controller may have changed or gone while the
  // coroutine was suspended.
  if (GeneralFunction::intance) GeneralFunction::intance->LoadSceneWithLoadingScreen("Login", 0);
}

}  // namespace

// Tries the real features first and falls back to the descriptive popup. Invite, Family and Spin
// go to their own handlers when those exist, and return before the Click() here; Free Chips clicks
// first and then tries its hook. An index outside 0 to kFeatures - 1 is dropped, which also
// protects the lookup in kFeatureTexts.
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
    // A popup still open from another entry is closed first, so that Open starts from a closed
    // popup with the new text already set.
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
  // Cleared before the load is requested, so the Avatar scene cannot start with the old value.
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
  // Empties what an earlier report left, so the next one does not go out with old text.
  if (HP_Email) HP_Email->SetText("");
  if (HP_Description) HP_Description->SetText("");
  if (helpPopup) helpPopup->Open(true);
}

// Checks the form, then hands the texts to ReportSequence. An absent input field counts as empty,
// and Blank also holds for white space alone, so "   " is refused like "". The popup closes only
// once both fields pass, so a refusal leaves the typed text in place.
void HomeScene::ReportIssue() {
  const std::string email = HP_Email ? HP_Email->text() : "";
  const std::string description = HP_Description ? HP_Description->text() : "";
  if (Blank(email)) return Toast("Enter Valid Email");
  if (Blank(description)) return Toast("Enter Valid Description");
  if (helpPopup) helpPopup->Close(true);
  // The controller carries it, so that the report ends even if the lobby goes.
  if (auto* gf = GeneralFunction::intance) gf->StartCoroutine(ReportSequence(email, description));
}

// The strings are taken by value so that the coroutine owns its copies; ReportIssue's locals are
// gone once it returns. After the wait it touches only the controller, not the lobby.
engine::Coroutine HomeScene::ReportSequence(std::string email, std::string description) {
  auto* gf = GeneralFunction::intance;
  if (gf && gf->loadingView2) gf->loadingView2->SetActive(true);
  // These lines are written before sendLogWebService is called, so the report is already in the
  // log by then.
  ExtentionMethods::Log("------------------------------------------------");
  ExtentionMethods::Log("User Id " + GameManager::UserId.get());
  ExtentionMethods::Log("Email " + email);
  ExtentionMethods::Log("Description");
  ExtentionMethods::Log(description);
  if (WebSeviceData::intance) co_await WebSeviceData::intance->sendLogWebService();
  // Fetched again because the pointer taken before the wait may no longer be valid.
  gf = GeneralFunction::intance;
  if (gf) {
    gf->showToast("Your issues reported successfully.", kToastSeconds);
    if (gf->loadingView2) gf->loadingView2->SetActive(false);
  }
}

// A countdown across calls: below 2 it is set to 5 without a toast, then the next calls show 4, 3,
// 2 and 1, and the one after sets 5 again.
void HomeScene::SendLogFile() {
  if (totalDebugCount >= 2) {
    --totalDebugCount;
    if (totalDebugCount <= 4) Toast(std::to_string(totalDebugCount));
  } else {
    totalDebugCount = 5;
  }
}

void HomeScene::Logout() {
  Click();
  // The controller carries it: the lobby goes with the scene change.
  if (auto* gf = GeneralFunction::intance) gf->StartCoroutine(LogoutSequence());
}

}  // namespace kalvora
