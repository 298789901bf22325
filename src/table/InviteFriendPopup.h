// Inviting friends to the table the player sits at: the player's Facebook
// friends who play, online ones first, each with a toggle; "Invite" sends
// the chosen ones an invitation to this room ("INVITE_FRIEND_ON_TABLE"),
// which the server hands to those online. The same popup shares the table's
// link (made when the table starts: the short link, or the long one when
// the link service fails) on the clipboard, by e-mail or through WhatsApp's
// and Facebook's web pages.
//
// Guests cannot invite. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/ui/Controls.h"
#include "platform/engine/ui/Graphics.h"
#include "platform/engine/ui/SceneFile.h"
#include "protocol/messages/Social.h"

namespace kalvora {

class Popup;

class InviteFriendItem : public engine::Component {
 public:
  std::string userId;
  std::string socketId;
  engine::Text* playerName = nullptr;
  engine::Text* playerChips = nullptr;
  engine::RawImage* playerImage = nullptr;
  engine::Image* flagImage = nullptr;
  engine::SpriteRef OnlineImg, OfflineImg;
  engine::Toggle* isInvite = nullptr;

  void Setup(const protocol::OnlineFriend& f);
  void BindReferences(engine::ReferenceBinder& b) override;
  void Configure(const nlohmann::json& p) override;
  void Awake() override;
};

class InviteFriendPopup : public engine::Component {
 public:
  static inline InviteFriendPopup* intance = nullptr;

  std::vector<engine::Ref<InviteFriendItem>> items;
  // The table link at the end of the share text ("" until it is made).
  std::string deepLink;
  Popup* popup = nullptr;
  engine::GameObject* content = nullptr;
  engine::GameObject* loadingView = nullptr;
  engine::GameObject* inviteBtn = nullptr;
  engine::Text* tableCodeText = nullptr;
  engine::PrefabRef rowTemplate;

  struct Buttons {
    engine::Button *open = nullptr, *invite = nullptr, *share = nullptr, *whatsApp = nullptr,
                   *facebook = nullptr, *mail = nullptr, *close = nullptr;
  } buttons;

  void ShowInvitePopup();
  void OnInviteFrinds();
  void onShareTableCode();
  void onShareOnWhatsAppTableCode();
  void onShareOnFBTableCode();
  void onShareByMail();
  // What the share buttons share.
  std::string ShareText() const;
  void OnFriends(const protocol::OnlineFriendsAnswer& answer);

  void BindReferences(engine::ReferenceBinder& b) override;
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  void ClearRows();
};

}  // namespace kalvora
