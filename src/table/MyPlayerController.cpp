/*
 * Turns the local player's presses into moves and brings the seat's display in line with the
 * statuses it is given. A press handler checks the stake against the balance, then UpdateStatus
 * books the move in the seat, the chips and the pot and sends it; OnPlayerTurnEnd closes the panel
 * after a bet, show, side show or pack. Statuses given to the seat come in through
 * SetPlayerStatus, which books them without sending anything. Autoplay clicks the same buttons, so
 * its moves take the same path. isRaised links plus, minus, the amount label and the bet, and is
 * cleared at the start of the turn.
 */
#include "table/MyPlayerController.h"
#include "table/TableNarration.h"

#include <algorithm>
#include <optional>
#include <random>
#include <string>

#include "core/ExtentionMethods.h"
#include "core/GameManager.h"
#include "core/GeneralFunction.h"
#include "platform/engine/ui/SceneFile.h"
#include "protocol/EventName.h"
#include "protocol/Requests.h"
#include "table/Autoplay.h"
#include "table/ChipViewManager.h"
#include "table/DealerManager.h"
#include "table/GameScene.h"
#include "table/TableSeats.h"
#include "ui/Popup.h"
#include "ui/SoundSetting.h"

namespace kalvora {

KALVORA_REGISTER_COMPONENT(MyPlayerController)

namespace {

namespace ev = protocol::EventName;

// Seconds the "Low Chips!" toast shows.
constexpr float kLowChipsSeconds = 2.5f;
// Seconds from pressing see to the cards shown face up.
constexpr double kSeeSeconds = 1;
// Volume of the card sounds of a see and a pack.
constexpr int kCardSoundVolume = 50;
// Seconds from a result on the local seat to the dealer's remark on it.
constexpr float kResultRemarkSeconds = 1;

// Takes a pointer to the clip's member rather than the clip, so GameScene is read only after its
// instance has been checked.
void PlayCardSound(engine::AudioClipRef GameScene::*clip) {
  if (SoundSetting::intance && GameScene::intance)
    SoundSetting::intance->playEffectSound(GameScene::intance->*clip, kCardSoundVolume);
}

void Show(engine::Button* b, bool shown) {
  if (b) b->gameObject()->SetActive(shown);
}
void Usable(engine::Button* b, bool usable) {
  if (b) b->interactable = usable;
}

RequestChannel Channel() {
  return GeneralFunction::intance ? GeneralFunction::intance->Channel() : RequestChannel(nullptr);
}

// Read afresh for each request, so a message carries the room the player is in when it is sent.
protocol::request::RoomFields Room() {
  return {GameManager::RoomId, GameManager::CurrencyType.get(), GameManager::RoomType,
          GameManager::RoomVariationType};
}

}  // namespace

// The seat's own references are bound by the base. The optional labels and the luck meter may stay
// null, so code that uses them checks first.
void MyPlayerController::BindReferences(engine::ReferenceBinder& b) {
  PlayerController::BindReferences(b);
  b.Bind("playerUI", playerUI);
  b.Bind("packBtn", packBtn);
  b.Bind("showBtn", showBtn);
  b.Bind("sideShowBtn", sideShowBtn);
  b.Bind("chalBtn", chalBtn);
  b.Bind("seeBtn", seeBtn);
  b.Bind("plusBtn", plusBtn);
  b.Bind("minusBtn", minusBtn);
  b.Bind("chaalAmountLbl", chaalAmountLbl);
  b.BindOptional("chalLbl", chalLbl);
  b.BindOptional("luckSlider", luckSlider);
  b.BindOptional("luckFill", luckFill);
  b.BindOptional("luckLbl", luckLbl);
}

void MyPlayerController::Awake() {
  // Must be set before the base Awake, whose UpdatePanelUI leaves the local seat's panel and
  // invite button alone on this flag.
  isMyPlayer = true;
  PlayerController::Awake();
  if (packBtn) packBtn->onClick.Add([this] { OnPackbtn(); });
  if (showBtn) showBtn->onClick.Add([this] { OnShowbtn(); });
  if (sideShowBtn) sideShowBtn->onClick.Add([this] { OnSideshowbtn(); });
  if (chalBtn) chalBtn->onClick.Add([this] { OnChalbtn(); });
  if (plusBtn) plusBtn->onClick.Add([this] { OnPlusBtn(); });
  if (minusBtn) minusBtn->onClick.Add([this] { OnMinusBtn(); });
  if (seeBtn) seeBtn->onClick.Add([this] { OnSeeBtn(); });
  HideLuck();
  // Starts the seat with the panel closed and the timer off, as after a finished turn.
  OnPlayerTurnEnd();
}

// The answer buttons live in the table's side-show popup, outside the seat.
void MyPlayerController::Start() {
  GameScene* table = GameScene::intance;
  // Without the popup the two answer buttons stay null, which AutoplayAnswer allows for.
  if (!table || !table->sideShowPopup) return;
  engine::GameObject* popup = table->sideShowPopup->gameObject();
  auto button = [popup](std::string_view path) -> engine::Button* {
    engine::GameObject* go = popup->Find(path);
    return go ? go->GetComponent<engine::Button>() : nullptr;
  };
  sideshowAccept = button("Box/Accept");
  sideshowDeclin = button("Box/Decline");
  if (sideshowAccept) sideshowAccept->onClick.Add([this] { onSideShowAccept(); });
  if (sideshowDeclin) sideshowDeclin->onClick.Add([this] { onSideShowDecline(); });
}

// Worked out from the table's seats at every call, so a handler keeps the result in a local before
// UpdateStatus changes this seat. The const_cast is there because the rules take pointers to
// non-const seats.
std::int64_t MyPlayerController::chaalAmount() const {
  GameScene* table = GameScene::intance;
  if (!table) return StakeRules::kNoTableStake;
  auto* self = const_cast<MyPlayerController*>(this);
  return StakeRules::Stake(std::span<PlayerController* const>(table->players),
                           static_cast<PlayerController*>(self));
}

StakeRules::Situation MyPlayerController::Situation() const {
  StakeRules::Situation s;
  GameScene* table = GameScene::intance;
  if (table) {
    auto* self = const_cast<MyPlayerController*>(this);
    s = StakeRules::SituationOf(std::span<PlayerController* const>(table->players),
                                static_cast<PlayerController*>(self), GameManager::RoomBootAmount,
                                GameManager::RoomVariationType, GameManager::isDealing, isRaised);
  } else {
    s.stake = StakeRules::kNoTableStake;
    s.boot = GameManager::RoomBootAmount;
    s.variation = GameManager::RoomVariationType;
    s.dealing = GameManager::isDealing;
    // Makes UpdateBtn leave the show and side-show buttons as they are, since there are no other
    // seats to judge them by.
    s.hasTable = false;
    s.raised = isRaised;
  }
  return s;
}

// Redraws the panel from one reading of the situation, so visibility, label and amount agree with
// each other. It must run again after a change to isCardSeen, isPacked, isRaised or the stake.
void MyPlayerController::UpdateBtn() {
  const StakeRules::Situation s = Situation();
  const StakeRules::Offer o = StakeRules::Buttons(*this, s);
  Show(seeBtn, o.see);
  Show(packBtn, o.pack);
  if (s.hasTable) {
    Show(showBtn, o.show);
    Show(sideShowBtn, o.sideShow);
  }
  Show(chalBtn, o.chaal);
  if (chalLbl) chalLbl->SetText(isCardSeen ? "CHAAL" : "BLIND");
  if (chaalAmountLbl)
    chaalAmountLbl->SetText(
        ExtentionMethods::ToShortAmount(StakeRules::BetAmount(s.stake, isRaised)));
  // A packed seat cannot bet, so plus and minus keep the state they had.
  if (isPacked) return;
  Usable(plusBtn, o.plus);
  Usable(minusBtn, o.minus);
}

// Allows a single doubling: a second press finds isRaised set and returns. Only the flag and the
// label change here; the chips move when chaal is pressed. With a stake of 200 the label goes to
// 400, in its short form.
void MyPlayerController::OnPlusBtn() {
  const StakeRules::Situation s = Situation();
  if (isRaised || !StakeRules::CanRaise(s.stake, isCardSeen, s.boot)) return;
  isRaised = true;
  if (chaalAmountLbl) chaalAmountLbl->SetText(ExtentionMethods::ToShortAmount(2 * s.stake));
  GameManager::LogEvent("CHAAL_RAISED");
  Usable(plusBtn, false);
  Usable(minusBtn, true);
}

// Undoes OnPlusBtn. The label goes back to the plain stake, worked out again rather than halved
// from what is shown.
void MyPlayerController::OnMinusBtn() {
  if (!isRaised) return;
  isRaised = false;
  if (chaalAmountLbl) chaalAmountLbl->SetText(ExtentionMethods::ToShortAmount(chaalAmount()));
  Usable(plusBtn, true);
  Usable(minusBtn, false);
}

void MyPlayerController::LowChips() {
  if (GeneralFunction::intance) GeneralFunction::intance->showToast("Low Chips!", kLowChipsSeconds);
}

// Places a blind or chaal bet, doubled when isRaised is set. The checks come before any change, so
// a refused press leaves the seat, the pot and the panel untouched.
void MyPlayerController::OnChalbtn() {
  if (isPacked) {
    ExtentionMethods::Log("Packed error .. ");
    return;
  }
  const std::int64_t stake = chaalAmount();
  const std::int64_t amount = StakeRules::BetAmount(stake, isRaised);
  // A stake of nothing has nothing to bet against: the server refuses it.
  if (stake <= 0) return;
  if (playerChips < amount) {
    LowChips();
    return;
  }
  // The status depends on whether the cards were seen: a blind player bets as Blind, one who has
  // looked as Chaal.
  std::int64_t status = PlayerStatus::Blind;
  if (isCardSeen) {
    ++playerChalCount;
    status = PlayerStatus::Chaal;
  } else {
    // Counted before UpdateStatus, because the request it sends includes playerBlindCount and must
    // cover this bet.
    ++playerBlindCount;
  }
  UpdateStatus(status, amount, true);
  OnPlayerTurnEnd();
  // Still valid after the turn has ended: OnPlayerTurnEnd leaves isRaised alone and the next turn
  // start clears it.
  if (isRaised) ++playerRaiseCount;
  if (DealerManager::intance) DealerManager::intance->ShowActionMessage(0);
  // Has to follow UpdateStatus, since the animation takes its amount from playerLastAmount.
  ThrowChipAnimation();
}

// Pays the plain stake even when isRaised is set, as a show is never doubled here. With a stake of
// 200, a balance of 150 gives the toast and no move, while exactly 200 is enough.
void MyPlayerController::OnShowbtn() {
  const std::int64_t stake = chaalAmount();
  if (stake <= 0) return;
  if (playerChips < stake) {
    LowChips();
    return;
  }
  UpdateStatus(PlayerStatus::Show, stake, true);
  OnPlayerTurnEnd();
  ThrowChipAnimation();
}

void MyPlayerController::OnSideshowbtn() {
  if (isPacked) {
    ExtentionMethods::Log("Packed error .. ");
    return;
  }
  // The plain stake again, whatever plus was set to.
  const std::int64_t stake = chaalAmount();
  if (playerChips < stake) {
    LowChips();
    return;
  }
  UpdateStatus(PlayerStatus::SideShow, stake, true);
  OnPlayerTurnEnd();
  ThrowChipAnimation();
}

void MyPlayerController::OnPackbtn() {
  // A pack costs nothing, so the chips and pot keep their values, but calculate still clears the
  // table message. UpdateStatus also sets isPacked, which the UpdateBtn below relies on.
  UpdateStatus(PlayerStatus::Packed, 0, true);
  OnPlayerTurnEnd();
  Show(seeBtn, false);
  UpdateBtn();
  // Animated, so the dealer collects the cards if there is one; otherwise they are hidden at once.
  PutCard(true);
  PlayCardSound(&GameScene::cardPackSound);
}

// Looking at the cards is not a turn's move: nothing is paid and the panel stays open for the bet
// that follows. The request goes out at once, while the cards turn face up one second later.
void MyPlayerController::OnSeeBtn() {
  if (isPacked) {
    ExtentionMethods::Log("Packed error .. ");
    return;
  }
  UpdateBtn();
  Show(seeBtn, false);
  // The stake still as a blind player's: the server keeps the last stake.
  const std::int64_t stake = chaalAmount();
  PlayCardSound(&GameScene::cardSeenSound);
  Invoke("AfterSeenBtn", kSeeSeconds, [this] { AfterSeenBtn(); });
  // With calculate false the stake is recorded and sent, but no chips leave the balance.
  UpdateStatus(PlayerStatus::CardSeen, stake, false);
  // Set after the stake was read and sent, so both still belong to a blind player. The UpdateBtn
  // that follows then offers a seen player's moves and changes the label to CHAAL.
  isCardSeen = true;
  UpdateBtn();
}

void MyPlayerController::AfterSeenBtn() {
  // Also brings up the luck meter, through this class's override.
  setOpenCloseCards(true);
  if (DealerManager::intance) DealerManager::intance->ShowCardSeenMessage();
}

// The common path of the player's own moves. With 1000 chips, an amount of 200 and calculate set,
// the balance becomes 800 and the pot grows by 200 before the request leaves. Callers must have
// checked the balance, as nothing is refused here.
void MyPlayerController::UpdateStatus(std::int64_t status, std::int64_t amount, bool calculate) {
  playerStatus = status;
  playerLastAmount = amount;
  if (calculate) {
    const std::int64_t before = playerChips;
    playerChips -= amount;
    // Passes the new balance on to GameManager only if it differs from the old one, so a pack of 0
    // passes on nothing.
    ChipsChanged(before);
    GameManager::RoomPotAmount += amount;
    if (GameScene::intance) GameScene::intance->HideTableMessage();
  }
  // Set before the move is narrated and sent, so both already see the seat as packed.
  if (status == PlayerStatus::Packed) isPacked = true;
  TableNarration::Move(this, status, amount, true);
  Channel().Send(ev::PLAYERSTATUSUPDATE,
                 protocol::request::ChangePlayerStatus(
                     GameManager::UserId.get(), static_cast<std::int32_t>(sitIndex),
                     static_cast<std::int32_t>(status), amount, Room(),
                     static_cast<std::int32_t>(playerBlindCount)));
  updateMessageUI();
}

// Closes the popup, then answers with the asker stored in sideShowUserId and sideShowUserSitIndex,
// which must be filled in before the button is pressed. The joker goes along only if the room has
// one.
void MyPlayerController::onSideShowAccept() {
  if (GameScene::intance) GameScene::intance->CloseSideShowPopup();
  protocol::request::SideShowAnswer a;
  a.UserId = GameManager::UserId.get();
  a.SitIndex = static_cast<std::int32_t>(sitIndex);
  a.room = Room();
  a.accept = true;
  if (GameManager::RoomJoker)
    a.joker = {static_cast<std::int32_t>(GameManager::RoomJoker->Type),
               static_cast<std::int32_t>(GameManager::RoomJoker->Value)};
  a.LastAmount = playerLastAmount;
  a.SideShowUserId = sideShowUserId;
  a.SideShowSitIndex = static_cast<std::int32_t>(sideShowUserSitIndex);
  Channel().Send(ev::SIDESHOWREPLAY, protocol::request::SideshowResponse(a));
}

void MyPlayerController::onSideShowDecline() {
  if (GameScene::intance) GameScene::intance->CloseSideShowPopup();
  protocol::request::SideShowAnswer a;
  a.UserId = GameManager::UserId.get();
  a.SitIndex = static_cast<std::int32_t>(sitIndex);
  a.room = Room();
  a.accept = false;
  a.LastAmount = playerLastAmount;
  // The asker is looked up at the table instead of read from the stored id. A side show is asked
  // of the player before the asker, so seen from this seat the asker is the next one playing. If
  // none is found, the two fields keep their defaults.
  PlayerController* next =
      GameScene::intance ? GameScene::intance->NextPlayingPlayer(this) : nullptr;
  if (next) {
    a.SideShowUserId = next->playerId;
    a.SideShowSitIndex = static_cast<std::int32_t>(next->sitIndex);
  }
  Channel().Send(ev::SIDESHOWREPLAY, protocol::request::SideshowResponse(a));
}

// The base turns the cards and refreshes the buttons; this adds the luck meter, which shows only
// with open cards and a known result. The result comes from SetCard, so the cards must be set
// before they are opened.
void MyPlayerController::setOpenCloseCards(bool open) {
  PlayerController::setOpenCloseCards(open);
  if (!open) {
    HideLuck();
    return;
  }
  if (game.result) {
    if (luckLbl) {
      luckLbl->SetText(std::string(game.result->description.view()));
      if (engine::GameObject* back = luckLbl->gameObject()->parent()) back->SetActive(true);
    }
    if (luckSlider) {
      luckSlider->gameObject()->SetActive(true);
      luckSlider->SetValue(game.result->luck);
    }
    if (luckFill) luckFill->fillAmount = game.result->luck;
  }
}

// Cards that leave the seat take their luck meter with them.
void MyPlayerController::PutCard(bool animate) {
  PlayerController::PutCard(animate);
  HideLuck();
}

void MyPlayerController::HideLuck() {
  if (luckSlider) {
    luckSlider->SetValue(0);
    luckSlider->gameObject()->SetActive(false);
  }
  if (luckFill) luckFill->fillAmount = 0;
  if (luckLbl) {
    luckLbl->SetText("");
    // The label's background goes with its text.
    if (engine::GameObject* back = luckLbl->gameObject()->parent()) back->SetActive(false);
  }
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
  // Kept from before ApplyLocalStatus, which may change the balance, so that ChipsChanged can tell
  // whether there is a new one to pass on.
  const std::int64_t chipsBefore = playerChips;
  const StatusBooking booked = ApplyLocalStatus(*this, status, lastAmount, calculate);
  ChipsChanged(chipsBefore);
  GameManager::RoomPotAmount += booked.potDelta;

  // The booking is done by now; the cases deal with cards, tint, speech and popups. Tint 0 is the
  // normal one and 1 marks a seat that has packed or timed out.
  switch (status) {
    case Waiting:
      // PutCard also sets isPacked, so a seat that waits for the next round counts as out of play.
      PutCard(false);
      setPlayerColor(0);
      break;
    case Packed:
      PutCard(false);
      setPlayerColor(1);
      break;
    case Boot:
      // A player seated from a snapshot comes with calculate false, so a boot paid earlier does
      // not throw its chips again.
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
      // Names without an English short form are left unspoken: if the player's own is empty
      // nothing is said, and if the other's is empty the line ends after "side show".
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
      // Leaves the cards on view for three seconds before they are collected. setRoundStart
      // cancels this if the next round comes sooner.
      PutcardDelay(3);
      OnPlayerTurnEnd();
      ShineStars();
      if (ChipViewManager::intance) ChipViewManager::intance->potAmountToWinner(this, lastAmount);
      if (GameScene::intance) GameScene::intance->StopTimer();
      setPlayerColor(0);
      if (GameScene::intance) GameScene::intance->SetupCrown();
      if (DealerManager::intance) DealerManager::intance->ShowWinMessage(kResultRemarkSeconds);
      break;
    case Loss:
      PutcardDelay(3);
      OnPlayerTurnEnd();
      setPlayerColor(0);
      if (DealerManager::intance) DealerManager::intance->ShowLossMessage(kResultRemarkSeconds);
      break;
    default:  // 4, 6, 15 and above
      break;
  }
  // Last, because the cases above may have changed isPacked and the cards, which the buttons
  // depend on.
  updateMessageUI();
  UpdateBtn();
}

void MyPlayerController::setRoundStart(const protocol::RoundStart& record) {
  CancelInvoke("PutcardDelay");  // the last round's, when this one comes sooner
  // Marks the seat packed while clearing the table, so it has to come before SetPlayerStatus
  // applies the new round's status.
  PutCard(false);
  SetPlayerStatus(record.PlayerStatus, record.BootAmount, true);
  // Stores the cards and works out the hand without turning them up; the player still has to press
  // see.
  SetCard(record.PlayerCards.view());
  playerChalCount = playerRaiseCount = 0;
}

void MyPlayerController::OnPlayerTurnStart() {
  // Done first, so that the stake and buttons worked out below are already those of a seen player.
  if (StakeRules::MustSee(*this)) OnSeeBtn();
  // A double chosen in an earlier turn must not carry over into this one.
  isRaised = false;
  if (playerUI) playerUI->OpenForcefully();
  // Queued under the name "Autoplay", by which OnPlayerTurnEnd drops it if the turn ends first.
  if (Autoplay::policy != AutoplayPolicy::None)
    Invoke("Autoplay", Autoplay::thinkSeconds, [this] { AutoplayPress(); });
  if (GameScene::intance && GameScene::intance->backMenuPopup &&
      GameScene::intance->backMenuPopup->isOpen)
    GameScene::intance->backMenuPopup->CloseForcefully();
  updateMessageUI();
  UpdateBtn();
  PlayerController::OnPlayerTurnStart();
}

// Decides one move and makes it by clicking the panel's buttons. A closed panel means the turn is
// over, so a late call does nothing.
void MyPlayerController::AutoplayPress() {
  if (!playerUI || !playerUI->isOpen) return;
  const StakeRules::Situation s = Situation();
  const StakeRules::Moves offered = StakeRules::Offered(*this, s);
  std::optional<rules::HandType> hand;
  // The hand is handed over only once seen, so the policy plays blind on the same knowledge as a
  // blind player.
  if (isCardSeen && game.result) hand = game.result->handType;
  const StakeRules::Move m = Autoplay::Decide(
      Autoplay::policy, offered, isCardSeen, hand,
      std::uniform_real_distribution<double>(0, 1)(ExtentionMethods::RandomSource()),
      playerChalCount);
  switch (m.status) {
    case PlayerStatus::CardSeen:
      // The see leaves the turn open, so a second decision is queued: after 1.2 seconds with a
      // think time of 3, or after 0.5 with a think time of 0.5.
      seeBtn->Click();
      // Decide again once the cards are up (or sooner for a quick policy:
      // the hand is known from the deal).
      Invoke("Autoplay", std::min(kSeeSeconds + 0.2, Autoplay::thinkSeconds),
             [this] { AutoplayPress(); });
      return;
    case PlayerStatus::Chaal:
    case PlayerStatus::Blind:
      // A move of twice the stake is made as a person would: with a stake of 100 and a move of
      // 200, plus is clicked first and chaal then bets the double.
      if (m.amount == 2 * s.stake) plusBtn->Click();
      chalBtn->Click();
      return;
    case PlayerStatus::Show:
      showBtn->Click();
      return;
    case PlayerStatus::SideShow:
      sideShowBtn->Click();
      return;
    // Any other status packs, so the turn does not hang without a move.
    default:
      packBtn->Click();
      return;
  }
}

void MyPlayerController::OnSideShowAsked() {
  // Has a name of its own, so the CancelInvoke("Autoplay") at a turn's end does not drop the
  // answer.
  if (Autoplay::policy != AutoplayPolicy::None)
    Invoke("AutoplayAnswer", Autoplay::thinkSeconds, [this] { AutoplayAnswer(); });
}

void MyPlayerController::AutoplayAnswer() {
  GameScene* table = GameScene::intance;
  // The popup may have been closed while the policy was thinking; then there is nothing left to
  // answer.
  if (!table || !table->sideShowPopup || !table->sideShowPopup->isOpen) return;
  std::optional<rules::HandType> hand;
  if (isCardSeen && game.result) hand = game.result->handType;
  const bool accept = Autoplay::AcceptSideShow(
      Autoplay::policy, hand,
      std::uniform_real_distribution<double>(0, 1)(ExtentionMethods::RandomSource()));
  engine::Button* button = accept ? sideshowAccept : sideshowDeclin;
  if (button) button->Click();
}

// May be called with no turn running, as Awake does: the panel is closed only if it is open. It
// cancels the pending autoplay press, so no button is clicked after the turn.
void MyPlayerController::OnPlayerTurnEnd() {
  CancelInvoke("Autoplay");
  if (playerUI && playerUI->isOpen) playerUI->CloseForcefully();
  updateMessageUI();
  PlayerController::OnPlayerTurnEnd();
}

}  // namespace kalvora
