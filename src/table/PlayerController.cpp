/*
 * Keeps one seat of the table: who sits there, the balance, the cards and what the seat shows.
 * Records enter through setupPlayer, updatePlayerDetail and setRoundStart, and a status goes on to
 * SetPlayerStatus. SetCard fills the card objects and stores the hand's result in game,
 * setOpenCloseCards shows them, and PutCard takes the seat out of play and clears them away.
 * Delayed steps run by name, so a new round can cancel the card removal left over from the last
 * one. The local seat overrides several of these methods, and isMyPlayer switches the rest.
 */
#include "table/PlayerController.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "core/ExtentionMethods.h"
#include "core/GameManager.h"
#include "core/WebSeviceData.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Tween.h"
#include "platform/engine/ui/SceneFile.h"
#include "table/ChipViewManager.h"
#include "table/DealerAnimation.h"
#include "table/DealerManager.h"
#include "table/GameScene.h"
#include "table/InviteFriendPopup.h"
#include "table/voice/VChat.h"
#include "ui/Properties.h"
#include "ui/SoundSetting.h"

namespace kalvora {

KALVORA_REGISTER_COMPONENT(PlayerController)

namespace {

constexpr float kCardScaleSeconds = 0.1f;
constexpr float kOpenSeconds = 0.5f;
// Longest chat message, in characters, that is shown uncut.
constexpr size_t kChatWhole = 30;

// Where the n-th character of a UTF-8 text starts (its size when shorter).
size_t CodePointOffset(const std::string& text, size_t n) {
  // Steps over continuation bytes (10xxxxxx), so a cut at the result never splits a character. In
  // "né!" the é takes two bytes, so character 2, the "!", starts at offset 3.
  size_t i = 0;
  for (size_t seen = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (seen++ == n) return i;
  }
  return text.size();
}

// Counts the bytes that start a character: "né!" has four bytes and gives 3.
size_t CodePoints(const std::string& text) {
  return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

}  // namespace

// ------------------------------------------------------------------ scene ---

void PlayerController::BindReferences(engine::ReferenceBinder& b) {
  b.BindOptional("inviteBtn", inviteBtn);
  b.Bind("PlayerUI", PlayerUI);
  b.Bind("chatMessageUI", chatMessageUI);
  b.Bind("PlayerTimer", PlayerTimer);
  b.Bind("dealCoinPosition", dealCoinPosition);
  b.Bind("crownPosition", crownPosition);
  b.Bind("profileImage", profileImage);
  b.Bind("nameLbl", nameLbl);
  b.Bind("PlayerNameLbl", PlayerNameLbl);
  b.Bind("messageLbl", messageLbl);
  b.Bind("card2dContainer", card2dContainer);
  b.Bind("cards2d", cards2d);
  b.Bind("starParticle", starParticle);
  b.Bind("StatusImg", StatusImg);
  b.Bind("StatusIcon", StatusIcon);
  b.Bind("videoPlayer", videoPlayer);
  b.Bind("rawImage", rawImage);
  b.Bind("giftBtn", giftBtn);
  b.Bind("playerImages", playerImages);
  b.BindOptional("vChatSpeaker", vChatSpeaker);
}

void PlayerController::Configure(const nlohmann::json& p) {
  ui::ReadProperty(p, "isMyPlayer", isMyPlayer);
  ui::ReadProperty(p, "ChairNo", ChairNo);
  ui::ReadSprite(p, "DefaultGiftIcon", DefaultGiftIcon);
  ui::ReadProperty(p, "animTime", animTime);
  ui::ReadProperty(p, "delayTime", delayTime);
  // A list in the scene replaces the colours as a whole; without one the present colours stay. The
  // order matters, as setPlayerColor picks by index.
  if (auto it = p.find("playerColor"); it != p.end() && it->is_array()) {
    playerColor.clear();
    for (const auto& c : *it) {
      engine::Color colour = engine::Color::White();
      engine::ColorFromJson(c, colour);
      playerColor.push_back(colour);
    }
  }
}

void PlayerController::Awake() {
  if (chatMessageUI) {
    chatText_ = chatMessageUI->gameObject()->GetComponentInChildren<engine::Text>(true);
    chatMessageUI->alpha = 0;
  }
  // hand_ points into the card objects, so a card changed by SetCard is seen by the hand's
  // evaluation without copying. The card objects must therefore outlive their use through hand_.
  for (size_t i = 0; i < hand_.size() && i < cards2d.size(); ++i) hand_[i] = &cards2d[i]->card;
  // The status badge starts scaled to nothing, so it is not seen until something scales it up.
  if (StatusImg) StatusImg->gameObject()->rect.localScale = {0, 0, 1};
  if (StatusIcon) StatusIcon->gameObject()->rect.localScale = {0, 0, 1};
  if (PlayerTimer) PlayerTimer->SetActive(false);
  if (starParticle) starParticle->gameObject()->SetActive(false);
  // An empty seat's invite opens the friends to invite to this table.
  if (inviteBtn)
    inviteBtn->onClick.Add([] {
      if (InviteFriendPopup::intance) InviteFriendPopup::intance->ShowInvitePopup();
    });
  // Registered by name for the Invoke calls that pass only a name and a delay. PutCard is virtual,
  // so the local seat's version runs there and hides its luck meter too.
  RegisterMethod("PutcardDelay", [this] { PutCard(true); });
  RegisterMethod("HideStars", [this] {
    if (starParticle) starParticle->gameObject()->SetActive(false);
  });
  ResetGift();
  UpdatePanelUI();
}

// ------------------------------------------------------------- properties ---

void PlayerController::SetIsActive(bool value) {
  active = value;
  UpdatePanelUI();
}

// Sets the balance of any seat, but passes it on as the player's current currency only for the
// local one.
void PlayerController::SetPlayerChips(std::int64_t chips) {
  playerChips = chips;
  ExtentionMethods::Log("playerChips " + playerName + " : " + std::to_string(chips));
  if (isMyPlayer) GameManager::SetCurrentCurrency(chips);
}

// For callers that have already changed playerChips directly: they give the old balance, and a
// difference is logged and passed on. From 1000 to 800 it passes on 800; from 1000 to 1000 it does
// nothing.
void PlayerController::ChipsChanged(std::int64_t before) {
  if (playerChips == before) return;
  SetPlayerChips(playerChips);
}

// ---------------------------------------------------------------- seating ---

std::string PlayerController::EnglishShortName(const std::string& name) {
  return ExtentionMethods::GetEnglish(ExtentionMethods::getShortName(name));
}

void PlayerController::Speak(const std::string& text) {
  if (SoundSetting::intance) SoundSetting::intance->TTS(text);
}

// Seats a player from the server's record. The figures at the top are taken over in any case, so a
// repeated snapshot still refreshes them before the check on playerId ends the call.
void PlayerController::setupPlayer(const protocol::TablePlayer& record, bool isTTS) {
  playerName = record.PlayerName;
  SetPlayerChips(record.PlayerChips);
  playerBlindCount = record.BlindCount;
  playerTotalHand = record.RoundTotal;
  playerWinHand = record.RoundWin;
  playerJoinngAmount = record.JoiningAmount;
  playerSocketId = record.SocketId;
  // The same player seated again (a snapshot after a reconnection) is only
  // refreshed: status, picture, cards and the welcome stay as they are.
  if (playerId == record.UserId) return;

  SetIsActive(true);
  // Stored only after the comparison above; set any earlier, it would make every new player look
  // like one already seated.
  playerId = record.UserId;
  playerGender = record.PlayerGender;
  playerAvatarIndex = record.PlayerAvatarIndex;
  playerProfileType = record.ProfileType;
  playerProfileImage = record.ProfileImage;
  playerFBId = record.FacebookId;
  ScaleCards(1, kCardScaleSeconds);
  if (vChatSpeaker) vChatSpeaker->Seat(playerId);
  // The gift's picture itself is drawn by the gift display; the seat keeps
  // which one it shows.
  if (record.GiftId) PlayerGiftId = *record.GiftId;
  if (!isMyPlayer && PlayerNameLbl) PlayerNameLbl->SetText(playerName);
  if (isTTS) Speak("Welcome " + EnglishShortName(playerName));
  if (DealerManager::intance && DealerManager::intance->currentDealerObject)
    DealerManager::intance->currentDealerObject->ShowMsg("Welcome " + EnglishShortName(playerName) +
                                                         "!");
  // Needs the gender, avatar, profile type and picture copied above.
  setModelAndProfilePic();
  // With calculate false, because the record's balance already reflects the last amount and it
  // must not be booked twice.
  SetPlayerStatus(record.PlayerStatus, record.PlayerLastAmount, false);
  // Read after SetPlayerStatus, which brings the flag in line with the record's status.
  if (isPacked) {
    PutCard(false);
  } else {
    // Only the local seat is given its cards here; the others stay face down. They are set before
    // PeekCard, because opening them shows the luck of the result that SetCard works out.
    if (isMyPlayer) SetCard(record.Cards.view());
    PeekCard();
  }
}

// Refreshes the figures of a seated player without touching status, cards, picture or blind count.
void PlayerController::updatePlayerDetail(const protocol::TablePlayer& record) {
  SetPlayerChips(record.PlayerChips);
  playerTotalHand = record.RoundTotal;
  playerWinHand = record.RoundWin;
  playerJoinngAmount = record.JoiningAmount;
  playerSocketId = record.SocketId;
}

void PlayerController::unsetupPlayer() {
  SetIsActive(false);
  playerBlindCount = 0;
  isCardSeen = isPacked = false;
  playerAvatarIndex = playerProfileType = playerGender = 0;
  // Clearing the id lets the same player sit down here again with the full setup instead of a mere
  // refresh.
  playerId.clear();
  playerName.clear();
  playerProfileImage.clear();
  if (vChatSpeaker) vChatSpeaker->Unseat();
  if (PlayerTimer) PlayerTimer->SetActive(false);
}

void PlayerController::setModelAndProfilePic() {
  if (WebSeviceData::intance)
    WebSeviceData::intance->setProfileImage(
        profileImage, static_cast<int>(playerProfileType), static_cast<int>(playerGender),
        static_cast<int>(playerAvatarIndex), playerFBId, playerProfileImage);
}

void PlayerController::UpdatePanelUI() {
  // The local seat's panel does not follow the active flag, and it offers no invite.
  if (isMyPlayer) return;
  if (PlayerUI) PlayerUI->SetActive(active);
  if (!inviteBtn) return;
  // An empty seat offers the invite button, except that in a family room only the room's creator
  // gets it.
  bool invite = !active;
  if (invite && GameManager::isFamilyRoom())
    invite =
        protocol::MyStr(GameManager::FamilyCreatorDetail, "CreaterId") == GameManager::UserId.get();
  inviteBtn->gameObject()->SetActive(invite);
}

// ------------------------------------------------------------------ cards ---

void PlayerController::ScaleCards(float scale, float seconds) {
  if (!card2dContainer) return;
  // Ends a scaling still under way, so two tweens do not pull the container to different sizes.
  engine::Tweens().Kill(card2dContainer);
  engine::DOScale(card2dContainer, scale, seconds);
}

void PlayerController::setRoundStart(const protocol::RoundStart& record) {
  // The last round's cards leave after a result; when the next round is
  // dealt sooner, they must not take this round's seat out of play.
  CancelInvoke("PutcardDelay");
  if (PlayerTimer) PlayerTimer->SetActive(false);
  // With calculate true, unlike in setupPlayer: the boot is a new payment of this round.
  SetPlayerStatus(record.PlayerStatus, record.BootAmount, true);
}

// Lays out at most three cards from low to high value: values 9, 3, 7 are shown as 3, 7, 9, and
// equal values keep the order they came in. The hand is then evaluated with the room's variation
// and joker.
void PlayerController::SetCard(std::span<const protocol::WireCard> cards) {
  std::array<protocol::WireCard, 3> sorted{};
  const size_t n = std::min({cards.size(), sorted.size(), cards2d.size()});
  std::copy_n(cards.begin(), n, sorted.begin());
  std::stable_sort(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(n),
                   [](const auto& a, const auto& b) { return a.Value < b.Value; });
  for (size_t i = 0; i < n; ++i) {
    cards2d[i]->card = rules::Card(static_cast<rules::CardType>(sorted[i].Type),
                                   static_cast<rules::CardValue>(sorted[i].Value));
    cards2d[i]->UpdateGUI();
  }
  // Stays null in a room without a joker. It points into GameManager's own value and is used only
  // for the call below.
  const rules::Card* joker = GameManager::RoomJoker ? &*GameManager::RoomJoker : nullptr;
  game = GameManager::GetResult(
      std::span<rules::Card*>(hand_.data(), std::min(hand_.size(), cards2d.size())),
      GameManager::RoomVariationType, joker);
}

// Puts every card back at full size and in view, then turns it. An open hand of another player is
// enlarged, while the local seat's stays at scale 1.
void PlayerController::setOpenCloseCards(bool open) {
  for (CardObject* card : cards2d) {
    card->gameObject()->rect.localScale = {1, 1, 1};
    card->gameObject()->SetActive(true);
    card->SetIsOpen(open);
  }
  if (card2dContainer) {
    engine::Tweens().Kill(card2dContainer);
    engine::DOScale(card2dContainer, open && !isMyPlayer ? kOpenCardScale : 1.f, kOpenSeconds);
  }
  UpdateBtn();
}

void PlayerController::PeekCard() {
  // Face up only for a local player who has looked; any other hand shows its backs.
  setOpenCloseCards(isMyPlayer && isCardSeen);
}

void PlayerController::HideCards() {
  // Only switches the objects off: the card values and the result stay until the next SetCard.
  for (CardObject* card : cards2d) card->gameObject()->SetActive(false);
}

void PlayerController::PutCard(bool animate) {
  // Set before the early returns, so the seat is out of play however its cards leave the table.
  isPacked = true;
  // A card still on its way from the deck is left to land; the next deal
  // or status puts it right.
  if (!animate && !cards2d.empty() && engine::Tweens().ActiveCount(cards2d[0]->gameObject()) > 0)
    return;
  // With animation the dealer collects the cards into the deck.
  if (animate && DealerManager::intance && DealerManager::intance->currentDealerObject) {
    DealerManager::intance->currentDealerObject->sendCardToDeck(this);
    return;
  }
  // Also reached with animation when there is no dealer to collect the cards.
  HideCards();
}

void PlayerController::PutcardDelay(float seconds) {
  // The name must match the one registered in Awake and the one setRoundStart cancels.
  Invoke("PutcardDelay", seconds);
}

// ------------------------------------------------------------ turn, chips ---

void PlayerController::OnPlayerTurnStart() {
  if (PlayerTimer) PlayerTimer->SetActive(true);
}

void PlayerController::OnPlayerTurnEnd() {
  if (PlayerTimer) PlayerTimer->SetActive(false);
}

// Throws playerLastAmount from the profile picture to the pot, so the amount must be set before
// the call.
void PlayerController::ThrowChipAnimation() {
  if (ChipViewManager::intance && profileImage)
    ChipViewManager::intance->addToPotAmount(profileImage->gameObject(), playerLastAmount, {}, 0.8f,
                                             0);
}

void PlayerController::setPlayerColor(std::int32_t index) {
  // An index without a configured colour is ignored: with two colours, index 2 leaves the tint as
  // it is.
  if (index < 0 || static_cast<size_t>(index) >= playerColor.size()) return;
  for (engine::Graphic* g : playerImages)
    if (g) g->color = playerColor[static_cast<size_t>(index)];
}

void PlayerController::ShineStars() {
  if (!starParticle) return;
  // Drops particles left from an earlier win, so the effect starts afresh before HideStars
  // switches it off again.
  starParticle->Clear();
  starParticle->gameObject()->SetActive(true);
  starParticle->Play();
  Invoke("HideStars", kStarsSeconds);
}

// ------------------------------------------------------------------- chat ---

std::string PlayerController::ChatBubbleText(const std::string& message, bool localSeat) {
  // Counts characters, not bytes: a message of 30 stays whole, while one of 31 is cut to its first
  // 30 and gets "...". The dots are added after wrapping, so they do not affect the line breaks.
  if (CodePoints(message) <= kChatWhole) return ExtentionMethods::WrapText(message, 26);
  const std::string cut = message.substr(0, CodePointOffset(message, kChatWhole));
  return ExtentionMethods::WrapText(cut, localSeat ? 27 : 35) + "...";
}

void PlayerController::OnMessageReceive(const std::string& message) {
  if (!chatMessageUI) return;
  // Stops the fade of an earlier message, so its fade-out cannot hide the new text. The bubble
  // then rises from whatever alpha it had.
  engine::Tweens().Kill(chatMessageUI);
  if (chatText_) chatText_->SetText(ChatBubbleText(message, isMyPlayer));
  // The tweens capture the bubble rather than the seat, and they run on it as target, so the Kill
  // above finds both the fade-in and the fade-out.
  engine::CanvasGroup* bubble = chatMessageUI;
  auto get = [bubble] { return bubble->alpha; };
  auto set = [bubble](float a) { bubble->alpha = a; };
  engine::DOFloat(bubble, get, set, 1, kChatFade)
      .SetEase(engine::Ease::Linear)
      .OnComplete([bubble, get, set] {
        engine::DOFloat(bubble, get, set, 0, kChatFade)
            .SetEase(engine::Ease::Linear)
            .SetDelay(kChatStay);
      });
}

// ------------------------------------------------------------------- gift ---

void PlayerController::ResetGift() {
  // -1 stands for no gift. setupPlayer replaces it only when the record names one.
  PlayerGiftId = -1;
  if (videoPlayer) {
    videoPlayer->Stop();
    videoPlayer->clip.clear();
    videoPlayer->targetTexture.reset();
    // Only the alpha is cleared, so the picture's own colour is kept for the next gift.
    if (auto* overlay = videoPlayer->GetComponent<engine::Image>()) overlay->color.a = 0;
  }
  if (giftBtn) {
    giftBtn->color = engine::Color::White();
    giftBtn->sprite = DefaultGiftIcon;
  }
  if (rawImage) {
    rawImage->color.a = 0;
    rawImage->gameObject()->SetActive(false);
  }
}

}  // namespace kalvora
