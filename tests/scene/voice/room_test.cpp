// The voice room through the table's socket: joining and leaving with the
// speaker, packets sent by push to talk, and packets pushed by the server
// reaching the seat of their sender only while in the room.
#include <gtest/gtest.h>

#include <string>

#include "core/ExtentionMethods.h"
#include "core/GameManager.h"
#include "core/GeneralFunction.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/ui/Media.h"
#include "platform/engine/ui/SceneFile.h"
#include "support/FakeSocket.h"
#include "support/Files.h"
#include "support/UiWorld.h"
#include "table/voice/VChat.h"
#include "table/voice/VoiceRoom.h"

using namespace kalvora;

namespace {

class VoiceRoomTest : public kalvora::testing::UiWorld {
 protected:
  void SetUp() override {
    UiWorld::SetUp();
    auto* gf = engine::Instantiate(world.engine(), engine::LoadPrefab("GeneralFunction"), nullptr);
    ASSERT_NE(gf, nullptr);
    gf->GetComponent<GeneralFunction>()->socketIo = &socket;
    socket.connected = true;
    GameManager::UserId = "me";
    GameManager::RoomId = "room-7";
    auto* go = world.engine().CreateObject("Voice");
    manager = go->AddComponent<QV::VChatManager>();
    room = go->AddComponent<QV::VoiceRoom>();
    auto* seat = world.engine().CreateObject("Seat")->AddComponent<engine::AudioSource>();
    speaker = seat->gameObject()->AddComponent<QV::VChatSpeaker>();
    speaker->ringSeconds = 20;
    speaker->Enable();
    speaker->id = "other";
    manager->speakerList.push_back(speaker);
  }
  // The room lets go of the socket before the socket goes.
  void TearDown() override {
    world.engine().DestroyImmediate(room->gameObject());
    UiWorld::TearDown();
  }
  kalvora::testing::FakeSocket socket;
  QV::VChatManager* manager = nullptr;
  QV::VoiceRoom* room = nullptr;
  QV::VChatSpeaker* speaker = nullptr;
};

TEST_F(VoiceRoomTest, SetupJoinsAndPacketsReachTheSendersSeatOnlyInTheRoom) {
  manager->isMicOn = true;
  room->Setup("me");
  EXPECT_FALSE(manager->isMicOn);
  const auto* join = socket.Last("JOIN_VOICE_CHAT");
  ASSERT_NE(join, nullptr);
  EXPECT_EQ(join->body, (protocol::Json{{"UserId", "me"}, {"RoomId", "room-7"}}));
  const std::string packet = QV::EncodeVoice(std::vector<float>(800, 0.5f));
  socket.Push("ON_VOICE_RECEIVE", {{"UserId", "other"}, {"Data", packet}});
  EXPECT_EQ(speaker->Buffer.size(), 1u);

  room->SetSpeaker(false);
  EXPECT_FALSE(manager->isSpecakerOn);
  ASSERT_NE(socket.Last("LEAVE_VOICE_CHAT"), nullptr);
  socket.Push("ON_VOICE_RECEIVE", {{"UserId", "other"}, {"Data", packet}});
  EXPECT_EQ(speaker->Buffer.size(), 1u);  // out of the room: nothing more

  room->SetSpeaker(true);
  EXPECT_EQ(socket.Count("JOIN_VOICE_CHAT"), 2);
  socket.Push("ON_VOICE_RECEIVE", {{"UserId", "other"}, {"Data", packet}});
  EXPECT_EQ(speaker->Buffer.size(), 2u);

  // What push to talk hands over goes out as the packet.
  manager->onSendData("me", packet);
  const auto* sent = socket.Last("SEND_VOICE");
  ASSERT_NE(sent, nullptr);
  EXPECT_EQ(sent->body, (protocol::Json{{"UserId", "me"}, {"RoomId", "room-7"}, {"Data", packet}}));
}

TEST_F(VoiceRoomTest, PacketsGoingAndComingAreLoggedWithoutTheirRecording) {
  kalvora::testing::TempDir folder;
  GameManager::logFilePath = folder.File("logfile.txt");
  room->Setup("me");
  // Ten seconds of speech: far past what the log keeps of a line.
  const std::string packet = QV::EncodeVoice(std::vector<float>(80000, 0.5f));
  manager->onSendData("me", packet);
  socket.Push("ON_VOICE_RECEIVE", {{"UserId", "other"}, {"Data", packet}});
  EXPECT_EQ(speaker->Buffer.size(), 1u);
  ExtentionMethods::CloseLog();
  const std::string log = kalvora::testing::ReadFile(folder.File("logfile.txt"));
  GameManager::logFilePath.clear();
  EXPECT_EQ(log.find(packet.substr(0, 64)), std::string::npos);
  const std::string size = "\"Data\":\"(" + std::to_string(packet.size()) + " characters)\"";
  EXPECT_NE(log.find("Client SEND_VOICE : {\"UserId\":\"me\",\"RoomId\":\"room-7\"," + size + "}"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("Server : ON_VOICE_RECEIVE {\"UserId\":\"other\"," + size + "}"),
            std::string::npos)
      << log;
}

}  // namespace
