// The table scene's controller. It joins the table the lobby chose, rebuilds
// the table from the server's snapshot, numbers the five screen seats around
// the local player (always screen seat 2), seats and unseats players, leaves
// or switches tables, and follows the round as the server plays it: game
// status, the new-round countdown, the dealer coin, turns and the turn ring,
// player statuses, shows, results, the crown and the side-show popups.
//
// The server decides everything; the table keeps the room context in
// GameManager and shows it. Handlers take typed messages (protocol/messages);
// the arithmetic that needs no scene is in TableState. The class is written
// in five files along its seams: GameScene.cpp (entry, snapshot, seats),
// GameExit.cpp (menu, leaving, switching), GameRound.cpp (round handlers), GameTimer.cpp (turn ring
// and countdown), GamePopups.cpp (side-show request and comparison).
//
// Properties: the badge sprites "Blind_Img" ... "Decline_Img", the icons
// "Blind_Icon" ... "SShow_Icon", the clips "chipThrowSound", "myTurnSound",
// "clockTickSound", "fullPotSound", "WinnerSound", "SR_sound", "SR_sound1",
// "SSRSound", "cardPackSound", "cardSeenSound", the countdown numbers "SR_sprites" (entries 1 to 6
// used), "timerUpdateTime". References: "players" (five seats in screen order), "backMenuPopup",
// "backBtn", "lobbyBtn", "switchTableBtn", "messageUI", "messageText",
// "maxChaalText", "potLimitText", "dealCoin", "crownObject", "timerAnimation",
// "timerParticle", "SR_img1", "SR_img2", "SR_glow", "FullpotParticle",
// "sideShowPopup", "SS_playerImage", "SS_detaile", "sideShowResultAnimator",
// "SSRPlayerImage1", "SSRPlayerImage2", "SSRPlayerName1", "SSRPlayerName2",
// "SSRPlayerCard1", "SSRPlayerCard2", "SSRParticle", "SSRBox", "SSRWinMark1",
// "SSRWinMark2", "menuCloseBtn"; optional: "leaderboardBtn",
// "jokerObject", "variationLbl1", "variationLbl2", "variationInfoText", "InfoBtn",
// "vChat" (the voice manager, with the voice room beside it),
// "vChat_SpeakerToggle" (children "On" and "Off" show its state).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/RequestChannel.h"
#include "platform/engine/Component.h"
#include "platform/engine/Coroutine.h"
#include "platform/engine/ui/Assets.h"
#include "platform/engine/ui/Controls.h"
#include "platform/engine/ui/Graphics.h"
#include "platform/engine/ui/Media.h"
#include "protocol/Requests.h"
#include "protocol/messages/Session.h"
#include "protocol/messages/Table.h"
#include "table/TableState.h"

namespace kalvora {

class PlayerController;
class CardObject;
class Popup;
class PathAnimator;
namespace QV {
class VChatManager;
class VoiceRoom;
}  // namespace QV

class GameScene : public engine::Component {
 public:
  static inline GameScene* intance = nullptr;
  // Seconds since start when the player last asked to switch tables.
  static inline float switchTableClick = 0;
  static constexpr std::size_t kMySeat = table::kMyScreenSeat;

  // ---- scene references ----
  QV::VChatManager* vChat = nullptr;              // optional
  engine::Toggle* vChat_SpeakerToggle = nullptr;  // optional
  std::vector<PlayerController*> players;
  Popup* backMenuPopup = nullptr;
  engine::Button* backBtn = nullptr;
  engine::Button* lobbyBtn = nullptr;
  engine::Button* switchBtn = nullptr;
  engine::GameObject* switchTableBtn = nullptr;
  engine::GameObject* leaderboardBtn = nullptr;  // optional
  engine::GameObject* messageUI = nullptr;
  engine::Text* messageText = nullptr;
  engine::Text* maxChaalText = nullptr;
  engine::Text* potLimitText = nullptr;
  engine::GameObject* dealCoin = nullptr;
  engine::GameObject* crownObject = nullptr;
  CardObject* jokerObject = nullptr;          // optional
  engine::Image* variationLbl1 = nullptr;     // optional
  engine::Image* variationLbl2 = nullptr;     // optional
  engine::Text* variationInfoText = nullptr;  // optional
  engine::GameObject* InfoBtn = nullptr;      // optional
  std::vector<engine::SpriteRef> variationSprites;
  std::vector<std::string> varitioanInfoString;
  PathAnimator* timerAnimation = nullptr;
  engine::ParticleEffect* timerParticle = nullptr;
  engine::Image* SR_img1 = nullptr;
  engine::Image* SR_img2 = nullptr;
  engine::ParticleEffect* SR_glow = nullptr;
  engine::ParticleEffect* FullpotParticle = nullptr;
  Popup* sideShowPopup = nullptr;
  engine::RawImage* SS_playerImage = nullptr;
  engine::Text* SS_detaile = nullptr;
  engine::Animator* sideShowResultAnimator = nullptr;
  engine::RawImage* SSRPlayerImage1 = nullptr;
  engine::RawImage* SSRPlayerImage2 = nullptr;
  engine::Text* SSRPlayerName1 = nullptr;
  engine::Text* SSRPlayerName2 = nullptr;
  std::vector<CardObject*> SSRPlayerCard1;
  std::vector<CardObject*> SSRPlayerCard2;
  engine::ParticleEffect* SSRParticle = nullptr;
  engine::Button* menuCloseBtn = nullptr;
  // The comparison's panel, shown from "SSROpen" to the end of "SSRClose",
  // and the mark over the winning side.
  engine::GameObject* SSRBox = nullptr;
  engine::GameObject* SSRWinMark1 = nullptr;
  engine::GameObject* SSRWinMark2 = nullptr;

  // ---- scene properties ----
  engine::AudioClipRef chipThrowSound, myTurnSound, clockTickSound, fullPotSound, WinnerSound,
      SR_sound, SR_sound1, SSRSound, cardPackSound, cardSeenSound;
  std::vector<engine::SpriteRef> SR_sprites;
  engine::SpriteRef Blind_Img, Chaal_Img, Seen_Img, Pack_Img, Show_Img, SShow_Img, Win_Img,
      Accept_Img, Decline_Img;
  engine::SpriteRef Blind_Icon, Chaal_Icon, Seen_Icon, Pack_Icon, Show_Icon, SShow_Icon;

  // ---- state ----
  table::TurnTimer timer;  // totalTimerTime, currentTimerTime, timerUpdateTime, isclockTickOn
  PlayerController* crownPlayer = nullptr;
  bool isJoinDone = false;
  std::vector<protocol::PlayerJoinPush> beforeJoinPlayer;
  std::vector<protocol::PlayerLeavePush> beforeLeavePlayer;
  std::optional<protocol::GameStatusChange> delayOnUpdateGameStatusData;
  engine::SequenceId newRoundAnimation = 0;
  PlayerController* ssrP1 = nullptr;
  PlayerController* ssrP2 = nullptr;
  // The comparison popup's sequence, while it plays.
  engine::SequenceId sideShowResultSequence = 0;
  // Seconds the dealer has left to choose the variation, from a snapshot in
  // status 3 (none when the time is gone); the choice itself is the
  // variation popup's.
  std::optional<float> variationChoiceSeconds;
  // The last table message shown (also for tests and the log).
  std::string tableMessage;

  // ---- seat helpers ----
  PlayerController* myPlayer() const;
  std::size_t totalActivePlayers() const;
  std::size_t totalPlayingPlayers() const;
  PlayerController* NextPlayingPlayer(PlayerController* p) const;
  PlayerController* PrePlayingPlayer(PlayerController* p) const;
  PlayerController* currentTrunPlayer();
  PlayerController* SeatBySitIndex(std::int64_t sitIndex) const;
  PlayerController* SeatByUserId(const std::string& userId) const;
  void ShowTabelMessage(const std::string& text, bool show);
  void HideTableMessage() { ShowTabelMessage("", false); }
  bool canLeaveGame();

  // ---- entry, setup and exit (GameScene.cpp) ----
  void JoinRoom();
  void OnJoinAnswer(const Reply<protocol::TableSnapshot>& reply);
  void SetupGame(const protocol::TableSnapshot& snapshot);
  void setupVariationAndJoker();
  void HideLoading();
  void OnPlayerJoin(const protocol::PlayerJoinPush& push);
  void OnPlayerLeave(const protocol::PlayerLeavePush& push);
  void GoToLobby(const protocol::SendToLobbyPush& push);
  void OnBackBtn();
  void OnBackToLobby();
  void LeaveRoom();
  void OnSwitchTable();
  void SetEvent();
  void UnSetEvent();

  // ---- voice chat (GameVoice.cpp) ----
  // After the join: the manager's id and sender, and the speaker switched on,
  // which enters the voice room.
  void setupVoiceChat();
  void OnSpeakerToggle(bool on);
  void JoinVoiceChat();
  // Out of the voice room, if in it (every way out of the table).
  void LeaveVoiceChat();
  QV::VoiceRoom* voiceRoom() const;

  // ---- round (GameRound.cpp) ----
  void OnUpdateGameStatus(const protocol::GameStatusChange& event);
  void OnTurnChange(const protocol::TurnChange& event);
  void OnPlayerStatusUpdate(const protocol::PlayerStatusChange& event);
  void OnShowCards(const protocol::ShowCards& event);
  void OnShowResult(const protocol::RoundResult& event);
  void SetDealCoin(std::int64_t dealSitIndex);
  void SetDealCoin(const std::string& dealUserId, std::int64_t dealSitIndex);
  void SetupCrown();

  // ---- side events (GameSocial.cpp) ----
  // Chat and gifts from the server reach their services; the join's answer
  // builds the gift popup and shows the gifts players hold.
  void SetSocialEvents();
  void SetupSocial(const protocol::TableSnapshot& snapshot);
  void ShowSeatGift(PlayerController* seat);
  void OnChatMessage(const protocol::ChatMessage& message);
  void OnGiftUpdate(const protocol::GiftUpdate& update);
  void ShowPorfilePopup(PlayerController* seat);
  void InviteAIPlayer();
  void ReportUser(const std::string& userId, const std::string& reason);

  // ---- turn ring and countdown (GameTimer.cpp) ----
  void ReStartTimer();
  void UpdateTimer();
  void StopTimer();
  void playClockTick();
  void StartNewRoundMessage();
  void StopNewRoundMessage();
  bool countdownRunning() const { return newRoundAnimation != 0; }

  // ---- popups (GamePopups.cpp) ----
  void ShowSideShowPopup(PlayerController* requester);
  void CloseSideShowPopup();
  void setupSideshowResult(PlayerController* p1, PlayerController* p2);
  void setupSideshowResultCards();
  void showSideShowResultPopup(PlayerController* winner, float delay);

  // The back key: toggles the menu while no other popup is open and the
  // turn is the local player's.
  void OnBackKey();
  // At a table the local seat shows the balance of the table's currency.
  void SetMyChips(std::int64_t chips);

  // ---- engine hooks ----
  void BindReferences(engine::ReferenceBinder& b) override;
  void BindVoice(engine::ReferenceBinder& b);
  void Configure(const nlohmann::json& p) override;
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  RequestChannel Channel() const;
  protocol::request::RoomFields Room() const;
  void SendLeave();
  void StopEverythingForLeaving();
  void delayOnUpdateGameStatus();
  void ApplyGameStatus(const protocol::GameStatusChange& event);
  void SetAudioPaused(bool paused);
  void Toast(const std::string& text, float seconds);
  void LoadScene(const std::string& name, float delay);
  void ShowLoadingView(bool show);
  engine::Coroutine CountdownSequence();
  engine::Coroutine SwitchSequence();
  engine::Coroutine SideShowResultSequence(std::string winState, float delay);
  engine::Coroutine HideLoadingLater();

  std::vector<std::pair<std::string, std::uint64_t>> handlers_;
};

}  // namespace kalvora
