// The lobby's game modes: each behind its chip check, the private and custom
// tables through the create-table dialog, and joining a table by its code.
#include "lobby/HomeScene.h"

#include <string>
#include <utility>

#include "core/GameManager.h"
#include "core/GeneralFunction.h"
#include "lobby/HomeSceneShared.h"
#include "ui/Popup.h"

namespace kalvora {

using home_detail::Blank;
using home_detail::kChipsPerBoot;
using home_detail::kNoChips;

// Takes the front of the list as the smallest, so bootAmountList has to be in ascending order. An
// empty list falls back to the playable boot.
int64_t HomeScene::SmallestBoot() const {
  return GameManager::bootAmountList.empty() ? GameManager::playbleBootAmount()
                                             : GameManager::bootAmountList.front();
}

// Returns true when the player is turned away, with the toast already shown, so callers just
// return. A boot of 100 needs 12800 chips; exactly 12800 passes.
bool HomeScene::RefusedForChips(int64_t boot, bool localised) {
  if (GameManager::CurrentCurrency() >= kChipsPerBoot * boot) return false;
  Toast(localised ? Tr(kNoChips) : std::string(kNoChips));
  return true;
}

void HomeScene::CancelRewardPopup() {
  // The string must match the one showRewardAdPopup passes to Invoke. Each mode cancels first, or
  // the reward popup could open 2.5 seconds later over whatever the mode has started.
  CancelInvoke("iOpenRewardPopup");
}

void HomeScene::OnSelectCurrency(int64_t currencyType) {
  if (selectCurrencyPopup && selectCurrencyPopup->activeSelf())
    selectCurrencyPopup->SetActive(false);
  // Set before the action runs, because the actions check the balance and start the game in this
  // currency.
  GameManager::CurrencyType = currencyType;
  if (onCurrencySelect) {
    // The action runs from a copy, since it could call ShowCurrencySelection and overwrite
    // onCurrencySelect while it is still executing.
    auto action = onCurrencySelect;
    action();
  }
}

// Selects currency 0 at once, so the action has already run by the time this returns.
void HomeScene::ShowCurrencySelection(std::function<void()> action) {
  onCurrencySelect = std::move(action);
  OnSelectCurrency(0);
}

// The first click only shows the tutorial and sets the flag; the player has to click again to
// start a game. OnVariationGameClick follows the same pattern with its own flag.
void HomeScene::OnSimpleGameClick() {
  CancelRewardPopup();
  if (!GameManager::isShowHowToPlay) {
    GameManager::isShowHowToPlay = true;
    if (TutorialUI) TutorialUI->Open(true);
    GameManager::LogEvent("SHOW_HOW_TO_PLAY");
    return;
  }
  ShowCurrencySelection([this] {
    if (RefusedForChips(SmallestBoot(), false)) return;
    Click();
    GameManager::LogEvent("PLAY_SIMPLE_GAME");
    StartGame(0, GameManager::playbleBootAmount());
  });
}

void HomeScene::OnVariationGameClick() {
  CancelRewardPopup();
  if (!GameManager::isShowLernVariation) {
    GameManager::isShowLernVariation = true;
    if (learnVariationPopup) learnVariationPopup->Open(true);
    GameManager::LogEvent("SHOW_LERN_VARIATION");
    return;
  }
  ShowCurrencySelection([this] {
    if (RefusedForChips(SmallestBoot(), false)) return;
    GameManager::LogEvent("PLAY_VARIATION_GAME");
    Click();
    StartGame(1, GameManager::playbleBootAmount());
  });
}

void HomeScene::OnPrivateGameClick() {
  CancelRewardPopup();
  if (GameManager::isGuestLogin()) {
    Toast("This feature cannot access in Guest Account.");
    return;
  }
  ShowCurrencySelection([this] {
    Click();
    if (!CreateTableDialoag::intance) return;
    // No chip check is needed here: the dialog makes it for the chosen boot and calls back only
    // when it passes.
    CreateTableDialoag::intance->ShowDialog([this](bool variation, int64_t boot) {
      StartGame(variation ? 3 : 2, boot);
      Click();
      GameManager::LogEvent(std::string("PLAY_PRIAVET_") + (variation ? "VARIATION_" : "") +
                            "GAME");
    });
  });
}

void HomeScene::OnCustomGameClick() {
  CancelRewardPopup();
  ShowCurrencySelection([this] {
    Click();
    if (!CreateTableDialoag::intance) return;
    CreateTableDialoag::intance->ShowDialog([this](bool variation, int64_t boot) {
      // Custom tables use the same room types as the plain modes, 0 and 1, and differ only in the
      // boot the player picked. Private tables use 2 and 3.
      StartGame(variation ? 1 : 0, boot);
      Click();
      GameManager::LogEvent("PLAY_CUSTOM_GAME");
    });
  });
}

void HomeScene::OnKittySimpleGameClick() {
  CancelRewardPopup();
  ShowCurrencySelection([this] {
    if (RefusedForChips(SmallestBoot(), false)) return;
    Click();
    StartGame(4, GameManager::playbleBootAmount());
  });
}

void HomeScene::OnKittyVariationGameClick() {
  CancelRewardPopup();
  ShowCurrencySelection([this] {
    if (RefusedForChips(SmallestBoot(), false)) return;
    Click();
    StartGame(5, GameManager::playbleBootAmount());
  });
}

// The request takes no arguments, so the choice travels through GameManager and both values must
// be written before EmitRequestGame.
void HomeScene::StartGame(int64_t roomType, int64_t bootAmount) {
  auto* gf = GeneralFunction::intance;
  if (gf && gf->loadingView1) gf->loadingView1->SetActive(true);
  GameManager::RoomType = roomType;
  GameManager::RoomBootAmount = bootAmount;
  if (gf) gf->EmitRequestGame();
}

void HomeScene::OnEnterTableCode() {
  if (!ETC_codeInput) return;
  const std::string typed = ETC_codeInput->text();
  if (Blank(typed)) {
    Toast("Enter valid Table Code ");
    return;
  }
  GameManager::LogEvent("PLAY_ENTER_TABLE_CODE_GAME");
  auto* gf = GeneralFunction::intance;
  if (gf && gf->loadingView1) gf->loadingView1->SetActive(true);
  // The code and the flag must be in place before the load is requested, as they are how the
  // choice reaches GameScene.
  GameManager::RoomId = typed;
  GameManager::goToInvitation = true;
  if (gf) gf->LoadSceneWithLoadingScreen("GameScene", 0);
}

}  // namespace kalvora
