/*
 * Reads the remote settings and decides what the player sees: a forced update, an optional one or
 * the news picture. Awake settles which instance stays and gives the buttons their first actions;
 * Start hides both dialogs, listens for changed settings and starts the refresh. Each run of
 * onUpdateSetting copies the settings into the fields and then compares versions, the minimum
 * before the latest. The update dialogs share one action button, so whichever was shown last
 * decides what it does.
 */
#include "lobby/news/UpdateGameManager.h"

#include <algorithm>
#include <cstdlib>

#include "core/ExtentionMethods.h"
#include "core/GameManager.h"
#include "core/WebSeviceData.h"
#include "platform/engine/Engine.h"
#include "platform/engine/ui/SceneFile.h"
#include "platform/services/Desktop.h"
#include "platform/services/RemoteSettings.h"
#include "ui/Properties.h"
#include "ui/SoundSetting.h"

namespace kalvora::QV {

namespace {

// The constant exists to run the registration during static initialization, under a name that
// includes the "QV." prefix.
const bool kRegistered = [] {
  engine::ComponentRegistry::Register<UpdateGameManager>("QV.UpdateGameManager");
  return true;
}();

// Limits instead of wrapping: 3000000000 becomes 2147483647, where a plain cast could turn
// negative and upset the version comparisons.
std::int32_t Clamped(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

void Click() {
  if (SoundSetting::intance) SoundSetting::intance->PlayBtnClick();
}

}  // namespace

std::string UpdateGameManager::DefaultSource() {
  if (const char* s = std::getenv("KALVORA_REMOTE_SETTINGS"); s && *s) return s;
  const std::string& host = GameManager::WebAddresses().WebHost;
  // An unknown host gives an empty source rather than a bare path with no host before it.
  return host.empty() ? std::string() : host + "/remote-settings";
}

void UpdateGameManager::BindReferences(engine::ReferenceBinder& b) {
  b.Bind("_updateDialog", _updateDialog);
  b.Bind("_updateText", _updateText);
  b.Bind("_updateActionBtn", _updateActionBtn);
  b.Bind("_updateCloseBtn", _updateCloseBtn);
  b.Bind("_newsDialog", _newsDialog);
  b.Bind("_newsImage", _newsImage);
  b.Bind("_newsActionBtn", _newsActionBtn);
  b.Bind("_newsCloseBtn", _newsCloseBtn);
}

void UpdateGameManager::Configure(const nlohmann::json& p) {
  ui::ReadProperty(p, "currentVersion", currentVersion);
  ui::ReadProperty(p, "ShowNews", ShowNews);
  ui::ReadProperty(p, "source", source);
  ui::ReadProperty(p, "refreshSeconds", refreshSeconds);
}

void UpdateGameManager::Awake() {
  // Leaves before any button is bound and with first_ false, so neither Start nor OnDestroy
  // touches what belongs to the first instance.
  if (intance && intance != this) {
    engine().Destroy(gameObject());
    return;
  }
  intance = this;
  first_ = true;
  engine().DontDestroyOnLoad(gameObject());
  _updateCloseBtn->onClick.Add([this] {
    Click();
    _updateDialog->SetActive(false);
  });
  _newsCloseBtn->onClick.Add([this] {
    Click();
    _newsDialog->SetActive(false);
  });
  // Until a check binds them, the actions only close their dialogs.
  _updateActionBtn->onClick.Add([this] { _updateDialog->SetActive(false); });
  _newsActionBtn->onClick.Add([this] { _newsDialog->SetActive(false); });
}

void UpdateGameManager::Start() {
  if (!first_) return;
  _updateDialog->SetActive(false);
  _newsDialog->SetActive(false);
  auto& rs = platform::RemoteSettings::Current();
  // Captures a reference that is tested on each call, not a bare this, because the settings object
  // is shared and can outlive the component.
  listener_ = rs.updated.Add([self = refAs<UpdateGameManager>()] {
    if (self) self->onUpdateSetting();
  });
  // The || is evaluated before the ?:, so a set environment variable leads to DefaultSource even
  // when source is filled. The source has to be set before the refresh below reads it.
  rs.SetSource(source.empty() || std::getenv("KALVORA_REMOTE_SETTINGS") ? DefaultSource() : source);
  StartCoroutine(rs.Refresh(engine()));
  // A desktop's remote settings do not announce a change: they are read
  // again now and then, so a forced update reaches a program left running.
  if (refreshSeconds > 0)
    InvokeRepeatingRealtime("RefreshRemoteSettings", refreshSeconds, refreshSeconds, [this] {
      StartCoroutine(platform::RemoteSettings::Current().Refresh(engine()));
    });
  // Checks once with the values at hand, as the refresh may still be under way; the listener runs
  // the check again when the settings are updated.
  onUpdateSetting();
}

void UpdateGameManager::onUpdateSetting() {
  ++checks;
  const auto& rs = platform::RemoteSettings::Current();
  minVersion = Clamped(rs.GetInt("Minimum_Version", 0));
  // With no such setting the latest version equals the installed one, so no update is offered. The
  // texts and addresses below fall back to the values they already hold.
  letestVersion = Clamped(rs.GetInt("Letest_Version", currentVersion));
  letestAndroidURL = rs.GetString("Letest_Android_URL", letestAndroidURL);
  letestIosURL = rs.GetString("Letest_Ios_URL", letestIosURL);
  UpdateAvalibleMsg = rs.GetString("Update_Avalible_Msg", UpdateAvalibleMsg);
  UpdateNeedMsg = rs.GetString("Update_Need_Msg", UpdateNeedMsg);
  ShowNews = rs.GetBool("Show_News", ShowNews);
  NewsImageURL = rs.GetString("News_Image_URL", NewsImageURL);
  NewsClickAndroidURL = rs.GetString("News_Click_Android_URL", NewsClickAndroidURL);
  NewsClickIosURL = rs.GetString("News_Click_Ios_URL", NewsClickIosURL);
  // Set before the returns below, so the lobby gets its menu item whichever dialog is chosen.
  GameManager::HomeMenuFocusItem = Clamped(rs.GetInt("HomeMenuFocus", 0));

  // The stricter test comes first. Version 5 with minimum 6 and latest 7 meets both conditions and
  // must get the forced dialog; with minimum 4 it gets the optional one.
  if (currentVersion < minVersion) return ShowUpdateNeedPopup();
  if (currentVersion < letestVersion) return ShowUpdateAvaliblePopup();
  // A check that finds the version good again lifts a forced dialog.
  _updateDialog->SetActive(false);
  if (!ShowNews) return;
  if (NewsImageURL.empty()) {
    ShowNews = false;
    return;
  }
  std::string url = NewsImageURL;
  // Drops the backslashes that escaped JSON slashes leave behind: a\/b.png becomes a/b.png.
  url.erase(std::remove(url.begin(), url.end(), '\\'), url.end());
  StartCoroutine(DownloadNewsPicture(url));
}

void UpdateGameManager::ShowUpdateNeedPopup() {
  _updateText->SetText(UpdateNeedMsg);
  // No close button, and an action that opens the address without hiding the dialog: together they
  // keep it on screen. RemoveAll is needed because the action bound in Awake closes it.
  _updateCloseBtn->gameObject()->SetActive(false);
  _updateActionBtn->onClick.RemoveAll();
  _updateActionBtn->onClick.Add([this] {
    Click();
    platform::Browser::Open(letestAndroidURL);
  });
  _updateDialog->SetActive(true);
  ExtentionMethods::Log("Update needed: version " + std::to_string(currentVersion) +
                        " below the minimum " + std::to_string(minVersion));
}

void UpdateGameManager::ShowUpdateAvaliblePopup() {
  _updateText->SetText(UpdateAvalibleMsg);
  // Brings back the close button that an earlier forced check may have hidden.
  _updateCloseBtn->gameObject()->SetActive(true);
  _updateActionBtn->onClick.RemoveAll();
  _updateActionBtn->onClick.Add([this] {
    Click();
    _updateDialog->SetActive(false);
    platform::Browser::Open(letestAndroidURL);
  });
  _updateDialog->SetActive(true);
}

engine::Coroutine UpdateGameManager::DownloadNewsPicture(std::string url) {
  // The callback shares ownership of this holder, so it can still write to it if the coroutine has
  // gone by then.
  auto got = std::make_shared<std::shared_ptr<engine::Texture>>();
  if (WebSeviceData::intance)
    co_await WebSeviceData::intance->getTextureFromWeb(
        [got](std::shared_ptr<engine::Texture> p) { *got = std::move(p); }, url);
  std::shared_ptr<engine::Texture> picture = *got;
  // No web client, no answer and the blank picture all count as having no news.
  if (!picture || picture == WebSeviceData::BlankPicture()) {
    ShowNews = false;
    co_return;
  }
  _newsImage->texture = picture;
  showNewsPopup();
}

void UpdateGameManager::showNewsPopup() {
  // Tested again because another check may have turned the news off while the picture was
  // downloading.
  if (!ShowNews) return;
  _newsDialog->SetActive(true);
  _newsActionBtn->onClick.RemoveAll();
  _newsActionBtn->onClick.Add([this] {
    Click();
    _newsDialog->SetActive(false);
    platform::Browser::Open(NewsClickAndroidURL);
  });
}

void UpdateGameManager::OnDestroy() {
  // An instance that removed itself in Awake added no listener and must leave the first one's in
  // place.
  if (intance != this) return;
  intance = nullptr;
  platform::RemoteSettings::Current().updated.Remove(listener_);
}

}  // namespace kalvora::QV
