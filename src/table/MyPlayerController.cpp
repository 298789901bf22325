#include "table/MyPlayerController.h"

#include <string>

#include "core/ExtentionMethods.h"
#include "core/GameManager.h"
#include "platform/engine/ui/SceneFile.h"
#include "table/ChipViewManager.h"
#include "table/GameScene.h"

namespace kalvora {

KALVORA_REGISTER_COMPONENT(MyPlayerController)

void MyPlayerController::Awake() {
  isMyPlayer = true;
  PlayerController::Awake();
  OnPlayerTurnEnd();
}

void MyPlayerController::updateMessageUI() {
  if (nameLbl) nameLbl->SetText(playerName);
  if (messageLbl)
    messageLbl->SetText(GameManager::CurrentCoinSprite() + " " +
                        ExtentionMethods::FormatAmount(playerChips));
}

void MyPlayerController::SetPlayerStatus(std::int64_t status, std::int64_t lastAmount,
                                         bool calculate) {
  using namespace PlayerStatus;
  const std::int64_t chipsBefore = playerChips;
  const StatusBooking booked = ApplyLocalStatus(*this, status, lastAmount, calculate);
  ChipsChanged(chipsBefore);
  GameManager::RoomPotAmount += booked.potDelta;

  switch (status) {
    case Waiting:
      PutCard(false);
      setPlayerColor(0);
      break;
    case Packed:
      PutCard(false);
      setPlayerColor(1);
      break;
    case Boot:
      if (calculate) ThrowChipAnimation();
      setPlayerColor(0);
      break;
    case Chaal:
      setOpenCloseCards(true);
      setPlayerColor(0);
      break;
    case Blind:
      setPlayerColor(0);
      break;
    case SideShow: {
      const std::string mine = EnglishShortName(playerName);
      if (!mine.empty()) {
        std::string line = mine + " requested side show";
        PlayerController* asked = PrePlayer();
        const std::string other = asked ? EnglishShortName(asked->playerName) : std::string();
        if (!other.empty()) line += " to " + other;
        Speak(line);
      }
      if (GameScene::intance) GameScene::intance->setupSideshowResult(this, PrePlayer());
      setPlayerColor(0);
      break;
    }
    case SideShowAccept:
    case SideShowReject:
    case SideShowTimeout:
      setPlayerColor(0);
      break;
    case TimeOut:
      PutCard(false);
      setPlayerColor(1);
      break;
    case SideShowWon: {
      const std::string mine = EnglishShortName(playerName);
      if (!mine.empty()) Speak(mine + " won side show");
      setPlayerColor(0);
      if (GameScene::intance) {
        GameScene::intance->CloseSideShowPopup();
        GameScene::intance->showSideShowResultPopup(this, 2.0f);
      }
      break;
    }
    case Winner:
      PutcardDelay(3);
      OnPlayerTurnEnd();
      ShineStars();
      if (ChipViewManager::intance) ChipViewManager::intance->potAmountToWinner(this, lastAmount);
      if (GameScene::intance) GameScene::intance->StopTimer();
      setPlayerColor(0);
      if (GameScene::intance) GameScene::intance->SetupCrown();
      break;
    case Loss:
      PutcardDelay(3);
      OnPlayerTurnEnd();
      setPlayerColor(0);
      break;
    default:  // 4, 6, 15 and above
      break;
  }
  updateMessageUI();
  UpdateBtn();
}

void MyPlayerController::setRoundStart(const protocol::RoundStart& record) {
  PutCard(false);
  SetPlayerStatus(record.PlayerStatus, record.BootAmount, true);
  SetCard(record.PlayerCards.view());
  playerChalCount = playerRaiseCount = 0;
}

void MyPlayerController::OnPlayerTurnStart() {
  updateMessageUI();
  UpdateBtn();
  PlayerController::OnPlayerTurnStart();
}

void MyPlayerController::OnPlayerTurnEnd() {
  updateMessageUI();
  PlayerController::OnPlayerTurnEnd();
}

}  // namespace kalvora
