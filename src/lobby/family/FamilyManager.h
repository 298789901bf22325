// Family tables: private tables a player rents with diamonds for 24, 48 or
// 72 hours, names and shares by their link. FamilyManager is the list of the
// player's family tables and the create flow; FamilyTableItem one row of the
// list; FamilyLeaderboard (FamilyLeaderboard.h) each table's winnings and
// losses; FamilyTutorial (FamilyTutorial.h) the walk-through shown the first
// time the feature opens.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/ui/Controls.h"
#include "platform/engine/ui/Graphics.h"
#include "platform/engine/ui/SceneFile.h"
#include "protocol/messages/Social.h"

namespace kalvora {

class Popup;

// "24 Hours", "2 Day", "36 Hours": days only for whole days past the first.
std::string FamilyValidityText(std::int64_t hours);
// "dd-MMM-yy hh:mm tt" of a server date-time text (as written, no zone).
std::string FamilyDateText(const protocol::DateTime& when);

class FamilyTableItem : public engine::Component {
 public:
  protocol::FamilyTableRecord data;
  std::string deepLink;

  engine::RawImage* creatorImage = nullptr;
  engine::Text* creatorNameLbl = nullptr;
  engine::Text* tableNameLbl = nullptr;
  engine::Text* tableDetailLbl = nullptr;
  engine::Button* playBtn = nullptr;
  engine::Button* leaderBtn = nullptr;
  engine::Button* sharBtn = nullptr;
  engine::GameObject* currentPlayingplayer = nullptr;
  engine::Color normalTableColor{1, 1, 1, 1};
  engine::Color fullTableColor{1, 0.35f, 0.3f, 1};
  engine::SpriteRef normalTableSprite, fullTableSprite;

  void SetupUI(const protocol::FamilyTableRecord& record);
  void onPlay();
  void onLeaderBoard();
  void onShare();
  std::string ShareText() const;

  void BindReferences(engine::ReferenceBinder& b) override;
  void Configure(const nlohmann::json& p) override;
  void Awake() override;
};

class FamilyManager : public engine::Component {
 public:
  static inline FamilyManager* intance = nullptr;

  std::int64_t priceDiamond = 10;
  std::int64_t validityHours = 24;

  Popup* popup = nullptr;
  engine::GameObject* content = nullptr;
  engine::PrefabRef rowTemplate;
  engine::Text* noRecordText = nullptr;
  Popup* createTablePopup = nullptr;
  engine::GameObject* CTOption = nullptr;
  engine::GameObject* CTCreate = nullptr;
  engine::Toggle* CTVariationToggle = nullptr;
  engine::GameObject* CTOptionContent = nullptr;
  engine::PrefabRef optionTemplate;
  engine::Text *MinLbl = nullptr, *MaxLbl = nullptr, *RightLbl = nullptr, *LeftLbl = nullptr,
               *PriceLbl = nullptr, *ValidityLbl = nullptr, *BalanceLbl1 = nullptr,
               *BalanceLbl2 = nullptr;
  engine::InputField* TableName = nullptr;
  engine::Slider* slider = nullptr;

  struct Buttons {
    engine::Button *openCreate = nullptr, *create = nullptr;
    std::vector<engine::Button*> closes;
  } buttons;

  void OpenFamilyPopup();
  void OpenCreateTable();
  void OnCreate(std::int64_t hours, std::int64_t price);
  void onCreateTable();
  void UpdateUI();
  // The rows of the list, top first (tests).
  std::vector<FamilyTableItem*> Rows() const;
  std::int64_t ChosenBoot() const;

  void BindReferences(engine::ReferenceBinder& b) override;
  void Awake() override;
  void OnDestroy() override;

 private:
  void OnTables(const protocol::FamilyTablesAnswer& answer);
  void OnCreated(const protocol::CreateFamilyAnswer& answer, const std::string& name,
                 std::int64_t roomType, std::int64_t boot);
  void ShowBalances();
  void Relayout();
};

}  // namespace kalvora
