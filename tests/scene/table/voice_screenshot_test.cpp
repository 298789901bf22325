// A screenshot of the table with its voice controls: the push-to-talk button
// while it records (its ring draining in red), the speaker switch on, and the
// speaking mark on the seat of a player being heard, drawn by the real
// renderer offscreen. KALVORA_SHOTS_DIR keeps the picture.
#include <SDL.h>
#include <SDL_image.h>

#include <memory>
#include <vector>

#include "platform/engine/ui/Assets.h"
#include "platform/sdl/Fonts.h"
#include "platform/sdl/Microphone.h"
#include "scene/table/TableWorld.h"
#include "support/Screenshots.h"
#include "table/voice/VChat.h"

using namespace kalvora;
using namespace kalvora::engine;
using kalvora::testing::AgainstSprite;
using kalvora::testing::Mean;
using kalvora::testing::OnScreen;
using kalvora::testing::Rgb;
using kalvora::testing::ShotTest;
using kalvora::testing::TableWorld;

namespace {

class VoiceShotTest : public ShotTest<TableWorld> {
 protected:
  void TearDown() override {
    QV::VChatManager::SetDevice(nullptr);
    ShotTest::TearDown();
  }
};

TEST_F(VoiceShotTest, TheTableShowsItsVoiceControlsAndWhoIsSpeaking) {
  std::vector<float> speech(4 * 8000, 0.5f);
  sdl::FileMicrophone mic(world.engine(), speech, 8000);
  QV::VChatManager::SetDevice(&mic);
  Load();
  SeatEveryone();
  auto* manager = QV::VChatManager::vChatManager;
  ASSERT_NE(manager, nullptr);
  // A player across the table is heard: a packet of more than a second.
  manager->OnRecivedData(seat(4)->playerId, QV::EncodeVoice(std::vector<float>(12000, 0.3f)));
  // The push-to-talk button ready after its first refill, then held for 3 s.
  world.Advance(10.1);
  QV::VChatPushMic* button = manager->micPushBtn;
  ASSERT_TRUE(button->btnEnable());
  button->StartRecoding();
  world.Advance(3);
  ASSERT_TRUE(seat(4)->vChatSpeaker->isSpeaking);
  ASSERT_TRUE(button->isRecoding);

  auto shot = Shoot("table-voice.png");
  ASSERT_NE(shot->s, nullptr);
  GameObject* mark = seat(4)->vChatSpeaker->speakingMark;
  ASSERT_TRUE(mark->activeInHierarchy());
  EXPECT_LT(AgainstSprite(shot->s, mark, "UI/Voice_Speaking", 0.5f, 0.2f), 40);
  for (size_t c : {0u, 1u, 2u, 3u})
    EXPECT_FALSE(seat(c)->vChatSpeaker->speakingMark->activeInHierarchy()) << c;
  // The microphone on the button, the speaker on the switch.
  EXPECT_LT(AgainstSprite(shot->s, button->gameObject(), "UI/Voice_PushToTalk", 0.5f, 0.62f), 40);
  GameObject* speaker = world.Find("Canvas/VoiceControls/Speaker/On");
  ASSERT_TRUE(speaker && speaker->activeInHierarchy());
  EXPECT_LT(AgainstSprite(shot->s, speaker, "UI/Voice_SpeakerOn", 0.25f, 0.5f), 40);
  // The ring drains in red from the top, clockwise: at 70 % it is red at
  // six o'clock and gone at half past ten.
  GameObject* ring = button->fillImage->gameObject();
  auto ringAt = [&](float fx, float fy) {
    const SDL_FPoint p = OnScreen(ring, fx, fy);
    return Mean(shot->s, p.x, p.y, 1);
  };
  const Rgb bottom = ringAt(0.5f, 0.035f);
  EXPECT_GT(bottom.r, 180);
  EXPECT_LT(bottom.g, 140);
  const Rgb drained = ringAt(0.18f, 0.82f);
  EXPECT_LT(drained.r, 120);
}

}  // namespace
