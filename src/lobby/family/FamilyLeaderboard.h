// One family table's leaderboard: the chips each player won or lost at it,
// shown from the lobby's list and from the table's own button.
//
// Main thread only.
#pragma once

#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/ui/Controls.h"
#include "platform/engine/ui/Graphics.h"
#include "platform/engine/ui/SceneFile.h"
#include "protocol/messages/Social.h"

namespace kalvora {

class Popup;

class FamilyLeaderboard : public engine::Component {
 public:
  static inline FamilyLeaderboard* intance = nullptr;

  protocol::FamilyTableRecord currentLeaderboardData;
  Popup* popup = nullptr;
  engine::PrefabRef rowTemplate;
  engine::GameObject* noteObject = nullptr;
  engine::GameObject* content = nullptr;
  engine::RawImage* creatorImage = nullptr;
  engine::Text *creatorNameLbl = nullptr, *tableNameLbl = nullptr, *tableDetailLbl = nullptr,
               *tableTimeLbl = nullptr;
  engine::Button* refreshBtn = nullptr;
  engine::Button* closeBtn = nullptr;
  engine::Button* openBtn = nullptr;  // the table's button, where there is one
  engine::SpriteRef normalBG, myPlayerBG, onlineImage, offlineImage;

  void ShowLeaderboardHomeScene(const protocol::FamilyTableRecord& record);
  void SetupForGameScene(const protocol::FamilyTableRecord& record);
  void ShowLeaderboardGameScne();
  void RefreshLeaderBoard();
  void CloseLeaderBaord();
  // The rows shown, in the order received (tests).
  std::vector<engine::GameObject*> Rows() const;

  void BindReferences(engine::ReferenceBinder& b) override;
  void Configure(const nlohmann::json& p) override;
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  void Header(const protocol::FamilyTableRecord& record, std::int64_t roomType, std::int64_t boot);
  void OnBoard(const protocol::FamilyLeaderboardAnswer& answer);
  void ClearRows();
  bool inGame_ = false;
};

}  // namespace kalvora
