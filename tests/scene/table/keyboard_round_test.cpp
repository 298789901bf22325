// A round played with the keyboard alone and followed by ear: every move is
// a key, and what a player needs is read aloud in order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/ui/Input.h"
#include "scene/table/GameWorld.h"
#include "table/MyPlayerController.h"
#include "table/TableNarration.h"
#include "ui/Narration.h"

using namespace kalvora;
using namespace kalvora::engine;

namespace {

// The text to speech as a speaker is: busy until the test says it is done.
class SlowSpeech final : public TextToSpeech {
 public:
  std::vector<std::string> spoken;
  bool speaking = false;
  int stops = 0;
  void Speak(const std::string& text) override {
    spoken.push_back(text);
    speaking = true;
  }
  void Stop() override {
    ++stops;
    speaking = false;
  }
  bool IsSpeaking() const override { return speaking; }
};

class KeyboardRoundTest : public kalvora::testing::GameWorld {
 protected:
  void SetUp() override {
    GameWorld::SetUp();
    GameManager::RoomVariationType = 0;
    Narrator::forced = true;
    // As the program keeps it: across the scenes.
    GameObject* narration = world.engine().CreateObject("Narration");
    world.engine().DontDestroyOnLoad(narration);
    narration->AddComponent<Narrator>();
    world.Frames(1);
  }
  void TearDown() override {
    Narrator::forced = false;
    GameWorld::TearDown();
  }
  MyPlayerController* me() const { return mine(); }
  void Tap(Key k) {
    InputSystem::Of(world.engine()).KeyDown(k);
    InputSystem::Of(world.engine()).KeyUp(k);
    world.Frames(2);
  }
  std::vector<std::int64_t> SentStatuses() const {
    std::vector<std::int64_t> out;
    for (const auto& s : socket.sent)
      if (s.event == "CHANGE_PLAYER_STATUS") out.push_back(s.body["Status"].get<std::int64_t>());
    return out;
  }
  // Whether the lines were said in this order (others may come between).
  ::testing::AssertionResult SaidInOrder(const std::vector<std::string>& lines) {
    size_t at = 0;
    for (const std::string& said : speech.spoken)
      if (at < lines.size() && said.find(lines[at]) != std::string::npos) ++at;
    if (at == lines.size()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "missing \"" << lines[at]
           << "\" in order; spoken: " << ::testing::PrintToString(speech.spoken);
  }
};

TEST_F(KeyboardRoundTest, AWholeRoundByKeysWithTheLinesAPlayerNeeds) {
  Json s = Snapshot(Three(), 2, 4);
  s["PotAmount"] = 300;
  Enter(s);
  GameManager::isDealing = false;
  const protocol::WireCard pair[] = {{1, 9}, {2, 9}, {3, 4}};
  me()->SetCard(pair);

  // Priya plays blind before the local player's turn.
  Turn("me", 3, PlayerStatus::Blind, 100, "u1");
  Tap(Key::H);
  Tap(Key::S);
  world.Advance(1.1);  // the cards turn up
  Tap(Key::H);
  Tap(Key::B);
  Turn("u4", 4, PlayerStatus::Chaal, 200, "me");
  Turn("u1", 1, PlayerStatus::Packed, 0, "u4");
  Turn("me", 3, PlayerStatus::Chaal, 200, "u1");
  world.Advance(13);  // past half the turn
  Tap(Key::W);
  socket.Push("ON_RESULT",
              Json{{"Users", Json::array({ResultUser("me", 900, 500), ResultUser("u1", 0, 100)})}});
  world.Frames(2);

  EXPECT_EQ(SentStatuses(), (std::vector<std::int64_t>{PlayerStatus::CardSeen, PlayerStatus::Chaal,
                                                       PlayerStatus::Show}));
  EXPECT_TRUE(SaidInOrder({
      "Priya Sen plays blind 100",
      "Your turn. Pot 400. Stake 100.",
      "Your cards are not seen yet",
      "You see your cards",
      "Your cards: Four of Hearts, Nine of Clubs, Nine of Diamonds. Pair.",
      "You chaal 200",
      "Kabir Rao's turn",
      "Kabir Rao packs",
      "Priya Sen's turn",
      "Priya Sen chaals 200",
      "Your turn.",
      "Time is running out",
      "You ask for a show",
      "You win 900",
  }));
  // Nobody's move is said twice, one's own included.
  int chaals = 0;
  for (const auto& l : speech.spoken) chaals += l == "You chaal 200";
  EXPECT_EQ(chaals, 1);
  // The keys are marked on the buttons once the keyboard is in use.
  ASSERT_NE(TableNarration::intance, nullptr);
  EXPECT_TRUE(TableNarration::intance->badgesShown());
  GameObject* badge = me()->seeBtn->gameObject()->Find("Key");
  ASSERT_NE(badge, nullptr);
  EXPECT_EQ(badge->GetComponentInChildren<Text>(true)->text(), "S");
}

TEST_F(KeyboardRoundTest, AKeyWhoseButtonIsAwaySaysSoAndSendsNothing) {
  Json s = Snapshot(Three(), 2, 4);
  Enter(s);
  GameManager::isDealing = false;
  Turn("u4", 4);  // not the local player's turn: the panel is closed
  Tap(Key::P);
  Tap(Key::D);
  EXPECT_TRUE(SentStatuses().empty());
  EXPECT_TRUE(SaidInOrder({"P is not available now", "D is not available now"}));
}

// The queue as a player hears it through a speaker that takes its time.
class NarrationQueueTest : public KeyboardRoundTest {
 protected:
  void SetUp() override {
    KeyboardRoundTest::SetUp();
    SetSpeech(&slow);
  }
  void Done() {
    slow.speaking = false;
    world.Frames(1);
  }
  SlowSpeech slow;
};

TEST_F(NarrationQueueTest, OnesTurnGoesFirstFocusReplacesFocusAndQSilences) {
  Narrator::Say("Dealer: nice hand", NarrationPriority::Chatter);
  Narrator::Say("Kabir Rao chaals 200");
  Narrator::Say("Dealer: good luck", NarrationPriority::Chatter);
  Narrator::Say("Your turn.", NarrationPriority::Urgent);  // cuts the chatter short
  EXPECT_EQ(slow.stops, 1);
  // Selections while one's turn is said: they wait, and only the newer counts.
  Narrator::Say("Pack, button", NarrationPriority::Focus);
  Narrator::Say("See, button", NarrationPriority::Focus);
  EXPECT_EQ(slow.stops, 1);
  Done();
  Done();
  Done();
  EXPECT_EQ(slow.spoken, (std::vector<std::string>{"Dealer: nice hand", "Your turn.", "See, button",
                                                   "Kabir Rao chaals 200", "Dealer: good luck"}));
  Done();  // the queue is empty
  Narrator::Say("Dealer: one", NarrationPriority::Chatter);
  Narrator::Say("Dealer: two", NarrationPriority::Chatter);
  Tap(Key::Q);
  Done();
  EXPECT_EQ(slow.spoken.back(), "Dealer: one");
  EXPECT_EQ(Narrator::intance->queued(), 0u);
}

TEST_F(NarrationQueueTest, OffItSaysNothingAndALongQueueDropsChatterFirst) {
  Narrator::forced = false;
  Narrator::isNarration = false;
  Narrator::Say("Your turn.", NarrationPriority::Urgent);
  EXPECT_TRUE(slow.spoken.empty());
  Narrator::forced = true;
  Narrator::Say("first");  // being said
  for (int i = 0; i < 10; ++i) Narrator::Say("chatter", NarrationPriority::Chatter);
  for (int i = 0; i < 4; ++i) Narrator::Say("move " + std::to_string(i));
  EXPECT_EQ(Narrator::intance->queued(), Narrator::kMaxQueued);
  for (int i = 0; i < 4; ++i) Done();
  EXPECT_EQ(slow.spoken,
            (std::vector<std::string>{"first", "move 0", "move 1", "move 2", "move 3"}));
}

TEST_F(NarrationQueueTest, OthersNewsGoesStaleBehindALongLineAndOnesOwnDoesNot) {
  Narrator::Say("a long line");  // being said
  Narrator::Say("Kabir Rao chaals 200");
  Narrator::Say("Dealer: well played", NarrationPriority::Chatter);
  Narrator::Say("You chaal 400", NarrationPriority::Feedback);
  world.Advance(Narrator::kStaleSeconds + 0.5);
  Narrator::Say("Priya Sen packs");  // fresh
  Done();
  Done();
  Done();
  EXPECT_EQ(slow.spoken,
            (std::vector<std::string>{"a long line", "You chaal 400", "Priya Sen packs"}));
}

TEST(NarrationDescribeTest, AControlSaysItsLabelKindAndState) {
  kalvora::engine::TestWorld world;
  auto* go = world.engine().CreateObject("SoundToggle");
  auto* toggle = go->AddComponent<Toggle>();
  toggle->SetIsOnWithoutNotify(true);
  EXPECT_EQ(Narrator::Describe(toggle), "Sound Toggle, switch, on");
  auto* b = world.engine().CreateObject("BackBtn")->AddComponent<Button>();
  EXPECT_EQ(Narrator::Describe(b), "Back, button");
  auto* label = world.engine().CreateObject("Label", b->gameObject());
  label->AddComponent<Text>()->SetText("<b>LEAVE</b>\nTABLE");
  EXPECT_EQ(Narrator::Describe(b), "LEAVE TABLE, button");
  auto* field = world.engine().CreateObject("PasswordInput")->AddComponent<InputField>();
  field->contentType = ContentType::Password;
  field->SetText("secret");
  EXPECT_EQ(Narrator::Describe(field), "Password Input, text field");
}

}  // namespace
