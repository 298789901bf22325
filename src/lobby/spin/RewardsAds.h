// The video-ad rewards: a row of reward slots collected one after the other
// by watching rewarded videos, with the server's period after which the row
// starts again; a rewarded video also buys a spin of the wheel when no free
// spin is left; and the interstitials the lobby paces.
//
// The ads come from the installed providers (core/AdProvider.h): the
// primary is always tried first, then the fallback if there is one. Only a
// video watched to its end pays, and the server decides what it pays
// (getVideoRewards); the panel shows the server's row ("AdRewardDetail")
// and counts its period down, asking for the player's details when it runs
// out rather than starting a new row by itself.
//
// Plugs itself into the lobby's hooks (LobbyRewards) that are free; a hook
// already set (a test's own) is left alone. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/AdProvider.h"
#include "platform/engine/Component.h"
#include "platform/engine/ui/Assets.h"
#include "platform/engine/ui/Controls.h"
#include "platform/engine/ui/Graphics.h"
#include "protocol/Json.h"

namespace kalvora {

class Popup;

class RewardsAds : public engine::Component {
 public:
  static inline RewardsAds* intance = nullptr;

  // What the video being shown pays for.
  enum RewardType : int32_t { RewardSlot = 0, RewardSpin = 1 };

  // ---- state ----
  int32_t currentAds = 0;    // the next slot to collect (0 when no period runs)
  int32_t totalSeconds = 0;  // left in the period, counted down here
  int32_t rewardType = RewardSlot;
  bool isLoaded = false;  // a primary rewarded video is loaded
  bool didClose = false;  // the last primary rewarded video was closed
  bool isIntersialLoaded = false;
  std::unique_ptr<VideoAd> rewardedVideoAd, interstitialAd;
  // The fallback network's placements (none without a fallback provider).
  std::unique_ptr<VideoAd> fallbackRewarded, fallbackInterstitial;

  // ---- settings ----
  std::string rewardAdPlacementId = "rewarded";
  std::string interstitialPlacementId = "interstitial";
  std::string gameId;
  bool testMode = false;
  std::string fallbackRewardedPlacement = "rewardedVideo";
  std::string fallbackInterstitialPlacement = "video";
  double rewardedRetrySeconds = 80;
  double interstitialRetrySeconds = 90;
  double interstitialReloadSeconds = 30;

  // ---- scene references ----
  Popup* popup = nullptr;
  std::vector<engine::Image*> mainBgs;
  std::vector<engine::Button*> CollectButtons;
  std::vector<engine::Text*> RewardTexts;
  engine::Text* remainText = nullptr;
  engine::Button* closeBtn = nullptr;
  engine::SpriteRef mainBg_Current, CollectBg_Current, mainBg_Prev, CollectBg_Prev, mainBg_Next,
      CollectBg_Next;

  // ---- operations ----
  void OpenPopup();
  void ClosePopup();
  void UpdateGUI();
  void ShowRewardedVideo(int i);
  void ShowSpinRewardVideo();
  void ShowInterstitial();
  bool isAdsAvailble();
  // The countdown's step: the text, one second less, the refresh at zero.
  void UpdateTimer();

  // Test access: pay-outs asked of the server, interstitials shown.
  int rewardsAsked = 0;
  int interstitialsShown = 0;

  void BindReferences(engine::ReferenceBinder& b) override;
  void Configure(const nlohmann::json& p) override;
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  void LoadRewarded();
  void LoadInterstitial();
  void LoadFallback();
  void ShowRewarded();
  void GiveRewards();
  bool FallbackRewardedReady() const;
  // The server's record the panel shows (its period counted from then).
  protocol::Json shownDetail_;
  // The hooks of the lobby this component set (and so clears).
  bool ownsInterstitialHook_ = false, ownsPopupHook_ = false, ownsRefreshHook_ = false;
};

}  // namespace kalvora
