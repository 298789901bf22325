// The daily spin wheel: a lobby popup with a wheel of twelve reward slots,
// spun with a free spin, with a spin bought by a rewarded video, or with
// diamonds. The server decides every result in advance: the login data and
// each spin answer name the slot of the next spin ("SpinResult"); the wheel
// turns onto that slot (ten full turns and 30 degrees a slot, half a second
// a turn), claims it with "GET_SPIN_REWARD" as it starts, and plays the win:
// reward icons burst out of the wheel and fly to the balance they fill.
//
// The claim's answer may arrive at any time during the spin: it updates the
// balances and the next result without touching the animation, whose last
// step shows the answered balances. A login or player-info answer stops a
// spin at once and closes the popup (the server's state has been taken
// whole).
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Easing.h"
#include "platform/engine/Tween.h"
#include "platform/engine/ui/Assets.h"
#include "platform/engine/ui/Controls.h"
#include "platform/engine/ui/Graphics.h"
#include "platform/engine/ui/Media.h"
#include "protocol/messages/Session.h"

namespace kalvora {

class Popup;
class LightLine;

class SpinWheel : public engine::Component {
 public:
  static inline SpinWheel* intance = nullptr;

  // ---- state set by code ----
  std::vector<protocol::SpinOption> currentOption;
  int32_t SpinType = 0;  // 0 free or video spin, 1 diamond spin
  engine::SequenceId spinCo = 0;
  // Reward-kind glyphs: silver, diamonds, spins.
  std::vector<std::string> types = {" \U0001F535", " \U0001F536", " \U0001F537"};

  // ---- tuning ----
  float oneRoundTime = 0.5f;
  int32_t minRound = 10;
  int32_t bgLightMinFrameRate = 5;
  int32_t bgLightDeltaRange = 15;
  float bgLightUpdateSpeedOn = 0.05f;
  engine::Ease animationCurve = engine::Ease::OutCubic;

  // ---- scene references ----
  Popup* spinWheelPopup = nullptr;
  engine::Text *chipsLbl = nullptr, *diamondLbl = nullptr, *spinPriceLbl = nullptr,
               *spinLbl = nullptr, *rewardLbl = nullptr;
  engine::Button *spinBtn1 = nullptr, *spinBtn2 = nullptr, *backBtn = nullptr;
  std::vector<LightLine*> bgLightLine;
  std::vector<engine::SpriteRef> cLight, dLight, hLight, sLight;
  std::vector<engine::GameObject*> spinParts;
  engine::Image* btnLbl = nullptr;
  engine::SpriteRef freeSprit, adSprite;
  std::vector<engine::SpriteRef> rewardIcons;
  engine::GameObject* spinWheel = nullptr;
  engine::GameObject* wheelShine = nullptr;
  engine::AudioSource* audioSource = nullptr;
  engine::Animator* winAnimator = nullptr;
  engine::GameObject* rewardAnimRect = nullptr;
  engine::GameObject* rewardIconTemplate = nullptr;
  engine::ParticleEffect* rewardAnimParticle = nullptr;
  std::vector<engine::ParticleEffect*> rewardAnimDestination;

  // ---- operations ----
  void SetupSpinWheelOption(const std::vector<protocol::SpinOption>& options);
  void UpdateUI();
  void ShowSpinWheel();
  void OnFreeSpin();
  void OnDaimondSpin();
  // Spins onto a slot without any check or deduction.
  void startSpinWheel(int64_t resultIndex);
  void stopSpinWheel();

  // What a person would hear and see, for tests: the spin sound's pitch
  // (the engine's sources have none, so the wheel keeps it), whether a spin
  // runs, the frame intervals of the strips at the last sample, and the
  // samples taken.
  float spinPitch = 1;
  bool isSpinning = false;
  int samplesTaken = 0;
  int claimsSent = 0;

  void BindReferences(engine::ReferenceBinder& b) override;
  void Configure(const nlohmann::json& p) override;
  void Awake() override;
  void OnDestroy() override;

 private:
  engine::Coroutine SpinSequence(int64_t k);
  void RandomLightPattern();
  void SetButtons(bool pressable);
  void SendClaim();
  void TakeLogin(const protocol::PlayerState& state);
  engine::Tween turn_;
};

}  // namespace kalvora
