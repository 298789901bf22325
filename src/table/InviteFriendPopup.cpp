/*
 * Lists the player's friends in a popup, invites the ticked ones to the current table and hands
 * out the table's link through the share buttons. Start asks for the link early, and its answer
 * fills deepLink, from which ShareText builds the messages. ShowInvitePopup clears the old rows
 * and requests the friends; the rows appear when the reply reaches OnFriends. OnInviteFrinds then
 * reads the toggles of the rows kept in items and sends a single request for all chosen friends.
 */
#include "table/InviteFriendPopup.h"

#include <algorithm>
#include <utility>

#include "account/SocialLogin.h"
#include "core/ExtentionMethods.h"
#include "core/GameManager.h"
#include "core/GeneralFunction.h"
#include "core/WebSeviceData.h"
#include "lobby/invite/InviteLinks.h"
#include "lobby/invite/Rows.h"
#include "lobby/invite/ShareDialoagManager.h"
#include "protocol/EventName.h"
#include "protocol/Requests.h"
#include "ui/Popup.h"
#include "ui/Properties.h"
#include "ui/SoundSetting.h"
#include "ui/Widgets.h"

namespace kalvora {

KALVORA_REGISTER_COMPONENT(InviteFriendItem)
KALVORA_REGISTER_COMPONENT(InviteFriendPopup)

namespace {

constexpr float kRowGap = 10;

void Toast(const std::string& text) {
  // Dropped silently when there is no GeneralFunction instance.
  if (GeneralFunction::intance) GeneralFunction::intance->showToast(text, 2.5f);
}

void Click() {
  if (SoundSetting::intance) SoundSetting::intance->PlayBtnClick();
}

}  // namespace

// ------------------------------------------------------------------- row ---

void InviteFriendItem::BindReferences(engine::ReferenceBinder& b) {
  b.Bind("playerName", playerName);
  b.Bind("playerChips", playerChips);
  b.Bind("playerImage", playerImage);
  b.Bind("flagImage", flagImage);
  b.Bind("isInvite", isInvite);
}

void InviteFriendItem::Configure(const nlohmann::json& p) {
  ui::ReadSprite(p, "OnlineImg", OnlineImg);
  ui::ReadSprite(p, "OfflineImg", OfflineImg);
}

void InviteFriendItem::Awake() {
  // The toggle's mark follows it.
  if (!isInvite) return;
  isInvite->onValueChanged.Add([this](bool on) {
    // The mark is looked up on each change and may be missing, in which case only the toggle's own
    // state changes.
    if (auto* check = invite::FindChild(isInvite->gameObject(), "Check")) check->SetActive(on);
  });
}

void InviteFriendItem::Setup(const protocol::OnlineFriend& f) {
  // OnInviteFrinds collects this id from the ticked rows, so it has to be set before the row can
  // be used for an invitation.
  userId = f.UserId;
  socketId = f.SocketId;
  gameObject()->name = f.UserId;
  if (playerName) playerName->SetText(f.Name);
  if (playerChips) playerChips->SetText(" \U0001F535 " + ExtentionMethods::FormatAmount(f.Silver));
  // Any status other than 0 shows the online picture.
  if (flagImage) flagImage->sprite = f.Status != 0 ? OnlineImg : OfflineImg;
  if (WebSeviceData::intance && playerImage)
    WebSeviceData::intance->setProfileImage(
        playerImage, static_cast<int>(f.ProfileType), static_cast<int>(f.Gender),
        static_cast<int>(f.AvatarIndex), f.FacebookId, f.ProfileImage);
}

// ----------------------------------------------------------------- popup ---

void InviteFriendPopup::BindReferences(engine::ReferenceBinder& b) {
  b.Bind("popup", popup);
  b.Bind("content", content);
  b.Bind("loadingView", loadingView);
  b.Bind("inviteBtn", inviteBtn);
  b.Bind("tableCodeText", tableCodeText);
  b.Bind("rowTemplate", rowTemplate);
  // A scene may do without the open and close buttons; the other references are bound as required.
  b.BindOptional("openBtn", buttons.open);
  b.Bind("inviteFriendsBtn", buttons.invite);
  b.Bind("shareBtn", buttons.share);
  b.Bind("whatsAppBtn", buttons.whatsApp);
  b.Bind("facebookBtn", buttons.facebook);
  b.Bind("mailBtn", buttons.mail);
  b.BindOptional("closeBtn", buttons.close);
}

void InviteFriendPopup::Awake() {
  intance = this;
  OnClick(buttons.open, [this] { ShowInvitePopup(); });
  OnClick(buttons.invite, [this] { OnInviteFrinds(); });
  OnClick(buttons.share, [this] { onShareTableCode(); });
  OnClick(buttons.whatsApp, [this] { onShareOnWhatsAppTableCode(); });
  OnClick(buttons.facebook, [this] { onShareOnFBTableCode(); });
  OnClick(buttons.mail, [this] { onShareByMail(); });
  OnClick(buttons.close, [this] {
    Click();
    invite::CloseNow(popup);
  });
}

void InviteFriendPopup::Start() {
  // Describes the table as it is at Start; the link is requested once and not renewed when the
  // popup opens.
  const auto payload = invite::TablePayload(GameManager::RoomId, GameManager::RoomType,
                                            GameManager::RoomBootAmount, GameManager::CurrencyType);
  invite::RequestShortLink(*this, payload, [this](bool isShort, std::string link) {
    // Runs when the answer arrives, so a message shared earlier does not yet contain this link.
    // The line breaks are stored with it, two before a short link and three before a long one, to
    // set it apart from the text.
    deepLink = (isShort ? "\n\n" : "\n\n\n") + link;
    ExtentionMethods::Log("Table Link : " + link);
  });
}

void InviteFriendPopup::OnDestroy() {
  // Leaves the pointer alone if another popup has taken it over.
  if (intance == this) intance = nullptr;
}

void InviteFriendPopup::ClearRows() {
  for (auto& row : items)
    if (row) {
      // Hidden as well as destroyed, because a destroyed object can still be listed among its
      // parent's children for a while, as the test below shows.
      row->gameObject()->SetActive(false);
      engine().Destroy(row->gameObject());
    }
  items.clear();
  // Removes what items does not know of, such as rows placed in the scene itself; those destroyed
  // just above are skipped.
  if (content)
    for (const auto& child : content->children())
      if (!child->destroyed()) engine().Destroy(child.get());
}

void InviteFriendPopup::ShowInvitePopup() {
  Click();
  // Guests are turned away before the popup opens or anything is requested.
  if (GameManager::isGuestLogin()) {
    Toast("This feature cannot access in Guest Account.");
    return;
  }
  GameManager::LogEvent("OPEN_INVITE_POPUP");
  if (popup) popup->Open(true);
  // Cleared before the request, so the rows of an earlier opening neither show during the wait nor
  // mix with the new ones.
  ClearRows();
  // Friends are requested only with a Facebook login and at least one friend id; the loading view
  // is shown just for that request.
  if (GameManager::isFBLogin && FBManger::intance) {
    const std::string ids = FBManger::intance->getFriendIds();
    if (!ids.empty() && GeneralFunction::intance) {
      if (loadingView) loadingView->SetActive(true);
      GeneralFunction::intance->Channel().Ask(
          protocol::EventName::GETONLINEFRIENDS, protocol::request::GetOnlineFriends(ids), *this,
          protocol::ReadOnlineFriendsAnswer,
          [this](const Reply<protocol::OnlineFriendsAnswer>& reply) {
            // OnFriends hides the loading view itself, so only a failed reply has to do it here.
            if (reply.ok()) {
              OnFriends(*reply.value);
            } else if (loadingView) {
              loadingView->SetActive(false);
            }
          });
    }
  } else if (loadingView) {
    // No request goes out in this case, so no reply would come to hide the view.
    loadingView->SetActive(false);
  }
  // ClearRows has just emptied items, so the invite button stays hidden until OnFriends has added
  // rows.
  if (inviteBtn) inviteBtn->SetActive(!items.empty());
  if (tableCodeText) tableCodeText->SetText("Table Code : " + GameManager::RoomId);
}

void InviteFriendPopup::OnFriends(const protocol::OnlineFriendsAnswer& answer) {
  if (loadingView) loadingView->SetActive(false);
  // Copied because the answer is const and the sort works in place.
  std::vector<protocol::OnlineFriend> friends = answer.friends;
  // Higher status comes first and equal ones keep the server's order: A, B, C, D with 0, 1, 0, 1
  // become B, D, A, C.
  std::stable_sort(friends.begin(), friends.end(),
                   [](const auto& a, const auto& b) { return a.Status > b.Status; });
  for (const auto& f : friends) {
    engine::GameObject* go = engine::Instantiate(engine(), rowTemplate, content);
    auto* row = go ? go->GetComponent<InviteFriendItem>() : nullptr;
    // A template that yields no InviteFriendItem adds no row, so items holds only rows that were
    // set up.
    if (!row) continue;
    row->Setup(f);
    items.push_back(row->refAs<InviteFriendItem>());
  }
  // Positions are set once, after all rows are in place.
  invite::StackRows(content, kRowGap);
  if (inviteBtn) inviteBtn->SetActive(!items.empty());
}

void InviteFriendPopup::OnInviteFrinds() {
  Click();
  // The popup closes on every press, even when nobody is ticked and nothing is sent.
  invite::CloseNow(popup);
  if (items.empty()) return;
  std::vector<std::string> chosen;
  // Rows are held as Refs, so one destroyed in the meantime is passed over, as is a row without a
  // toggle.
  for (const auto& row : items)
    if (row && row->isInvite && row->isInvite->isOn()) chosen.push_back(row->userId);
  if (chosen.empty() || !GeneralFunction::intance) return;
  // The invitation carries the local player's own card, filled from GameManager at the moment of
  // sending.
  protocol::request::PlayerCard me;
  me.UserId = GameManager::UserId.get();
  me.PlayerName = GameManager::PlayerName.get();
  me.PlayerGender = GameManager::PlayerGender;
  me.PlayerAvatarIndex = GameManager::AvatarIndex;
  me.ProfileType = GameManager::ProfileType;
  me.ProfileImage = GameManager::ProfileImageURL;
  me.FacebookId = GameManager::SocialId.get();
  // One message serves all the chosen friends, their ids joined into a single field. It is sent
  // without a reply handler, so the player gets no word here of how it went.
  GeneralFunction::intance->Channel().Send(
      protocol::EventName::INVITEFRIEND,
      protocol::request::InviteFriendOnTable(me, GameManager::RoomId, GameManager::RoomType,
                                             GameManager::CurrencyType, GameManager::RoomBootAmount,
                                             protocol::request::JoinIds(chosen)));
}

std::string InviteFriendPopup::ShareText() const {
  // deepLink brings its own leading line breaks, so none are added here.
  return "Hey! Let's Play Kalvora By Brannoc,\nJoin with following Link : " + deepLink;
}

void InviteFriendPopup::onShareTableCode() {
  GameManager::LogEvent("SHARE_TABLE_CODE");
  DesktopShare::ToClipboard(ShareText());
}

void InviteFriendPopup::onShareOnWhatsAppTableCode() {
  GameManager::LogEvent("SHARE_TABLE_CODE_WHATSAPP");
  DesktopShare::OnWhatsApp(ShareText());
}

void InviteFriendPopup::onShareOnFBTableCode() {
  GameManager::LogEvent("SHARE_TABLE_CODE_FB");
  // Has to come before the test below, which shares nothing if there is still no FBManger
  // instance.
  EnsureSocialLogin(engine());
  if (FBManger::intance) FBManger::intance->ShareOnFB("");
}

void InviteFriendPopup::onShareByMail() {
  GameManager::LogEvent("SHARE_TABLE_CODE");
  DesktopShare::ByMail("Join my Kalvora table", ShareText());
}

}  // namespace kalvora
