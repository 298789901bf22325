// The round as the server plays it: game-status changes, the dealer coin,
// turn changes, player statuses, shows, results and the table-leader crown.
#include <string>
#include <vector>

#include "core/ExtentionMethods.h"
#include "core/GameManager.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Tween.h"
#include "protocol/messages/TablePlayer.h"
#include "table/CardObject.h"
#include "table/ChipViewManager.h"
#include "table/DealerAnimation.h"
#include "table/DealerManager.h"
#include "table/GameScene.h"
#include "table/PlayerController.h"
#include "table/SeatState.h"
#include "table/TableNarration.h"
#include "table/TableState.h"
#include "table/VariationPopupManager.h"
#include "ui/SoundSetting.h"

namespace kalvora {

namespace {

// Shortens the name first and passes the result through GetEnglish; used for both the spoken and
// the written announcements of the round.
std::string EnglishShort(const std::string& name) {
  return ExtentionMethods::GetEnglish(ExtentionMethods::getShortName(name));
}

// The call carries no amount, so RoomPotAmount has to be set before it, as status 1 does below.
void RefreshPot() {
  if (ChipViewManager::intance) ChipViewManager::intance->UpdadeChipGroup();
}

}  // namespace

// ------------------------------------------------------------ game status ---

void GameScene::OnUpdateGameStatus(const protocol::GameStatusChange& event) {
  // Until the join is done the seats have no server indexes or players, so a status could not be
  // applied to them. It is held, and tried again every half second.
  if (!isJoinDone) {
    // Only the latest status matters once the snapshot is in.
    delayOnUpdateGameStatusData = event;
    ExtentionMethods::Log("-------> ONUPDATEGAMESTATUS call before join room Done");
    // The string must match the name Awake registers the method under.
    Invoke("delayOnUpdateGameStatus", 0.5);
    return;
  }
  ApplyGameStatus(event);
}

void GameScene::delayOnUpdateGameStatus() {
  // Several statuses may each have scheduled a call before the join finished. The first call to
  // apply one empties the holder, and the others end here.
  if (!delayOnUpdateGameStatusData) return;
  if (!isJoinDone) {
    ExtentionMethods::Log("-------> ONUPDATEGAMESTATUS call before join room Done");
    Invoke("delayOnUpdateGameStatus", 0.5);
    return;
  }
  auto event = std::move(*delayOnUpdateGameStatusData);
  // Moving out of an optional leaves it engaged, so without the reset a later call would apply a
  // moved-from event.
  delayOnUpdateGameStatusData.reset();
  ApplyGameStatus(event);
}

// Brings the table into the state the server names: 0 clears it, 1 announces the next round, 2
// deals, 3 waits for the dealer's variation choice. Statuses 0 and 3 go on to the pot refresh at
// the end, while 1 and 2 return from their own case. An unlisted status is stored and hides the
// coin, nothing more.
void GameScene::ApplyGameStatus(const protocol::GameStatusChange& e) {
  GameManager::RoomGameStatus = e.GameStatus;
  // Hidden whatever the status; 2 and 3 put it back through SetDealCoin.
  if (dealCoin) dealCoin->SetActive(false);
  PlayerController* mine = myPlayer();
  switch (e.GameStatus) {
    case 0:
      GameManager::isDealing = false;
      if (jokerObject) jokerObject->gameObject()->SetActive(false);
      HideTableMessage();
      if (mine) mine->PutCard(false);
      StopTimer();
      break;
    case 1:
      GameManager::isDealing = false;
      ShowTabelMessage("New round starting soon...", true);
      StartNewRoundMessage();
      if (SoundSetting::intance) SoundSetting::intance->TTS("new round starting soon");
      if (mine) mine->PutCard(false);
      StopTimer();
      VariationPopupManager::Stop();
      for (PlayerController* seat : players)
        if (seat->isActive()) seat->SetPlayerStatus(0, 0, false);
      // Zeroed before RefreshPot, so the chip view is updated for an empty pot.
      GameManager::RoomPotAmount = 0;
      RefreshPot();
      if (mine) mine->OnPlayerTurnEnd();
      return;
    case 2: {
      VariationPopupManager::Stop();
      GameManager::isDealing = true;
      if (mine) mine->UpdateBtn();
      for (const auto& entry : e.UserData) {
        // Entries are matched by server seat. One without a seat here is logged and passed over,
        // and the rest are still applied.
        PlayerController* seat = SeatBySitIndex(entry.SitIndex);
        if (!seat) {
          ExtentionMethods::Log(std::to_string(entry.SitIndex) +
                                " sitIndex vado player nathi madto");
          continue;
        }
        // Filled from the entry, except for the user id, which is the seat's own. TablePlayer
        // fields not set here keep their defaults.
        protocol::TablePlayer record;
        record.UserId = seat->playerId;
        record.SitIndex = entry.SitIndex;
        record.PlayerChips = entry.PlayerChips;
        record.RoundTotal = entry.RoundTotal;
        record.RoundWin = entry.RoundWin;
        record.JoiningAmount = entry.JoiningAmount;
        record.SocketId = entry.SocketId;
        seat->updatePlayerDetail(record);
      }
      // Comes before the announcement below, which finds the dealer through the RoomDealUserId
      // written here.
      SetDealCoin(e.DealUserId, e.DealSitIndex);
      GameManager::RoomVariationType = e.VariationType;
      // Emptied first, so a round without a joker does not keep the one from the round before.
      GameManager::RoomJoker.reset();
      if (e.Joker)
        GameManager::RoomJoker = rules::Card(static_cast<rules::CardType>(e.Joker->Type),
                                             static_cast<rules::CardValue>(e.Joker->Value));
      // Spoken just when a variation was chosen (type not 0) and the dealer has a seat on this
      // screen.
      if (PlayerController* dealer = SeatByUserId(GameManager::RoomDealUserId);
          dealer && GameManager::RoomVariationType != 0 && SoundSetting::intance)
        SoundSetting::intance->TTS(EnglishShort(dealer->playerName) + " selected " +
                                   std::string(GameManager::RoomVariationString()));
      // Reads the room's status, variation type and joker, so it has to follow their assignments
      // above.
      setupVariationAndJoker();
      HideTableMessage();
      StopNewRoundMessage();
      if (DealerManager::intance) DealerManager::intance->SetAIDealerRoundStart();
      // The boot is booked at the round's start, so the pot is emptied before the seats begin
      // theirs; a reset after the loop would wipe what they had added.
      GameManager::RoomPotAmount = 0;
      for (PlayerController* seat : players)
        if (seat->isActive()) seat->setRoundStart(e.roundStart);
      // Dealing begins last, once the seats have been set for the new round.
      if (DealerManager::intance && DealerManager::intance->currentDealerObject)
        DealerManager::intance->currentDealerObject->StartDeailingCards();
      return;
    }
    case 3:
      if (jokerObject) jokerObject->gameObject()->SetActive(false);
      // Also stores RoomDealUserId, by which the seat offered the choice is found below.
      SetDealCoin(e.DealUserId, e.DealSitIndex);
      HideTableMessage();
      // A fresh choice gets the full 20 seconds. A player who joins in the middle of one gets the
      // remainder, worked out in SetupGame.
      variationChoiceSeconds = 20;
      if (VariationPopupManager::intance)
        VariationPopupManager::intance->Offer(*variationChoiceSeconds,
                                              SeatByUserId(GameManager::RoomDealUserId), mine);
      break;
    default:
      return;
  }
  RefreshPot();
}

// ------------------------------------------------------------ dealer coin ---

void GameScene::SetDealCoin(std::int64_t dealSitIndex) {
  // Resolves the seat to its player's id and hands over to the other overload. An unknown seat
  // gives an empty id, which matches nobody, so the coin is hidden while the index is still
  // stored.
  PlayerController* seat = SeatBySitIndex(dealSitIndex);
  SetDealCoin(seat ? seat->playerId : std::string(), dealSitIndex);
}

// The room's dealer and turn fields are written even if the dealer has no seat here; just the coin
// depends on finding one. Callers that know a different current player must set it after this
// call.
void GameScene::SetDealCoin(const std::string& dealUserId, std::int64_t dealSitIndex) {
  GameManager::RoomDealSitIndex = dealSitIndex;
  GameManager::RoomDealUserId = dealUserId;
  // The dealer also opens the turns.
  GameManager::RoomCurrentPlayerUserId = dealUserId;
  GameManager::RoomCurrentPlayerSitIndex = dealSitIndex;
  PlayerController* seat = SeatByUserId(dealUserId);
  if (!seat || !dealCoin) {
    ExtentionMethods::Log("D vado Player Na madiyo");
    if (dealCoin) dealCoin->SetActive(false);
    return;
  }
  dealCoin->SetActive(true);
  // The seat's own coin marker is preferred, with the seat itself as the fallback.
  dealCoin->SetPosition(seat->dealCoinPosition ? seat->dealCoinPosition->position()
                                               : seat->gameObject()->position());
}

// ------------------------------------------------------------------ turns ---

void GameScene::OnTurnChange(const protocol::TurnChange& e) {
  // Ends the old turn, stores and starts the new one, and after that books the move that closed
  // the old turn.
  PlayerController* mine = myPlayer();
  if (mine) mine->UpdateBtn();
  // Must run before the room's fields change, because currentTrunPlayer finds the seat through
  // them.
  if (PlayerController* was = currentTrunPlayer()) was->OnPlayerTurnEnd();
  GameManager::isDealing = false;
  // Both are replaced together: currentTrunPlayer tries the user id first and falls back to the
  // seat index.
  GameManager::RoomCurrentPlayerSitIndex = e.CurrentPlayerSitIndex;
  GameManager::RoomCurrentPlayerUserId = e.CurrentPlayerId;
  // A turn has begun, so a variation choice still on screen is over.
  if (VariationPopupManager::intance && VariationPopupManager::intance->variationPopup)
    VariationPopupManager::intance->variationPopup->SetActive(false);
  if (PlayerController* now = currentTrunPlayer())
    now->OnPlayerTurnStart();
  else
    ExtentionMethods::Log("Current Player Null ave 6e ,,,");
  ReStartTimer();
  // The boot is everyone's and was booked at the round's start.
  if (e.LastPlayerStatus != PlayerStatus::Boot) {
    // The push carries the finished move of the previous player along with the new turn, so the
    // stake is applied to that seat, not to the one now playing.
    if (PlayerController* last = SeatByUserId(e.LastPlayerId)) {
      last->SetPlayerStatus(e.LastPlayerStatus, e.LastPlayerAmount, true);
      // One's own move was said as it was made.
      if (last != mine) TableNarration::Move(last, e.LastPlayerStatus, e.LastPlayerAmount, false);
    } else {
      ExtentionMethods::Log("Last Player " + e.LastPlayerId + " not Found");
    }
  }
  // A second refresh, now that the last move's status and amount have been applied.
  if (mine) mine->UpdateBtn();
  // After the panel has its stake.
  if (PlayerController* now = currentTrunPlayer()) TableNarration::Turn(now, now == mine);
}

// --------------------------------------------------------- player status ---

void GameScene::OnPlayerStatusUpdate(const protocol::PlayerStatusChange& e) {
  // Applies one player's status. Winner and Loss go on to close the round on this table; other
  // statuses stop at the early return.
  PlayerController* seat = SeatByUserId(e.PlayerUserId);
  // Tipping the dealer leaves an open variation choice running, while the other statuses end it.
  if (e.PlayerStatus != PlayerStatus::DealerTip) VariationPopupManager::Stop();
  if (seat) seat->SetPlayerStatus(e.PlayerStatus, e.PlayerLastAmount, true);
  PlayerController* mine = myPlayer();
  // The local player's own moves are left out, as in OnTurnChange.
  if (seat && seat != mine) TableNarration::Move(seat, e.PlayerStatus, e.PlayerLastAmount, false);
  // A round won by the last one left comes as this status, not as a result.
  if (seat && e.PlayerStatus == PlayerStatus::Winner)
    TableNarration::Won(seat, e.PlayerLastAmount, seat == mine);
  if (e.PlayerStatus != PlayerStatus::Winner && e.PlayerStatus != PlayerStatus::Loss) {
    if (mine) mine->UpdateBtn();
    return;
  }
  if (PlayerController* turn = currentTrunPlayer()) turn->OnPlayerTurnEnd();
  // The local player's turn is ended separately, since another seat may have held it.
  if (mine) mine->OnPlayerTurnEnd();
  StopTimer();
  GameManager::RoomPotAmount = 0;
  HideTableMessage();
  GameManager::isDealing = false;
  // Comes after HideTableMessage above, which would otherwise take this line away again.
  if (e.PlayerStatus == PlayerStatus::Winner && seat)
    ShowTabelMessage(EnglishShort(seat->playerName) + " won this round", true);
  if (mine) mine->UpdateBtn();
}

// ------------------------------------------------------------------- show ---

void GameScene::OnShowCards(const protocol::ShowCards& e) {
  // Opens the hands the server sent and plays the comparison. The pair has to be named by
  // setupSideshowResult beforehand; without it the last two calls do nothing, though the hands are
  // still opened.
  CloseSideShowPopup();
  // Starting from 0 with a strict comparison, a tie stays with the earlier user: of 120 and 120
  // the first wins.
  std::int64_t best = 0;
  PlayerController* winner = nullptr;
  for (const auto& user : e.Users) {
    PlayerController* seat = SeatByUserId(user.UserId);
    if (!seat) continue;
    seat->SetCard(user.Result.baseCard);
    seat->setOpenCloseCards(true);
    if (user.Result.handDetail.point > best) {
      best = user.Result.handDetail.point;
      winner = seat;
    }
  }
  // After the loop, because it copies the cards from the seats that have just received them.
  setupSideshowResultCards();
  showSideShowResultPopup(winner, 3.5f);
}

// ----------------------------------------------------------------- result ---

void GameScene::OnShowResult(const protocol::RoundResult& e) {
  // Ends the turn, opens the hands and books wins and losses, then announces the winners and, for
  // two hands, plays the comparison.
  CloseSideShowPopup();
  if (PlayerController* turn = currentTrunPlayer()) turn->OnPlayerTurnEnd();
  StopTimer();
  // Read before the seats' statuses are applied, so the pot limit check after the loop works with
  // the pot as it was when the result came.
  const std::int64_t boot = GameManager::RoomBootAmount;
  const std::int64_t pot = GameManager::RoomPotAmount;
  // The pot as this table counted it, stake by stake, against the server's.
  ExtentionMethods::Log("Result pot : " + std::to_string(pot));
  std::vector<std::string> winners;
  PlayerController* winner = nullptr;
  for (const auto& user : e.Users) {
    PlayerController* seat = SeatByUserId(user.UserId);
    if (!seat) continue;
    // Set before the cards are opened and the buttons updated, so both steps run with the hand
    // already marked as seen.
    seat->isCardSeen = true;
    seat->SetCard(user.Result.cards);
    seat->setOpenCloseCards(true);
    seat->UpdateBtn();
    // A positive amount marks a winner, and there may be several. The names are gathered for the
    // message, while the winner pointer ends on the last one in the list.
    if (user.WinAmount > 0) {
      winner = seat;
      TableNarration::Won(seat, user.WinAmount, seat == myPlayer());
      seat->SetPlayerStatus(PlayerStatus::Winner, user.WinAmount, true);
      winners.push_back(ExtentionMethods::getShortName(seat->playerName));
    } else {
      seat->SetPlayerStatus(PlayerStatus::Loss, 0, false);
    }
  }
  // A boot of 0 gives no meaningful limit, so it rules out the full-pot effects.
  if (table::PotLimitReached(pot, boot) && boot > 0) {
    if (SoundSetting::intance) SoundSetting::intance->playEffectSound(fullPotSound, 50);
    // The sound is for the whole table, the particles just for the local player's win.
    if (winner && winner == myPlayer() && FullpotParticle) FullpotParticle->Play();
  }
  if (SoundSetting::intance) SoundSetting::intance->playEffectSound(WinnerSound, 50);
  // Set here without waiting for the next status push; canLeaveGame reads it.
  GameManager::RoomGameStatus = 1;
  ShowTabelMessage(table::WinnersMessage(winners), true);
  // The popup has two sides, so it plays for exactly two hands. Their order in the push decides
  // the sides.
  if (e.Users.size() == 2) {
    PlayerController* first = SeatByUserId(e.Users[0].UserId);
    PlayerController* second = SeatByUserId(e.Users[1].UserId);
    // The loop above has already given the seats their cards, so the three steps can follow one
    // another directly.
    setupSideshowResult(first, second);
    setupSideshowResultCards();
    // The result is an index into the pair: 0 stands for the first user.
    const std::size_t w = table::ComparisonWinner(e.Users[0].Result.handDetail.point,
                                                  e.Users[1].Result.handDetail.point);
    showSideShowResultPopup(w == 0 ? first : second, 3.5f);
  }
}

// ------------------------------------------------------------------ crown ---

void GameScene::SetupCrown() {
  // The crown needs winnings above 0, and a tie keeps the earlier seat: with 0, 300 and 300 it
  // goes to the second.
  std::int64_t best = 0;
  PlayerController* leader = nullptr;
  for (PlayerController* seat : players)
    if (seat->isActive() && seat->playerWinAmount() > best) {
      best = seat->playerWinAmount();
      leader = seat;
    }
  if (!crownObject) return;
  // With nobody ahead the crown is hidden, but crownPlayer keeps its last value.
  if (!leader) {
    crownObject->SetActive(false);
    return;
  }
  crownPlayer = leader;
  crownObject->SetActive(true);
  engine::GameObject* anchor = leader->crownPosition ? leader->crownPosition : leader->gameObject();
  // Done before the tweens, so that moving to local {0, 0} brings the crown onto the new anchor.
  crownObject->SetParent(anchor);
  // A move still under way from an earlier leader would pull against the new one.
  engine::Tweens().Kill(crownObject);
  engine::DOSize(crownObject, anchor->rect.sizeDelta, 0.4f);
  engine::DOLocalMove(crownObject, {0, 0}, 0.4f);
  engine::DORotate(crownObject, 0, 0.4f);
}

}  // namespace kalvora
