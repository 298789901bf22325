// The table's chat: the popup with the message log and the text input, the
// fixed and the player's own quick messages (the own ones kept on the device
// in the plain preference "DataPDMListJSON"), and voice quick messages, a
// fixed phrase every receiver hears spoken. Messages to the table go out as
// "SEND_CHAT_MESSAGE", to one player as "SEND_PRIVATE_CHAT_MESSAGE"; what
// others send reaches the sender's seat bubble and the log through
// OnChatMessage, which the table's chat handler calls.
//
// Scene references: "chatPopup" (Popup), "readIcon" (animator with the bool
// "UnRead"), "msgInput", "chatScrollRect", "contentChat", the templates
// "myChatEntry", "otherChatEntry" (a text label with a ResponsiveBG),
// "defultPDMTemplate", "userPDMTemplate" (a button with a text; the own one
// has a child button "Delete"), "voicePDMTemplate", "contentPDM",
// "voicePDMContent", "addPDMBtn", "pdmInput", "sendBtn", "chatBtn",
// "closeBtn".
// Properties: "defultPDMList" (texts), "voicePDMList" ([{"id", "message",
// "femaleAudioPath", "maleAudioPath"}]), "recivedChatClip" (sound path).
#pragma once

#include <span>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/ui/Assets.h"
#include "platform/engine/ui/Controls.h"
#include "platform/engine/ui/Media.h"
#include "platform/engine/ui/SceneFile.h"
#include "protocol/messages/Table.h"

namespace kalvora {

class Popup;
class PlayerController;

struct VoicePDMItem {
  std::string id;       // sent on the wire
  std::string message;  // shown
  std::string femaleAudioPath;
  std::string maleAudioPath;
};

// The player's own quick messages as stored: {"pdmList": [texts]}.
struct DataPDMList {
  std::vector<std::string> pdmList;

  static DataPDMList FromJson(const std::string& text);
  std::string ToJson() const;
};

class ChatManager : public engine::Component {
 public:
  static inline ChatManager* intance = nullptr;
  static constexpr const char* kStoreKey = "DataPDMListJSON";
  // Log entries are wrapped at this many characters.
  static constexpr int kWrap = 50;
  // ... or fewer, down to this, when fifty do not fit the entry's width.
  static constexpr int kMinWrap = 20;

  Popup* chatPopup = nullptr;
  engine::Animator* readIcon = nullptr;
  engine::InputField* msgInput = nullptr;
  engine::ScrollRect* chatScrollRect = nullptr;
  engine::GameObject* contentChat = nullptr;
  engine::PrefabRef myChatEntry, otherChatEntry;
  engine::PrefabRef defultPDMTemplate, userPDMTemplate;
  engine::GameObject* contentPDM = nullptr;
  engine::Button* addPDMBtn = nullptr;
  engine::InputField* pdmInput = nullptr;
  std::vector<std::string> defultPDMList;
  engine::GameObject* voicePDMContent = nullptr;
  engine::PrefabRef voicePDMTemplate;
  std::vector<VoicePDMItem> voicePDMList;
  DataPDMList userPdms;
  engine::Button* sendBtn = nullptr;
  engine::Button* chatBtn = nullptr;
  engine::Button* closeBtn = nullptr;
  engine::AudioClipRef recivedChatClip;

  void OpenChat();
  void SendMessage();
  void SendMessagePrivate(const std::string& userId, const std::string& socketId,
                          const std::string& message);
  void OnRecivedMessaga(const std::string& message);
  void onPDMClick(const std::string& message);
  void onVoicePDMClick(const VoicePDMItem& item);
  // Adds the text of pdmInput as an own quick message.
  void AddPDMFromInput();
  // A message pushed by the server, for the seats of the table: a sender who
  // is not seated is ignored.
  void OnChatMessage(const protocol::ChatMessage& message,
                     std::span<PlayerController* const> seats);
  const VoicePDMItem* FindVoicePDM(const std::string& id) const;

  // The log entries, oldest first (also for tests).
  std::vector<std::string> LogTexts() const;
  bool unread() const { return unread_; }

  void BindReferences(engine::ReferenceBinder& b) override;
  void Configure(const nlohmann::json& p) override;
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  void AddDefultPDM(const std::string& text);
  void AddUserPDM(const std::string& text);
  void AddVoicePDM(const VoicePDMItem& item);
  void SaveUserPdms() const;
  void AddEntry(const engine::PrefabRef& entry, const std::string& text);
  void SendToTable(std::string_view type, const std::string& message);
  void SetUnread(bool on);
  engine::Coroutine UpdateLog(engine::Ref<engine::GameObject> entry);

  bool unread_ = false;
};

}  // namespace kalvora
