// PLACEHOLDER for the lobby scene controller: the real lobby arrives with its
// own issue. It does what the application controller relies on now: it
// publishes itself, starts the socket (or refreshes the player and takes
// the loading cover down) on arrival, opens the practice bench, and counts
// the refreshes and popups it is asked for, so routing is real and testable.
#pragma once

#include <cstdint>

#include "platform/engine/Component.h"
#include "platform/engine/ui/Controls.h"
#include "platform/engine/ui/Graphics.h"
#include "protocol/messages/Session.h"

namespace kalvora {

class HomeScene : public engine::Component {
 public:
  static inline HomeScene* intance = nullptr;

  engine::Text* statusText = nullptr;        // optional: shows name and balance
  engine::Button* practiceButton = nullptr;  // opens the practice bench
  engine::Button* profileButton = nullptr;   // opens the profile editor
  engine::Button* logoutButton = nullptr;    // signs out

  int updateGuiCount = 0;
  int videoRewardRefreshCount = 0;
  int ratingPromptCount = 0;
  int rewardAdsPopupCount = 0;

  void UpdateGUI();
  void OnProfileEdit();
  // Signs out of the account and the social provider, tells the server,
  // and goes back to the sign-in screen.
  void Logout();
  // Opens the practice bench behind the loading cover.
  void OnPracticeBtn();
  // The socket login succeeded while the lobby shows.
  void OnLoggedIn(const protocol::LoginContent& content);
  void RefreshVideoReward() { ++videoRewardRefreshCount; }
  void ShowRatingPrompt() { ++ratingPromptCount; }
  void ShowRewardAdsPopup() { ++rewardAdsPopupCount; }

  void BindReferences(engine::ReferenceBinder& b) override;
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  engine::Coroutine RefreshPlayer();
};

}  // namespace kalvora
