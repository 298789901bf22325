// The lobby's leaderboard: the world's richest players by silver chips and
// the player's social-network friends, in two tabs of one popup. Both lists
// come from the web service in one call, made only when the lists are stale
// (GameManager::needLeaderboardUpdate: every lobby refresh and a "friend
// online" push set it, a successful load clears it), so opening the popup
// twice in a row loads once.
//
// Medals follow shared ranks: equal amounts in a row share a rank, and
// leading entries with no silver keep rank 0 and get none; ranks 1, 2 and 3
// get gold, silver and brown.
//
// Scene references: "popup" (Popup), "rowTemplate" (a row: texts "Name" and
// "Silver", images "Status" and "Medal", picture "Picture"), "content" and
// "friendContent" (the rows of each tab), "WorldLeaderboard",
// "FriendLeaderboad" (the tabs' panels), "btnLeaderBoard", "btnFriendBoard"
// (the tab buttons, with an Image), "InviteFbObject", "FriendListObj",
// "WarningText", "fbInviteBtn", "closeBtn". Properties: the sprites
// "onlineImage", "offlineImage", "goldImage", "silverImage", "brownImage",
// "ActiveBtnImg", "DeActiveBtnImg" (asset paths).
//
// Main thread only.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/ui/Assets.h"
#include "platform/engine/ui/Controls.h"
#include "platform/engine/ui/Graphics.h"
#include "platform/engine/ui/SceneFile.h"
#include "protocol/messages/Notices.h"

namespace kalvora {

class Popup;

class LeaderboardManger : public engine::Component {
 public:
  static inline LeaderboardManger* intance = nullptr;

  Popup* popup = nullptr;
  engine::PrefabRef rowTemplate;
  engine::GameObject* content = nullptr;
  engine::GameObject* friendContent = nullptr;
  engine::SpriteRef onlineImage, offlineImage, goldImage, silverImage, brownImage, ActiveBtnImg,
      DeActiveBtnImg;
  engine::GameObject* WorldLeaderboard = nullptr;
  engine::GameObject* FriendLeaderboad = nullptr;
  engine::Button* btnLeaderBoard = nullptr;
  engine::Button* btnFriendBoard = nullptr;
  engine::GameObject* InviteFbObject = nullptr;
  engine::GameObject* FriendListObj = nullptr;
  engine::Text* WarningText = nullptr;
  engine::Button* fbInviteBtn = nullptr;
  engine::Button* closeBtn = nullptr;

  // The rows built last, per list.
  std::vector<engine::GameObject*> worldRows, friendRows;
  // Loads started, for tests and the log.
  int loads = 0;

  void ShowLeaderBoard();
  void OnWorldBtnClick();
  void OnFriendBtnClick();
  void InviteFb();
  void RemoveAllObject();

  // The shared rank of each amount, in order (0 for leading zero amounts).
  static std::vector<int> Ranks(std::span<const std::int64_t> amounts);

  void BindReferences(engine::ReferenceBinder& b) override;
  void Configure(const nlohmann::json& p) override;
  void Awake() override;
  void OnDestroy() override;

 private:
  engine::Coroutine Load();
  void Fill(const std::vector<protocol::LeaderboardEntry>& entries, engine::GameObject* parent,
            std::vector<engine::GameObject*>& rows);
  engine::GameObject* AddRow(engine::GameObject* parent, std::vector<engine::GameObject*>& rows,
                             const std::string& id, const std::string& name, std::int64_t silver,
                             bool online, int rank);
};

}  // namespace kalvora
