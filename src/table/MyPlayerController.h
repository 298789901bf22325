// The local player's seat (screen seat 2). It shows no badges: its two
// labels always read the player's name and balance, and a status changes
// only its bookkeeping, cards and tint. It keeps its own cards face up once
// seen and its balance is the player's current balance. The action panel
// that sends the player's decisions is added to this seat.
#pragma once

#include <cstdint>
#include <string>

#include "table/PlayerController.h"

namespace kalvora {

class MyPlayerController : public PlayerController {
 public:
  MyPlayerController() { isMyPlayer = true; }

  std::int64_t playerChalCount = 0;
  std::int64_t playerRaiseCount = 0;
  // Who asked the local player for a side show, for the answer.
  std::string sideShowUserId;
  std::int64_t sideShowUserSitIndex = 0;

  void SetPlayerStatus(std::int64_t status, std::int64_t lastAmount, bool calculate) override;
  void setRoundStart(const protocol::RoundStart& record) override;
  void OnPlayerTurnStart() override;
  void OnPlayerTurnEnd() override;
  // The name and the balance: the currency glyph, a space and the chips.
  void updateMessageUI();

  void Awake() override;
};

}  // namespace kalvora
