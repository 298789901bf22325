// The currency popups' two services: diamonds exchanged for silver chips at
// GameManager::DiamondPrice a diamond (the rate of the details document), and
// coupon codes redeemed. Both ask the game server, whose answer carries the
// balances it holds; they are taken as sent and every screen that shows a
// balance hears of it (CoreSignals::balancesChanged).
//
// One instance serves at a time: the first becomes `intance`, a later one
// leaves it alone until the first goes.
//
// Scene references: "convertDiamondPopup" (Popup), "CD_diamonds",
// "CD_chips" (texts), "CD_valueNavigator" (QV.ValueNavigator), "CD_convert",
// "redeemCodePopup" (Popup), "RC_code" (input), "RC_redeem" (the coupon
// popup's confirm button), "couponButton" (opens the coupon popup from the
// exchange popup), "closeButtons" (each closes the popup it sits on).
//
// Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/ui/Controls.h"
#include "platform/engine/ui/Graphics.h"
#include "protocol/messages/Notices.h"

namespace kalvora {

class Popup;
namespace QV {
class ValueNavigator;
}

class CurrencyExchangeManager : public engine::Component {
 public:
  static inline CurrencyExchangeManager* intance = nullptr;

  Popup* convertDiamondPopup = nullptr;
  engine::Text* CD_diamonds = nullptr;
  engine::Text* CD_chips = nullptr;
  QV::ValueNavigator* CD_valueNavigator = nullptr;
  engine::Button* CD_convert = nullptr;
  Popup* redeemCodePopup = nullptr;
  engine::InputField* RC_code = nullptr;
  engine::Button* RC_redeem = nullptr;
  engine::Button* couponButton = nullptr;
  std::vector<engine::Button*> closeButtons;

  void showConvertDiamondPopup();
  void ShowRedeemCoupon();
  void OnRedeemCoupon();

  void BindReferences(engine::ReferenceBinder& b) override;
  void Awake() override;
  void OnDestroy() override;

 private:
  engine::Coroutine ReadRate();
  void OnConvert();
  void ShowValues();
  void OnConvertAnswer(const protocol::BalanceReply& reply);
  void OnRedeemAnswer(const protocol::BalanceReply& reply);
  static void TakeBalances(const protocol::BalanceReply& reply);
  // Closes the popup showing now, unless it is `keep`.
  static void CloseCurrentPopup(Popup* keep);
};

}  // namespace kalvora
