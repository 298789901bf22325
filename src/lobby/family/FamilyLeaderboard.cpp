/*
 * Fills and shows the standings of one family table. Both ways in, from the lobby's list and from
 * the table itself, first pass a record through Header, which keeps it as currentLeaderboardData;
 * RefreshLeaderBoard then asks the server by that record's room id, so Header has to run first. A
 * good answer goes to OnBoard, which throws the old rows away and builds new ones. At a table the
 * board is filled on Start without opening the popup, and the table's button later opens it and
 * asks again.
 */
#include "lobby/family/FamilyLeaderboard.h"

#include <utility>

#include "core/ExtentionMethods.h"
#include "core/GameManager.h"
#include "core/GeneralFunction.h"
#include "core/WebSeviceData.h"
#include "lobby/family/FamilyManager.h"
#include "lobby/invite/Rows.h"
#include "platform/engine/Tween.h"
#include "protocol/EventName.h"
#include "protocol/Requests.h"
#include "ui/Popup.h"
#include "ui/Properties.h"
#include "ui/SoundSetting.h"

namespace kalvora {

KALVORA_REGISTER_COMPONENT(FamilyLeaderboard)

namespace {

constexpr float kRowGap = 8;

// Does nothing when there is no GeneralFunction or it has no small loading view, so callers need
// no checks of their own.
void SmallLoading(bool on) {
  if (auto* gf = GeneralFunction::intance; gf && gf->loadingView2) gf->loadingView2->SetActive(on);
}

}  // namespace

void FamilyLeaderboard::BindReferences(engine::ReferenceBinder& b) {
  b.Bind("popup", popup);
  b.Bind("rowTemplate", rowTemplate);
  b.Bind("noteObject", noteObject);
  b.Bind("content", content);
  b.Bind("creatorImage", creatorImage);
  b.Bind("creatorNameLbl", creatorNameLbl);
  b.Bind("tableNameLbl", tableNameLbl);
  b.Bind("tableDetailLbl", tableDetailLbl);
  b.Bind("tableTimeLbl", tableTimeLbl);
  b.Bind("refreshBtn", refreshBtn);
  b.Bind("closeBtn", closeBtn);
  // Optional because Start reads its presence as the sign that the component sits in a table's
  // scene rather than in the lobby.
  b.BindOptional("openBtn", openBtn);
}

void FamilyLeaderboard::Configure(const nlohmann::json& p) {
  ui::ReadSprite(p, "normalBG", normalBG);
  ui::ReadSprite(p, "myPlayerBG", myPlayerBG);
  ui::ReadSprite(p, "onlineImage", onlineImage);
  ui::ReadSprite(p, "offlineImage", offlineImage);
}

void FamilyLeaderboard::Awake() {
  intance = this;
  if (refreshBtn) refreshBtn->onClick.Add([this] { RefreshLeaderBoard(); });
  if (closeBtn)
    closeBtn->onClick.Add([this] {
      if (SoundSetting::intance) SoundSetting::intance->PlayBtnClick();
      CloseLeaderBaord();
    });
  if (openBtn) openBtn->onClick.Add([this] { ShowLeaderboardGameScne(); });
}

void FamilyLeaderboard::Start() {
  // At a family table the table's own button shows this table's board.
  if (!openBtn) return;
  inGame_ = true;
  // At a table that is not a family one the button is hidden and nothing is asked.
  openBtn->gameObject()->SetActive(GameManager::isFamilyRoom());
  if (!GameManager::isFamilyRoom()) return;
  auto record = protocol::ReadFamilyTableRecord(GameManager::FamilyCreatorDetail);
  // The request names the table by room id alone, so a stored record without one borrows the id of
  // the room being played.
  if (record.RoomId.empty()) record.RoomId = GameManager::RoomId;
  SetupForGameScene(record);
}

void FamilyLeaderboard::OnDestroy() {
  // Awake lets a newer board take over the pointer, so an older one going away must not clear it.
  if (intance == this) intance = nullptr;
}

// Room type and boot come as arguments because at a table they are read from GameManager, while
// the lobby takes them from the record. They feed the detail label alone; the stored record keeps
// its own values.
void FamilyLeaderboard::Header(const protocol::FamilyTableRecord& record, std::int64_t roomType,
                               std::int64_t boot) {
  currentLeaderboardData = record;
  if (creatorNameLbl) creatorNameLbl->SetText(record.Name);
  if (tableNameLbl) tableNameLbl->SetText(record.RoomName);
  if (tableDetailLbl)
    tableDetailLbl->SetText(std::string(roomType == 6 ? "Family Simple" : "Family Variation") +
                            "\nBoot Amount : " + ExtentionMethods::ToShortAmount(boot) +
                            GameManager::CurrentCoinSprite());
  if (tableTimeLbl)
    tableTimeLbl->SetText(FamilyDateText(record.created) + " to " + FamilyDateText(record.expire));
  if (WebSeviceData::intance && creatorImage)
    WebSeviceData::intance->setProfileImage(
        creatorImage, static_cast<int>(record.ProfileType), static_cast<int>(record.Gender),
        static_cast<int>(record.AvatarIndex), record.FacebookId, record.ProfileImage);
}

void FamilyLeaderboard::ShowLeaderboardHomeScene(const protocol::FamilyTableRecord& record) {
  GameManager::LogEvent("FAMILY_LEADERBOAR_FROM_MENU");
  SmallLoading(true);
  Header(record, record.RoomType, record.BootAmount);
  // An expired table loses the refresh button and the note but still gets its one request below,
  // so its final standings show.
  const bool live = record.IsExpire == 0;
  if (refreshBtn) refreshBtn->gameObject()->SetActive(live);
  if (noteObject) noteObject->SetActive(live);
  // The popup may still hold another table's rows; they go before it opens so they are not seen
  // under the new header while the answer is awaited.
  ClearRows();
  if (popup) popup->Open(true);
  RefreshLeaderBoard();
}

void FamilyLeaderboard::SetupForGameScene(const protocol::FamilyTableRecord& record) {
  Header(record, GameManager::RoomType, GameManager::RoomBootAmount);
  if (refreshBtn) refreshBtn->gameObject()->SetActive(true);
  if (noteObject) noteObject->SetActive(true);
  RefreshLeaderBoard();
}

void FamilyLeaderboard::ShowLeaderboardGameScne() {
  if (SoundSetting::intance) SoundSetting::intance->PlayBtnClick();
  GameManager::LogEvent("FAMILY_LEADERBOAR_FROM_GAME");
  if (popup) popup->Open(true);
  // Rows from the last answer stay in view until the new one replaces them.
  RefreshLeaderBoard();
}

void FamilyLeaderboard::RefreshLeaderBoard() {
  // Disabled until the reply so that repeated taps do not pile up requests.
  if (refreshBtn) refreshBtn->interactable = false;
  if (!GeneralFunction::intance) return;
  GeneralFunction::intance->Channel().Ask(
      protocol::EventName::GET_FAMILY_LEADERBOARD,
      protocol::request::GetFamilyLeaderboard(currentLeaderboardData.RoomId), *this,
      protocol::ReadFamilyLeaderboardAnswer,
      [this](const Reply<protocol::FamilyLeaderboardAnswer>& reply) {
        // Done before the result is looked at: a failed ask also frees the button and hides the
        // loading view, and the rows shown before it stay.
        if (refreshBtn) refreshBtn->interactable = true;
        SmallLoading(false);
        if (reply.ok()) OnBoard(*reply.value);
      });
}

void FamilyLeaderboard::ClearRows() {
  if (!content) return;
  for (const auto& child : content->children())
    if (!child->destroyed()) {
      engine::Tweens().Kill(child.get());
      engine().Destroy(child.get());
    }
}

// A destroyed row can remain among the children for the rest of the frame, so it is skipped here.
std::vector<engine::GameObject*> FamilyLeaderboard::Rows() const {
  std::vector<engine::GameObject*> out;
  if (content)
    for (const auto& child : content->children())
      if (!child->destroyed()) out.push_back(child.get());
  return out;
}

void FamilyLeaderboard::OnBoard(const protocol::FamilyLeaderboardAnswer& answer) {
  ClearRows();
  float y = 0;
  for (const auto& e : answer.Leaderboard) {
    // Rows follow the order of the answer; nothing is sorted on this side.
    engine::GameObject* go = engine::Instantiate(engine(), rowTemplate, content);
    if (!go) continue;
    // Each player's row is found by the player's id, as the friends' rows are.
    if (!e.PlayerId.empty()) go->name = e.PlayerId;
    if (auto* t = invite::FindChildComponent<engine::Text>(go, "Name")) t->SetText(e.Name);
    if (auto* t = invite::FindChildComponent<engine::Text>(go, "Amount"))
      t->SetText(ExtentionMethods::FormatAmount(e.Amount) + "  \U0001F535");
    if (engine::GameObject* arrow = invite::FindChild(go, "Arrow")) {
      // Winners get a green arrow, losers a red one turned upside down, and a player who is level
      // gets none.
      arrow->SetActive(e.Amount != 0);
      if (e.Amount != 0) {
        auto* image = arrow->GetComponent<engine::Image>();
        if (image)
          image->color = e.Amount > 0 ? engine::Color{0.3f, 0.9f, 0.4f, 1}
                                      : engine::Color{0.95f, 0.3f, 0.3f, 1};
        arrow->rect.localRotation = e.Amount > 0 ? 0.f : 180.f;
        const engine::Vec2 at = arrow->rect.anchoredPosition;
        // Endless bob between the arrow's present height and 10 above for a win, or 10 below for a
        // loss.
        engine::DOLocalMove(arrow, {at.x, e.Amount > 0 ? 10.f : -10.f}, 0.5f)
            .SetLoops(-1, engine::LoopType::Yoyo);
      }
    }
    // The player's own row is told apart by user id and gets its own background.
    if (auto* bg = go->GetComponent<engine::Image>())
      bg->sprite = e.PlayerId == GameManager::UserId.get() ? myPlayerBG : normalBG;
    if (auto* dot = invite::FindChildComponent<engine::Image>(go, "Status"))
      dot->sprite = e.Status == 1 ? onlineImage : offlineImage;
    if (auto* avatar = invite::FindChildComponent<engine::RawImage>(go, "Avatar");
        avatar && WebSeviceData::intance)
      WebSeviceData::intance->setProfileImage(
          avatar, static_cast<int>(e.ProfileType), static_cast<int>(e.Gender),
          static_cast<int>(e.AvatarIndex), e.FacebookId, e.ProfileImage);
    // Anchored to the top centre, so rows run downwards as negative offsets. With rows 100 high
    // the first sits at 0, the second at -108, and two rows make the content 216 high, the last
    // gap included.
    go->rect.anchorMin = go->rect.anchorMax = {0.5f, 1};
    go->rect.pivot = {0.5f, 1};
    go->rect.anchoredPosition = {0, -y};
    y += go->rect.sizeDelta.y + kRowGap;
  }
  if (content) content->rect.sizeDelta.y = y;
}

// currentLeaderboardData is kept, since opening the board again at the table asks with its room
// id.
void FamilyLeaderboard::CloseLeaderBaord() {
  ClearRows();
  invite::CloseNow(popup);
}

}  // namespace kalvora
