/*
 * Turns the downloaded in-app document into news rows, an unread counter and at most one picture
 * offer. SetupNews does the reading and, while the document is null, schedules itself again. The
 * offer picture arrives later through DownloadOffer, and PublishOffer then tells LobbyRewards
 * whether there is one to show. The unread count compares latestNewsId with
 * GameManager::LastNewsId, which OpenNewsPopup moves forward.
 */
#include "lobby/news/NewsPopup.h"

#include <algorithm>

#include "core/ExtentionMethods.h"
#include "core/GameManager.h"
#include "core/WebSeviceData.h"
#include "lobby/HomeScene.h"
#include "lobby/news/RowList.h"
#include "platform/engine/Engine.h"
#include "ui/Popup.h"
#include "ui/SoundSetting.h"

namespace kalvora {

KALVORA_REGISTER_COMPONENT(NewsPopup)

namespace {

engine::Text* TextOf(engine::GameObject* row, const char* name) {
  engine::GameObject* go = row ? row->Find(name) : nullptr;
  return go ? go->GetComponent<engine::Text>() : nullptr;
}

}  // namespace

void NewsPopup::ResetForTests() {
  offerTexture.reset();
  offerDownloaded = false;
}

void NewsPopup::BindReferences(engine::ReferenceBinder& b) {
  b.Bind("newsPopup", newsPopup);
  b.Bind("newsContent", newsContent);
  b.Bind("newsTemplate", newsTemplate);
  b.Bind("newsCounter", newsCounter);
  b.Bind("newsCounterText", newsCounterText);
  b.Bind("offerPopup", offerPopup);
  b.Bind("offerImage", offerImage);
  b.Bind("closeButtons", closeButtons);
}

void NewsPopup::Awake() {
  intance = this;
  HomeScene::featureEntries[HomeScene::News] = [this] { OpenNewsPopup(); };
  LobbyRewards::OpenOfferPopup = [this] { OpenOfferPopup(); };
  for (engine::Button* close : closeButtons)
    close->onClick.Add([close] {
      if (SoundSetting::intance) SoundSetting::intance->PlayBtnClick();
      // Closes the nearest Popup above the button, so one handler serves the news and offer
      // popups.
      for (auto* go = close->gameObject(); go; go = go->parent())
        if (auto* popup = go->GetComponent<Popup>()) return popup->Close(true);
    });
  newsCounter->SetActive(false);
  // A picture loaded earlier may still be held, so the lobby hears of it before any news is read.
  PublishOffer();
}

void NewsPopup::Start() {
  // Back from a table the document is there already: read it now, so the
  // lobby knows of a downloaded offer before it picks its popup on return.
  if (!WebSeviceData::inAppDetails.is_null()) return SetupNews();
  Invoke("SetupNews", kFirstSetup, [this] { SetupNews(); });
}

void NewsPopup::SetupNews() {
  // One read waits at a time, however it was asked for.
  CancelInvoke("SetupNews");
  // The list is rebuilt from nothing on each read; rows left over from the last one would show
  // twice.
  for (engine::GameObject* row : rows) engine().DestroyImmediate(row);
  rows.clear();
  items.clear();
  isOfferAvalible = false;
  const protocol::Json& details = WebSeviceData::inAppDetails;
  if (details.is_null()) {
    Invoke("SetupNews", kRetry, [this] { SetupNews(); });
  } else if (auto list = protocol::ReadNewsList(details)) {
    items = *list.value;
    const std::int64_t last = GameManager::LastNewsId;
    bool offerSeen = false;
    for (const protocol::NewsItem& item : items) {
      engine::GameObject* row = engine::Instantiate(engine(), newsTemplate, newsContent);
      if (row) {
        row->name = std::to_string(item.NewsId);
        if (auto* t = TextOf(row, "Title")) t->SetText(item.Title);
        if (auto* t = TextOf(row, "Detail")) t->SetText(item.Detail);
        rows.push_back(row);
      }
      // Ids above INT32_MAX are passed over because the cast to 32 bits could not hold them.
      if (item.NewsId > last && item.NewsId <= INT32_MAX)
        latestNewsId = static_cast<std::int32_t>(item.NewsId);
      // Only the first item of type 1 counts as the offer; later ones still get their news row.
      if (item.Type == 1 && !offerSeen) {
        offerSeen = true;
        isOfferAvalible = true;
        if (!offerDownloaded && !item.Image.empty() && WebSeviceData::intance) {
          // Set before the download starts, so a SetupNews that runs during the wait does not
          // start a second one.
          offerDownloaded = true;
          StartCoroutine(DownloadOffer(item.Image));
        }
      }
    }
  }
  StackRows(newsContent, rows, 12);
  PublishOffer();
  UpdateCounter();
}

// The url is taken by value to outlive the wait. Publishing comes after it, when the callback has
// had its chance to store the picture.
engine::Coroutine NewsPopup::DownloadOffer(std::string url) {
  co_await WebSeviceData::intance->getTextureFromWeb(
      [](std::shared_ptr<engine::Texture> picture) {
        // The blank picture means the download failed: no offer to show.
        if (picture && picture != WebSeviceData::BlankPicture()) offerTexture = std::move(picture);
      },
      url);
  PublishOffer();
}

void NewsPopup::PublishOffer() {
  LobbyRewards::isOfferLoaded = isOfferLoaded();
}

// Caps the id difference at the number of items, as ids may have gaps: latest 12, last 5 and 3
// items give min(7, 3) = 3. With no items the plain difference is returned, and zero or less hides
// the counter.
std::int64_t NewsPopup::UnreadCount(std::int64_t latest, std::int64_t last, std::size_t count) {
  const std::int64_t unread = latest - last;
  return count > 0 ? std::min<std::int64_t>(unread, static_cast<std::int64_t>(count)) : unread;
}

void NewsPopup::UpdateCounter() {
  const std::int64_t count = UnreadCount(latestNewsId, GameManager::LastNewsId, items.size());
  newsCounter->SetActive(count > 0);
  if (count > 0) newsCounterText->SetText(std::to_string(count));
}

void NewsPopup::OpenNewsPopup() {
  if (SoundSetting::intance) SoundSetting::intance->PlayBtnClick();
  newsPopup->Open(true);
  // LastNewsId only moves forward here; once it equals latestNewsId the difference is 0 and
  // UpdateCounter hides the counter.
  if (GameManager::LastNewsId < latestNewsId) GameManager::LastNewsId = latestNewsId;
  UpdateCounter();
}

void NewsPopup::OpenOfferPopup() {
  if (!isOfferLoaded()) return;
  offerImage->texture = offerTexture;
  offerPopup->Open(true);
}

// Both hooks capture this and must not outlive it. The offer flag falls with them, since nothing
// is left to open the offer.
void NewsPopup::OnDestroy() {
  if (intance == this) intance = nullptr;
  HomeScene::featureEntries[HomeScene::News] = nullptr;
  LobbyRewards::OpenOfferPopup = nullptr;
  LobbyRewards::isOfferLoaded = false;
}

}  // namespace kalvora
