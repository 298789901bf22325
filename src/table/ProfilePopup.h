// A seated player's profile, opened by tapping the player's picture: name,
// chips, hands won and the result at this table, and for another player a
// private message or a report. The message page holds one input and one send
// button whose label says which of the two is sent ("Send" a message,
// anything else a report); a blank text sends nothing.
//
// On family tables the message control and the result line are hidden for
// everyone; on the local player's own profile the message and report
// controls are.
//
// The popup also wires the table's seat pictures to it, and the table's
// control that invites a computer-played opponent.
//
// References: "profilePopup" (Popup), "PP_playerDetail", "PP_privateMessage"
// (the two pages), "PP_playerImage", "PP_playerName", "PP_playerChips",
// "PP_playerHandWin", "PP_playerWinAmount", "PP_MessageBtn", "PP_ReportBtn",
// "PP_privateMessageInput", "PP_sendMessageBtn", "PP_sendLabel" (the send
// button's label), "closeBtn", "inviteBtn".
#pragma once

#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/ui/Controls.h"
#include "platform/engine/ui/Graphics.h"

namespace kalvora {

class Popup;
class PlayerController;

class ProfilePopup : public engine::Component {
 public:
  static inline ProfilePopup* intance = nullptr;
  static constexpr const char* kSendLabel = "Send";
  static constexpr const char* kReportLabel = "Report";
  static constexpr float kToastSeconds = 2.5f;

  Popup* profilePopup = nullptr;
  engine::GameObject* PP_playerDetail = nullptr;
  engine::GameObject* PP_privateMessage = nullptr;
  engine::RawImage* PP_playerImage = nullptr;
  engine::Text* PP_playerName = nullptr;
  engine::Text* PP_playerChips = nullptr;
  engine::Text* PP_playerHandWin = nullptr;
  engine::Text* PP_playerWinAmount = nullptr;
  engine::Button* PP_MessageBtn = nullptr;
  engine::Button* PP_ReportBtn = nullptr;
  engine::InputField* PP_privateMessageInput = nullptr;
  engine::Button* PP_sendMessageBtn = nullptr;
  engine::Text* PP_sendLabel = nullptr;
  engine::Button* closeBtn = nullptr;
  engine::Button* inviteBtn = nullptr;

  void Show(PlayerController& seat);
  // The message page, for a private message (kSendLabel) or a report.
  void OpenMessagePage(const std::string& label);
  // The send button: the text goes to the player the popup was opened for.
  void Send();
  // The seat pictures open this popup (the table calls it once seated).
  void BindSeatPictures();

  // Whom the popup shows (also for tests).
  const std::string& userId() const { return userId_; }

  void BindReferences(engine::ReferenceBinder& b) override;
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  void ShowPage(bool detail);

  std::string userId_;
  std::string socketId_;
};

}  // namespace kalvora
