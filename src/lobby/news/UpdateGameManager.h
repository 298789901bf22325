// The update check: remote settings read at start (and again whenever they
// change), a forced update when the installed version is below the minimum
// (the dialog stays and covers everything, so the game cannot be used), an
// optional one below the latest, and otherwise the news picture with its
// link. It also gives the lobby the menu item to open on.
//
// It lives for the whole run, above every scene: the first instance stays,
// a later one removes itself at once. The Android store and news addresses
// are the ones opened, whatever the platform (the desktop has no store of
// its own).
//
// Scene references: "_updateDialog", "_updateText", "_updateActionBtn",
// "_updateCloseBtn", "_newsDialog", "_newsImage", "_newsActionBtn",
// "_newsCloseBtn". Properties: "currentVersion", "ShowNews", "refreshSeconds"
// (how often the settings are read again, 30 minutes), "source"
// (where the remote settings come from; "" for the web host's
// /remote-settings, $KALVORA_REMOTE_SETTINGS wins over both).
//
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/ui/Controls.h"
#include "platform/engine/ui/Graphics.h"

namespace kalvora::QV {

class UpdateGameManager : public engine::Component {
 public:
  static inline UpdateGameManager* intance = nullptr;

  std::int32_t currentVersion = 1;
  std::int32_t minVersion = 0;
  std::int32_t letestVersion = 0;
  std::string letestAndroidURL, letestIosURL;
  std::string UpdateAvalibleMsg = "New Update is Avalible with more fetures";
  std::string UpdateNeedMsg = "Update Game to move Ahaed";
  bool ShowNews = false;
  std::string NewsImageURL, NewsClickAndroidURL, NewsClickIosURL;
  std::string source;
  // Seconds between two reads of the remote settings; 0 reads them at start only.
  double refreshSeconds = 1800;

  engine::GameObject* _updateDialog = nullptr;
  engine::Text* _updateText = nullptr;
  engine::Button* _updateActionBtn = nullptr;
  engine::Button* _updateCloseBtn = nullptr;
  engine::GameObject* _newsDialog = nullptr;
  engine::RawImage* _newsImage = nullptr;
  engine::Button* _newsActionBtn = nullptr;
  engine::Button* _newsCloseBtn = nullptr;

  // Checks done, for tests and the log.
  int checks = 0;

  void onUpdateSetting();
  void ShowUpdateNeedPopup();
  void ShowUpdateAvaliblePopup();
  void showNewsPopup();

  // Where the remote settings come from when nothing names a source.
  static std::string DefaultSource();

  void BindReferences(engine::ReferenceBinder& b) override;
  void Configure(const nlohmann::json& p) override;
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  engine::Coroutine DownloadNewsPicture(std::string url);
  int listener_ = 0;
  bool first_ = false;
};

}  // namespace kalvora::QV
