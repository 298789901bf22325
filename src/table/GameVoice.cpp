// The table's voice chat: after the join the voice manager learns the local
// player and its sender, the speaker switch enters the voice room (on) or
// leaves it (off), and every way out of the table leaves the room first. The
// room's requests and the packets are the voice room's (table/voice).
#include "core/GameManager.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/ui/SceneFile.h"
#include "platform/services/PreferenceStore.h"
#include "table/GameScene.h"
#include "table/voice/VChat.h"
#include "table/voice/VoiceRoom.h"
#include "ui/HintManager.h"

namespace kalvora {

namespace {

// The switch shows its state with its children "On" and "Off".
void ShowSpeakerState(engine::Toggle* toggle, bool on) {
  if (!toggle) return;
  engine::GameObject* go = toggle->gameObject();
  if (engine::GameObject* shown = go->Find("On")) shown->SetActive(on);
  if (engine::GameObject* shown = go->Find("Off")) shown->SetActive(!on);
}

}  // namespace

void GameScene::BindVoice(engine::ReferenceBinder& b) {
  b.BindOptional("vChat", vChat);
  b.BindOptional("vChat_SpeakerToggle", vChat_SpeakerToggle);
}

QV::VoiceRoom* GameScene::voiceRoom() const {
  return vChat ? vChat->GetComponent<QV::VoiceRoom>() : nullptr;
}

void GameScene::setupVoiceChat() {
  QV::VoiceRoom* room = voiceRoom();
  if (!room) return;
  room->Prepare(GameManager::UserId.get());
  engine::Toggle* toggle = vChat_SpeakerToggle;
  if (!toggle) {
    room->SetSpeaker(true);
    return;
  }
  // Switched off quietly, then on with the handler: the player enters the
  // room at once, as if the switch had been pressed.
  toggle->onValueChanged.RemoveAll();
  toggle->SetIsOn(false);
  toggle->onValueChanged.Add([this](bool on) { OnSpeakerToggle(on); });
  toggle->SetIsOn(true);
}

void GameScene::OnSpeakerToggle(bool on) {
  ShowSpeakerState(vChat_SpeakerToggle, on);
  // The hint that tells how to mute has done its work.
  if (!on) platform::Preferences().SetInt(HintKey(HintNames::voiceMute), 1);
  // Not pressed again while the request goes out.
  if (vChat_SpeakerToggle) vChat_SpeakerToggle->interactable = false;
  if (QV::VoiceRoom* room = voiceRoom()) room->SetSpeaker(on);
  if (vChat_SpeakerToggle) vChat_SpeakerToggle->interactable = true;
}

void GameScene::JoinVoiceChat() {
  if (QV::VoiceRoom* room = voiceRoom()) room->JoinVoiceChat();
}

void GameScene::LeaveVoiceChat() {
  QV::VoiceRoom* room = voiceRoom();
  if (!room || !room->inRoom()) return;
  if (vChat_SpeakerToggle) vChat_SpeakerToggle->interactable = false;
  room->LeaveVoiceChat();
  if (vChat_SpeakerToggle) vChat_SpeakerToggle->interactable = true;
}

}  // namespace kalvora
