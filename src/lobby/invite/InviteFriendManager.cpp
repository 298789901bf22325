/*
 * Keeps the list of incoming invitations and carries out the player's answers. Invitations arrive
 * through CoreSignals::invitationReceived and become rows in AddInvitation; a row's buttons call
 * back into OnYes or OnNo through the static intance. Both answers first Drop the row and lay the
 * rest out again, then deal with the popup and the lobby. Accepting leaves the room id in
 * GameManager's goToInvitation flags and then heads for the lobby, from a table or by loading the
 * scene. Hidden link rows remain in invitationList, so the pending count looks at what is active
 * and not at the list's size.
 */
#include "lobby/invite/InviteFriendManager.h"

#include <algorithm>
#include <utility>

#include "core/CoreSignals.h"
#include "core/ExtentionMethods.h"
#include "core/GameManager.h"
#include "core/GeneralFunction.h"
#include "core/WebSeviceData.h"
#include "lobby/HomeScene.h"
#include "lobby/invite/Rows.h"
#include "platform/engine/Engine.h"
#include "table/GameScene.h"
#include "ui/Popup.h"
#include "ui/Properties.h"
#include "ui/SoundSetting.h"

namespace kalvora {

KALVORA_REGISTER_COMPONENT(InvitationItem)
KALVORA_REGISTER_COMPONENT(InviteFriendManager)

namespace {

constexpr float kToastSeconds = 2.5f;
constexpr float kRowGap = 12;

void Toast(const std::string& text) {
  if (GeneralFunction::intance) GeneralFunction::intance->showToast(text, kToastSeconds);
}

}  // namespace

// ------------------------------------------------------------------- row ---

void InvitationItem::BindReferences(engine::ReferenceBinder& b) {
  b.Bind("playerImage", playerImage);
  b.Bind("playerDetail", playerDetail);
  b.Bind("yesBtn", yesBtn);
  b.Bind("noBtn", noBtn);
}

void InvitationItem::Awake() {
  // The handlers hold a reference and not a bare pointer, and test it on each click, because the
  // row can be destroyed before the handler runs.
  auto me = refAs<InvitationItem>();
  if (yesBtn)
    yesBtn->onClick.Add([me] {
      if (me && InviteFriendManager::intance) InviteFriendManager::intance->OnYes(me.get());
    });
  if (noBtn)
    noBtn->onClick.Add([me] {
      if (me && InviteFriendManager::intance) InviteFriendManager::intance->OnNo(me.get());
    });
}

void InvitationItem::UpdateUI() {
  if (!playerDetail) return;
  // A non-zero currency type shows the red circle, zero the blue one.
  const char* glyph = currencyType != 0 ? " \U0001F534" : " \U0001F535";
  playerDetail->SetText(playerName + " has invited to play \n" +
                        std::string(GameManager::GetTableTypeName(roomType)) +
                        " Boot Amount : " + glyph + ExtentionMethods::ToShortAmount(bootAmount) +
                        "\n" + ExtentionMethods::TimeAgo(recivedTime));
}

// ------------------------------------------------------------------ list ---

InviteFriendManager* InviteFriendManager::Create(engine::Engine& engine) {
  // Calling again returns the existing list, so callers need not check first.
  if (intance) return intance;
  auto prefab = engine::LoadPrefab(kPrefab);
  std::string error;
  engine::GameObject* go = prefab ? engine::Instantiate(engine, prefab, nullptr, &error) : nullptr;
  if (!go) {
    // A prefab that did not load leaves error empty, which is logged as "no template"; a failed
    // Instantiate can give its own reason. Callers get null either way.
    ExtentionMethods::Log("Invitation list unavailable : " +
                          (error.empty() ? std::string("no template") : error));
    return nullptr;
  }
  engine.DontDestroyOnLoad(go);
  return go->GetComponent<InviteFriendManager>();
}

void InviteFriendManager::BindReferences(engine::ReferenceBinder& b) {
  b.Bind("_popup", _popup);
  b.Bind("_content", _content);
  b.Bind("rowTemplate", rowTemplate);
  b.BindOptional("closeBtn", closeBtn);
}

void InviteFriendManager::Awake() {
  // The first instance keeps the role; a later one does not replace it.
  if (!intance) intance = this;
  if (closeBtn)
    closeBtn->onClick.Add([this] {
      if (SoundSetting::intance) SoundSetting::intance->PlayBtnClick();
      invite::CloseNow(_popup);
    });
  CoreSignals::invitationReceived.Connect(
      *this, [this](const protocol::Invitation& i, bool fromLink) {
        AddInvitation(i.RoomId, i.RoomType, i.RoomBootAmount, i.CurrencyType, i.UserId,
                      i.PlayerName, i.PlayerGender, i.PlayerAvatarIndex, i.ProfileType,
                      i.ProfileImage, i.FacebookId, fromLink);
      });
}

void InviteFriendManager::OnDestroy() {
  if (intance == this) intance = nullptr;
}

void InviteFriendManager::AddInvitation(const std::string& roomId, std::int64_t rType,
                                        std::int64_t bootAmount, std::int64_t cType,
                                        const std::string& playerId, const std::string& playerName,
                                        std::int64_t playerGender, std::int64_t playerAvatarIndex,
                                        std::int64_t profileType, const std::string& profileImage,
                                        const std::string& facebookId, bool openFromLink) {
  bool replaced = false;
  for (auto& row : invitationList) {
    // A duplicate needs both the same friend and the same room. A friend inviting twice to room A
    // ends with one row, while an invitation to room B adds a second and opens the list.
    if (!row || row->userId != playerId || row->roomId != roomId) continue;
    replaced = true;
    engine::GameObject* go = row->gameObject();
    go->SetActive(false);
    engine().Destroy(go);
    // The reference is only emptied here and swept out after the loop, since erasing inside it
    // would invalidate the iteration.
    row = {};
  }
  std::erase_if(invitationList, [](const auto& r) { return !r; });
  // The list opens before the new row exists. That row gets its own UpdateUI and another Relayout
  // below.
  if (!replaced) ShowPopup();

  engine::GameObject* go = engine::Instantiate(engine(), rowTemplate, _content);
  auto* row = go ? go->GetComponent<InvitationItem>() : nullptr;
  if (!row) return;
  // The newest row is the first child of _content, while invitationList has it at the end, so the
  // two orders differ.
  go->SetSiblingIndex(0);
  row->userId = playerId;
  row->playerName = playerName;
  row->roomId = roomId;
  row->roomType = rType;
  row->bootAmount = bootAmount;
  row->currencyType = cType;
  // The time is this device's clock on arrival; the invitation brings none to this method.
  row->recivedTime = std::chrono::system_clock::now();
  row->fromLink = openFromLink;
  row->UpdateUI();
  if (WebSeviceData::intance && row->playerImage)
    WebSeviceData::intance->setProfileImage(
        row->playerImage, static_cast<int>(profileType), static_cast<int>(playerGender),
        static_cast<int>(playerAvatarIndex), facebookId, profileImage);
  invitationList.push_back(row->refAs<InvitationItem>());
  Relayout();
  RefreshLobby();
}

void InviteFriendManager::ShowPopup() {
  for (auto& row : invitationList)
    if (row) row->UpdateUI();
  Relayout();
  if (_popup && !_popup->isOpen) _popup->Open(true);
}

int InviteFriendManager::inviteCountNum() {
  // Destroyed rows go first, so the count below can use each reference unchecked. Of three
  // entries, one destroyed and one a hidden link row, the result is 1.
  std::erase_if(invitationList, [](const auto& r) { return !r || r->gameObject()->destroyed(); });
  return static_cast<int>(
      std::count_if(invitationList.begin(), invitationList.end(),
                    [](const auto& r) { return r->gameObject()->activeSelf(); }));
}

// For a row that did not come from a link the object is destroyed here, so callers must copy what
// they need beforehand and not touch the row afterwards.
void InviteFriendManager::Drop(InvitationItem* row) {
  engine::GameObject* go = row->gameObject();
  go->SetActive(false);
  if (row->fromLink) return;  // link rows stay in the list, hidden
  // Taken out of the list before Destroy, so that the list does not keep a row that is going away.
  std::erase_if(invitationList, [row](const auto& r) { return r.get() == row; });
  engine().Destroy(go);
}

void InviteFriendManager::Relayout() {
  invite::StackRows(_content, kRowGap);
}

void InviteFriendManager::RefreshLobby() {
  if (HomeScene::intance) HomeScene::intance->UpdateGUI();
}

void InviteFriendManager::OnYes(InvitationItem* row) {
  if (!row) return;
  // Copied before Drop, which may destroy the row.
  const std::string roomId = row->roomId;
  const std::int64_t boot = row->bootAmount;
  Drop(row);
  Relayout();
  // The list opens by itself when an invitation comes: an answer given while
  // it still grows closes it all the same.
  invite::CloseNow(_popup);
  GameManager::LogEvent("ACCEPT_FRIEND_INVITE");
  // The balance must cover 128 boots: at a boot of 50, 6400 is enough and 6399 is not. The row is
  // already gone by now, so a refused answer uses up the invitation as well.
  if (GameManager::CurrentCurrency() < 128 * boot) {
    Toast("You don't have sufficient chips. Please buy chips.");
    RefreshLobby();
    return;
  }
  // Set before any scene change, and kept when the table cannot be left yet.
  GameManager::goToInvitation = true;
  GameManager::goToInvitationRoomId = roomId;
  if (GameScene::intance) {
    if (GameScene::intance->canLeaveGame())
      GameScene::intance->OnBackToLobby();
    else
      Toast("Please wait for your turn end!");
    // At a table the lobby is not loaded from here, whether the player leaves now or has to wait.
    return;
  }
  auto* gf = GeneralFunction::intance;
  if (!gf) return;
  if (gf->loadingView1) gf->loadingView1->SetActive(true);
  gf->LoadSceneWithLoadingScreen("HomeScene", 0);
}

void InviteFriendManager::OnNo(InvitationItem* row) {
  if (!row) return;
  Drop(row);
  Relayout();
  // Counted after Drop, so the answered row is no longer included. Unlike accepting, rejecting
  // leaves the list open while other rows are pending.
  if (inviteCountNum() == 0) invite::CloseNow(_popup);
  RefreshLobby();
  GameManager::LogEvent("REJECT_FRIEND_INVITE");
}

}  // namespace kalvora
