// The invite-code popup of the lobby: the player's own code and what it
// earns, the ways to share it, and the entry of a friend's code.
//
// The desktop shares as a phone's share sheet would: "Share" puts the text
// on the clipboard (with a toast saying so), "E-mail" opens the mail program
// on a mailto: address, WhatsApp and Facebook open their web share pages in
// the browser. Every text goes out as data (percent-encoded in addresses).
//
// Main thread only.
#pragma once

#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/ui/Controls.h"
#include "platform/engine/ui/Graphics.h"

namespace kalvora {

class Popup;

// What the desktop's share sheet stands for, shared by every share button.
struct DesktopShare {
  // The clipboard and the toast; true when the text is on the clipboard.
  static bool ToClipboard(const std::string& text);
  // The mail program with the subject and the text.
  static bool ByMail(const std::string& subject, const std::string& text);
  // WhatsApp's web address with the text (percent-encoded).
  static bool OnWhatsApp(const std::string& text);
  static constexpr const char* kCopiedToast = "Copied to clipboard. Paste it to your friends!";
};

class ShareDialoagManager : public engine::Component {
 public:
  static inline ShareDialoagManager* intance = nullptr;

  Popup* SD_Popup = nullptr;
  engine::Text* SD_InviteCode = nullptr;
  engine::Text* SD_BodyWriteUp = nullptr;
  engine::Text* SD_FotterWriteUp = nullptr;
  engine::GameObject* SD_EnterCodeBtn = nullptr;
  Popup* ECD_Dialog = nullptr;
  engine::InputField* ECD_InviteCode = nullptr;
  engine::Text* ECD_FotterText = nullptr;

  struct Buttons {
    engine::Button *facebook = nullptr, *whatsApp = nullptr, *share = nullptr, *mail = nullptr,
                   *enterCode = nullptr, *submit = nullptr;
    std::vector<engine::Button*> closes;  // each closes the popup it sits on
  } buttons;

  void UpdateUI();
  void OnFacebookShare();
  void OnWhatsAppShare();
  void OnShare();
  void OnMailShare();
  void OnInviteCodeSubmit();
  // The lobby's entry: refreshes and opens the popup.
  void Open();
  void OpenEnterCode();

  // The texts the buttons share.
  static std::string FacebookDescription();
  static std::string WhatsAppText();
  static std::string ShareText();

  void BindReferences(engine::ReferenceBinder& b) override;
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  engine::Coroutine SubmitSequence(std::string code);
  void MarkHintSeen();
};

}  // namespace kalvora
