/*
 * Runs the panel of video-ad rewards: it loads ads from a primary and a fallback provider, shows
 * one on request, asks the server for the pay-out and draws the slots and the countdown. The lobby
 * calls in through the LobbyRewards hooks that Awake fills, while the ads report back through
 * callbacks that set the loaded flags and schedule the next load. UpdateGUI draws from
 * GameManager::rewardAdsData; only a changed record restarts the countdown, and the end of the
 * countdown asks the server for the user's details again.
 */
#include "lobby/spin/RewardsAds.h"

#include <cmath>
#include <cstdio>
#include <utility>

#include <nlohmann/json.hpp>

#include "core/ExtentionMethods.h"
#include "core/GameManager.h"
#include "core/GeneralFunction.h"
#include "core/WebSeviceData.h"
#include "lobby/HomeScene.h"
#include "lobby/news/NotificationManager.h"
#include "platform/engine/ui/SceneFile.h"
#include "protocol/messages/Rewards.h"
#include "ui/HintManager.h"
#include "ui/Popup.h"
#include "ui/Properties.h"

namespace kalvora {

KALVORA_REGISTER_COMPONENT(RewardsAds)

namespace {

// Pads to two digits but does not cut: 7 gives "07" and 123 stays "123", which hours can reach.
std::string TwoDigits(int32_t n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d", n);
  return buf;
}

void SetLabel(engine::Button* button, const std::string& text) {
  if (auto* label = button->gameObject()->GetComponentInChildren<engine::Text>(true))
    label->SetText(text);
}

}  // namespace

void RewardsAds::BindReferences(engine::ReferenceBinder& b) {
  b.Bind("popup", popup);
  b.Bind("mainBgs", mainBgs);
  b.Bind("CollectButtons", CollectButtons);
  b.Bind("RewardTexts", RewardTexts);
  b.Bind("remainText", remainText);
  b.Bind("closeBtn", closeBtn);
}

void RewardsAds::Configure(const nlohmann::json& p) {
  ui::ReadSprite(p, "mainBg_Current", mainBg_Current);
  ui::ReadSprite(p, "CollectBg_Current", CollectBg_Current);
  ui::ReadSprite(p, "mainBg_Prev", mainBg_Prev);
  ui::ReadSprite(p, "CollectBg_Prev", CollectBg_Prev);
  ui::ReadSprite(p, "mainBg_Next", mainBg_Next);
  ui::ReadSprite(p, "CollectBg_Next", CollectBg_Next);
  ui::ReadProperty(p, "rewardAdPlacementId", rewardAdPlacementId);
  ui::ReadProperty(p, "interstitialPlacementId", interstitialPlacementId);
  ui::ReadProperty(p, "gameId", gameId);
  ui::ReadProperty(p, "testMode", testMode);
}

void RewardsAds::Awake() {
  intance = this;
  // i is captured by value, so each button keeps its own slot index after the loop has ended.
  for (std::size_t i = 0; i < CollectButtons.size(); ++i)
    CollectButtons[i]->onClick.Add([this, i] { ShowRewardedVideo(static_cast<int>(i)); });
  closeBtn->onClick.Add([this] { ClosePopup(); });
  // The lobby reaches the panel through its hooks; only free ones are taken.
  if (!LobbyRewards::ShowInterstitial) {
    LobbyRewards::ShowInterstitial = [] {
      // The hooks capture nothing and look up intance when called, so a call made while no panel
      // exists does nothing.
      if (intance) intance->ShowInterstitial();
    };
    ownsInterstitialHook_ = true;
  }
  if (!LobbyRewards::OpenRewardPopup) {
    LobbyRewards::OpenRewardPopup = [] {
      if (intance) intance->OpenPopup();
    };
    ownsPopupHook_ = true;
  }
  if (!LobbyRewards::UpdateGUI) {
    LobbyRewards::UpdateGUI = [] {
      if (intance) intance->UpdateGUI();
    };
    ownsRefreshHook_ = true;
  }
}

void RewardsAds::Start() {
  LoadFallback();
  LoadRewarded();
  LoadInterstitial();
  // Comes last because it asks isAdsAvailble, which would create the rewarded ad itself if
  // LoadRewarded had not done so.
  UpdateGUI();
}

void RewardsAds::OnDestroy() {
  if (intance == this) intance = nullptr;
  // Clears only the hooks this instance filled; one that was already taken in Awake belongs to
  // someone else.
  if (ownsInterstitialHook_) LobbyRewards::ShowInterstitial = nullptr;
  if (ownsPopupHook_) LobbyRewards::OpenRewardPopup = nullptr;
  if (ownsRefreshHook_) LobbyRewards::UpdateGUI = nullptr;
  LobbyRewards::interstitialLoaded = false;
}

// ------------------------------------------------------ the ad objects ---

void RewardsAds::LoadRewarded() {
  AdProvider* provider = AdProvider::primary();
  if (!provider) return;
  // Each load makes a new ad object in place of the previous one. The callbacks are attached
  // before Load at the end, so an answer that comes at once is not missed.
  rewardedVideoAd = provider->Create(engine(), AdKind::Rewarded, rewardAdPlacementId);
  VideoAd* ad = rewardedVideoAd.get();
  ad->onLoaded = [this] {
    isLoaded = true;
    didClose = false;
    // Redraws so that the current slot changes from "Loading" to "Collect" and can be pressed.
    UpdateGUI();
  };
  ad->onFailedToLoad = [this](const std::string& error) {
    ExtentionMethods::Log("Rewarded video failed to load : " + error);
    // Tries again after a pause with a fresh object, and keeps doing so for as long as loading
    // fails.
    Invoke("LoadRewarded", rewardedRetrySeconds, [this] { LoadRewarded(); });
  };
  ad->onRewarded = [this] {
    GiveRewards();
    // A new object for the next video; not from inside the old one's event.
    Invoke("LoadRewarded", 0, [this] { LoadRewarded(); });
  };
  ad->onClosed = [this] {
    didClose = true;
    Invoke("LoadRewarded", 0, [this] { LoadRewarded(); });
  };
  ad->Load();
}

void RewardsAds::LoadInterstitial() {
  AdProvider* provider = AdProvider::primary();
  if (!provider) return;
  interstitialAd = provider->Create(engine(), AdKind::Interstitial, interstitialPlacementId);
  VideoAd* ad = interstitialAd.get();
  ad->onLoaded = [this] {
    isIntersialLoaded = true;
    // The lobby's copy of the flag. It speaks for the primary provider only: a ready fallback does
    // not set it.
    LobbyRewards::interstitialLoaded = true;
  };
  ad->onFailedToLoad = [this](const std::string& error) {
    ExtentionMethods::Log("Interstitial failed to load : " + error);
    Invoke("LoadInterstitial", interstitialRetrySeconds, [this] { LoadInterstitial(); });
  };
  ad->onClosed = [this] {
    Invoke("LoadInterstitial", interstitialReloadSeconds, [this] { LoadInterstitial(); });
  };
  ad->Load();
}

// Unlike the primary ads, the fallback ones are created once and the same object is loaded again
// after it closes. The reload goes through Invoke so that it does not run inside the ad's own
// event.
void RewardsAds::LoadFallback() {
  AdProvider* fallback = AdProvider::fallback();
  if (!fallback) return;
  fallbackRewarded = fallback->Create(engine(), AdKind::Rewarded, fallbackRewardedPlacement);
  fallbackRewarded->onRewarded = [this] { GiveRewards(); };
  fallbackRewarded->onClosed = [this] {
    Invoke("LoadFallbackRewarded", 0, [this] {
      if (fallbackRewarded) fallbackRewarded->Load();
    });
  };
  fallbackRewarded->Load();
  fallbackInterstitial =
      fallback->Create(engine(), AdKind::Interstitial, fallbackInterstitialPlacement);
  fallbackInterstitial->onClosed = [this] {
    Invoke("LoadFallbackInterstitial", 0, [this] {
      if (fallbackInterstitial) fallbackInterstitial->Load();
    });
  };
  fallbackInterstitial->Load();
}

bool RewardsAds::FallbackRewardedReady() const {
  return fallbackRewarded && fallbackRewarded->IsLoaded();
}

// ------------------------------------------------------------- showing ---

void RewardsAds::ShowRewardedVideo(int i) {
  rewardType = RewardSlot;
  GameManager::LogEvent("COLLECT_REWARD_ADS_" + std::to_string(i));
  ShowRewarded();
}

void RewardsAds::ShowSpinRewardVideo() {
  rewardType = RewardSpin;
  GameManager::LogEvent("COLLECT_SPIN_ADS");
  ShowRewarded();
}

// Prefers the primary video, then the fallback. With neither ready, this press shows nothing but
// starts a load, so that a later one can succeed.
void RewardsAds::ShowRewarded() {
  if (isLoaded && rewardedVideoAd) {
    // Cleared before Show, so a second press cannot show the same video again.
    isLoaded = false;
    rewardedVideoAd->Show();
  } else if (FallbackRewardedReady()) {
    fallbackRewarded->Show();
  } else {
    ExtentionMethods::Log("No video ad available");
    if (!rewardedVideoAd)
      LoadRewarded();
    else if (!rewardedVideoAd->IsLoaded())
      rewardedVideoAd->Load();
  }
}

void RewardsAds::GiveRewards() {
  ++rewardsAsked;
  // The web client carries the call, so that the pay-out ends even if the
  // lobby goes; its answer refreshes the lobby and the wheel.
  if (auto* web = WebSeviceData::intance)
    web->StartCoroutine(web->GetVideoRewardsWebservice(rewardType));
  // Redraws the slots with the present state of the ads: the current one reads "Loading" if no
  // further video is ready.
  UpdateGUI();
}

// More than a question: when nothing is ready it also starts a load. UpdateGUI calls it on each
// redraw, so a refresh of the lobby can set off loading too.
bool RewardsAds::isAdsAvailble() {
  if (isLoaded || FallbackRewardedReady()) return true;
  if (!rewardedVideoAd)
    LoadRewarded();
  else if (!rewardedVideoAd->IsLoaded())
    rewardedVideoAd->Load();
  return false;
}

void RewardsAds::ShowInterstitial() {
  if (GameManager::removeAds) {
    ExtentionMethods::Log("You are royal user");
    return;
  }
  if (isIntersialLoaded && interstitialAd) {
    // Both copies of the flag go down together before the ad is shown, so the lobby does not count
    // on an ad that has been used.
    isIntersialLoaded = false;
    LobbyRewards::interstitialLoaded = false;
    ++interstitialsShown;
    interstitialAd->Show();
  } else if (fallbackInterstitial && fallbackInterstitial->IsLoaded()) {
    ++interstitialsShown;
    fallbackInterstitial->Show();
  } else {
    ExtentionMethods::Log("No interstitial available");
  }
}

// --------------------------------------------------------------- panel ---

void RewardsAds::OpenPopup() {
  if (popup) popup->Open(false);
  UpdateGUI();
}

void RewardsAds::ClosePopup() {
  if (popup) popup->Close(true);
}

void RewardsAds::UpdateGUI() {
  if (GameManager::rewardAdsData.is_null()) return;
  const auto read = protocol::ReadAdRewardDetail(GameManager::rewardAdsData);
  // With no record, or one that cannot be read, the panel stays as it was last drawn.
  if (!read) return;
  const protocol::AdRewardDetail& detail = *read;
  if (auto* lobby = HomeScene::intance; lobby && lobby->hintManager)
    lobby->hintManager->setHintShowed(HintNames::AdsHint);

  // The lobby refreshes for many reasons (a balance push, a picture); only
  // a new record from the server restarts the period, so the countdown
  // neither jumps back nor starts again after it has run out.
  const bool fresh = GameManager::rewardAdsData != shownDetail_;
  if (fresh) {
    shownDetail_ = GameManager::rewardAdsData;
    const double whole = std::trunc(detail.AdRemainingTime);
    // Fractions are cut off, so 59.9 becomes 59. The upper limit is applied before the cast, since
    // converting a double too large for the integer type is undefined.
    totalSeconds = whole > 2147483647.0 ? 2147483647 : static_cast<int32_t>(whole);
    // A period that has run out starts again at the first slot: a count of 3 with 0 seconds left
    // gives 0.
    currentAds = totalSeconds <= 0 ? 0 : static_cast<int32_t>(detail.AdCount);
  }
  LobbyRewards::currentAds = currentAds;

  // Asked once before the loop, because the call may start a load and the answer is the same for
  // the whole row.
  const bool available = isAdsAvailble();
  for (std::size_t i = 0; i < mainBgs.size(); ++i) {
    const int slot = static_cast<int>(i);
    // There may be fewer buttons than backgrounds; such a slot still gets its background and text.
    engine::Button* button = i < CollectButtons.size() ? CollectButtons[i] : nullptr;
    engine::Image* collectBg = button ? button->GetComponent<engine::Image>() : nullptr;
    // With currentAds 2 and five slots, 0 and 1 read "Collected", 2 can be pressed if a video is
    // ready, and 3 and 4 read "Collect" but are disabled. A count equal to the number of slots
    // leaves them all collected.
    if (slot == currentAds) {
      if (button) {
        button->interactable = available;
        SetLabel(button, available ? "Collect" : "Loading");
      }
      if (collectBg) collectBg->sprite = CollectBg_Current;
      mainBgs[i]->sprite = mainBg_Current;
    } else if (slot < currentAds) {
      if (button) {
        button->interactable = false;
        SetLabel(button, "Collected");
      }
      if (collectBg) collectBg->sprite = CollectBg_Prev;
      mainBgs[i]->sprite = mainBg_Prev;
    } else {
      if (button) {
        button->interactable = false;
        SetLabel(button, "Collect");
      }
      if (collectBg) collectBg->sprite = CollectBg_Next;
      mainBgs[i]->sprite = mainBg_Next;
    }
    if (i < RewardTexts.size()) {
      if (i < detail.AdList.size()) {
        const protocol::AdReward& r = detail.AdList[i];
        // An entry pays silver when its silver amount is above 0 and is shown as diamonds
        // otherwise; if both are filled, silver is the one displayed.
        RewardTexts[i]->SetText(
            r.Silver <= 0
                ? GameManager::DiamondSprite + " " + ExtentionMethods::ToShortAmount(r.Diamonds)
                : GameManager::SilverCoinSprite + " " + ExtentionMethods::ToShortAmount(r.Silver));
      } else {
        // A row shorter than the panel: nothing to collect there.
        RewardTexts[i]->SetText("");
        if (button) button->interactable = false;
      }
    }
  }

  // A redraw with the same record ends here and leaves the running countdown alone.
  if (!fresh) return;
  // Stops the old period's timer first; two repeating timers would take off two seconds each
  // second.
  CancelInvoke("UpdateTimer");
  if (totalSeconds <= 0) {
    if (remainText) remainText->gameObject()->SetActive(false);
    return;
  }
  if (remainText) remainText->gameObject()->SetActive(true);
  // Must come before UpdateTimer, which lowers totalSeconds; the reminder needs the full remaining
  // time.
  if (auto* notices = NotificationManager::intance) notices->setupRewardsAdsNoti(totalSeconds);
  UpdateTimer();
  // The call above has already shown the full time and taken off one second. A period of 1 second
  // is therefore over by now, and no repeating timer is started for it.
  if (totalSeconds >= 1) InvokeRepeating("UpdateTimer", 1, 1, [this] { UpdateTimer(); });
}

void RewardsAds::UpdateTimer() {
  // 3725 seconds give 1 hour, 125 / 60 = 2 minutes and 5 seconds, shown as "Reset in : 01h : 02m :
  // 05s".
  const int32_t hours = totalSeconds / 3600;
  const int32_t minutes = (totalSeconds % 3600) / 60;
  const int32_t seconds = totalSeconds % 60;
  if (remainText)
    remainText->SetText("Reset in : " + TwoDigits(hours) + "h : " + TwoDigits(minutes) +
                        "m : " + TwoDigits(seconds) + "s");
  // Counts down after the label is written, so the label shows the value before the decrement and
  // its last reading is one second.
  --totalSeconds;
  if (totalSeconds < 1) {
    CancelInvoke("UpdateTimer");
    // The server's answer brings the new period; the panel waits for it.
    if (auto* gf = GeneralFunction::intance) gf->UpdateUserDetail();
  }
}

}  // namespace kalvora
