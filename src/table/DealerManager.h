// The table's dealer service: which dealer stands at the table and what a
// dealer change costs, the tips and hearts players give it, the dealer info
// and dealer change popups, and the remarks it makes on the local player's
// hand and play, in the remark language the player chose.
//
// The character itself is a template (DealerInfo::modelPath) copied under
// "dealerModelContainer" whenever the dealer changes; the deck, the bubble
// and the kiss are the DealerAnimation's.
//
// References, all optional: "dealerModelContainer", "currentDealerObject"
// (when not named, the scene's DealerAnimation and its "Models"),
// "dealerTapBtn" (opens the info), "changeBtn", "infoCloseBtn",
// "changeCloseBtn", "tipBtn1" (tips), "tipBtn2" (a heart), "dealerInfoPopup", "TipContainer",
// "dealerImage", "tipNavigator", "dealerNamelbl", "dealerTiplbl", "dealerTimelbl",
// "dealerChangePopup", "dealerListContainer", "dealerLangDropdown",
// "dealerItem" (template of one dealer entry: images, the third the
// picture, and two texts, name and price, and a button).
// Properties: "dealerList", "dealerLanguages" (DealerData.h), "heartPrice",
// "enableAIDelear", "goodCardMeterRate", "bluffMeterRate".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/RequestChannel.h"
#include "platform/engine/Component.h"
#include "platform/engine/Coroutine.h"
#include "platform/engine/ui/Controls.h"
#include "platform/engine/ui/Graphics.h"
#include "platform/engine/ui/SceneFile.h"
#include "protocol/messages/Table.h"
#include "table/DealerData.h"

namespace kalvora {

class DealerAnimation;
class Popup;
namespace QV {
class ValueNavigator;
}
class PlayerController;

class DealerManager : public engine::Component {
 public:
  static inline DealerManager* intance = nullptr;

  std::vector<DealerInfo> dealerList;
  engine::GameObject* dealerModelContainer = nullptr;
  engine::GameObject* tipBtn1 = nullptr;
  engine::GameObject* tipBtn2 = nullptr;
  Popup* dealerInfoPopup = nullptr;
  engine::GameObject* TipContainer = nullptr;
  engine::Image* dealerImage = nullptr;
  QV::ValueNavigator* tipNavigator = nullptr;
  engine::Text* dealerNamelbl = nullptr;
  engine::Text* dealerTiplbl = nullptr;
  engine::Text* dealerTimelbl = nullptr;
  Popup* dealerChangePopup = nullptr;
  // Tapping the dealer, the info popup's change and close, the list's close.
  engine::Button* dealerTapBtn = nullptr;
  engine::Button* changeBtn = nullptr;
  engine::Button* infoCloseBtn = nullptr;
  engine::Button* changeCloseBtn = nullptr;
  engine::PrefabRef dealerItem;
  engine::GameObject* dealerListContainer = nullptr;
  DealerAnimation* currentDealerObject = nullptr;
  engine::GameObject* dealerObject = nullptr;
  engine::Dropdown* dealerLangDropdown = nullptr;
  std::vector<DealerLanguage> dealerLanguages;
  SoundList dealerSound;
  std::int32_t heartPrice = 50;
  bool enableAIDelear = true;
  bool isBlindMessage = false;
  bool isBluffMessage = false;
  float goodCardMeterRate = 0.65f;
  float bluffMeterRate = 0.45f;

  // Chances in a hundred of the blind and bluff remarks, and of a bluff win
  // or loss being remarked as one.
  static constexpr int kActionChance = 60;
  static constexpr int kBluffResultChance = 80;
  static constexpr float kToastSeconds = 2.5f;
  static constexpr double kChangeMessageSeconds = 2;
  // Canvas units between two entries of the dealer list.
  static constexpr float kEntryWidth = 300;

  const DealerInfo* currentDealerInfo() const;
  void setupDealerModel();
  void SetupDealerChangePopup();
  void ChangeDealer(std::int32_t index);
  // Another player bought a change: his seat pays, the table tells.
  void OnChangeDealer(const protocol::DealerChange& event);
  // "<name> change dealer. " on the table for 2 s.
  void showDealerChangeMessage(PlayerController* seat);
  void UpdateDelaerInfo();
  void ShowDealerInfo();
  void GiveTip();
  void GiveHeart();
  void SetAIDealerRoundStart();
  void ShowCardSeenMessage();
  void ShowActionMessage(float delay);
  void ShowWinMessage(float delay);
  void ShowLossMessage(float delay);
  void ShowTimeUpMessage();
  void ShowTipMessage();
  void PlayDealer(const DealerMessage* message);
  bool isBluffPlay() const;
  // The language choice: stores the index and takes that language's remarks.
  void OnLanguageChanged(std::int32_t index);
  // The dealer entries in the change popup (also for tests).
  std::vector<engine::GameObject*> dealerEntries() const { return entries_; }
  // The last remark said (text), for the table's log and tests.
  std::string lastRemark;

  void BindReferences(engine::ReferenceBinder& b) override;
  void Configure(const nlohmann::json& p) override;
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  RequestChannel Channel() const;
  void Toast(const std::string& text, float seconds);
  const DealerMessage* Random(const std::vector<DealerMessage>& list) const;
  void SayLater(const DealerMessage* message, float delay);
  std::int64_t LocalChips() const;

  std::vector<engine::GameObject*> entries_;
};

}  // namespace kalvora
