/*
 * Runs the table's chat: the quick-message buttons, sending, receiving and the scrolling log.
 * Configure fills the fixed lists, Awake hooks up the main buttons, and Start loads the player's
 * own phrases and builds the quick-message entries. Outgoing text is logged locally and then sent;
 * incoming text is matched to a seat, shown there and logged if it came from someone else. Both
 * ways end in AddEntry, which adds a hidden entry and leaves UpdateLog to measure, place and
 * reveal it.
 */
#include "table/ChatManager.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "core/Analytics.h"
#include "core/ExtentionMethods.h"
#include "core/GameManager.h"
#include "core/GeneralFunction.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Tween.h"
#include "platform/services/PreferenceStore.h"
#include "protocol/EventName.h"
#include "protocol/Requests.h"
#include "table/PlayerController.h"
#include "ui/Popup.h"
#include "ui/Properties.h"
#include "ui/SoundSetting.h"
#include "ui/Widgets.h"

namespace kalvora {

KALVORA_REGISTER_COMPONENT(ChatManager)

namespace {

constexpr float kEntryGap = 12;
constexpr float kPDMGap = 6;
constexpr int kReceivedChatVolume = 50;

// Empty text counts as blank too, since all_of is true for an empty range. The span from \t to \r
// takes in tab, the line breaks, vertical tab and form feed.
bool Blank(const std::string& text) {
  return std::all_of(text.begin(), text.end(),
                     [](unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); });
}

protocol::request::RoomFields Room() {
  return {GameManager::RoomId, GameManager::CurrencyType.get(), GameManager::RoomType,
          GameManager::RoomVariationType};
}

// Lays the children of a list out from the top down, each under the one
// before (the engine has no layout groups), and sizes the list to them.
void StackChildren(engine::GameObject* content, float gap) {
  if (!content) return;
  // y is the distance from the top edge to the next child. Heights of 40 and 60 with a gap of 12
  // put the children at 0 and -52 and make the list 112 high.
  float y = 0;
  for (const auto& child : content->children()) {
    // Destroyed children can still be in the list, and inactive ones must take no room: deleting a
    // phrase and hiding a new log entry both depend on this.
    if (child->destroyed() || !child->activeSelf()) continue;
    child->rect.anchorMin = child->rect.anchorMax = {0.5f, 1};
    child->rect.pivot = {0.5f, 1};
    // Only the vertical place is set; the horizontal offset stays as the entry has it.
    child->rect.anchoredPosition = {child->rect.anchoredPosition.x, -y};
    y += child->rect.sizeDelta.y + gap;
  }
  // Takes off the gap added after the last child; with no children the result would be negative,
  // so it stops at 0.
  content->rect.sizeDelta.y = std::max(0.f, y - gap);
}

engine::Text* LabelOf(engine::GameObject* go) {
  return go ? go->GetComponentInChildren<engine::Text>(true) : nullptr;
}

}  // namespace

// ------------------------------------------------------------ stored list ---

DataPDMList DataPDMList::FromJson(const std::string& text) {
  DataPDMList out;
  const auto json = nlohmann::json::parse(text, nullptr, false);
  // Parsing runs with exceptions off, so malformed text gives a discarded value, which is no
  // object and ends here as an empty list.
  if (!json.is_object()) return out;
  auto it = json.find("pdmList");
  if (it == json.end() || !it->is_array()) return out;
  for (const auto& s : *it)
    if (s.is_string()) out.pdmList.push_back(s.get<std::string>());
  return out;
}

std::string DataPDMList::ToJson() const {
  return nlohmann::json{{"pdmList", pdmList}}.dump();
}

// ------------------------------------------------------------------ scene ---

void ChatManager::BindReferences(engine::ReferenceBinder& b) {
  b.Bind("chatPopup", chatPopup);
  b.Bind("readIcon", readIcon);
  b.Bind("msgInput", msgInput);
  b.Bind("chatScrollRect", chatScrollRect);
  b.Bind("contentChat", contentChat);
  b.Bind("myChatEntry", myChatEntry);
  b.Bind("otherChatEntry", otherChatEntry);
  b.Bind("defultPDMTemplate", defultPDMTemplate);
  b.Bind("userPDMTemplate", userPDMTemplate);
  b.Bind("contentPDM", contentPDM);
  b.Bind("addPDMBtn", addPDMBtn);
  b.Bind("pdmInput", pdmInput);
  b.Bind("voicePDMContent", voicePDMContent);
  b.Bind("voicePDMTemplate", voicePDMTemplate);
  b.Bind("sendBtn", sendBtn);
  b.Bind("chatBtn", chatBtn);
  b.Bind("closeBtn", closeBtn);
}

void ChatManager::Configure(const nlohmann::json& p) {
  if (auto it = p.find("defultPDMList"); it != p.end() && it->is_array())
    for (const auto& s : *it)
      if (s.is_string()) defultPDMList.push_back(s.get<std::string>());
  // A missing key becomes an empty string. An item with a blank message still enters the list,
  // where FindVoicePDM can find it by id, but AddVoicePDM makes no button for it.
  if (auto it = p.find("voicePDMList"); it != p.end() && it->is_array())
    for (const auto& v : *it)
      if (v.is_object())
        voicePDMList.push_back({v.value("id", ""), v.value("message", ""),
                                v.value("femaleAudioPath", ""), v.value("maleAudioPath", "")});
  ui::ReadClip(p, "recivedChatClip", recivedChatClip);
}

void ChatManager::Awake() {
  intance = this;
  // The handlers hold a reference they can test instead of a bare this, because a click may come
  // after this component is gone.
  auto self = refAs<ChatManager>();
  chatBtn->onClick.Add([self] {
    if (self) self->OpenChat();
  });
  sendBtn->onClick.Add([self] {
    if (self) self->SendMessage();
  });
  closeBtn->onClick.Add([self] {
    if (self) self->chatPopup->Close();
  });
}

void ChatManager::Start() {
  // With nothing stored yet, the default is the JSON of an empty list, so the first run takes the
  // same path as later ones.
  userPdms =
      DataPDMList::FromJson(platform::Preferences().GetString(kStoreKey, DataPDMList{}.ToJson()));
  auto self = refAs<ChatManager>();
  addPDMBtn->onClick.Add([self] {
    if (self) self->AddPDMFromInput();
  });
  for (const auto& text : defultPDMList) AddDefultPDM(text);
  // Must follow the fixed phrases, because AddUserPDM inserts at index 1. Stored phrases A, B
  // therefore appear as B, A, the same newest-first order they had when they were added.
  for (const auto& text : userPdms.pdmList) AddUserPDM(text);
  for (const auto& item : voicePDMList) AddVoicePDM(item);
  // The Add methods only create entries, so the stacking is done once here, after all of them
  // exist.
  StackChildren(contentPDM, kPDMGap);
  StackChildren(voicePDMContent, kPDMGap);
  SetUnread(false);
}

void ChatManager::OnDestroy() {
  // Another instance may have taken over the pointer in its Awake; that one must stay.
  if (intance == this) intance = nullptr;
}

// ---------------------------------------------------------- quick messages ---

void ChatManager::AddDefultPDM(const std::string& text) {
  if (Blank(text)) return;
  engine::GameObject* go = engine::Instantiate(engine(), defultPDMTemplate, contentPDM);
  if (!go) return;
  if (auto* label = LabelOf(go)) label->SetText(text);
  auto self = refAs<ChatManager>();
  // The text is captured by value, since the button lives on after this call returns.
  go->GetComponent<engine::Button>()->onClick.Add([self, text] {
    if (self) self->onPDMClick(text);
  });
}

void ChatManager::AddUserPDM(const std::string& text) {
  if (Blank(text)) return;
  engine::GameObject* go = engine::Instantiate(engine(), userPDMTemplate, contentPDM);
  if (!go) return;
  // The player's own come first, after the first fixed one.
  go->SetSiblingIndex(1);
  if (auto* label = LabelOf(go)) label->SetText(text);
  auto self = refAs<ChatManager>();
  go->GetComponent<engine::Button>()->onClick.Add([self, text] {
    if (self) self->onPDMClick(text);
  });
  // The delete button is found by its child's name; without one the phrase simply cannot be
  // removed.
  engine::GameObject* del = nullptr;
  for (const auto& ch : go->children())
    if (ch->name == "Delete") del = ch.get();
  if (auto* delBtn = del ? del->GetComponent<engine::Button>() : nullptr)
    delBtn->onClick.Add([self, text, entry = go->ref()] {
      if (!self) return;
      auto& list = self->userPdms.pdmList;
      // Erases one stored copy only, so when the same phrase was added twice the other entry keeps
      // its own. The list is saved before the entry is taken off the screen.
      if (auto it = std::find(list.begin(), list.end(), text); it != list.end()) list.erase(it);
      self->SaveUserPdms();
      if (entry) {
        // Out of the list now, so the rest close up at once.
        entry->SetActive(false);
        self->engine().Destroy(entry.get());
      }
      StackChildren(self->contentPDM, kPDMGap);
    });
}

void ChatManager::AddVoicePDM(const VoicePDMItem& item) {
  if (Blank(item.message)) return;
  engine::GameObject* go = engine::Instantiate(engine(), voicePDMTemplate, voicePDMContent);
  if (!go) return;
  if (auto* label = LabelOf(go)) label->SetText(item.message);
  auto self = refAs<ChatManager>();
  go->GetComponent<engine::Button>()->onClick.Add([self, item] {
    if (self) self->onVoicePDMClick(item);
  });
}

void ChatManager::AddPDMFromInput() {
  const std::string text = pdmInput->text();
  if (Blank(text)) return;
  // AddUserPDM only makes the button. The stored list is extended here and not there, because
  // Start calls it for phrases that are already in the list.
  AddUserPDM(text);
  userPdms.pdmList.push_back(text);
  SaveUserPdms();
  pdmInput->SetText("");
  StackChildren(contentPDM, kPDMGap);
}

void ChatManager::SaveUserPdms() const {
  platform::Preferences().SetString(kStoreKey, userPdms.ToJson());
  platform::Preferences().Save();
}

void ChatManager::onPDMClick(const std::string& message) {
  // Adds to what is already typed and sends nothing, so several phrases can be combined. The
  // separating space also goes in front of the first one; blank checks do not trim it.
  msgInput->SetText(msgInput->text() + " " + message);
}

const VoicePDMItem* ChatManager::FindVoicePDM(const std::string& id) const {
  for (const auto& item : voicePDMList)
    if (item.id == id) return &item;
  // Null means an id this client's scene data does not have; OnChatMessage handles that case.
  return nullptr;
}

// ----------------------------------------------------------------- sending ---

void ChatManager::OpenChat() {
  chatPopup->Open();
  SetUnread(false);
}

void ChatManager::SendToTable(std::string_view type, const std::string& message) {
  // Without a GeneralFunction nothing is sent, though callers have already added the message to
  // the local log.
  if (!GeneralFunction::intance) return;
  GeneralFunction::intance->Channel().Send(
      protocol::EventName::SENDCHATMESSAGE,
      protocol::request::SendChatMessage(GameManager::UserId.get(), Room(), type, message));
}

void ChatManager::SendMessage() {
  const std::string text = msgInput->text();
  // The text was copied first, because the input is cleared here. Pressing send on a blank input
  // therefore still closes the popup and empties the field.
  chatPopup->Close();
  msgInput->SetText("");
  if (Blank(text)) return;
  AddEntry(myChatEntry, text);
  SendToTable(protocol::request::kMessageTypeText, text);
  GameManager::LogEvent("SEND_CHAT_MESSAGE");
}

void ChatManager::SendMessagePrivate(const std::string& userId, const std::string& socketId,
                                     const std::string& message) {
  if (Blank(message)) return;
  // Logged like a public message, with nothing in the entry to show whom it was for.
  AddEntry(myChatEntry, message);
  if (GeneralFunction::intance)
    GeneralFunction::intance->Channel().Send(
        protocol::EventName::SENDPRIVATECHATMESSAGE,
        protocol::request::SendPrivateChatMessage(GameManager::UserId.get(), Room(), userId,
                                                  socketId, message));
  GameManager::LogEvent("SEND_PRIVATE_MESSAGE");
}

void ChatManager::onVoicePDMClick(const VoicePDMItem& item) {
  GameManager::LogEvent("USE_VOICE_PDM");
  chatPopup->Close();
  AddEntry(myChatEntry, item.message);
  // Sends the id, not the words. The receiver looks it up in its own voicePDMList, so the ids must
  // match between clients.
  SendToTable(protocol::request::kMessageTypeQuick, item.id);
}

// --------------------------------------------------------------- receiving ---

void ChatManager::OnChatMessage(const protocol::ChatMessage& message,
                                std::span<PlayerController* const> seats) {
  PlayerController* seat = nullptr;
  // The test for an empty playerId keeps a vacant seat from matching a message without a sender.
  // The loop does not stop at a match, so the last matching seat would win.
  for (PlayerController* s : seats)
    if (s && s->isActive() && !s->playerId.empty() && s->playerId == message.UserId) seat = s;
  // A sender with no active seat is ignored entirely: no bubble, log entry or sound.
  if (!seat) return;
  std::string shown;
  if (message.MessageType == protocol::request::kMessageTypeText) {
    shown = message.Message;
  } else if (message.MessageType == protocol::request::kMessageTypeQuick) {
    const VoicePDMItem* item = FindVoicePDM(message.Message);
    // An unknown id leaves no words to show, so only the received-message sound marks its arrival.
    if (!item) {
      if (SoundSetting::intance)
        SoundSetting::intance->playEffectSound(recivedChatClip, kReceivedChatVolume);
      return;
    }
    shown = item->message;
    // Gender 0 selects the female recording and any other value the male one. An empty path gives
    // a null clip and so falls to speech below.
    const std::string& path = seat->playerGender == 0 ? item->femaleAudioPath : item->maleAudioPath;
    engine::AudioClipRef clip = path.empty() ? nullptr : engine::Assets::LoadAudio(path);
    // Without a recording the phrase is spoken by the speech service.
    if (SoundSetting::intance) {
      if (clip)
        SoundSetting::intance->playTextSound(clip);
      else
        SoundSetting::intance->TTS(item->message);
    }
  } else {
    // Message types other than text and quick are dropped.
    return;
  }
  seat->OnMessageReceive(shown);
  // The player's own message gets its bubble when it comes back from the table, but no second log
  // entry: the sending methods have already added one.
  if (!seat->isMyPlayer) OnRecivedMessaga(seat->playerName + " says : " + shown);
}

void ChatManager::OnRecivedMessaga(const std::string& message) {
  AddEntry(otherChatEntry, message);
  SetUnread(true);
}

void ChatManager::SetUnread(bool on) {
  // Flag and icon change together here; set them through this method so they cannot disagree.
  unread_ = on;
  readIcon->SetBool("UnRead", on);
}

// --------------------------------------------------------------------- log ---

void ChatManager::AddEntry(const engine::PrefabRef& entry, const std::string& text) {
  engine::GameObject* go = engine::Instantiate(engine(), entry, contentChat);
  if (!go) return;
  if (auto* label = LabelOf(go)) {
    // Fifty columns of wide letters do not fit the bubble in a proportional
    // font: the renderer would break such a line again, below the height the
    // bubble was measured for. Fewer columns until every line fits.
    const float width = label->gameObject()->size().x;
    int columns = kWrap;
    label->SetText(ExtentionMethods::WrapText(text, columns));
    // Wraps the original text afresh, two columns narrower each time, so earlier breaks do not
    // pile up. It stops when the widest line fits or at kMinWrap; a label with no width yet keeps
    // the first wrapping.
    while (width > 0 && columns > kMinWrap && label->preferredWidth() > width) {
      columns -= 2;
      label->SetText(ExtentionMethods::WrapText(text, columns));
    }
  }
  // Hidden until UpdateLog has sized it, so it is never seen at the wrong height. The coroutine is
  // started on the manager, not on the inactive entry.
  go->SetActive(false);
  StartCoroutine(UpdateLog(go->ref()));
}

engine::Coroutine ChatManager::UpdateLog(engine::Ref<engine::GameObject> entry) {
  co_await engine::Seconds(0.1);
  // The entry may be destroyed during a wait, so its reference is tested again before it is next
  // used.
  if (!entry) co_return;
  if (auto* bg = entry->GetComponentInChildren<ResponsiveBG>(true)) bg->UpdateSize();
  co_await engine::Seconds(0.1);
  if (!entry) co_return;
  // The new entry is still inactive and is skipped here; this pass places only the entries already
  // showing.
  StackChildren(contentChat, kEntryGap);
  co_await engine::Seconds(0.1);
  co_await engine::Seconds(0.1);
  if (!entry) co_return;
  entry->SetActive(true);
  // Now that the entry is active it gets its place and the list grows by its height. It appears
  // about 0.4 seconds after it was added.
  StackChildren(contentChat, kEntryGap);
  co_await engine::Seconds(0.05);
  engine::ScrollRect* scroll = chatScrollRect;
  // Entries arriving close together would otherwise have two tweens moving the same scroll
  // position; the newest one takes over and runs to 0 in half a second.
  engine::Tweens().Kill(scroll);
  engine::DOFloat(
      scroll, [scroll] { return scroll->verticalNormalizedPosition(); },
      [scroll](float v) { scroll->SetVerticalNormalizedPosition(v); }, 0, 0.5f);
}

// Gives the texts with the line breaks AddEntry put in. Entries that UpdateLog has not revealed
// yet are not filtered out.
std::vector<std::string> ChatManager::LogTexts() const {
  std::vector<std::string> out;
  for (const auto& child : contentChat->children())
    if (!child->destroyed())
      if (auto* label = LabelOf(child.get())) out.push_back(label->text());
  return out;
}

}  // namespace kalvora
