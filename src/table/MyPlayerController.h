// The local player's seat (screen seat 2). It shows no badges: its two
// labels always read the player's name and balance, and a status changes
// only its bookkeeping, cards and tint. It keeps its own cards face up once
// seen and its balance is the player's current balance. The action panel
// that sends the player's decisions belongs to this seat: see, blind or
// chaal with the optional double (plus and minus), show, side show and pack,
// offered by the stake rules (StakeRules.h) and sent on the request channel,
// applied to the seat at once without waiting for the server's echo; the
// side-show answer buttons; and the luck meter with the hand's name.
//
// Scene references (besides the seat's): "playerUI" (the panel's Popup),
// "packBtn", "showBtn", "sideShowBtn", "chalBtn", "seeBtn", "plusBtn",
// "minusBtn", "chaalAmountLbl"; optional: "chalLbl" (the chaal button's
// "CHAAL"/"BLIND"), "luckSlider", "luckFill", "luckLbl". The side-show
// answers, "sideshowAccept" and "sideshowDeclin", are the table side-show
// popup's "Box/Accept" and "Box/Decline".
#pragma once

#include <cstdint>
#include <string>

#include "table/PlayerController.h"
#include "table/StakeRules.h"

namespace kalvora {
class Popup;
}

namespace kalvora {

class MyPlayerController : public PlayerController {
 public:
  MyPlayerController() { isMyPlayer = true; }

  std::int64_t playerChalCount = 0;
  std::int64_t playerRaiseCount = 0;
  // Who asked the local player for a side show, for the answer.
  std::string sideShowUserId;
  std::int64_t sideShowUserSitIndex = 0;

  Popup* playerUI = nullptr;
  engine::Button* packBtn = nullptr;
  engine::Button* showBtn = nullptr;
  engine::Button* sideShowBtn = nullptr;
  engine::Button* chalBtn = nullptr;
  engine::Button* seeBtn = nullptr;
  engine::Button* plusBtn = nullptr;
  engine::Button* minusBtn = nullptr;
  engine::Text* chaalAmountLbl = nullptr;
  engine::Text* chalLbl = nullptr;
  engine::Button* sideshowAccept = nullptr;
  engine::Button* sideshowDeclin = nullptr;
  engine::Slider* luckSlider = nullptr;
  engine::Image* luckFill = nullptr;  // the meter's filled bar
  engine::Text* luckLbl = nullptr;
  bool isRaised = false;

  // What one blind or chaal costs now (2 without a table).
  std::int64_t chaalAmount() const;
  // The panel's state as the rules see it now.
  StakeRules::Situation Situation() const;

  void UpdateBtn() override;
  void OnPackbtn();
  void OnShowbtn();
  void OnSideshowbtn();
  void OnChalbtn();
  void OnPlusBtn();
  void OnMinusBtn();
  void OnSeeBtn();
  void AfterSeenBtn();
  void onSideShowAccept();
  void onSideShowDecline();
  // The table's side-show popup asks the local player (the autoplay policy
  // answers it on its buttons).
  void OnSideShowAsked();
  // Sets the seat's status and stake and sends them; with calculate the
  // stake moves from the chips to the pot.
  void UpdateStatus(std::int64_t status, std::int64_t amount, bool calculate);
  void setOpenCloseCards(bool open) override;
  void PutCard(bool animate) override;

  void SetPlayerStatus(std::int64_t status, std::int64_t lastAmount, bool calculate) override;
  void setRoundStart(const protocol::RoundStart& record) override;
  void OnPlayerTurnStart() override;
  void OnPlayerTurnEnd() override;
  // The name and the balance: the currency glyph, a space and the chips.
  void updateMessageUI();

  void BindReferences(engine::ReferenceBinder& b) override;
  void Awake() override;
  void Start() override;

 private:
  // The autoplay policy's press for this turn.
  void AutoplayPress();
  void AutoplayAnswer();
  void LowChips();
  void HideLuck();
};

}  // namespace kalvora
