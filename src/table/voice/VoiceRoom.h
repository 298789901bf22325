// The table's side of the voice chat: the voice room on the game server
// (joined while the speaker is on), the packets the manager sends, and the
// packets that arrive for the seats. What the table calls: Setup after it has
// joined, SetSpeaker from its speaker toggle, LeaveVoiceChat when it leaves.
#pragma once

#include <cstdint>
#include <string>

#include "platform/engine/Component.h"

namespace kalvora::QV {

class VoiceRoom : public engine::Component {
 public:
  // The local player is seated: the manager's ids and sender, continuous
  // mode off (Prepare), and the room joined with the speaker on.
  void Setup(const std::string& myId);
  void Prepare(const std::string& myId);
  // The speaker toggle: playback on or off, in the room or out of it.
  void SetSpeaker(bool on);
  void JoinVoiceChat();
  void LeaveVoiceChat();
  void SendVoiceData(const std::string& id, const std::string& data);
  bool inRoom() const { return handler_ != 0; }

  void OnDestroy() override;

 private:
  std::uint64_t handler_ = 0;
};

}  // namespace kalvora::QV
