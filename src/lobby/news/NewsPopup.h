// The lobby's news: the items of the details document listed in a popup, the
// unread count on the lobby's News entry, and the offer picture that the
// first offer item names (shown by the lobby on return instead of the reward
// popup, once it is downloaded).
//
// The list is read 1.5 s after the lobby starts and again every 5 s until the
// details document is there; when it is there already (back from a table) it
// is read at once, so a downloaded offer wins over the reward popup.
//
// "Unread" is the newest id above the stored LastNewsId, minus LastNewsId,
// capped at the number of items: ids need not be consecutive, so 9 - 5 with
// three items reads 3, not 4. Opening the list stores the newest id.
//
// Scene references: "newsPopup" (Popup), "newsContent" (rows go here),
// "newsTemplate" (a row: texts "Title" and "Detail"), "newsCounter" (the
// badge) and "newsCounterText", "offerPopup" (Popup), "offerImage"
// (RawImage), "closeButtons" (each closes the popup it sits on). The lobby's
// News entry opens the list.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/ui/Assets.h"
#include "platform/engine/ui/Controls.h"
#include "platform/engine/ui/Graphics.h"
#include "platform/engine/ui/SceneFile.h"
#include "protocol/messages/Notices.h"

namespace kalvora {

class Popup;

class NewsPopup : public engine::Component {
 public:
  static inline NewsPopup* intance = nullptr;
  // The offer picture, downloaded once per run.
  static inline std::shared_ptr<engine::Texture> offerTexture;
  static inline bool offerDownloaded = false;
  // Seconds after the start before the list is read, and between tries
  // while there is no details document.
  static constexpr double kFirstSetup = 1.5;
  static constexpr double kRetry = 5;

  std::int32_t latestNewsId = 0;
  bool isOfferAvalible = false;
  // The list as last read (empty while there is none).
  std::vector<protocol::NewsItem> items;
  std::vector<engine::GameObject*> rows;

  Popup* newsPopup = nullptr;
  engine::GameObject* newsContent = nullptr;
  engine::PrefabRef newsTemplate;
  engine::GameObject* newsCounter = nullptr;
  engine::Text* newsCounterText = nullptr;
  Popup* offerPopup = nullptr;
  engine::RawImage* offerImage = nullptr;
  std::vector<engine::Button*> closeButtons;

  bool isOfferLoaded() const { return isOfferAvalible && offerTexture != nullptr; }
  void OpenOfferPopup();
  void OpenNewsPopup();
  void SetupNews();
  void UpdateCounter();
  // The badge's count for these ids against the stored one.
  static std::int64_t UnreadCount(std::int64_t latest, std::int64_t last, std::size_t items);

  void BindReferences(engine::ReferenceBinder& b) override;
  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  static void ResetForTests();

 private:
  engine::Coroutine DownloadOffer(std::string url);
  void PublishOffer();
};

}  // namespace kalvora
