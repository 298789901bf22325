/*
 * Fills and opens the profile of one seat and sends what is typed there. Awake wires the buttons,
 * and BindSeatPictures makes each seat's picture a button that asks the table to show the profile.
 * Show copies the seat's data and keeps the player's ids; OpenMessagePage then sets the send
 * label, and Send reads that label to choose between a private message and a report. The ids kept
 * by Show are the only link to the player, so Show must come before Send.
 */
#include "table/ProfilePopup.h"

#include <cstdlib>

#include "core/ExtentionMethods.h"
#include "core/GameManager.h"
#include "core/GeneralFunction.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/ui/SceneFile.h"
#include "table/ChatManager.h"
#include "table/GameScene.h"
#include "table/PlayerController.h"
#include "ui/Popup.h"
#include "ui/SoundSetting.h"

namespace kalvora {

KALVORA_REGISTER_COMPONENT(ProfilePopup)

namespace {

// True for an empty text as well as for one of spaces, tabs and line breaks only.
bool Blank(const std::string& text) {
  return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

std::string Amount(std::int64_t amount) {
  return GameManager::CurrentCoinSprite() + " " + ExtentionMethods::FormatAmount(amount);
}

}  // namespace

void ProfilePopup::BindReferences(engine::ReferenceBinder& b) {
  b.Bind("profilePopup", profilePopup);
  b.Bind("PP_playerDetail", PP_playerDetail);
  b.Bind("PP_privateMessage", PP_privateMessage);
  b.Bind("PP_playerImage", PP_playerImage);
  b.Bind("PP_playerName", PP_playerName);
  b.Bind("PP_playerChips", PP_playerChips);
  b.Bind("PP_playerHandWin", PP_playerHandWin);
  b.Bind("PP_playerWinAmount", PP_playerWinAmount);
  b.Bind("PP_MessageBtn", PP_MessageBtn);
  b.Bind("PP_ReportBtn", PP_ReportBtn);
  b.Bind("PP_privateMessageInput", PP_privateMessageInput);
  b.Bind("PP_sendMessageBtn", PP_sendMessageBtn);
  b.Bind("PP_sendLabel", PP_sendLabel);
  b.Bind("closeBtn", closeBtn);
  // The only reference that may stay null, which is why Awake tests it before use.
  b.BindOptional("inviteBtn", inviteBtn);
}

void ProfilePopup::Awake() {
  intance = this;
  PP_MessageBtn->onClick.Add([this] { OpenMessagePage(kSendLabel); });
  PP_ReportBtn->onClick.Add([this] { OpenMessagePage(kReportLabel); });
  PP_sendMessageBtn->onClick.Add([this] { Send(); });
  closeBtn->onClick.Add([this] { profilePopup->Close(); });
  if (inviteBtn)
    inviteBtn->onClick.Add([] {
      if (SoundSetting::intance) SoundSetting::intance->PlayBtnClick();
      if (GameScene::intance) GameScene::intance->InviteAIPlayer();
    });
}

void ProfilePopup::Start() {
  BindSeatPictures();
}

void ProfilePopup::OnDestroy() {
  // Another popup may have registered itself since; its pointer must not be cleared.
  if (intance == this) intance = nullptr;
}

void ProfilePopup::BindSeatPictures() {
  GameScene* table = GameScene::intance;
  if (!table) return;
  for (PlayerController* seat : table->players) {
    if (!seat || !seat->profileImage) continue;
    engine::GameObject* picture = seat->profileImage->gameObject();
    auto* button = picture->GetComponent<engine::Button>();
    if (!button) button = picture->AddComponent<engine::Button>();
    // The binding can run more than once. Without this, each run would add another handler and one
    // tap would open the profile several times.
    button->onClick.RemoveAll();
    seat->profileImage->raycastTarget = true;
    // The handler holds a reference to the seat that is tested on each tap, not a bare pointer.
    button->onClick.Add([s = seat->refAs<PlayerController>()] {
      if (s && GameScene::intance) GameScene::intance->ShowPorfilePopup(s.get());
    });
  }
}

void ProfilePopup::ShowPage(bool detail) {
  PP_playerDetail->SetActive(detail);
  PP_privateMessage->SetActive(!detail);
}

void ProfilePopup::Show(PlayerController& seat) {
  const bool family = GameManager::isFamilyRoom();
  PP_playerName->SetText(seat.playerName);
  PP_playerChips->SetText(Amount(seat.playerChips));
  PP_playerHandWin->SetText("Hands Won : " + std::to_string(seat.playerWinHand) + "/" +
                            std::to_string(seat.playerTotalHand));
  // The sign moves into the label: -500 gives "Loss : " with the amount for 500, while 0 counts as
  // "Won : ".
  const std::int64_t result = seat.playerWinAmount();
  PP_playerWinAmount->SetText(
      family ? std::string() : (result < 0 ? "Loss : " : "Won : ") + Amount(std::llabs(result)));
  ShowPage(true);
  // The seat already shows the picture: the local player's own for the
  // local seat, the player's for another.
  if (seat.profileImage) {
    PP_playerImage->texture = seat.profileImage->texture;
    // The picture's visible section must go with the texture, or the popup could show a different
    // cut of it.
    PP_playerImage->uvRect = seat.profileImage->uvRect;
  }
  const bool own = seat.isMyPlayer;
  PP_MessageBtn->gameObject()->SetActive(!own && !family);
  PP_ReportBtn->gameObject()->SetActive(!own);
  // Empty ids mark the local player's own profile, and Send takes an empty userId_ as nobody to
  // send to.
  userId_ = own ? std::string() : seat.playerId;
  socketId_ = own ? std::string() : seat.playerSocketId;
  profilePopup->Open();
}

void ProfilePopup::OpenMessagePage(const std::string& label) {
  PP_sendLabel->SetText(label);
  PP_privateMessageInput->SetText("");
  ShowPage(false);
}

void ProfilePopup::Send() {
  const std::string text = PP_privateMessageInput->text();
  // Returns before the page changes, so the player can go on typing.
  if (Blank(text)) {
    if (GeneralFunction::intance)
      GeneralFunction::intance->showToast("Please Enter Some Text", kToastSeconds);
    return;
  }
  ShowPage(true);
  if (SoundSetting::intance) SoundSetting::intance->PlayBtnClick();
  if (userId_.empty()) {
    // Nobody to send to (the local player's own profile has no send).
    profilePopup->Close();
    return;
  }
  // The label shown on the button is also the switch: any text other than kSendLabel, a translated
  // one included, sends a report.
  if (PP_sendLabel->text() == kSendLabel) {
    if (ChatManager::intance) ChatManager::intance->SendMessagePrivate(userId_, socketId_, text);
  } else if (GameScene::intance) {
    GameScene::intance->ReportUser(userId_, text);
  }
  PP_privateMessageInput->SetText("");
  profilePopup->Close();
}

}  // namespace kalvora
