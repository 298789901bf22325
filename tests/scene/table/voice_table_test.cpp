// The voice chat at the table, with the scene as the program loads it: the
// join enters the voice room with the speaker on, the speaker switch pressed
// as a person presses it leaves and joins again, each seat's voice follows
// the player sitting there, push to talk held on its button sends the
// recording, and every way out of the table leaves the room first.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/engine/GameObject.h"
#include "platform/engine/ui/Input.h"
#include "platform/sdl/Microphone.h"
#include "platform/services/PreferenceStore.h"
#include "scene/table/GameWorld.h"
#include "support/LogCapture.h"
#include "table/voice/VChat.h"
#include "table/voice/VoiceRoom.h"
#include "ui/HintManager.h"

using namespace kalvora;
using kalvora::testing::GameWorld;

namespace {

// The tones, the file microphone and the conversion of a decoded recording back to seconds share
// this rate, so a change here keeps the three in step.
constexpr int kRate = 8000;

std::vector<float> Tone(double seconds, float amplitude = 0.5f) {
  std::vector<float> s(static_cast<size_t>(seconds * kRate));
  for (size_t i = 0; i < s.size(); ++i)
    s[i] =
        amplitude * static_cast<float>(std::sin(2 * M_PI * 440.0 * static_cast<double>(i) / kRate));
  return s;
}

class VoiceTableTest : public GameWorld {
 protected:
  // The device is set through a static call and so outlasts a single test. It is cleared before
  // the base teardown so that one test's microphone is not handed to the next.
  void TearDown() override {
    QV::VChatManager::SetDevice(nullptr);
    GameWorld::TearDown();
  }
  // Counted by screen seat, not by server seat: Kabir sits on server seat 4 but is Speaker(3).
  QV::VChatSpeaker* Speaker(size_t screen) const { return seat(screen)->vChatSpeaker; }
  engine::Vec2 Centre(engine::GameObject* go) const {
    const engine::Rect r = go->WorldRect();
    return {r.x + r.width / 2, r.y + r.height / 2};
  }
  // A press where the element stands, as a person presses.
  void Click(engine::GameObject* go) {
    // A failed ASSERT leaves only this helper, and the calling test runs on, so its own
    // expectations must still hold the press to account.
    ASSERT_TRUE(go->activeInHierarchy()) << go->Path();
    auto* got = engine::InputSystem::Of(world.engine()).Click(go);
    // The press must land on the element's own handler. If something else on the screen took it,
    // the two pointers differ and the path names the element that missed its press.
    ASSERT_EQ(got, go->GetComponent<engine::PointerHandler>()) << go->Path();
    world.Frames(1);
  }
  // Pushes one voice packet as the server would. The seconds are the length of the sound, and no
  // game time passes here.
  void Receive(const std::string& from, double seconds) {
    socket.Push(
        "ON_VOICE_RECEIVE",
        Json{{"UserId", from}, {"RoomId", "T-7"}, {"Data", QV::EncodeVoice(Tone(seconds))}});
  }
  engine::Toggle* toggle() const { return table->vChat_SpeakerToggle; }
  // False both for a hidden object and for a path that finds nothing. The switch test therefore
  // also sees each of its two paths shown once, On before the press and Off after it.
  bool Shows(const char* path) {
    engine::GameObject* go = world.Find(path);
    return go && go->activeInHierarchy();
  }
};

TEST_F(VoiceTableTest, TheJoinEntersTheVoiceRoomAndEachSeatPlaysItsOwnPlayer) {
  Enter(Snapshot(Three()));
  ASSERT_NE(table->vChat, nullptr);
  EXPECT_EQ(socket.Count("JOIN_VOICE_CHAT"), 1);
  EXPECT_EQ(socket.Last("JOIN_VOICE_CHAT")->body, (Json{{"UserId", "me"}, {"RoomId", "T-7"}}));
  ASSERT_NE(toggle(), nullptr);
  EXPECT_TRUE(toggle()->isOn());
  EXPECT_TRUE(table->vChat->isSpecakerOn);
  EXPECT_FALSE(table->vChat->isMicOn);
  EXPECT_EQ(table->vChat->micPushBtn->id, "me");
  ASSERT_EQ(table->vChat->speakerList.size(), 5u);
  // Server seats 3 (me), 4 (Kabir) and 1 (Priya) on screen seats 2, 3 and 0.
  const char* ids[] = {"u1", "-1", "me", "u4", "-1"};
  // An id of "-1" marks an empty seat, which has no ring and is muted. The seated players have a
  // ring and are heard.
  for (size_t c = 0; c < 5; ++c) {
    SCOPED_TRACE(c);
    ASSERT_NE(Speaker(c), nullptr);
    EXPECT_EQ(table->vChat->speakerList[c], Speaker(c));
    EXPECT_EQ(Speaker(c)->id, ids[c]);
    const bool seated = std::string(ids[c]) != "-1";
    EXPECT_EQ(Speaker(c)->ring() != nullptr, seated);
    EXPECT_EQ(Speaker(c)->isMute(), !seated);
  }
  // The packet is routed by its UserId alone. No frame runs before the check, so it is still
  // waiting whole in the buffer of screen seat 3.
  Receive("u4", 0.5);
  EXPECT_EQ(Speaker(3)->Buffer.size(), 1u);
  for (size_t c : {0u, 1u, 2u, 4u}) EXPECT_TRUE(Speaker(c)->Buffer.empty()) << c;
}

TEST_F(VoiceTableTest, TheSpeakerSwitchLeavesTheRoomMarksTheMuteHintAndJoinsAgain) {
  Enter(Snapshot(Three()));
  // Starts the hint as unseen, so the 1 read after the press can only have been written by the
  // switch.
  platform::Preferences().SetInt(HintKey(HintNames::voiceMute), 0);
  world.Advance(0.5);
  EXPECT_TRUE(Shows("Canvas/VoiceControls/Speaker/On"));
  Click(toggle()->gameObject());
  EXPECT_FALSE(toggle()->isOn());
  EXPECT_EQ(socket.Count("LEAVE_VOICE_CHAT"), 1);
  EXPECT_EQ(socket.Last("LEAVE_VOICE_CHAT")->body, (Json{{"UserId", "me"}, {"RoomId", "T-7"}}));
  EXPECT_FALSE(table->vChat->isSpecakerOn);
  EXPECT_EQ(platform::Preferences().GetInt(HintKey(HintNames::voiceMute), 0), 1);
  EXPECT_TRUE(Shows("Canvas/VoiceControls/Speaker/Off"));
  EXPECT_FALSE(Shows("Canvas/VoiceControls/Speaker/On"));
  Receive("u4", 0.5);
  EXPECT_TRUE(Speaker(3)->Buffer.empty());  // out of the room

  // The count of joins includes the one made by Enter, so the second press brings it to 2.
  Click(toggle()->gameObject());
  EXPECT_EQ(socket.Count("JOIN_VOICE_CHAT"), 2);
  EXPECT_TRUE(toggle()->interactable);
  Receive("u4", 0.5);
  EXPECT_EQ(Speaker(3)->Buffer.size(), 1u);
}

TEST_F(VoiceTableTest, ASeatsVoiceFollowsThePlayersWhoComeAndGo) {
  Enter(Snapshot(Three()));
  // Screen seats turn with the local player: server seat 3 is drawn on screen seat 2, so each
  // server seat moves down by one and wraps at five. Server seat 0 becomes -1, which is screen
  // seat 4.
  socket.Push("ON_PLAYER_JOIN_TABLE", Player("u0", 0, "Rohan Das", 9000));
  EXPECT_EQ(Speaker(4)->id, "u0");
  EXPECT_FALSE(Speaker(4)->isMute());
  Receive("u0", 0.3);
  EXPECT_EQ(Speaker(4)->Buffer.size(), 1u);
  // The packet received just above is still queued when the player leaves. The seat must drop it
  // with the id, or the next player there would be heard with the old one's voice.
  socket.Push("ON_PLAYER_LEAVE_TABLE", Json{{"UserId", "u0"}});
  EXPECT_EQ(Speaker(4)->id, "-1");
  EXPECT_TRUE(Speaker(4)->isMute());
  EXPECT_EQ(Speaker(4)->ring(), nullptr);
  EXPECT_TRUE(Speaker(4)->Buffer.empty());
  // A late packet from a player who has gone matches no seat and must not fall to one of the empty
  // ones.
  Receive("u0", 0.3);
  for (size_t c = 0; c < 5; ++c) EXPECT_TRUE(Speaker(c)->Buffer.empty()) << c;
}

TEST_F(VoiceTableTest, ASpeakingSeatShowsItsMarkWhileItsVoicePlays) {
  Enter(Snapshot(Three()));
  world.Advance(0.5);  // the loading cover gone, the sound running
  engine::GameObject* mark = Speaker(3)->speakingMark;
  ASSERT_NE(mark, nullptr);
  EXPECT_FALSE(mark->activeInHierarchy());
  Receive("u4", 1.5);  // more than the second gathered before a spurt plays
  world.Advance(0.1);
  EXPECT_TRUE(Speaker(3)->isSpeaking);
  EXPECT_TRUE(mark->activeInHierarchy());
  EXPECT_FALSE(Speaker(1)->speakingMark->activeInHierarchy());
  // 1.7 s have now passed since a packet of 1.5 s arrived, so the voice has run out and the mark
  // must go with it.
  world.Advance(1.6);
  EXPECT_FALSE(mark->activeInHierarchy());
}

TEST_F(VoiceTableTest, HoldingThePushToTalkButtonSendsTheRecordingAsTheRoomsVoice) {
  // Four seconds of tone outlast the 2 s hold and the second recorded after it, so the length that
  // is sent is set by the button and not by the end of the sound.
  auto mic = std::make_unique<sdl::FileMicrophone>(world.engine(), Tone(4), kRate);
  QV::VChatManager::SetDevice(mic.get());
  Enter(Snapshot(Three()));
  QV::VChatPushMic* button = table->vChat->micPushBtn;
  ASSERT_NE(button, nullptr);
  engine::GameObject* go = button->gameObject();
  auto& input = engine::InputSystem::Of(world.engine());
  // Checked before pressing, because the raw pointer calls below report nothing about what they
  // hit. A cover over the button fails here.
  ASSERT_EQ(input.HitTest(Centre(go)), go);
  world.Advance(10.1);  // the first refill
  ASSERT_TRUE(button->btnEnable());
  input.PointerDown(Centre(go));
  world.Frames(1);
  EXPECT_TRUE(button->isRecoding);
  world.Advance(2);
  input.PointerUp(Centre(go));
  world.Frames(1);
  // Letting go disables the button at once, while the recording runs on for about a second and is
  // sent only then.
  EXPECT_FALSE(button->btnEnable());
  EXPECT_EQ(socket.Count("SEND_VOICE"), 0);
  world.Advance(1.1);  // the last word
  ASSERT_EQ(socket.Count("SEND_VOICE"), 1);
  const auto& body = socket.Last("SEND_VOICE")->body;
  EXPECT_EQ(body["UserId"], "me");
  EXPECT_EQ(body["RoomId"], "T-7");
  const auto heard = QV::DecodeVoice(body["Data"].get<std::string>());
  // Two seconds held and one second after the release make 3.0 s. The margin of 0.05 s is 400
  // samples and takes in the single frames run around the press.
  EXPECT_NEAR(static_cast<double>(heard.size()) / kRate, 3.0, 0.05);
}

TEST_F(VoiceTableTest, EveryWayOutOfTheTableLeavesTheVoiceRoomFirst) {
  const char* ways[] = {"back to the lobby", "switching tables", "sent to the lobby",
                        "the local player taken off"};
  for (int way = 0; way < 4; ++way) {
    SCOPED_TRACE(ways[way]);
    // The socket is shared by the four rounds, so its record is emptied to let each round count
    // from zero.
    socket.sent.clear();
    Enter(Snapshot(Three()));
    ASSERT_EQ(socket.Count("JOIN_VOICE_CHAT"), 1);
    switch (way) {
      case 0:
        table->OnBackToLobby();
        break;
      case 1:
        table->OnSwitchTable();
        break;
      case 2:
        socket.Push("ON_SEND_PLAYER_TO_LOBBY", Json{{"Message", "Table closed"}});
        break;
      default:
        socket.Push("ON_PLAYER_LEAVE_TABLE", Json{{"UserId", "me"}});
        break;
    }
    EXPECT_EQ(socket.Count("LEAVE_VOICE_CHAT"), 1);
    EXPECT_EQ(socket.handlerCount("ON_VOICE_RECEIVE"), 0u);
    // Left before the table itself.
    size_t voice = 0, tableLeft = socket.sent.size();
    // The table's index starts one past the end and keeps the first LEAVE_TABLE found. With the
    // voice leave at 3 and the table leave at 4 the check passes; the other way round it fails.
    for (size_t i = 0; i < socket.sent.size(); ++i) {
      if (socket.sent[i].event == "LEAVE_VOICE_CHAT") voice = i;
      if (socket.sent[i].event == "LEAVE_TABLE" && tableLeft == socket.sent.size()) tableLeft = i;
    }
    EXPECT_LT(voice, tableLeft);
    // Gives the work started by this exit time to run out before the next round enters the table
    // again.
    world.Advance(5);
  }
}

}  // namespace
