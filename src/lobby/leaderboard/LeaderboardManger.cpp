/*
 * Builds both leaderboard tabs from one web-service answer. The lobby reaches ShowLeaderBoard
 * through the entry Awake puts in HomeScene::featureEntries, and it either reopens the popup with
 * the rows already built or starts Load. Load empties both lists, waits for the service and passes
 * the entries to Fill, which works out the ranks and makes the rows through AddRow. worldRows and
 * friendRows hold plain pointers to those rows, so they must be emptied together with the objects.
 * Awake and the tab methods use the panels and buttons without a null test, so the scene has to
 * bind them.
 */
#include "lobby/leaderboard/LeaderboardManger.h"

#include <nlohmann/json.hpp>

#include "account/SocialLogin.h"
#include "core/ExtentionMethods.h"
#include "core/GameManager.h"
#include "core/GeneralFunction.h"
#include "core/WebSeviceData.h"
#include "lobby/HomeScene.h"
#include "lobby/news/RowList.h"
#include "platform/engine/Engine.h"
#include "ui/HintManager.h"
#include "ui/Popup.h"
#include "ui/SoundSetting.h"

namespace kalvora {

KALVORA_REGISTER_COMPONENT(LeaderboardManger)

namespace {

constexpr const char* kNoFriends = "No Friends Found.";
constexpr const char* kLoginHint = "Plesae Login With Facebook to Show Friends Rank.";

// Gives null when the row has no such child or the child lacks the component, which lets callers
// skip parts a template leaves out. The row itself must not be null.
template <class T>
T* Part(engine::GameObject* row, const char* name) {
  engine::GameObject* go = row->Find(name);
  return go ? go->GetComponent<T>() : nullptr;
}

// A missing key or a value that is not a string leaves the sprite reference as it was.
void Sprite(const nlohmann::json& p, const char* key, engine::SpriteRef& out) {
  if (auto it = p.find(key); it != p.end() && it->is_string())
    out = engine::Assets::LoadSprite(it->get<std::string>());
}

}  // namespace

// Compares each amount only with the one before, so the input should come sorted. 500, 500, 300, 0
// gives 1, 1, 2, 3: a tie uses up one rank, not two. Because last starts at 0, the amounts 0, 0,
// 50 give 0, 0, 1.
std::vector<int> LeaderboardManger::Ranks(std::span<const std::int64_t> amounts) {
  std::vector<int> ranks;
  ranks.reserve(amounts.size());
  int rank = 0;
  std::int64_t last = 0;
  for (std::int64_t amount : amounts) {
    if (amount != last) {
      ++rank;
      last = amount;
    }
    ranks.push_back(rank);
  }
  return ranks;
}

void LeaderboardManger::BindReferences(engine::ReferenceBinder& b) {
  b.Bind("popup", popup);
  b.Bind("rowTemplate", rowTemplate);
  b.Bind("content", content);
  b.Bind("friendContent", friendContent);
  b.Bind("WorldLeaderboard", WorldLeaderboard);
  b.Bind("FriendLeaderboad", FriendLeaderboad);
  b.Bind("btnLeaderBoard", btnLeaderBoard);
  b.Bind("btnFriendBoard", btnFriendBoard);
  b.Bind("InviteFbObject", InviteFbObject);
  b.Bind("FriendListObj", FriendListObj);
  b.Bind("WarningText", WarningText);
  b.Bind("fbInviteBtn", fbInviteBtn);
  b.Bind("closeBtn", closeBtn);
}

void LeaderboardManger::Configure(const nlohmann::json& p) {
  Sprite(p, "onlineImage", onlineImage);
  Sprite(p, "offlineImage", offlineImage);
  Sprite(p, "goldImage", goldImage);
  Sprite(p, "silverImage", silverImage);
  Sprite(p, "brownImage", brownImage);
  Sprite(p, "ActiveBtnImg", ActiveBtnImg);
  Sprite(p, "DeActiveBtnImg", DeActiveBtnImg);
}

void LeaderboardManger::Awake() {
  intance = this;
  // The entry captures this, so OnDestroy has to take it out again.
  HomeScene::featureEntries[HomeScene::Leaderboard] = [this] { ShowLeaderBoard(); };
  auto click = [] {
    if (SoundSetting::intance) SoundSetting::intance->PlayBtnClick();
  };
  btnLeaderBoard->onClick.Add([this, click] {
    click();
    OnWorldBtnClick();
  });
  btnFriendBoard->onClick.Add([this, click] {
    click();
    OnFriendBtnClick();
  });
  fbInviteBtn->onClick.Add([this, click] {
    click();
    InviteFb();
  });
  closeBtn->onClick.Add([this, click] {
    click();
    popup->Close(true);
  });
  // Puts the panels and button images into a known state, with the world tab in front, before the
  // popup is first opened.
  OnWorldBtnClick();
}

void LeaderboardManger::ShowLeaderBoard() {
  if (SoundSetting::intance) SoundSetting::intance->PlayBtnClick();
  if (HomeScene::intance && HomeScene::intance->hintManager)
    HomeScene::intance->hintManager->setHintShowed(HintNames::LeaderboardHint);
  // Load clears this flag only after an accepted answer, so a failed or refused load is tried
  // again at the next opening.
  if (GameManager::needLeaderboardUpdate)
    StartCoroutine(Load());
  else
    popup->Open(true);
  GameManager::LogEvent("OPEN_LEADERBOARD");
}

engine::Coroutine LeaderboardManger::Load() {
  ++loads;
  // The popup opens before the request, so the player sees the emptied lists and the loading view
  // during the wait.
  popup->Open(true);
  OnWorldBtnClick();
  RemoveAllObject();
  auto* gf = GeneralFunction::intance;
  if (gf && gf->loadingView2) gf->loadingView2->SetActive(true);
  if (WebSeviceData::intance) co_await WebSeviceData::intance->leaderBoardWebService();
  // Read again because the coroutine was suspended: the pointer taken before the wait may no
  // longer be the current one.
  gf = GeneralFunction::intance;
  const protocol::Json& data = WebSeviceData::leaderBoardData;
  auto answer = protocol::ReadLeaderboardAnswer(data);
  // A network failure, an empty slot and an answer that cannot be read all end in the same toast;
  // only the unreadable one is logged, with the reader's error.
  if (WebSeviceData::networkError || data.is_null() || !answer) {
    if (!data.is_null() && !answer) ExtentionMethods::Log("Leaderboard: " + answer.error);
    if (gf) gf->showToast("Opps! No Network.", 2.5f);
  } else if (!answer->ok()) {
    // Refused: the player alone, and the lists stay stale.
    RemoveAllObject();
    // The player's row is built from local values with a fixed rank of 1, so it shows as online
    // and carries the gold medal.
    AddRow(content, worldRows, GameManager::UserId.get(), GameManager::PlayerName.get(),
           GameManager::Silver, true, 1);
    if (!worldRows.empty() && WebSeviceData::intance)
      WebSeviceData::intance->setProfileImage(Part<engine::RawImage>(worldRows.back(), "Picture"),
                                              GameManager::ProfileType, GameManager::PlayerGender,
                                              GameManager::AvatarIndex, GameManager::SocialId.get(),
                                              GameManager::ProfileImageURL);
  } else {
    GameManager::needLeaderboardUpdate = false;
    // Refers into the local answer, which lives in the coroutine frame until Load ends.
    const protocol::LeaderboardContent& c = answer->Content;
    Fill(c.Silver, content, worldRows);
    // Without friends the tab shows a message in place of the list. A player logged in with
    // Facebook reads that none were found and gets the invite button; the others read the login
    // hint and get no button, matching the check in InviteFb.
    if (!c.Friends.empty()) {
      InviteFbObject->SetActive(false);
      FriendListObj->SetActive(true);
      Fill(c.Friends, friendContent, friendRows);
    } else {
      const bool facebook = GameManager::isFBLogin;
      WarningText->SetText(facebook ? kNoFriends : kLoginHint);
      fbInviteBtn->gameObject()->SetActive(facebook);
      InviteFbObject->SetActive(true);
      FriendListObj->SetActive(false);
    }
  }
  // Runs for every outcome, since the lists were emptied above and may now hold no row, one row or
  // many.
  StackRows(content, worldRows, 8);
  StackRows(friendContent, friendRows, 8);
  if (gf && gf->loadingView2) gf->loadingView2->SetActive(false);
}

// Ranks are worked out for the whole list first and matched to the entries by index, so an entry
// whose row could not be made does not shift the ranks after it.
void LeaderboardManger::Fill(const std::vector<protocol::LeaderboardEntry>& entries,
                             engine::GameObject* parent, std::vector<engine::GameObject*>& rows) {
  std::vector<std::int64_t> amounts;
  amounts.reserve(entries.size());
  for (const auto& e : entries) amounts.push_back(e.Silver);
  const std::vector<int> ranks = Ranks(amounts);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto& e = entries[i];
    engine::GameObject* row =
        AddRow(parent, rows, std::to_string(e.UserId), e.Name, e.Silver, e.Status == 1, ranks[i]);
    if (!row || !WebSeviceData::intance) continue;
    WebSeviceData::intance->setProfileImage(
        Part<engine::RawImage>(row, "Picture"), static_cast<int>(e.ProfileType),
        static_cast<int>(e.Gender), static_cast<int>(e.AvatarIndex), e.FacebookId, e.ProfileImage);
  }
}

// Returns null and records nothing when the template cannot be instantiated, so the row lists
// never hold a null pointer. The row takes the id as its object name.
engine::GameObject* LeaderboardManger::AddRow(engine::GameObject* parent,
                                              std::vector<engine::GameObject*>& rows,
                                              const std::string& id, const std::string& name,
                                              std::int64_t silver, bool online, int rank) {
  engine::GameObject* row = engine::Instantiate(engine(), rowTemplate, parent);
  if (!row) return nullptr;
  row->name = id;
  rows.push_back(row);
  if (auto* t = Part<engine::Text>(row, "Name")) t->SetText(name);
  if (auto* t = Part<engine::Text>(row, "Silver"))
    t->SetText(" \U0001F535 " + ExtentionMethods::ToShortAmount(silver));
  if (auto* status = Part<engine::Image>(row, "Status"))
    status->sprite = online ? onlineImage : offlineImage;
  if (auto* medal = Part<engine::Image>(row, "Medal")) {
    const engine::SpriteRef medals[] = {goldImage, silverImage, brownImage};
    // The range test also guards the array index: rank 2 reads medals[1], silver, while rank 0 or
    // 4 would fall outside the three entries and hides the medal instead.
    const bool shown = rank >= 1 && rank <= 3;
    medal->gameObject()->SetActive(shown);
    if (shown) medal->sprite = medals[rank - 1];
  }
  return row;
}

// The chosen tab's button takes DeActiveBtnImg and the other one ActiveBtnImg; OnFriendBtnClick
// mirrors this.
void LeaderboardManger::OnWorldBtnClick() {
  WorldLeaderboard->SetActive(true);
  FriendLeaderboad->SetActive(false);
  btnLeaderBoard->GetComponent<engine::Image>()->sprite = DeActiveBtnImg;
  btnFriendBoard->GetComponent<engine::Image>()->sprite = ActiveBtnImg;
}

void LeaderboardManger::OnFriendBtnClick() {
  WorldLeaderboard->SetActive(false);
  FriendLeaderboad->SetActive(true);
  btnLeaderBoard->GetComponent<engine::Image>()->sprite = ActiveBtnImg;
  btnFriendBoard->GetComponent<engine::Image>()->sprite = DeActiveBtnImg;
}

void LeaderboardManger::InviteFb() {
  if (!GameManager::isFBLogin) return;
  EnsureSocialLogin(engine());
  if (FBManger::intance) FBManger::intance->ShareOnFB("");
}

// The pointers dangle once the objects are destroyed, so both vectors are cleared in the same
// call.
void LeaderboardManger::RemoveAllObject() {
  for (engine::GameObject* row : worldRows) engine().DestroyImmediate(row);
  for (engine::GameObject* row : friendRows) engine().DestroyImmediate(row);
  worldRows.clear();
  friendRows.clear();
}

void LeaderboardManger::OnDestroy() {
  if (intance == this) intance = nullptr;
  HomeScene::featureEntries[HomeScene::Leaderboard] = nullptr;
}

}  // namespace kalvora
