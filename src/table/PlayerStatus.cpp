// What a player-status code shows on one of the other seats: label, badge
// and icon, amount, cards, tint, chips and speech. The bookkeeping itself is
// ApplyStatus (SeatState.cpp); this file turns it into the seat's views.
#include <string>

#include "core/ExtentionMethods.h"
#include "core/GameManager.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Tween.h"
#include "table/ChipViewManager.h"
#include "table/DealerAnimation.h"
#include "table/DealerManager.h"
#include "table/GameScene.h"
#include "table/MyPlayerController.h"
#include "table/PlayerController.h"

namespace kalvora {

namespace {

// A single empty sprite that outlives every call, so Sprite can hand out a reference to it;
// ShowStatus callers also pass it where a badge or icon is left out.
const engine::SpriteRef kNone;

// Takes a pointer to the table's field rather than its value, so the check for a missing table
// sits in one place and runs before the field is read.
const engine::SpriteRef& Sprite(engine::SpriteRef GameScene::*field) {
  return GameScene::intance ? GameScene::intance->*field : kNone;
}

}  // namespace

// Stake and balance share the one label messageLbl, so whichever was written last is what the seat
// shows.
void PlayerController::ShowStake(std::int64_t amount) {
  if (messageLbl) messageLbl->SetText(ExtentionMethods::AmountText(amount));
}

void PlayerController::ShowBalance() {
  ShowStake(playerChips);
}

void PlayerController::RefreshChips() {
  // The local seat lays out its amount through its own updateMessageUI, so the rule below holds
  // only for the other seats.
  if (auto* local = dynamic_cast<MyPlayerController*>(this)) return local->updateMessageUI();
  // Between rounds and after a pack the seat shows its balance; in play,
  // its stake, which the change does not touch.
  if (playerStatus == PlayerStatus::Waiting || playerStatus == PlayerStatus::Packed) ShowBalance();
}

PlayerController* PlayerController::PrePlayer() {
  return GameScene::intance ? GameScene::intance->PrePlayingPlayer(this) : this;
}

void PlayerController::RefreshLocalButtons() {
  if (!GameScene::intance) return;
  if (PlayerController* mine = GameScene::intance->myPlayer()) mine->UpdateBtn();
}

void PlayerController::PopBadge(const engine::SpriteRef& badge) {
  if (!StatusImg) return;
  engine::GameObject* go = StatusImg->gameObject();
  // An earlier pop may still be growing or waiting to shrink. Left running, it would pull the
  // scale away from the new badge.
  engine::Tweens().Kill(go);
  StatusImg->sprite = badge;
  go->rect.localScale = {0, 0, 1};
  // The timings are copied because the callback runs after this function has returned. With the
  // defaults a badge grows for 0.5 seconds, stays 1 and shrinks for 0.5, so it is gone after 2
  // seconds.
  const float shrink = animTime;
  const float stay = delayTime;
  engine::DOScale(go, 1, animTime).SetEase(engine::Ease::OutBack).OnComplete([go, shrink, stay] {
    engine::DOScale(go, 0, shrink).SetEase(engine::Ease::InBack).SetDelay(stay);
  });
}

// The flags are tested in order: showBoth wins over badgeOnly, and with neither set only the icon
// changes. hideIcon counts only together with badgeOnly.
void PlayerController::ShowStatus(const engine::SpriteRef& badge, const engine::SpriteRef& icon,
                                  bool showBoth, bool badgeOnly, bool hideIcon) {
  engine::GameObject* iconGo = StatusIcon ? StatusIcon->gameObject() : nullptr;
  if (showBoth) {
    PopBadge(badge);
    if (!iconGo) return;
    // An icon shrunk to 0 keeps its sprite, so an equal path alone does not mean that it can be
    // seen; the scale is checked too. Repeated chaals thus pop the badge each time while the icon
    // stands still.
    const bool same = StatusIcon->sprite && icon && StatusIcon->sprite->path == icon->path &&
                      iconGo->rect.localScale.x > 0;
    if (same) return;
    engine::Tweens().Kill(iconGo);
    engine::Image* image = StatusIcon;
    const float grow = animTime;
    // The new sprite is set only once the old one has shrunk to 0, so the change itself is not
    // seen. The callback holds its own copy of icon, since the parameter is a reference and may be
    // gone by then.
    engine::DOScale(iconGo, 0, animTime)
        .SetEase(engine::Ease::InBack)
        .OnComplete([iconGo, image, icon, grow] {
          image->sprite = icon;
          engine::DOScale(iconGo, 1, grow).SetEase(engine::Ease::OutBack);
        });
    return;
  }
  if (badgeOnly) {
    PopBadge(badge);
    if (hideIcon && iconGo) {
      engine::Tweens().Kill(iconGo);
      engine::DOScale(iconGo, 0, animTime).SetEase(engine::Ease::OutBack);
    }
    return;
  }
  // The icon grows from whatever scale it has; one already at full size just changes its sprite.
  if (!iconGo) return;
  engine::Tweens().Kill(iconGo);
  StatusIcon->sprite = icon;
  engine::DOScale(iconGo, 1, animTime).SetEase(engine::Ease::InBack);
}

void PlayerController::SetPlayerStatus(std::int64_t status, std::int64_t lastAmount,
                                       bool calculate) {
  // The seat's status and chips are settled first, so the local buttons are worked out from the
  // new state.
  ApplyOtherSeatStatus(status, lastAmount, calculate);
  RefreshLocalButtons();
}

void PlayerController::ApplyOtherSeatStatus(std::int64_t status, std::int64_t lastAmount,
                                            bool calculate) {
  using namespace PlayerStatus;
  // ApplyStatus may change playerChips, so the old value is kept for ChipsChanged to compare with.
  // The views below read the seat after booking, which is why ShowBalance shows the new amount.
  const std::int64_t chipsBefore = playerChips;
  const StatusBooking booked = ApplyStatus(*this, status, lastAmount, calculate);
  ChipsChanged(chipsBefore);
  // The booking reports its changes as deltas, and they are added to totals that all seats share.
  // Applying the same status twice would add its deltas twice.
  GameManager::RoomPotAmount += booked.potDelta;
  GameManager::RoomTips += booked.tipsDelta;
  // This relies on the numeric order of the codes; a code outside the range leaves the label as it
  // was.
  if (status >= Waiting && status <= Loss && nameLbl)
    nameLbl->SetText(std::string(StatusLabel(status)));

  switch (status) {
    case Waiting:
      PutCard(false);
      if (PlayerNameLbl) PlayerNameLbl->SetText(playerName);
      if (StatusIcon) {
        engine::Tweens().Kill(StatusIcon->gameObject());
        engine::DOScale(StatusIcon->gameObject(), 0, animTime).SetEase(engine::Ease::InBack);
      }
      ShowBalance();
      ScaleCards(1, 0.1f);
      setPlayerColor(0);
      break;
    case Boot:
      ShowStatus(kNone, Sprite(&GameScene::Blind_Icon), false, false, false);
      ShowStake(lastAmount);
      // Without calculate the stake is still written, but no chips fly. The other staking statuses
      // follow the same rule.
      if (calculate) ThrowChipAnimation();
      ScaleCards(1, 0.1f);
      setPlayerColor(0);
      break;
    case Packed:
      PutCard(false);
      ShowStatus(Sprite(&GameScene::Pack_Img), Sprite(&GameScene::Pack_Icon), true, false, false);
      ShowBalance();
      setPlayerColor(1);
      break;
    case Chaal:
      PeekCard();
      ShowStatus(Sprite(&GameScene::Chaal_Img), Sprite(&GameScene::Chaal_Icon), true, false, false);
      ShowStake(lastAmount);
      if (calculate) ThrowChipAnimation();
      setPlayerColor(0);
      break;
    // The amount is left alone, because seeing the cards stakes nothing.
    case CardSeen:
      ShowStatus(Sprite(&GameScene::Seen_Img), Sprite(&GameScene::Seen_Icon), true, false, false);
      setPlayerColor(0);
      break;
    case Blind:
      ShowStatus(Sprite(&GameScene::Blind_Img), Sprite(&GameScene::Blind_Icon), true, false, false);
      ShowStake(lastAmount);
      if (calculate) ThrowChipAnimation();
      setPlayerColor(0);
      break;
    case Show: {
      ShowStatus(Sprite(&GameScene::Show_Img), Sprite(&GameScene::Show_Icon), true, false, false);
      ShowStake(lastAmount);
      if (calculate) ThrowChipAnimation();
      // The short name is empty when it cannot be written in the Latin font, and then nothing is
      // spoken.
      const std::string name = EnglishShortName(playerName);
      if (!name.empty()) Speak(name + " has requested to show");
      setPlayerColor(0);
      break;
    }
    case SideShow:
      ShowStatus(Sprite(&GameScene::SShow_Img), Sprite(&GameScene::SShow_Icon), true, false, false);
      if (GameScene* table = GameScene::intance) {
        // The side show is set up between this seat and the playing seat before it. The popup
        // opens only if that seat is the local player's and has not packed.
        PlayerController* asked = PrePlayer();
        table->setupSideshowResult(this, asked);
        if (asked && asked == table->myPlayer() && !asked->isPacked) table->ShowSideShowPopup(this);
      }
      ShowStake(lastAmount);
      if (calculate) ThrowChipAnimation();
      setPlayerColor(0);
      break;
    case SideShowAccept:
    case SideShowReject:
      ShowStatus(
          Sprite(status == SideShowAccept ? &GameScene::Accept_Img : &GameScene::Decline_Img),
          kNone, false, true, false);
      // Uses the stored playerLastAmount and not the argument, because SideShowTimeout below
      // passes 0 for a refusal.
      ShowStake(playerLastAmount);
      setPlayerColor(0);
      break;
    case TimeOut:
      PutCard(false);
      ShowStatus(Sprite(&GameScene::Pack_Img), Sprite(&GameScene::Pack_Icon), true, false, false);
      ShowBalance();
      setPlayerColor(1);
      break;
    case SideShowTimeout: {
      // Without a table PrePlayer returns this same seat, hence the test against this further
      // down: the seat must not refuse its own request. The refusal goes through the virtual
      // SetPlayerStatus, so an overriding seat handles it in its own way.
      PlayerController* asked = PrePlayer();
      if (!EnglishShortName(playerName).empty() && asked)
        Speak(EnglishShortName(asked->playerName) + " Rejected side show");
      ShowBalance();
      // The player asked let the time run out: that is a refusal.
      if (asked && asked != this) asked->SetPlayerStatus(SideShowReject, 0, false);
      setPlayerColor(0);
      break;
    }
    case SideShowWon: {
      ShowStatus(Sprite(&GameScene::Win_Img), kNone, false, true, false);
      ShowBalance();
      setOpenCloseCards(false);
      const std::string name = EnglishShortName(playerName);
      if (!name.empty()) Speak(name + " won side show");
      setPlayerColor(0);
      if (GameScene* table = GameScene::intance) {
        // The request popup is closed before the result popup opens.
        table->CloseSideShowPopup();
        table->showSideShowResultPopup(this, 2.0f);
      }
      break;
    }
    case Winner:
      ShowBalance();
      // For a winner lastAmount is what moves from the pot to this seat, not a stake.
      if (ChipViewManager::intance) ChipViewManager::intance->potAmountToWinner(this, lastAmount);
      PutcardDelay(3);
      ShineStars();
      if (GameScene::intance) GameScene::intance->StopTimer();
      OnPlayerTurnEnd();
      setPlayerColor(0);
      if (GameScene::intance) GameScene::intance->SetupCrown();
      break;
    case Loss:
      // Ends the round for this seat alone; the pot, the timer and the crown concern the whole
      // table and are left to the Winner case.
      ShowBalance();
      PutcardDelay(3);
      OnPlayerTurnEnd();
      setPlayerColor(0);
      break;
    case DealerTip:
      // A tip is no stake: a seat in play keeps showing its stake, and only a waiting or packed
      // seat shows the lowered balance. The tint stays too.
      RefreshChips();
      if (ChipViewManager::intance && profileImage)
        ChipViewManager::intance->giveChipToDealer(profileImage->gameObject(), lastAmount, {}, 0.8f,
                                                   0);
      if (DealerManager::intance) {
        DealerManager::intance->UpdateDelaerInfo();
        if (DealerManager::intance->currentDealerObject)
          DealerManager::intance->currentDealerObject->TipAnimation(this);
      }
      break;
    // An unknown code changes no view here, though ApplyStatus and the totals above have already
    // run.
    default:
      break;
  }
}

}  // namespace kalvora
