// Gifts at the table: the catalogue (names and pictures here, prices and
// flags from the server's details document), the popup that buys a gift for
// one player or for everyone seated, with the gifts sent last listed first
// ("RecentGiftHistory"), the price check and "SEND_GIFT"; and what a gift
// looks like on its way: it flies from the sender's picture to each
// receiver's, plays its few frames there and stays on the receiver's seat as
// the gift badge. Gifts to one seat play one after another.
//
// The chips move only when the server says so: the table's "ON_GIFT_UPDATE"
// handler calls OnGiftUpdate.
//
// Scene references: "giftPopup" (Popup), "giftTemplate" (a button with the
// children "Icon", "New" and the text "Price"), "giftScroll", "giftContent",
// "sendToAll", "sendToMe" (toggles), "closeBtn".
// Properties: "giftList" ([{"giftName", "giftVideoPath" (the frames are
// giftVideoPath + "_" + n), "giftIconPath", "giftOverlayPath", "giftPrice",
// "isActive", "isNew", "stopRotate"}]), "videoFrames", "videoFps",
// "videoLength".
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Coroutine.h"
#include "platform/engine/ui/Assets.h"
#include "platform/engine/ui/Controls.h"
#include "platform/engine/ui/SceneFile.h"
#include "protocol/Json.h"
#include "protocol/messages/Table.h"

namespace kalvora {

class Popup;
class PlayerController;

struct GiftInfo {
  std::string giftName;
  std::string giftVideoPath;
  std::string giftIconPath;
  std::string giftOverlayPath;
  std::int64_t giftPrice = 0;
  bool isActive = true;
  bool isNew = false;
  bool stopRotate = false;

  engine::SpriteRef icon() const;
  engine::SpriteRef overlay() const;
  bool isOverlay() const { return overlay() != nullptr; }
  // One picture of the gift's animation.
  engine::SpriteRef videoFrame(int index) const;
};

class GiftManager : public engine::Component {
 public:
  static inline GiftManager* intance = nullptr;
  // Seconds between looks at a seat still playing an earlier gift.
  static constexpr double kQueuePoll = 0.5;

  std::vector<GiftInfo> giftList;
  Popup* giftPopup = nullptr;
  engine::PrefabRef giftTemplate;
  engine::ScrollRect* giftScroll = nullptr;
  engine::GameObject* giftContent = nullptr;
  engine::Toggle* sendToAll = nullptr;
  engine::Toggle* sendToMe = nullptr;
  engine::Button* closeBtn = nullptr;
  protocol::Json rIds = protocol::Json::array();
  protocol::Json rSitIndex = protocol::Json::array();
  std::int32_t currentGiftId = 0;
  std::vector<engine::GameObject*> giftObjecs;
  int videoFrames = 4;
  double videoFps = 8;
  double videoLength = 1.5;

  bool ValidGift(std::int64_t id) const {
    return id >= 0 && static_cast<std::size_t>(id) < giftList.size();
  }

  void SetupGifts();
  std::vector<std::int32_t> GetRecentList() const;
  void SetRecentList(const std::vector<std::int32_t>& ids) const;
  void OpenGiftPopup(const std::string& playerId, std::int64_t sitIndex);
  void OnGift(std::int32_t giftId);
  void Purchase();
  void PurchaseForAll();
  void EmitSendGift();

  // The server's word that a gift was sent: the sender pays the price for
  // every receiver, and every receiver's seat plays it.
  void OnGiftUpdate(const protocol::GiftUpdate& update, std::span<PlayerController* const> seats);
  // The seat's gift display (the gift operations of a seat).
  void PlayGift(PlayerController& seat, std::int64_t senderSitIndex, std::int64_t giftId);
  void setGiftFinalTexture(PlayerController& seat, std::int32_t giftId);
  // The badge of each seat opens the popup aimed at that seat's player.
  void BindSeatBadges(std::span<PlayerController* const> seats);

  void BindReferences(engine::ReferenceBinder& b) override;
  void Configure(const nlohmann::json& p) override;
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  engine::Coroutine PlayGiftSequence(engine::Ref<PlayerController> seat,
                                     std::int64_t senderSitIndex, std::int64_t giftId);
  void ShowPrice(engine::GameObject* button, const GiftInfo& gift) const;
};

}  // namespace kalvora
