// The table's chat on the manual clock: the chat popup on the table with the
// seats, sending through a fake socket, the quick messages and their store,
// and messages from others reaching seat bubbles and the log.
#include <gtest/gtest.h>

#include <string>

#include "core/ExtentionMethods.h"
#include "core/GeneralFunction.h"
#include "platform/engine/ui/SceneFile.h"
#include "scene/table/TableWorld.h"
#include "support/FakeSocket.h"
#include "table/ChatManager.h"
#include "ui/Popup.h"

using namespace kalvora;
using namespace kalvora::engine;
using kalvora::testing::TableWithController;

namespace {

// Seconds the log takes to show a new entry.
constexpr double kLogSteps = 0.5;

// Drives the chat popup of a loaded table through its own controls and checks what reaches the
// fake socket, the store, the seat bubbles and the log. The controller is set up before each test,
// but the scene loads only in Open, so a test can seed the store first; `chat` stays null until
// then.
class ChatTest : public TableWithController {
 protected:
  void SetUp() override {
    TableWithController::SetUp();
    StartController("room-7");
  }
  // The stored list has to be written before LoadTable, because the quick-message buttons are
  // expected to show it as soon as the popup is open. An empty `stored` writes no key at all,
  // which is how a first run is played.
  void Open(const std::string& stored = "") {
    if (!stored.empty()) store.SetString(ChatManager::kStoreKey, stored);
    LoadTable();
    chat = ChatManager::intance;
    ASSERT_NE(chat, nullptr);
    // The controls work as the player meets them: in the open popup.
    chat->chatBtn->Click();
    world.Advance(0.3);
    ASSERT_TRUE(chat->chatPopup->isOpen);
  }
  // Log entries are expected wrapped at 50. Using the same helper here checks that the log wraps,
  // not where WrapText breaks a line.
  static std::string Wrapped(const std::string& text) {
    return ExtentionMethods::WrapText(text, 50);
  }
  static std::string InBubble(const std::string& text, bool local = false) {
    return PlayerController::ChatBubbleText(text, local);
  }
  // The quick-message buttons in order, by their text.
  std::vector<std::string> Quick() const {
    // Child order is kept because the tests check positions. Destroyed and inactive children are
    // passed over, so only buttons the player could tap count.
    std::vector<std::string> out;
    for (const auto& ch : chat->contentPDM->children())
      if (!ch->destroyed() && ch->activeSelf())
        out.push_back(ch->GetComponentInChildren<Text>(true)->text());
    return out;
  }
  // An own message may have the same text as a fixed one, so the two are told apart by "Own" in
  // the object's name. Returns the first match in child order, or null when there is none.
  Button* QuickButton(const std::string& text, bool own) const {
    for (const auto& ch : chat->contentPDM->children())
      if (!ch->destroyed() && ch->activeSelf() &&
          ch->GetComponentInChildren<Text>(true)->text() == text &&
          (ch->name.find("Own") != std::string::npos) == own)
        return ch->GetComponent<Button>();
    return nullptr;
  }
  std::string Stored() const { return store.GetString(ChatManager::kStoreKey, "<none>"); }
  // Reads the text even when the bubble is hidden; whether it shows is a matter of its alpha.
  std::string Bubble(size_t screen) const {
    return seat(screen)->chatMessageUI->gameObject()->GetComponentInChildren<Text>(true)->text();
  }

  ChatManager* chat = nullptr;
};

TEST_F(ChatTest, ATypedMessageGoesToTheTableAndIntoTheLogWrapped) {
  Open();
  // 72 characters, past the log's limit of 50, so the log entry must hold a line break while the
  // socket gets the text unbroken.
  const std::string text =
      "this is a long message that has to be wrapped somewhere past fifty chars";
  chat->msgInput->SetText(text);
  chat->sendBtn->Click();
  world.Advance(0.3);
  EXPECT_FALSE(chat->chatPopup->isOpen);
  EXPECT_EQ(chat->msgInput->text(), "");
  const auto* sent = socket.Last("SEND_CHAT_MESSAGE");
  ASSERT_NE(sent, nullptr);
  EXPECT_EQ(sent->body["UserId"], "me");
  EXPECT_EQ(sent->body["RoomId"], "room-7");
  EXPECT_EQ(sent->body["MessageType"], "TEXT");
  EXPECT_EQ(sent->body["Message"], text);
  world.Advance(kLogSteps);
  ASSERT_EQ(chat->LogTexts().size(), 1u);
  EXPECT_EQ(chat->LogTexts()[0], Wrapped(text));
  EXPECT_NE(chat->LogTexts()[0].find('\n'), std::string::npos);
  EXPECT_FALSE(chat->unread());
}

TEST_F(ChatTest, BlankMessagesCloseAndClearButSendNothing) {
  Open();
  for (const std::string blank : {"", "    ", " \t "}) {
    SCOPED_TRACE("[" + blank + "]");
    // Sending closes the popup even for a blank text, so each round has to open it again.
    chat->OpenChat();
    world.Advance(0.3);
    chat->msgInput->SetText(blank);
    chat->sendBtn->Click();
    world.Advance(0.3);
    EXPECT_FALSE(chat->chatPopup->isOpen);
    EXPECT_EQ(chat->msgInput->text(), "");
    // The private path takes its text as an argument, not from the input box, so it needs its own
    // blank check.
    chat->SendMessagePrivate("u1", "sock-u1", blank);
  }
  // Gives a wrongly made log entry the time to appear before the log is checked for being empty.
  world.Advance(kLogSteps);
  EXPECT_EQ(socket.Count("SEND_CHAT_MESSAGE"), 0);
  EXPECT_EQ(socket.Count("SEND_PRIVATE_CHAT_MESSAGE"), 0);
  EXPECT_TRUE(chat->LogTexts().empty());
}

TEST_F(ChatTest, APrivateMessageNamesItsReceiver) {
  Open();
  chat->SendMessagePrivate("u1", "sock-u1", "just for you");
  const auto* sent = socket.Last("SEND_PRIVATE_CHAT_MESSAGE");
  ASSERT_NE(sent, nullptr);
  EXPECT_EQ(sent->body["PrivateUserId"], "u1");
  EXPECT_EQ(sent->body["PrivateSocketId"], "sock-u1");
  EXPECT_EQ(sent->body["Message"], "just for you");
  EXPECT_EQ(sent->body["MessageType"], "TEXT");
  world.Advance(kLogSteps);
  EXPECT_EQ(chat->LogTexts(), std::vector<std::string>{Wrapped("just for you")});
}

TEST_F(ChatTest, AQuickMessageTappedTwiceAppendsTwiceEachAfterASpace) {
  Open();
  chat->msgInput->SetText("hi");
  Button* b = QuickButton("Good luck!", false);
  ASSERT_NE(b, nullptr);
  b->Click();
  b->Click();
  EXPECT_EQ(chat->msgInput->text(), "hi Good luck! Good luck!");
}

TEST_F(ChatTest, OwnQuickMessagesAreStoredShownSecondAndDeletedOneCopyAtATime) {
  Open(R"({"pdmList":["Chalo!","  "]})");
  // The fixed ones in their order, the stored own one second, the blank one
  // given no button.
  auto quick = Quick();
  // Three entries are needed for the order check: first fixed, own, second fixed.
  ASSERT_GE(quick.size(), 3u);
  EXPECT_EQ(quick[0], "Hello everyone!");
  EXPECT_EQ(quick[1], "Chalo!");
  EXPECT_EQ(quick[2], "Good luck!");

  chat->pdmInput->SetText("Same");
  chat->addPDMBtn->Click();
  chat->pdmInput->SetText("Same");
  chat->addPDMBtn->Click();
  chat->pdmInput->SetText("   ");
  chat->addPDMBtn->Click();
  EXPECT_EQ(Stored(), R"({"pdmList":["Chalo!","  ","Same","Same"]})");
  // Three more than the fixed ones: "Chalo!" and two of "Same". The blank entry stays in the store
  // without a button, so the stored list is one longer than the own buttons.
  EXPECT_EQ(Quick().size(), chat->defultPDMList.size() + 3);

  Button* own = QuickButton("Same", true);
  ASSERT_NE(own, nullptr);
  for (const auto& ch : own->gameObject()->children())
    if (ch->name == "Delete") ch->GetComponent<Button>()->Click();
  world.Frames(1);
  // Only one of the equal copies goes, and the blank entry keeps its place in the store.
  EXPECT_EQ(Stored(), R"({"pdmList":["Chalo!","  ","Same"]})");
  const auto left = Quick();
  EXPECT_EQ(std::count(left.begin(), left.end(), "Same"), 1);
  EXPECT_EQ(left.size(), chat->defultPDMList.size() + 2);
}

TEST_F(ChatTest, NothingStoredReadsAsAnEmptyListAndNoOwnButtons) {
  Open();
  EXPECT_EQ(Quick().size(), chat->defultPDMList.size());
  EXPECT_TRUE(chat->userPdms.pdmList.empty());
}

TEST_F(ChatTest, MessagesFromOthersReachTheirSeatAndTheLogAndMarkUnread) {
  Open();
  SeatEveryone();
  chat->OnChatMessage({"u3", "TEXT", "namaste"}, table->players);
  EXPECT_EQ(Bubble(3), InBubble("namaste"));
  world.Advance(kLogSteps);
  EXPECT_EQ(chat->LogTexts(), std::vector<std::string>{Wrapped("Meera says : namaste")});
  EXPECT_TRUE(chat->unread());
  chat->OpenChat();
  EXPECT_FALSE(chat->unread());

  // The local seat's own echo shows in its bubble only.
  chat->OnChatMessage({"me", "TEXT", "mine"}, table->players);
  // A typed message is already logged when it is sent, so logging the echo too would show it
  // twice.
  world.Advance(kLogSteps);
  EXPECT_EQ(Bubble(2), InBubble("mine", true));
  EXPECT_EQ(chat->LogTexts().size(), 1u);
}

TEST_F(ChatTest, MessagesFromPlayersNotSeatedAreIgnored) {
  Open();
  SeatEveryone();
  // Makes "u4" a player who has left, beside an id that never sat and an empty one. None of them
  // may match a seat, not even the emptied one.
  seat(4)->unsetupPlayer();
  for (const char* who : {"stranger", "u4", ""}) {
    chat->OnChatMessage({who, "TEXT", "hello"}, table->players);
    chat->OnChatMessage({who, "V_TEXT", "VP_1"}, table->players);
  }
  world.Advance(kLogSteps);
  EXPECT_TRUE(chat->LogTexts().empty());
  EXPECT_FALSE(chat->unread());
  for (size_t c = 0; c < 5; ++c) EXPECT_EQ(seat(c)->chatMessageUI->alpha, 0) << c;
  EXPECT_TRUE(speech.spoken.empty());
}

TEST_F(ChatTest, VoiceQuickMessagesAreSentByIdAndSpokenOnArrival) {
  Open();
  SeatEveryone();
  ASSERT_FALSE(chat->voicePDMList.empty());
  const VoicePDMItem item = chat->voicePDMList[0];
  chat->onVoicePDMClick(item);
  const auto* sent = socket.Last("SEND_CHAT_MESSAGE");
  ASSERT_NE(sent, nullptr);
  EXPECT_EQ(sent->body["MessageType"], "V_TEXT");
  EXPECT_EQ(sent->body["Message"], item.id);

  // The recording in the sender's voice: Priya's (gender 0) the woman's,
  // Kabir's the man's.
  ASSERT_EQ(seat(1)->playerGender, 0);
  // Record takes the gender from the server seat, (screen + 3) % 5, modulo 2: screen 1 is seat 4
  // and gives 0, screen 0 is seat 3 and gives 1.
  ASSERT_NE(seat(0)->playerGender, 0);
  chat->OnChatMessage({"u1", "V_TEXT", item.id}, table->players);
  world.Frames(1);
  EXPECT_EQ(Bubble(1), InBubble(item.message));
  EXPECT_EQ(Played(item.femaleAudioPath), 1);
  world.Advance(3);  // the line said
  chat->OnChatMessage({"u0", "V_TEXT", item.id}, table->players);
  world.Frames(1);
  EXPECT_EQ(Played(item.maleAudioPath), 1);
  // Both lines came from recordings, so nothing may have gone to text to speech.
  EXPECT_TRUE(speech.spoken.empty());
  world.Advance(kLogSteps);
  EXPECT_EQ(chat->LogTexts().back(), Wrapped("Kabir says : " + item.message));

  // Without a recording the phrase is spoken.
  chat->voicePDMList[1].femaleAudioPath.clear();
  // Priya's gender picks the female recording, so clearing that path alone is enough to bring on
  // the spoken phrase.
  chat->OnChatMessage({"u1", "V_TEXT", chat->voicePDMList[1].id}, table->players);
  world.Frames(1);
  ASSERT_EQ(speech.spoken.size(), 1u);
  EXPECT_EQ(speech.spoken[0], chat->voicePDMList[1].message);
  world.Advance(kLogSteps);

  // An id the list does not know only rings.
  const int rings = Played("Sounds/Click");
  // The rings are compared with the count taken just before, since earlier steps may have played
  // the same clip.
  chat->OnChatMessage({"u1", "V_TEXT", "VP_404"}, table->players);
  world.Frames(1);
  EXPECT_EQ(speech.spoken.size(), 1u);
  EXPECT_EQ(Played("Sounds/Click"), rings + 1);
  world.Advance(kLogSteps);
  EXPECT_EQ(chat->LogTexts().size(), 4u);
}

}  // namespace
