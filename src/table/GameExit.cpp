// Leaving the table: the back key and button, the menu, back to the lobby,
// sent there by the server, and switching to another table.
#include "core/GameManager.h"
#include "core/GeneralFunction.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "protocol/EventName.h"
#include "table/GameScene.h"
#include "table/PlayerController.h"
#include "ui/Popup.h"
#include "ui/SoundSetting.h"

namespace kalvora {

namespace ev = protocol::EventName;

// ------------------------------------------------------------------- exit ---

void GameScene::OnBackKey() {
  // An open popup other than the back menu blocks the key, so a press can't put the menu on top of
  // it.
  const bool otherPopup =
      Popup::current && Popup::current->isOpen && Popup::current != backMenuPopup;
  PlayerController* turn = currentTrunPlayer();
  // The menu toggles here just while the local player holds the turn; the on-screen button goes by
  // canLeaveGame instead.
  if (otherPopup || !turn || turn != myPlayer() || !backMenuPopup) return;
  if (backMenuPopup->isOpen)
    backMenuPopup->CloseForcefully();
  else
    backMenuPopup->OpenForcefully();
}

void GameScene::OnBackBtn() {
  if (canLeaveGame()) {
    if (backMenuPopup) backMenuPopup->OpenForcefully();
  } else {
    Toast("Please wait for your turn end!", 2.5f);
  }
}

void GameScene::OnBackToLobby() {
  if (SoundSetting::intance) SoundSetting::intance->PlayBtnClick();
  LeaveRoom();
}

// Shared by LeaveRoom and SwitchSequence, and run before SendLeave: with the handlers off, pushes
// for the old table no longer reach this scene.
void GameScene::StopEverythingForLeaving() {
  LeaveVoiceChat();
  PlayerController* turn = currentTrunPlayer();
  if (turn && turn == myPlayer()) StopTimer();
  UnSetEvent();
  StopNewRoundMessage();
}

// Reports the local seat's status, last amount and seat index as they stand; without a local seat
// the three go out as 0.
void GameScene::SendLeave() {
  PlayerController* mine = myPlayer();
  Channel().Send(ev::LEAVEROOM, protocol::request::LeaveTable(
                                    GameManager::UserId.get(), Room(),
                                    mine ? static_cast<std::int32_t>(mine->playerStatus) : 0,
                                    mine ? mine->playerLastAmount : 0,
                                    mine ? static_cast<std::int32_t>(mine->sitIndex) : 0));
}

void GameScene::LeaveRoom() {
  ShowLoadingView(true);
  StopEverythingForLeaving();
  SendLeave();
  LoadScene("HomeScene", 1);
}

void GameScene::GoToLobby(const protocol::SendToLobbyPush& push) {
  Toast(push.Message, 4);
  LeaveRoom();
}

void GameScene::OnSwitchTable() {
  switchTableClick = static_cast<float>(engine().time().realtimeSinceStartup);
  if (SoundSetting::intance) SoundSetting::intance->PlayBtnClick();
  StartCoroutine(SwitchSequence());
  if (backMenuPopup) backMenuPopup->CloseForcefully();
  GameManager::LogEvent("SWITCH_TABLE");
}

// Leaves the old table first, then picks a stake the player can afford and asks for a new table.
// The audio paused here is resumed on both ways out, before the scene load or the request.
engine::Coroutine GameScene::SwitchSequence() {
  ShowLoadingView(true);
  GameManager::isDealing = false;
  SetAudioPaused(true);
  StopEverythingForLeaving();
  SendLeave();
  co_await engine::Seconds(1);
  std::int64_t boot = GameManager::RoomBootAmount;
  // The old table's boot is kept if the balance reaches its SwitchMinimum; otherwise
  // playbleBootAmount replaces it. The second test then measures the balance against the
  // replacement, and failing that too ends in the lobby.
  if (GameManager::CurrentCurrency() < table::SwitchMinimum(boot))
    boot = GameManager::playbleBootAmount();
  if (GameManager::CurrentCurrency() < table::SwitchMinimum(boot)) {
    co_await engine::Seconds(1);
    Toast("You don't have sufficient chips. Please buy chips.", 2.5f);
    SetAudioPaused(false);
    LoadScene("HomeScene", 1);
    co_return;
  }
  if (GeneralFunction::intance) GeneralFunction::intance->UpdateUserDetail();
  co_await engine::Seconds(2);
  SetAudioPaused(false);
  Channel().Ask(
      ev::SWITCHTABLE,
      protocol::request::SwitchTable(GameManager::UserId.get(), GameManager::RoomType,
                                     GameManager::RoomId, boot, GameManager::CurrencyType.get()),
      *this, protocol::ReadSwitchTableAnswer, [this](const Reply<protocol::TableAnswer>& reply) {
        // Without a room there is no table to go to: back to the lobby.
        if (!reply.ok()) return LoadScene("HomeScene", 0);
        // Stored before the scene loads, because the new table's Start calls JoinRoom, which sends
        // GameManager::RoomId.
        GameManager::RoomId = reply.value->RoomId;
        LoadScene("GameScene", 0);
      });
}

}  // namespace kalvora
