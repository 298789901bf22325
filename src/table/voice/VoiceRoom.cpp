/*
 * Connects the voice manager to the game server: recordings go out as SEND_VOICE, and arriving
 * packets are passed to the manager for the seats. A nonzero handler_ means the room is joined and
 * its listener is registered. Prepare must run before a recording can be sent, as it installs the
 * manager's sender.
 */
#include "table/voice/VoiceRoom.h"

#include "core/GameManager.h"
#include "core/GeneralFunction.h"
#include "core/RequestChannel.h"
#include "platform/engine/ui/SceneFile.h"
#include "protocol/EventName.h"
#include "protocol/Requests.h"
#include "protocol/messages/Table.h"
#include "table/voice/VChat.h"

namespace kalvora::QV {

KALVORA_REGISTER_COMPONENT(VoiceRoom)

namespace ev = protocol::EventName;

namespace {
// Without a GeneralFunction the channel tests false, which callers check before using it.
RequestChannel Channel() {
  return GeneralFunction::intance ? GeneralFunction::intance->Channel() : RequestChannel(nullptr);
}
}  // namespace

void VoiceRoom::Setup(const std::string& myId) {
  Prepare(myId);
  SetSpeaker(true);
}

void VoiceRoom::Prepare(const std::string& myId) {
  auto* manager = VChatManager::vChatManager;
  if (!manager) return;
  manager->setupMyId(myId);
  manager->isMicOn = false;
  // The manager can outlive this component and still hold the function, so the life token is
  // checked before this is used.
  manager->onSendData = [life = ref().life(), this](const std::string& id,
                                                    const std::string& data) {
    if (life && life->alive) SendVoiceData(id, data);
  };
}

void VoiceRoom::SetSpeaker(bool on) {
  if (auto* manager = VChatManager::vChatManager) manager->isSpecakerOn = on;
  if (on)
    JoinVoiceChat();
  else
    LeaveVoiceChat();
}

void VoiceRoom::JoinVoiceChat() {
  auto channel = Channel();
  // Joining twice would add a second listener, and each packet would be played twice.
  if (!channel || inRoom()) return;
  channel.Send(ev::JOIN_VOICE_CHAT,
               protocol::request::JoinVoiceChat(GameManager::UserId.get(), GameManager::RoomId));
  handler_ = channel.Listen(
      ev::ON_VOICE_RECEIVE, *this, protocol::ReadVoicePacket,
      [](const protocol::VoicePacket& packet) {
        if (auto* manager = VChatManager::vChatManager)
          manager->OnRecivedData(packet.UserId, packet.Data);
      },
      "Server : ON_VOICE_RECEIVE ", false, "Data");
}

void VoiceRoom::LeaveVoiceChat() {
  auto channel = Channel();
  if (!channel) return;
  channel.Send(ev::LEAVE_VOICE_CHAT,
               protocol::request::LeaveVoiceChat(GameManager::UserId.get(), GameManager::RoomId));
  // The stored id removes this component's own listener; clearing it lets a later join register
  // again.
  if (handler_) channel.socket()->Off(ev::ON_VOICE_RECEIVE, handler_);
  handler_ = 0;
}

void VoiceRoom::SendVoiceData(const std::string& id, const std::string& data) {
  auto channel = Channel();
  if (!channel) return;
  // The recording itself is not logged: only that it went, and its size.
  channel.Send(ev::SEND_VOICE, protocol::request::SendVoice(id, GameManager::RoomId, data), {},
               "Data");
  GameManager::LogEvent("SEND_VOICE_MESSAGE");
}

// Removes the listener, which was registered on this object, but sends no LEAVE_VOICE_CHAT; that
// is left to LeaveVoiceChat.
void VoiceRoom::OnDestroy() {
  if (handler_)
    if (auto channel = Channel()) channel.socket()->Off(ev::ON_VOICE_RECEIVE, handler_);
  handler_ = 0;
}

}  // namespace kalvora::QV
