// Table entry and setup: the join and its answer, the snapshot, the seats
// around the local player, players coming and going. Leaving is in
// GameExit.cpp.
#include "table/GameScene.h"
#include "table/TableNarration.h"

#include <chrono>
#include <span>

#include "core/CoreSignals.h"
#include "core/ExtentionMethods.h"
#include "core/GameManager.h"
#include "core/GeneralFunction.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Tween.h"
#include "platform/engine/ui/SceneFile.h"
#include "protocol/EventName.h"
#include "protocol/messages/TablePlayer.h"
#include "table/CardObject.h"
#include "table/ChipViewManager.h"
#include "table/DealerAnimation.h"
#include "table/DealerManager.h"
#include "table/MyPlayerController.h"
#include "table/PlayerController.h"
#include "table/TableSeats.h"
#include "table/VariationPopupManager.h"
#include "ui/Popup.h"
#include "ui/Properties.h"
#include "ui/SoundSetting.h"
#include "ui/Widgets.h"

namespace kalvora {

KALVORA_REGISTER_COMPONENT(GameScene)

namespace ev = protocol::EventName;
using protocol::Json;

// ------------------------------------------------------------------ scene ---

void GameScene::BindReferences(engine::ReferenceBinder& b) {
  // The strings are the names the references are bound under, so a field can be renamed here as
  // long as its string stays.
  b.Bind("players", players);
  b.Bind("backMenuPopup", backMenuPopup);
  b.Bind("backBtn", backBtn);
  b.Bind("lobbyBtn", lobbyBtn);
  b.Bind("switchTableBtn", switchTableBtn);
  b.Bind("switchBtn", switchBtn);
  b.BindOptional("leaderboardBtn", leaderboardBtn);
  b.Bind("messageUI", messageUI);
  b.Bind("messageText", messageText);
  b.Bind("maxChaalText", maxChaalText);
  b.Bind("potLimitText", potLimitText);
  b.Bind("dealCoin", dealCoin);
  b.Bind("crownObject", crownObject);
  b.BindOptional("jokerObject", jokerObject);
  b.BindOptional("variationLbl1", variationLbl1);
  b.BindOptional("variationLbl2", variationLbl2);
  b.BindOptional("variationInfoText", variationInfoText);
  b.BindOptional("InfoBtn", InfoBtn);
  b.Bind("timerAnimation", timerAnimation);
  b.Bind("timerParticle", timerParticle);
  b.Bind("SR_img1", SR_img1);
  b.Bind("SR_img2", SR_img2);
  b.Bind("SR_glow", SR_glow);
  b.Bind("FullpotParticle", FullpotParticle);
  b.Bind("sideShowPopup", sideShowPopup);
  b.Bind("SS_playerImage", SS_playerImage);
  b.Bind("SS_detaile", SS_detaile);
  // Required in the scene: SideShowResultSequence plays its states without testing it for null.
  b.Bind("sideShowResultAnimator", sideShowResultAnimator);
  b.Bind("SSRPlayerImage1", SSRPlayerImage1);
  b.Bind("SSRPlayerImage2", SSRPlayerImage2);
  b.Bind("SSRPlayerName1", SSRPlayerName1);
  b.Bind("SSRPlayerName2", SSRPlayerName2);
  b.Bind("SSRPlayerCard1", SSRPlayerCard1);
  b.Bind("SSRPlayerCard2", SSRPlayerCard2);
  b.Bind("SSRParticle", SSRParticle);
  b.Bind("SSRBox", SSRBox);
  b.Bind("SSRWinMark1", SSRWinMark1);
  b.Bind("SSRWinMark2", SSRWinMark2);
  b.Bind("menuCloseBtn", menuCloseBtn);
  BindVoice(b);
}

void GameScene::Configure(const nlohmann::json& p) {
  // Pairs a property key with the field it fills. A new sound needs its member and one entry here,
  // and the sprites below work the same way.
  const std::pair<const char*, engine::AudioClipRef*> clips[] = {
      {"chipThrowSound", &chipThrowSound}, {"myTurnSound", &myTurnSound},
      {"clockTickSound", &clockTickSound}, {"fullPotSound", &fullPotSound},
      {"WinnerSound", &WinnerSound},       {"SR_sound", &SR_sound},
      {"SR_sound1", &SR_sound1},           {"SSRSound", &SSRSound},
      {"cardPackSound", &cardPackSound},   {"cardSeenSound", &cardSeenSound},
  };
  for (const auto& [key, clip] : clips) ui::ReadClip(p, key, *clip);
  const std::pair<const char*, engine::SpriteRef*> sprites[] = {
      {"Blind_Img", &Blind_Img},   {"Chaal_Img", &Chaal_Img},   {"Seen_Img", &Seen_Img},
      {"Pack_Img", &Pack_Img},     {"Show_Img", &Show_Img},     {"SShow_Img", &SShow_Img},
      {"Win_Img", &Win_Img},       {"Accept_Img", &Accept_Img}, {"Decline_Img", &Decline_Img},
      {"Blind_Icon", &Blind_Icon}, {"Chaal_Icon", &Chaal_Icon}, {"Seen_Icon", &Seen_Icon},
      {"Pack_Icon", &Pack_Icon},   {"Show_Icon", &Show_Icon},   {"SShow_Icon", &SShow_Icon},
  };
  for (const auto& [key, sprite] : sprites) ui::ReadSprite(p, key, *sprite);
  ui::ReadSprites(p, "SR_sprites", SR_sprites);
  ui::ReadSprites(p, "variationSprites", variationSprites);
  // Entries that are not strings are skipped, and the following ones move down. The list is
  // indexed by variation code, so it needs one string per code: from "a", 5, "b" the text "b"
  // would land at index 1.
  if (auto it = p.find("varitioanInfoString"); it != p.end() && it->is_array())
    for (const auto& s : *it)
      if (s.is_string()) varitioanInfoString.push_back(s.get<std::string>());
  ui::ReadProperty(p, "timerUpdateTime", timer.tick);
}

void GameScene::Awake() {
  // Set in Awake, so it is there before this scene's Start sends the join.
  intance = this;
  // Added just if the scene has none, which keeps a single narration on this object.
  if (!gameObject()->GetComponent<TableNarration>()) gameObject()->AddComponent<TableNarration>();
  // A starting value; SetupGame replaces it with the turn length from the snapshot.
  timer.total = 40;
  timer.current = 10;
  CoreSignals::balancesChanged.Connect(*this,
                                       [this] { SetMyChips(GameManager::CurrentCurrency()); });
  // The pushed content is ignored. Both signals read the balance from GameManager, in the currency
  // chosen for play.
  CoreSignals::playerInfoRefreshed.Connect(*this, [this](const protocol::PlayerInfoContent&) {
    SetMyChips(GameManager::CurrentCurrency());
  });
  CoreSignals::tableBackKey.Connect(*this, [this] { OnBackKey(); });
  if (backBtn) backBtn->onClick.Add([this] { OnBackBtn(); });
  if (lobbyBtn) lobbyBtn->onClick.Add([this] { OnBackToLobby(); });
  if (switchBtn) switchBtn->onClick.Add([this] { OnSwitchTable(); });
  if (menuCloseBtn)
    menuCloseBtn->onClick.Add([this] {
      if (backMenuPopup) backMenuPopup->Close();
    });
  // These names are what Invoke is given, as with "HideLoading" and "delayOnUpdateGameStatus", so
  // the strings on both sides must stay the same.
  RegisterMethod("UpdateTimer", [this] { UpdateTimer(); });
  RegisterMethod("playClockTick", [this] { playClockTick(); });
  RegisterMethod("delayOnUpdateGameStatus", [this] { delayOnUpdateGameStatus(); });
  RegisterMethod("HideLoading", [this] { HideLoading(); });
}

void GameScene::Start() {
  // Stays paused behind the loading cover until HideLoading resumes it.
  SetAudioPaused(true);
  // The seats are emptied before the join, whose answer fills them.
  for (PlayerController* seat : players) seat->unsetupPlayer();
  HideTableMessage();
  if (dealCoin) dealCoin->SetActive(false);
  if (crownObject) crownObject->SetActive(false);
  crownPlayer = players.empty() ? nullptr : players[0];
  // Scaled to nothing, so both images start out invisible though their objects stay active.
  if (SR_img1) SR_img1->gameObject()->rect.localScale = {0, 0, 1};
  if (SR_img2) SR_img2->gameObject()->rect.localScale = {0, 0, 1};
  // Last, because the join's answer and the pushes build on the cleared table.
  JoinRoom();
}

void GameScene::OnDestroy() {
  // The handlers are not taken off here: every way out of the table takes
  // them off first, the socket may already be gone when the program ends,
  // and a handler whose table is gone does nothing (the channel checks its
  // owner) until the next table replaces it.
  if (intance == this) intance = nullptr;
}

// Without GeneralFunction the channel is empty, which SetEvent and UnSetEvent test before they use
// it.
RequestChannel GameScene::Channel() const {
  return GeneralFunction::intance ? GeneralFunction::intance->Channel() : RequestChannel(nullptr);
}

// Built anew from GameManager on each call, so a request carries the room as it is at the moment
// of sending.
protocol::request::RoomFields GameScene::Room() const {
  return {GameManager::RoomId, GameManager::CurrencyType.get(), GameManager::RoomType,
          GameManager::RoomVariationType};
}

void GameScene::SetAudioPaused(bool paused) {
  engine::UiRuntime::Of(engine()).audioPaused = paused;
}

void GameScene::Toast(const std::string& text, float seconds) {
  if (GeneralFunction::intance) GeneralFunction::intance->showToast(text, seconds);
}

void GameScene::LoadScene(const std::string& name, float delay) {
  if (GeneralFunction::intance) GeneralFunction::intance->LoadSceneWithLoadingScreen(name, delay);
}

void GameScene::ShowLoadingView(bool show) {
  if (GeneralFunction::intance && GeneralFunction::intance->loadingView1)
    GeneralFunction::intance->loadingView1->SetActive(show);
}

// Just a MyPlayerController has the message UI; for another kind of seat the chips are stored and
// nothing is redrawn.
void GameScene::SetMyChips(std::int64_t chips) {
  if (PlayerController* mine = myPlayer()) {
    mine->playerChips = chips;
    if (auto* local = dynamic_cast<MyPlayerController*>(mine)) local->updateMessageUI();
  }
}

// ----------------------------------------------------------- seat helpers ---

PlayerController* GameScene::myPlayer() const {
  // A fixed position on the screen, not a server seat. SetupGame gives it the server index that
  // belongs to it.
  return players.size() > kMySeat ? players[kMySeat] : nullptr;
}

std::size_t GameScene::totalActivePlayers() const {
  // The kalvora:: prefix is needed here and in the next three methods: without it the name would
  // find the member itself, not the free function.
  return kalvora::totalActivePlayers(std::span<PlayerController* const>(players));
}

std::size_t GameScene::totalPlayingPlayers() const {
  return kalvora::totalPlayingPlayers(std::span<PlayerController* const>(players));
}

PlayerController* GameScene::NextPlayingPlayer(PlayerController* p) const {
  return kalvora::NextPlayingPlayer(std::span<PlayerController* const>(players), p);
}

PlayerController* GameScene::PrePlayingPlayer(PlayerController* p) const {
  return kalvora::PrePlayingPlayer(std::span<PlayerController* const>(players), p);
}

PlayerController* GameScene::SeatBySitIndex(std::int64_t sitIndex) const {
  // Compares server indexes, which SetupGame hands out. The seat found may have nobody on it, so
  // callers that need a player must check for one.
  for (PlayerController* seat : players)
    if (seat->sitIndex == sitIndex) return seat;
  return nullptr;
}

PlayerController* GameScene::SeatByUserId(const std::string& userId) const {
  // A seat without a player may hold an empty id too, and would otherwise be taken for a match.
  if (userId.empty()) return nullptr;
  for (PlayerController* seat : players)
    if (seat->playerId == userId) return seat;
  return nullptr;
}

// Finds the seat by the room's current user id. Failing that, it takes the next playing seat after
// the active seat at the current index and stores it as the turn's holder, so calling this can
// change the room's fields.
PlayerController* GameScene::currentTrunPlayer() {
  if (PlayerController* seat = SeatByUserId(GameManager::RoomCurrentPlayerUserId)) return seat;
  PlayerController* bySeat = SeatBySitIndex(GameManager::RoomCurrentPlayerSitIndex);
  if (!bySeat || !bySeat->isActive()) return nullptr;
  ExtentionMethods::Log("Current Player Null Ave 6e");
  PlayerController* next = NextPlayingPlayer(bySeat);
  // A seat that nobody plays on cannot hold the turn: the table has none.
  if (!next || !next->isActive() || next->playerId.empty()) return nullptr;
  // Stored so that the next call finds the seat by its id straight away.
  GameManager::RoomCurrentPlayerUserId = next->playerId;
  GameManager::RoomCurrentPlayerSitIndex = next->sitIndex;
  return next;
}

void GameScene::ShowTabelMessage(const std::string& text, bool show) {
  // Keeps the text that is actually on show, so it is empty while the message is hidden, even
  // though the label still receives the text.
  tableMessage = show ? text : "";
  if (messageText) messageText->SetText(text);
  if (messageUI) messageUI->SetActive(show);
}

// Gathers the facts and leaves the decision to table::CanLeaveGame. It looks up the turn's holder
// and so may correct it in the room's fields.
bool GameScene::canLeaveGame() {
  PlayerController* mine = myPlayer();
  PlayerController* turn = currentTrunPlayer();
  table::LeaveCheck c;
  // The empty test keeps a table with no dealer from matching a user id that is empty as well.
  c.localIsDealer = !GameManager::RoomDealUserId.empty() &&
                    GameManager::RoomDealUserId == GameManager::UserId.get();
  c.gameStatus = GameManager::RoomGameStatus;
  c.hasTurnPlayer = turn != nullptr;
  c.turnIsLocal = turn && turn == mine;
  // Without a local seat the player counts as not packed.
  c.localPacked = mine && mine->isPacked;
  c.occupiedSeats = totalActivePlayers();
  return table::CanLeaveGame(c);
}

// ----------------------------------------------------------------- events ---

void GameScene::SetEvent() {
  // Taking off the old handlers first keeps a second call from having each push handled twice.
  UnSetEvent();
  RequestChannel channel = Channel();
  if (!channel) return;
  // Generic over reader and handler, since each event has its own message type. The event and the
  // returned id are kept because UnSetEvent needs both to take the handler off.
  auto listen = [&](const char* event, auto reader, auto handler, std::string_view line = {}) {
    handlers_.emplace_back(event, channel.Listen(event, *this, reader, handler, line, true));
  };
  listen(ev::ONPLAYERJOIN, protocol::ReadPlayerJoinPush,
         [this](const protocol::PlayerJoinPush& m) { OnPlayerJoin(m); });
  listen(ev::ONPLAYERLEAVE, protocol::ReadPlayerLeavePush,
         [this](const protocol::PlayerLeavePush& m) { OnPlayerLeave(m); });
  listen(ev::GOTOLOBBY, protocol::ReadSendToLobbyPush,
         [this](const protocol::SendToLobbyPush& m) { GoToLobby(m); });
  listen(
      ev::ONUPDATEGAMESTATUS, protocol::ReadGameStatusChange,
      [this](const protocol::GameStatusChange& m) { OnUpdateGameStatus(m); },
      "Server ONUPDATEGAMESTATUS : ");
  listen(
      ev::ONTURNCHANGE, protocol::ReadTurnChange,
      [this](const protocol::TurnChange& m) { OnTurnChange(m); }, "Server ONTURNCHANGE : ");
  listen(
      ev::ONPLAYERSTATUSUPDATE, protocol::ReadPlayerStatusChange,
      [this](const protocol::PlayerStatusChange& m) { OnPlayerStatusUpdate(m); },
      "Server ONPLAYERSTATUSUPDATE : ");
  listen(
      ev::ONSHOWCARDS, protocol::ReadShowCards,
      [this](const protocol::ShowCards& m) { OnShowCards(m); }, "Server OnShowCards : ");
  listen(
      ev::ONSHOWRESULT, protocol::ReadRoundResult,
      [this](const protocol::RoundResult& m) { OnShowResult(m); }, "Server OnShowResult : ");
  // Captures nothing and looks the dealer up when the push arrives, so it copes with a scene that
  // has no DealerManager.
  listen(
      ev::ONCHANGEDEALER, protocol::ReadDealerChange,
      [](const protocol::DealerChange& m) {
        if (DealerManager::intance) DealerManager::intance->OnChangeDealer(m);
      },
      "Server OnChangeDealer : ");
  SetSocialEvents();
}

// Takes off just the handlers listed in handlers_, by event and id. The list is emptied even
// without a channel, so calling this again is harmless.
void GameScene::UnSetEvent() {
  RequestChannel channel = Channel();
  if (channel)
    for (const auto& [event, id] : handlers_) channel.socket()->Off(event, id);
  handlers_.clear();
}

// ------------------------------------------------------------------- join ---

void GameScene::JoinRoom() {
  protocol::request::JoinTableFields f;
  f.player.UserId = GameManager::UserId.get();
  f.player.PlayerName = GameManager::PlayerName.get();
  f.player.PlayerGender = GameManager::PlayerGender;
  f.player.PlayerAvatarIndex = GameManager::AvatarIndex;
  f.player.ProfileType = GameManager::ProfileType;
  f.player.ProfileImage = GameManager::ProfileImageURL;
  f.player.FacebookId = GameManager::SocialId.get();
  f.room = Room();
  f.PlayerGold = GameManager::Gold.get();
  f.PlayerSilver = GameManager::Silver.get();
  f.JoiningAmount = GameManager::CurrentCurrency();
  beforeJoinPlayer.clear();
  beforeLeavePlayer.clear();
  // The flag and the two queues are reset before the handlers go on, since a push may come before
  // the join is answered and must then be held back.
  isJoinDone = false;
  // Listening starts before the request is sent, so a change made between the server's snapshot
  // and its arrival here is not missed.
  SetEvent();
  ExtentionMethods::Log("JoinRoom " + GameManager::RoomId);
  Channel().Ask(ev::JOINROOM, protocol::request::JoinTable(f), *this, protocol::ReadJoinAnswer,
                [this](const Reply<protocol::TableSnapshot>& reply) { OnJoinAnswer(reply); },
                {.answerLog = "JOINROOM Responce : "});
}

void GameScene::OnJoinAnswer(const Reply<protocol::TableSnapshot>& reply) {
  // A player who came by invitation wants that one table, so for him a 405 is not turned into a
  // request for another but goes on to the checks below.
  if (reply.StatusCode == 405 && !GameManager::goToInvitation) {
    // The table is full or gone: ask for another of the same kind, whose
    // answer brings the player back into a fresh table scene.
    if (GeneralFunction::intance) GeneralFunction::intance->EmitRequestGame();
    return;
  }
  // Good for one join: cleared whether or not the table let the player in.
  GameManager::goToInvitation = false;
  if (!reply.ok()) {
    // There is no seat to give up, so this takes the handlers off and goes to the lobby without
    // sending LEAVEROOM.
    UnSetEvent();
    Toast(reply.unreadable() ? "Something went wrong! Please Try again" : reply.Message, 6);
    LoadScene("HomeScene", 0);
    return;
  }
  const protocol::TableSnapshot& snapshot = *reply.value;
  // A readable answer is not enough: the local player must be among its seats, because the whole
  // layout is turned around his.
  bool seated = false;
  for (const Json& entry : snapshot.UserData)
    if (auto p = protocol::ReadTablePlayer(entry); p && p->UserId == GameManager::UserId.get())
      seated = true;
  if (!seated) {
    // Takes the full leaving path, so the server is sent LEAVEROOM too.
    OnBackToLobby();
    Toast("Something went wrong! Please Try again", 4);
    return;
  }
  // Runs before the other steps because it fills in the room's fields, the dealer's id among them,
  // and the seats.
  SetupGame(snapshot);
  if (DealerManager::intance) DealerManager::intance->SetupDealerChangePopup();
  SetupSocial(snapshot);
  setupVoiceChat();
}

// Builds the table from the snapshot in a fixed order: room context, local seat, dealer and
// variation, seats and players, held pushes, the running round, and last the server's chips and
// pot.
void GameScene::SetupGame(const protocol::TableSnapshot& s) {
  // 1-4: the room context and the turn's length.
  GameManager::RoomType = s.RoomType;
  if (switchTableBtn) switchTableBtn->SetActive(table::CanSwitchTable(s.RoomType));
  if (leaderboardBtn) leaderboardBtn->SetActive(GameManager::isFamilyRoom());
  const auto now =
      std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now());
  timer.total = table::ApplyRoomContext(s, now);

  // 5: the local player's server seat.
  std::vector<protocol::TablePlayer> records;
  records.reserve(s.UserData.size());
  // An entry that can't be read is dropped here, and the later steps work from the readable
  // records.
  for (const Json& entry : s.UserData)
    if (auto p = protocol::ReadTablePlayer(entry)) records.push_back(*p);
  // The 0 is just a starting value: OnJoinAnswer has made sure that the local player's record is
  // there.
  std::int64_t mySit = 0;
  for (const auto& r : records)
    if (r.UserId == GameManager::UserId.get()) mySit = r.SitIndex;

  // 6-9: joker, dealer, limits, variation.
  GameManager::RoomJoker.reset();
  if (s.Joker)
    GameManager::RoomJoker = rules::Card(static_cast<rules::CardType>(s.Joker->Type),
                                         static_cast<rules::CardValue>(s.Joker->Value));
  // Stored before setupDealerModel, which is called without an argument.
  GameManager::RoomDealerId = s.DealerId;
  if (DealerManager::intance) DealerManager::intance->setupDealerModel();
  if (maxChaalText)
    maxChaalText->SetText(ExtentionMethods::ToShortAmount(table::MaxChaal(s.BootAmount)));
  if (potLimitText)
    potLimitText->SetText(ExtentionMethods::ToShortAmount(table::PotLimit(s.BootAmount)));
  if (GameManager::isFamilyRoom() && s.FamilyTabelDetail)
    GameManager::FamilyCreatorDetail = *s.FamilyTabelDetail;
  setupVariationAndJoker();

  // 10-11: the seats around the local player, then the players on them.
  for (std::size_t c = 0; c < players.size(); ++c) {
    // Gives each screen position its server seat, counted from the local player's own. The next
    // loop finds seats by this index, so it can't run earlier.
    players[c]->sitIndex = table::ServerSeatOnScreen(mySit, c);
    players[c]->UpdatePanelUI();
  }
  for (const auto& r : records)
    if (PlayerController* seat = SeatBySitIndex(r.SitIndex)) seat->setupPlayer(r, false);

  // 12: what arrived while joining, joins before leaves.
  isJoinDone = true;
  // Moved into locals after the join is marked done; before that, the replayed calls would just
  // queue the pushes again.
  auto joins = std::move(beforeJoinPlayer);
  auto leaves = std::move(beforeLeavePlayer);
  beforeJoinPlayer.clear();
  beforeLeavePlayer.clear();
  // Someone who came and went during the join has a push in both queues: the join seats him, then
  // the leave takes him off. The other way round he would stay on the table.
  for (const auto& j : joins) OnPlayerJoin(j);
  for (const auto& l : leaves) OnPlayerLeave(l);

  // 13: the round as it stands.
  if (dealCoin) dealCoin->SetActive(false);
  PlayerController* mine = myPlayer();
  // The same statuses as in ApplyGameStatus, but entered part-way: seats take their recorded
  // status, the turn and timer pick up where they are, and no cards are dealt.
  switch (s.GameStatus) {
    case 1:
      VariationPopupManager::Stop();
      GameManager::isDealing = false;
      if (jokerObject) jokerObject->gameObject()->SetActive(false);
      StartNewRoundMessage();
      for (PlayerController* seat : players)
        if (seat->isActive()) seat->SetPlayerStatus(0, 0, false);
      if (mine) mine->OnPlayerTurnEnd();
      break;
    case 2: {
      VariationPopupManager::Stop();
      // This names the dealer as the current player too, so the snapshot's real one has to be
      // stored after it, further down.
      SetDealCoin(s.DealSitIndex);
      GameManager::isDealing = false;
      for (const auto& r : records)
        if (PlayerController* seat = SeatBySitIndex(r.SitIndex))
          seat->SetPlayerStatus(r.PlayerStatus, r.PlayerLastAmount, false);
      if (mine) mine->UpdateBtn();
      GameManager::RoomCurrentPlayerSitIndex = s.CurrentPlayerSitIndex;
      PlayerController* bySeat = SeatBySitIndex(s.CurrentPlayerSitIndex);
      // Left empty when the seat is unknown, and currentTrunPlayer then goes by the index.
      GameManager::RoomCurrentPlayerUserId = bySeat ? bySeat->playerId : std::string();
      ReStartTimer();
      // A player who has packed does not get his turn started again.
      if (PlayerController* turn = currentTrunPlayer(); turn && !turn->isPacked)
        turn->OnPlayerTurnStart();
      // Set after ReStartTimer, which begins the turn afresh, to place the timer inside the
      // running turn: a total of 40 and a Timer of 12 give 28.
      timer.current = timer.total - static_cast<float>(s.Timer);
      HideTableMessage();
      StopNewRoundMessage();
      break;
    }
    case 3: {
      SetDealCoin(s.DealSitIndex);
      if (jokerObject) jokerObject->gameObject()->SetActive(false);
      HideTableMessage();
      GameManager::RoomCurrentPlayerSitIndex = s.CurrentPlayerSitIndex;
      PlayerController* bySeat = SeatBySitIndex(s.CurrentPlayerSitIndex);
      GameManager::RoomCurrentPlayerUserId = bySeat ? bySeat->playerId : std::string();
      // Empty when no time remains for the choice; then nothing is offered and the stored seconds
      // are cleared.
      if (auto left = table::VariationChoiceLeft(s.Timer)) {
        PlayerController* dealer = SeatByUserId(GameManager::RoomDealUserId);
        ExtentionMethods::Log("Variation choice " + std::to_string(*left) + " s by " +
                              (dealer ? dealer->playerName : std::string("nobody")));
        variationChoiceSeconds = *left;
        if (VariationPopupManager::intance)
          VariationPopupManager::intance->Offer(*left, dealer, mine);
      } else {
        variationChoiceSeconds.reset();
      }
      break;
    }
    default:
      if (totalActivePlayers() == 1) ShowTabelMessage("Please Wait For Other Players!", true);
      break;
  }

  // The snapshot's chips and pot are the server's own, with every stake of
  // the round already taken: the statuses re-applied above must not book
  // the boot a second time.
  for (const auto& r : records)
    if (PlayerController* seat = SeatBySitIndex(r.SitIndex); seat && seat->playerId == r.UserId)
      seat->SetPlayerChips(r.PlayerChips);
  // Refreshed once more, now that the local player's chips are the server's figure.
  if (auto* local = dynamic_cast<MyPlayerController*>(mine)) local->updateMessageUI();
  GameManager::RoomPotAmount = s.PotAmount;

  // 14: the pot, then the loading cover after a moment.
  if (ChipViewManager::intance) ChipViewManager::intance->UpdadeChipGroup();
  // The cover comes off 0.4 s after the table is built, and the sound and the greeting start with
  // it.
  Invoke("HideLoading", 0.4);
  ExtentionMethods::Log("Switch Time : " +
                        std::to_string(engine().time().realtimeSinceStartup - switchTableClick));
}

// Called on joining and at each round's start. It works from the room's variation type, joker and
// status, which the callers set beforehand.
void GameScene::setupVariationAndJoker() {
  const auto code = GameManager::RoomVariationType;
  const bool known = code >= 0 && static_cast<std::size_t>(code) < variationSprites.size();
  for (engine::Image* plate : {variationLbl1, variationLbl2}) {
    if (!plate) continue;
    // A code without a sprite leaves the plate with the picture it had.
    if (known) plate->sprite = variationSprites[static_cast<std::size_t>(code)];
    // Stopped before the scales are reset below; a pulse left running would go on changing them.
    engine::Tweens().Kill(plate->gameObject());
  }
  if (variationLbl1) variationLbl1->gameObject()->rect.localScale = {1, 1, 1};
  // Minus one on both axes is a half turn, so the second plate stands upside down to the first.
  if (variationLbl2) variationLbl2->gameObject()->rect.localScale = {-1, -1, 1};
  if (InfoBtn) InfoBtn->SetActive(code != 0);
  if (code != 0 && GameManager::RoomGameStatus != 0) {
    for (engine::Image* plate : {variationLbl1, variationLbl2}) {
      if (!plate) continue;
      engine::GameObject* go = plate->gameObject();
      // Read after the reset, so it is exactly 1 or -1 on both axes. Doubling it keeps the sign,
      // and the turned plate swells from -1 to -2 without flipping over.
      const engine::Vec3 base = go->rect.localScale;
      auto pulse = std::make_shared<std::function<void(int)>>();
      *pulse = [go, base, pulse](int left) {
        // Counts the swells still to come. Started with 3, each one growing for 1 s and shrinking
        // for 1 s, the pulse ends after 6 s.
        if (left == 0) return;
        engine::DOScale(go, engine::Vec3{base.x * 2, base.y * 2, 1}, 1)
            .OnComplete([go, base, pulse, left] {
              engine::DOScale(go, base, 1).OnComplete([pulse, left] { (*pulse)(left - 1); });
            });
      };
      (*pulse)(3);
    }
  }
  if (variationInfoText && code >= 0 && static_cast<std::size_t>(code) < varitioanInfoString.size())
    variationInfoText->SetText(
        ExtentionMethods::WrapText(varitioanInfoString[static_cast<std::size_t>(code)], 40));
  if (jokerObject) {
    // The joker card belongs to codes 2 and 10 in a variation room, and needs a joker to be set;
    // otherwise the object is hidden.
    const bool show =
        GameManager::isVariationRoom() && (code == 2 || code == 10) && GameManager::RoomJoker;
    jokerObject->gameObject()->SetActive(show);
    if (show) {
      // Reading the optional is fine here because show already includes the test that it holds a
      // card.
      jokerObject->card = *GameManager::RoomJoker;
      jokerObject->SetIsOpen(true);
      jokerObject->UpdateGUI();
    }
  }
}

// Undoes what the join put up: the cover goes and the audio resumes, and then the player is
// greeted by voice and in the dealer's bubble.
void GameScene::HideLoading() {
  ShowLoadingView(false);
  SetAudioPaused(false);
  const std::string name =
      ExtentionMethods::GetEnglish(ExtentionMethods::getShortName(GameManager::PlayerName.get()));
  if (SoundSetting::intance) SoundSetting::intance->TTS("Welcome " + name);
  if (DealerManager::intance && DealerManager::intance->currentDealerObject)
    DealerManager::intance->currentDealerObject->ShowMsg("Welcome " + name + "!");
}

// -------------------------------------------------------- players come, go ---

void GameScene::OnPlayerJoin(const protocol::PlayerJoinPush& push) {
  // The seats have no server index before SetupGame, so the push is kept for it to replay.
  if (!isJoinDone) {
    ExtentionMethods::Log("Server OnPlayerJoin Call before Join Done");
    beforeJoinPlayer.push_back(push);
    return;
  }
  // Read at this point and not when queued, so a held push with a bad record is logged during the
  // replay and the others still go through.
  auto record = protocol::ReadTablePlayer(push.record);
  if (!record) return ExtentionMethods::Log("OnPlayerJoin: " + record.error);
  if (PlayerController* seat = SeatBySitIndex(record->SitIndex)) {
    seat->setupPlayer(*record, true);
    ShowSeatGift(seat);
  }
}

// Empties the seat of whoever left. If it is the local player's own, the table is over and the
// lobby is loaded.
void GameScene::OnPlayerLeave(const protocol::PlayerLeavePush& push) {
  if (!isJoinDone) {
    ExtentionMethods::Log("Server OnPlayerLeave Call before Join Done");
    beforeLeavePlayer.push_back(push);
    return;
  }
  PlayerController* seat = SeatByUserId(push.UserId);
  if (!seat) return;
  // Given while the player is still on the seat, since unsetupPlayer clears it next.
  seat->SetPlayerStatus(2, 0, false);
  seat->unsetupPlayer();
  // The server has already removed the player, so unlike LeaveRoom this sends no LEAVEROOM.
  if (seat == myPlayer()) {
    LeaveVoiceChat();
    UnSetEvent();
    LoadScene("HomeScene", 0);
  } else if (PlayerController* mine = myPlayer()) {
    // With one player fewer, the choices open to the local player may have changed.
    mine->UpdateBtn();
  }
  // Compared with the id in the push, because the seat has been cleared by now.
  if (push.UserId == GameManager::RoomDealUserId && dealCoin) dealCoin->SetActive(false);
}

}  // namespace kalvora
