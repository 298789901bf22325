// The incoming invitations: one list of rows (InvitationItem) fed by the
// game server's "ON_INVITE_FRIEND", by invitation links and by invitation
// push messages, reachable from the lobby's badge and opened by itself when
// a new invitation arrives. It lives on a persistent object, so a row
// accepted at a table still holds when the lobby comes back.
//
// A second invitation from the same friend to the same room replaces the
// first row (the newer time) without opening the list again. Accepting sets
// the room to join (GameManager::goToInvitation); at a table the table is
// left first when it may be left now, else the flags wait for the next
// lobby. Link rows are only hidden, never removed.
//
// Main thread only.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/ui/Controls.h"
#include "platform/engine/ui/Graphics.h"
#include "platform/engine/ui/SceneFile.h"
#include "protocol/messages/Session.h"

namespace kalvora {

class Popup;

class InvitationItem : public engine::Component {
 public:
  std::string userId;
  std::string playerName;
  std::string roomId;
  std::int64_t roomType = 0;
  std::int64_t bootAmount = 0;
  std::int64_t currencyType = 0;
  std::chrono::system_clock::time_point recivedTime;
  bool fromLink = false;

  engine::RawImage* playerImage = nullptr;
  engine::Text* playerDetail = nullptr;
  engine::Button* yesBtn = nullptr;
  engine::Button* noBtn = nullptr;

  // The row's text, its age as of now.
  void UpdateUI();
  void BindReferences(engine::ReferenceBinder& b) override;
  // Accept and reject go to the list the row is in.
  void Awake() override;
};

class InviteFriendManager : public engine::Component {
 public:
  static inline InviteFriendManager* intance = nullptr;
  // The template the program's list is made from (assets/prefabs).
  static constexpr const char* kPrefab = "InvitationList";

  std::vector<engine::Ref<InvitationItem>> invitationList;
  Popup* _popup = nullptr;
  engine::GameObject* _content = nullptr;
  engine::PrefabRef rowTemplate;
  engine::Button* closeBtn = nullptr;

  void AddInvitation(const std::string& roomId, std::int64_t rType, std::int64_t bootAmount,
                     std::int64_t cType, const std::string& playerId, const std::string& playerName,
                     std::int64_t playerGender, std::int64_t playerAvatarIndex,
                     std::int64_t profileType, const std::string& profileImage,
                     const std::string& facebookId, bool openFromLink);
  void ShowPopup();
  // Pending rows: shown ones, after the destroyed ones are dropped.
  int inviteCountNum();
  void OnYes(InvitationItem* row);
  void OnNo(InvitationItem* row);

  // Makes the program's list on a persistent object (once).
  static InviteFriendManager* Create(engine::Engine& engine);

  void BindReferences(engine::ReferenceBinder& b) override;
  void Awake() override;
  void OnDestroy() override;

 private:
  void Drop(InvitationItem* row);
  void Relayout();
  void RefreshLobby();
};

}  // namespace kalvora
