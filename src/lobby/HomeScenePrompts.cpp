// The interstitial pacing, the reward popups on return and the rating prompt.
#include "lobby/HomeScene.h"

#include <random>

#include "core/ExtentionMethods.h"
#include "core/GameManager.h"
#include "platform/services/Desktop.h"
#include "ui/Popup.h"

namespace kalvora {

namespace {

int WholeRandom(int from, int to) {
  std::uniform_int_distribution<int> pick(from, to);
  return pick(ExtentionMethods::RandomSource());
}

}  // namespace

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

}  // namespace kalvora
