// The choice of the coming round's variation on variation tables. The
// dealing player gets a list of variations with a countdown and sends the
// pick (SELECT_TABLE_VARIATION, once: the list closes with it); everyone else
// sees a banner with the dealer's picture, "<name> is selecting variation."
// and the same countdown. The server applies the choice and tells everyone
// with the next game status; a dealer who lets the time run out sees the
// list close and the server choose.
//
// References: "variationSelectionPopup" (Popup), "variationScroll" (the
// list; its content's children named "V<code>" are the buttons, each
// choosing its code), "timerText", "variationPopup", "otherTimerText",
// "playerDetailText", "playerImage".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/ui/Controls.h"
#include "platform/engine/ui/Graphics.h"

namespace kalvora {

class Popup;
class PlayerController;

class VariationPopupManager : public engine::Component {
 public:
  static inline VariationPopupManager* intance = nullptr;
  static constexpr float kChoiceSeconds = 20;

  Popup* variationSelectionPopup = nullptr;
  engine::ScrollRect* variationScroll = nullptr;
  engine::Text* timerText = nullptr;
  engine::GameObject* variationPopup = nullptr;
  engine::Text* otherTimerText = nullptr;
  engine::Text* playerDetailText = nullptr;
  engine::RawImage* playerImage = nullptr;
  std::int32_t timeLeft = 0;

  // For the local dealer: the list, at once, with the countdown.
  void showVariationSelection(float time);
  // For everyone else: the banner naming the dealer.
  void showVariation(float time, PlayerController* dealer);
  void StartTimer(float seconds);
  void StopTimer();
  void UpdateTimer();
  void OnSelectVariation(std::int64_t code);
  void ShowTimerPopup() { showVariationSelection(kChoiceSeconds); }
  // The list when the dealer is the local player, else the banner.
  void Offer(float time, PlayerController* dealer, PlayerController* local);
  // Closes whatever shows (the table's status and player events).
  static void Stop() {
    if (intance) intance->StopTimer();
  }
  // The variation codes the list offers, in its order.
  const std::vector<std::int64_t>& codes() const { return codes_; }
  engine::Button* ButtonFor(std::int64_t code) const;

  void BindReferences(engine::ReferenceBinder& b) override;
  void Awake() override;
  void OnDestroy() override;

 private:
  // The autoplay policy's choice (kalvora --autoplay), pressed on the list.
  void AutoplayPress();
  std::vector<std::int64_t> codes_;
  std::vector<engine::Button*> buttons_;
};

}  // namespace kalvora
