/*
 * Lets the player turn diamonds into chips and redeem coupon codes from the lobby. Awake registers
 * the opener in HomeScene::featureEntries, wires the buttons and starts ReadRate, which refreshes
 * the diamond price held in GameManager. The chips on display are the picked count times that
 * price, and the same price goes out with the convert request. Both requests go through the
 * controller's channel, and their answers pass through TakeBalances, which stores the new balances
 * and signals the change. Opening either popup first closes another one that is still open.
 */
#include "lobby/exchange/CurrencyExchangeManager.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "core/CoreSignals.h"
#include "core/ExtentionMethods.h"
#include "core/GameManager.h"
#include "core/GeneralFunction.h"
#include "core/WebSeviceData.h"
#include "lobby/HomeScene.h"
#include "platform/engine/ui/SceneFile.h"
#include "protocol/EventName.h"
#include "protocol/Requests.h"
#include "ui/Popup.h"
#include "ui/SoundSetting.h"
#include "ui/ValueNavigator.h"

namespace kalvora {

KALVORA_REGISTER_COMPONENT(CurrencyExchangeManager)

namespace {

constexpr const char* kLowDiamonds = "You have low Diamonds";

void Toast(const std::string& text, float seconds) {
  if (auto* gf = GeneralFunction::intance) gf->showToast(text, seconds);
}

void Click() {
  if (SoundSetting::intance) SoundSetting::intance->PlayBtnClick();
}

// Searches for a non-space from each end, so " AB 1 " becomes "AB 1" with its inner space kept. If
// there is none, first lands at the end and last at the beginning, and the comparison yields an
// empty string. The unsigned char parameter matters because std::isspace is undefined for negative
// values.
std::string Trimmed(const std::string& s) {
  auto first =
      std::find_if_not(s.begin(), s.end(), [](unsigned char c) { return std::isspace(c); });
  auto last = std::find_if_not(s.rbegin(), s.rend(), [](unsigned char c) {
                return std::isspace(c);
              }).base();
  return first < last ? std::string(first, last) : std::string();
}

}  // namespace

void CurrencyExchangeManager::BindReferences(engine::ReferenceBinder& b) {
  b.Bind("convertDiamondPopup", convertDiamondPopup);
  b.Bind("CD_diamonds", CD_diamonds);
  b.Bind("CD_chips", CD_chips);
  b.Bind("CD_valueNavigator", CD_valueNavigator);
  b.Bind("CD_convert", CD_convert);
  b.Bind("redeemCodePopup", redeemCodePopup);
  b.Bind("RC_code", RC_code);
  b.Bind("RC_redeem", RC_redeem);
  b.Bind("couponButton", couponButton);
  b.Bind("closeButtons", closeButtons);
}

void CurrencyExchangeManager::Awake() {
  // A second instance wires nothing and leaves the first one's registration alone; OnDestroy makes
  // the matching check.
  if (intance) return;
  intance = this;
  HomeScene::featureEntries[HomeScene::Exchange] = [this] {
    Click();
    showConvertDiamondPopup();
  };
  RC_redeem->onClick.Add([this] {
    Click();
    OnRedeemCoupon();
  });
  couponButton->onClick.Add([this] {
    Click();
    ShowRedeemCoupon();
  });
  CD_convert->onClick.Add([this] {
    Click();
    OnConvert();
  });
  // The picker wakes only when its popup first opens; its buttons step it
  // from the start all the same.
  if (auto* nav = CD_valueNavigator; nav->plusBtn && nav->minusBtn) {
    nav->plusBtn->onClick.Add([nav] { nav->OnPlus(); });
    nav->minusBtn->onClick.Add([nav] { nav->OnMinus(); });
  }
  // One handler serves every close button: it climbs from the button through its parents and
  // closes the nearest Popup, so a button needs no link to its own popup.
  for (engine::Button* close : closeButtons)
    close->onClick.Add([close] {
      Click();
      for (auto* go = close->gameObject(); go; go = go->parent())
        if (auto* popup = go->GetComponent<Popup>()) return popup->Close(true);
    });
  StartCoroutine(ReadRate());
}

// Runs once, from Awake. If no details arrived, or the answer is not a success with a Content
// object, the current price stays in force.
engine::Coroutine CurrencyExchangeManager::ReadRate() {
  co_await engine::Seconds(0.5);
  if (WebSeviceData::intance) co_await WebSeviceData::intance->getInAppDetailWebService();
  const protocol::Json& document = WebSeviceData::inAppDetails;
  if (document.is_null()) co_return;
  if (protocol::StatusCode(document) == protocol::kStatusSuccess)
    if (const protocol::Json* c = protocol::Field(document, "Content"); c && c->is_object()) {
      // The rate travels as text; a rate that is not a positive number would
      // offer chips for nothing, so the one known is kept.
      const std::int64_t rate = protocol::GetLong(*c, "DiamondPrice");
      if (rate > 0) GameManager::DiamondPrice = rate;
    }
  ExtentionMethods::Log("Data : " + document.dump());
}

// The popup about to be shown is passed as keep, so it is not closed just before its own Open.
void CurrencyExchangeManager::CloseCurrentPopup(Popup* keep) {
  if (Popup* open = Popup::current; open && open != keep && open->isOpen) open->Close(true);
}

void CurrencyExchangeManager::showConvertDiamondPopup() {
  const std::int64_t diamonds = GameManager::Diamonds;
  // The picker runs from 1 to the balance, so a balance of 0 would leave it no valid range.
  if (diamonds <= 0) return Toast(kLowDiamonds, 2.5f);
  GameManager::LogEvent("SHOW_SELL_DAIMOND");
  CD_valueNavigator->preFixString = " \U0001F536 ";
  // The upper limit is the balance at this moment; the callback redraws both numbers when the
  // picker changes.
  CD_valueNavigator->setupValueNavigator(1, diamonds, [this] { ShowValues(); });
  CD_valueNavigator->SetValue(1);
  ShowValues();
  // Replaces the listener from Awake or the last opening with a single one, so a click sends one
  // request however often the popup was opened.
  CD_convert->onClick.RemoveAll();
  CD_convert->onClick.Add([this] {
    Click();
    OnConvert();
  });
  CloseCurrentPopup(convertDiamondPopup);
  convertDiamondPopup->Open(true);
}

// Picking 3 diamonds at a price of 500 shows 3 and the formatted amount for 1500.
void CurrencyExchangeManager::ShowValues() {
  const std::int64_t n = CD_valueNavigator->Value();
  CD_diamonds->SetText(std::to_string(n));
  CD_chips->SetText(ExtentionMethods::FormatAmount(n * GameManager::DiamondPrice));
}

void CurrencyExchangeManager::OnConvert() {
  const std::int64_t n = CD_valueNavigator->Value();
  // Checked again because the balance may have fallen since the picker's limit was set.
  if (GameManager::Diamonds < n) return Toast(kLowDiamonds, 2.5f);
  convertDiamondPopup->Close(true);
  auto* gf = GeneralFunction::intance;
  if (!gf) return;
  const protocol::Json body = protocol::request::ConvertDiamondToChips(GameManager::UserId.get(), n,
                                                                       GameManager::DiamondPrice);
  gf->Channel().Ask(protocol::EventName::CONVERTDIAMOND, body, *this, protocol::ReadConvertReply,
                    [this](const Reply<protocol::BalanceReply>& reply) {
                      // This ok() belongs to the Reply wrapper and guards the dereference of
                      // value. BalanceReply has an ok() of its own, which OnRedeemAnswer uses to
                      // tell acceptance from refusal.
                      if (reply.ok()) OnConvertAnswer(*reply.value);
                    },
                    {.answerLog = "Responce CONVERTDIAMOND : "});
}

// Overwrites only the balances present in the reply and keeps the others. The signal comes last,
// so listeners see all the new values together, and a reply without balances sends none.
void CurrencyExchangeManager::TakeBalances(const protocol::BalanceReply& reply) {
  if (!reply.hasBalances()) return;
  if (reply.Diamonds) GameManager::Diamonds = *reply.Diamonds;
  if (reply.Silver) GameManager::Silver = *reply.Silver;
  if (reply.Gold) GameManager::Gold = *reply.Gold;
  // The lobby's balances and the local seat's chips follow.
  CoreSignals::balancesChanged.Emit();
}

void CurrencyExchangeManager::OnConvertAnswer(const protocol::BalanceReply& reply) {
  // The server's balances are applied as sent, refusal or not: they are what
  // it holds.
  TakeBalances(reply);
  Toast(reply.Message, 2.5f);
}

void CurrencyExchangeManager::ShowRedeemCoupon() {
  RC_code->SetText("");
  CloseCurrentPopup(redeemCodePopup);
  redeemCodePopup->Open(true);
}

void CurrencyExchangeManager::OnRedeemCoupon() {
  const std::string code = Trimmed(RC_code->text());
  // Tested after trimming, so a code of spaces alone is refused here and never sent.
  if (code.empty()) return Toast("Enter valid code", 2.5f);
  auto* gf = GeneralFunction::intance;
  if (!gf) return;
  gf->Channel().Ask(protocol::EventName::REDEEM_CODE,
                    protocol::request::RedeemCode(GameManager::UserId.get(), code), *this,
                    protocol::ReadRedeemReply,
                    [this](const Reply<protocol::BalanceReply>& reply) {
                      if (reply.ok()) OnRedeemAnswer(*reply.value);
                    },
                    {.answerLog = "Responce REDEEM_CODE : "});
}

// A refusal leaves the popup open with the typed code still there to correct, and changes no
// balance. The server's message is shown either way.
void CurrencyExchangeManager::OnRedeemAnswer(const protocol::BalanceReply& reply) {
  if (reply.ok()) {
    TakeBalances(reply);
    redeemCodePopup->Close(true);
  }
  Toast(reply.Message, 4);
}

void CurrencyExchangeManager::OnDestroy() {
  if (intance != this) return;
  intance = nullptr;
  // The entry's lambda captured this, so leaving it registered would let the lobby call into a
  // destroyed object.
  HomeScene::featureEntries[HomeScene::Exchange] = nullptr;
}

}  // namespace kalvora
