// One seat of the table. It holds the data of the player seated there (a
// SeatState), shows that player's picture, name, status badge and icon, chip
// amount, three cards, turn ring, chat bubble and gift badge, and turns the
// server's player-status codes into what the seat shows and into the local
// bookkeeping of chips and pot.
//
// A seat never talks to the server and never reads JSON: the table finds the
// seat for each record or event and calls the operations below with typed
// records (protocol/messages/TablePlayer.h). The seat reaches the table (GameScene)
// for its neighbours and badge pictures, ChipViewManager for flying chips,
// SoundSetting for speech, and the image downloader (through WebSeviceData)
// for the picture. MyPlayerController is the local player's seat.
//
// Scene references: "inviteBtn" (optional), "PlayerUI", "chatMessageUI" (a
// canvas group holding one text label), "PlayerTimer", "dealCoinPosition",
// "crownPosition", "profileImage" (raw image), "nameLbl", "PlayerNameLbl",
// "messageLbl", "card2dContainer", "cards2d" (three CardObject), "starParticle",
// "StatusImg", "StatusIcon", "videoPlayer" (with an image), "rawImage",
// "giftBtn", "playerImages" (the tinted graphics), "vChatSpeaker" (optional:
// the seat's voice, played while the seat is occupied).
// Properties: "isMyPlayer", "ChairNo", "DefaultGiftIcon" (sprite path),
// "playerColor" (two colours: in play, packed), "animTime", "delayTime".
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/ui/Assets.h"
#include "platform/engine/ui/Controls.h"
#include "platform/engine/ui/Graphics.h"
#include "platform/engine/ui/Media.h"
#include "protocol/messages/TablePlayer.h"
#include "rules/Card.h"
#include "rules/SimpleGame.h"
#include "table/CardObject.h"
#include "table/SeatState.h"
#include "ui/ThemeUpdater.h"

namespace kalvora {

namespace QV {
class VChatSpeaker;
}

class PlayerController : public engine::Component, public SeatState, public ThemedSeat {
 public:
  // ---- Scene settings and references ----
  bool isMyPlayer = false;
  engine::Button* inviteBtn = nullptr;
  std::int32_t ChairNo = 0;
  engine::GameObject* PlayerUI = nullptr;
  engine::CanvasGroup* chatMessageUI = nullptr;
  engine::GameObject* PlayerTimer = nullptr;
  engine::GameObject* dealCoinPosition = nullptr;
  engine::GameObject* crownPosition = nullptr;
  engine::RawImage* profileImage = nullptr;
  engine::Text* nameLbl = nullptr;
  engine::Text* PlayerNameLbl = nullptr;
  engine::Text* messageLbl = nullptr;
  engine::GameObject* card2dContainer = nullptr;
  std::vector<CardObject*> cards2d;
  engine::ParticleEffect* starParticle = nullptr;
  engine::Image* StatusImg = nullptr;
  engine::Image* StatusIcon = nullptr;
  engine::VideoPlayer* videoPlayer = nullptr;
  engine::RawImage* rawImage = nullptr;
  engine::Image* giftBtn = nullptr;
  QV::VChatSpeaker* vChatSpeaker = nullptr;
  engine::SpriteRef DefaultGiftIcon;
  std::vector<engine::Graphic*> playerImages;
  std::vector<engine::Color> playerColor{engine::Color::White(), {0.45f, 0.45f, 0.45f, 1}};
  rules::SimpleGame game;
  float animTime = 0.5f;
  float delayTime = 1;
  bool isGiftPlaying = false;

  // Seconds the chat bubble fades in and out, and stays between.
  static constexpr float kChatFade = 0.3f;
  static constexpr float kChatStay = 3;
  // Seconds a winner's stars shine.
  static constexpr double kStarsSeconds = 5.5;
  // How much larger the other seats' cards show when open.
  static constexpr float kOpenCardScale = 1.7f;

  // ---- Properties ----
  virtual bool isActive() const { return active; }
  virtual void SetIsActive(bool value);
  // Logs the change; on the local seat also the player's current balance.
  void SetPlayerChips(std::int64_t chips);

  // ---- Operations the table calls ----
  void setupPlayer(const protocol::TablePlayer& record, bool isTTS);
  void updatePlayerDetail(const protocol::TablePlayer& record);
  void unsetupPlayer();
  virtual void setModelAndProfilePic();
  virtual void UpdateBtn() {}
  virtual void SetPlayerStatus(std::int64_t status, std::int64_t lastAmount, bool calculate);
  virtual void setRoundStart(const protocol::RoundStart& record);
  // The cards sorted by rank onto the three views, and the hand evaluated
  // for the table's variation.
  virtual void SetCard(std::span<const protocol::WireCard> cards);
  virtual void setOpenCloseCards(bool open);
  virtual void OnPlayerTurnStart();
  virtual void OnPlayerTurnEnd();
  virtual void PutCard(bool animate);
  virtual void PeekCard();
  void PutcardDelay(float seconds);
  void ThrowChipAnimation();
  // The chat bubble: 30 characters wrapped at 26; a longer message cut to 30
  // and "...", wrapped at 27 (local seat) or 35.
  void OnMessageReceive(const std::string& message);
  void setPlayerColor(std::int32_t index);
  // The badge pops up and away (showBoth or badgeOnly), the icon stays.
  void ShowStatus(const engine::SpriteRef& badge, const engine::SpriteRef& icon, bool showBoth,
                  bool badgeOnly, bool hideIcon);
  void UpdatePanelUI();
  // The gift badge back to the default picture, no gift shown.
  void ResetGift();
  // The chips changed outside a stake (a gift bought, a tip, a dealer
  // hired): the amount shows the new balance where it shows the balance.
  void RefreshChips();

  // The chat bubble's text as laid out (also for tests).
  static std::string ChatBubbleText(const std::string& message, bool localSeat);

  // ---- ThemedSeat ----
  void SetDefaultGiftIcon(engine::SpriteRef icon) override { DefaultGiftIcon = std::move(icon); }
  int64_t ThemeGiftId() const override { return PlayerGiftId; }
  void ResetGiftDisplay() override { ResetGift(); }

  // ---- Component ----
  void BindReferences(engine::ReferenceBinder& b) override;
  void Configure(const nlohmann::json& p) override;
  void Awake() override;

 protected:
  // Amount texts: the currency glyph and the amount with digit grouping.
  void ShowStake(std::int64_t amount);
  void ShowBalance();
  // The stored chips changed by bookkeeping: log and publish them.
  void ChipsChanged(std::int64_t before);
  void ScaleCards(float scale, float seconds);
  void HideCards();
  void ShineStars();
  // The local seat's buttons, after any seat's status.
  void RefreshLocalButtons();
  // The playing seat before this one (this one when there is no table).
  PlayerController* PrePlayer();
  // "" unless the short form of the name is written in the Latin font.
  static std::string EnglishShortName(const std::string& name);
  void Speak(const std::string& text);

 private:
  void ApplyOtherSeatStatus(std::int64_t status, std::int64_t lastAmount, bool calculate);
  void PopBadge(const engine::SpriteRef& badge);

  engine::Text* chatText_ = nullptr;
  std::array<rules::Card*, 3> hand_{};
};

}  // namespace kalvora
