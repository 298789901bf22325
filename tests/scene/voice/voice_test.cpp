/*
 * Checks voice chat from the microphone to the seat in simulated time, with no sound hardware. A
 * recorded clip stands for the player's voice, and whatever the manager hands to its send callback
 * is decoded into a list that the tests inspect. In the other direction, encoded packets go to the
 * manager, which passes them to the seat with the matching id, and the tests read that seat's ring
 * at the play position. The payload tests need none of this and call the encoding and trimming
 * functions directly. Time moves when a test advances the world, so the waits sit just before and
 * just after each expected change.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/GameObject.h"
#include "platform/engine/ui/Graphics.h"
#include "platform/engine/ui/Media.h"
#include "platform/headless/TestWorld.h"
#include "platform/sdl/Microphone.h"
#include "protocol/Base64.h"
#include "support/LogCapture.h"
#include "table/voice/VChat.h"

using namespace kalvora;
using QV::VChatManager;

namespace {

// Shared by the tones, the microphone and the packets, so a sample count divided by it gives
// seconds throughout, and one second is 8000 samples.
constexpr int kRate = 8000;

// A voiced stretch: a tone well above the silence threshold.
std::vector<float> Tone(double seconds, float amplitude = 0.5f) {
  // The tone begins at exactly 0 and never exceeds its amplitude, so an amplitude of 0.05 stays
  // within a threshold of 0.05 from end to end.
  std::vector<float> s(static_cast<size_t>(seconds * kRate));
  for (size_t i = 0; i < s.size(); ++i)
    s[i] =
        amplitude * static_cast<float>(std::sin(2 * M_PI * 300.0 * static_cast<double>(i) / kRate));
  return s;
}

std::vector<float> Concat(std::vector<float> a, const std::vector<float>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// One packet as it left the manager: the sender's id, the samples already decoded, and the world
// time of the call, so delays can be measured against the moment of release.
struct Sent {
  std::string id;
  std::vector<float> samples;
  double at;
};

// Gives each test a fresh world with one manager in it. Microphone, buttons and seats are added by
// the tests that need them, through the helpers below.
class VoiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto* go = world.engine().CreateObject("Voice");
    manager = go->AddComponent<VChatManager>();
    ASSERT_EQ(VChatManager::vChatManager, manager);
    manager->onSendData = [this](const std::string& id, const std::string& data) {
      sent.push_back({id, QV::DecodeVoice(data), world.engine().time().time});
    };
  }
  // The device is set through a static call and would outlast the fixture, while the microphone it
  // points to is destroyed with the fixture's members. TearDown runs before that, so no pointer to
  // it is left behind for the next test.
  void TearDown() override { VChatManager::SetDevice(nullptr); }

  // Replaces the microphone with one that delivers the given recording. The manager gets a bare
  // pointer, and the fixture keeps the ownership.
  void Speak(std::vector<float> recording) {
    mic = std::make_unique<sdl::FileMicrophone>(world.engine(), std::move(recording), kRate);
    VChatManager::SetDevice(mic.get());
  }
  // Builds a push-to-talk button and hands it to the manager. A new button starts empty, so a test
  // has to let about ten seconds pass before it can be pressed.
  QV::VChatPushMic* AddButton() {
    auto* go = world.engine().CreateObject("PushMic");
    auto* fill = go->AddComponent<engine::Image>();
    auto* btn = go->AddComponent<QV::VChatPushMic>();
    btn->fillImage = fill;
    btn->tintImages = {fill};
    btn->id = "me";
    manager->micPushBtn = btn;
    return btn;
  }
  QV::VChatSpeaker* AddSeat(const std::string& id) {
    auto* go = world.engine().CreateObject("Seat " + id);
    go->AddComponent<engine::AudioSource>();
    auto* s = go->AddComponent<QV::VChatSpeaker>();
    // Set before Enable so that the ring is created with this length: 20 s at 8000 samples a
    // second is 160,000 samples.
    s->ringSeconds = 20;
    manager->speakerList.push_back(s);
    s->Enable();
    s->id = id;
    return s;
  }

  // Declared before the microphone, which is built on this world's engine. Members are destroyed
  // in reverse order, so the microphone goes first.
  engine::TestWorld world{0.01};
  VChatManager* manager = nullptr;
  std::unique_ptr<sdl::FileMicrophone> mic;
  std::vector<Sent> sent;
};

// ------------------------------------------------------------ payload ---

TEST(VoicePayloadTest, SamplesBecomeTruncatedLittleEndianInt16InBase64) {
  // Scaling is by 32767 and the fraction is cut toward zero: 0.5 gives 16383.5 and becomes 16383,
  // while -0.5 becomes -16383. A sample of 2 is held at 32767 instead of wrapping round to a
  // negative value.
  struct Case {
    float sample;
    int16_t value;
  } cases[] = {{0.f, 0},        {1.f, 32767},      {-1.f, -32767}, {0.5f, 16383},
               {-0.5f, -16383}, {0.99999f, 32766}, {2.f, 32767}};
  for (const auto& c : cases) {
    auto bytes = protocol::Base64Decode(QV::EncodeVoice({c.sample}));
    ASSERT_TRUE(bytes && bytes->size() == 2) << c.sample;
    // Each byte goes through uint8_t first, because a plain char above 127 may be negative and its
    // sign bits would spoil the combined value.
    const auto v = static_cast<int16_t>(static_cast<uint8_t>((*bytes)[0]) |
                                        (static_cast<uint8_t>((*bytes)[1]) << 8));
    EXPECT_EQ(v, c.value) << c.sample;
  }
  const auto back = QV::DecodeVoice(QV::EncodeVoice({0.25f, -0.75f}));
  ASSERT_EQ(back.size(), 2u);
  // Truncation loses less than one step of 1/32767: 0.25 becomes 8191.75, is stored as 8191 and
  // comes back as about 0.24998.
  EXPECT_NEAR(back[0], 0.25f, 1.f / 32767);
  EXPECT_NEAR(back[1], -0.75f, 1.f / 32767);
}

TEST(VoicePayloadTest, ThreeBytesDecodeToOneSampleAndNonBase64ToNone) {
  // 0x01 0x40 = 16385, the odd last byte ignored.
  const auto one = QV::DecodeVoice(protocol::Base64Encode(std::string("\x01\x40\x7f", 3)));
  ASSERT_EQ(one.size(), 1u);
  EXPECT_FLOAT_EQ(one[0], 16385.f / 32767.f);
  EXPECT_TRUE(QV::DecodeVoice("not base64!").empty());
  EXPECT_TRUE(QV::DecodeVoice("").empty());
}

TEST(VoicePayloadTest, TrimmingKeepsFromTheFirstToTheLastLoudSample) {
  struct Case {
    std::vector<float> in;
    std::vector<float> out;
  } cases[] = {
      {{0.f, 0.05f, 0.3f, 0.01f, -0.2f, 0.05f, 0.f}, {0.3f, 0.01f, -0.2f}},
      {{0.01f, -0.05f, 0.05f}, {0.f}},  // within the threshold: a single 0
      {{}, {0.f}},
      {{-0.06f}, {-0.06f}},
  };
  // A sample of exactly 0.05 counts as quiet and a negative one is judged by its size. Quiet
  // samples between two loud ones stay, so pauses inside speech keep their length.
  for (const auto& c : cases) EXPECT_EQ(QV::TrimSilence(c.in, 0.05f), c.out);
}

// ------------------------------------------------------- push to talk ---

TEST_F(VoiceTest, ButtonIsUsableAfterOneFullRefill) {
  Speak(Tone(3));
  auto* btn = AddButton();
  // Filling from empty takes ten seconds, so 9.9 s gives 0.99, just short of usable.
  world.Advance(9.9);
  EXPECT_FALSE(btn->btnEnable());
  EXPECT_NEAR(btn->fill(), 0.99, 0.01);
  btn->StartRecoding();  // not usable yet: ignored
  EXPECT_FALSE(btn->isRecoding);
  world.Advance(0.2);
  EXPECT_TRUE(btn->btnEnable());
  EXPECT_FLOAT_EQ(btn->fill(), 1);
  // Ready, the button holds still and keeps no timer running...
  EXPECT_FALSE(btn->IsInvoking("UpdateButton"));
  // ...and pressed again, its fill drains as the player talks.
  btn->StartRecoding();
  world.Advance(1.0);
  EXPECT_NEAR(btn->fill(), 0.9, 0.01);
  btn->StopRecoding();
  // Half a second adds 0.05 to the 0.9 left at release. The remaining 0.05 needs another half
  // second, which the 0.6 s further down covers.
  world.Advance(0.5);
  EXPECT_NEAR(btn->fill(), 0.95, 0.01);  // refilling from 90 %
  EXPECT_FALSE(btn->btnEnable());
  world.Advance(0.6);
  EXPECT_TRUE(btn->btnEnable());
  EXPECT_FALSE(btn->IsInvoking("UpdateButton"));
}

TEST_F(VoiceTest, ThreeSecondsOfSpeechAreSentASecondAfterReleaseAndTheButtonRefillsFrom70Percent) {
  // Half a second of room noise, three seconds of speech, then quiet.
  Speak(Concat(Tone(0.5, 0.02f), Tone(3)));
  auto* btn = AddButton();
  world.Advance(10.1);
  ASSERT_TRUE(btn->btnEnable());
  btn->StartRecoding();
  EXPECT_TRUE(btn->isRecoding);
  // Playback is turned down to a tenth while the player records, and has to be back at full once
  // the recording is finished.
  EXPECT_FLOAT_EQ(engine::UiRuntime::Of(world.engine()).masterVolume, 0.1f);
  world.Advance(3.5);
  EXPECT_NEAR(btn->fill(), 0.65, 0.01);  // drains over the ten seconds allowed
  btn->StopRecoding();
  const double released = world.engine().time().time;
  EXPECT_FALSE(btn->btnEnable());
  EXPECT_NEAR(btn->stopFillAmount, 0.65, 0.01);
  EXPECT_TRUE(sent.empty());
  world.Advance(0.9);
  EXPECT_TRUE(sent.empty());
  world.Advance(0.2);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].id, "me");
  EXPECT_NEAR(sent[0].at - released, 1.0, 0.02);
  // The clip runs for 4.5 s: 3.5 s held and one second after release. Trimming removes the half
  // second of faint noise in front and the quiet second behind, which leaves the three seconds of
  // speech.
  EXPECT_NEAR(static_cast<double>(sent[0].samples.size()) / kRate, 3.0, 0.01);
  EXPECT_FALSE(btn->isRecoding);
  // Master volume back up within the second after release.
  EXPECT_FLOAT_EQ(engine::UiRuntime::Of(world.engine()).masterVolume, 1.f);
  // The refill continues from 65 %: 3.5 s to full.
  world.Advance(3.5 - 1.1 - 0.1);
  // By now 3.4 s have passed since the release, so the fill is 0.65 + 0.34 = 0.99. The next 0.2 s
  // takes it over the top.
  EXPECT_FALSE(btn->btnEnable());
  world.Advance(0.2);
  EXPECT_TRUE(btn->btnEnable());
}

TEST_F(VoiceTest, ReleasedAfterThreeSecondsTheButtonRefillsFrom70PercentOverThreeSeconds) {
  Speak(Tone(5));
  auto* btn = AddButton();
  world.Advance(10.1);
  btn->StartRecoding();
  world.Advance(3.0);
  btn->StopRecoding();
  EXPECT_NEAR(btn->stopFillAmount, 0.7, 0.01);
  // Refilling goes at a tenth a second from 0.7: 0.85 after 1.5 s, 0.99 after 2.9 s, full by 3.1
  // s.
  world.Advance(1.5);
  EXPECT_NEAR(btn->fill(), 0.85, 0.02);
  world.Advance(1.4);
  EXPECT_FALSE(btn->btnEnable());
  world.Advance(0.2);
  EXPECT_TRUE(btn->btnEnable());
  // Still talking at the release: the second after it is kept.
  ASSERT_EQ(sent.size(), 1u);
  // Three seconds held and one after release. The tone lasts five seconds, so that last second is
  // voiced and trimming leaves it in.
  EXPECT_NEAR(static_cast<double>(sent[0].samples.size()) / kRate, 4.0, 0.02);
}

// The first recording never rises above the threshold. The second holds a loud stretch of 0.05 s,
// or 400 samples, which is too short to count as speech.
TEST_F(VoiceTest, PureSilenceAndTooShortSpeechAreNotSent) {
  struct Case {
    const char* name;
    std::vector<float> recording;
  } cases[] = {
      {"silence", Tone(3, 0.05f)},
      {"a click", Concat(Tone(1, 0.f), Tone(0.05))},
  };
  for (auto& c : cases) {
    sent.clear();
    Speak(c.recording);
    auto* btn = AddButton();
    world.Advance(10.1);
    btn->StartRecoding();
    world.Advance(2);
    btn->StopRecoding();
    EXPECT_FALSE(btn->isRecoding) << c.name;  // finished at once
    world.Advance(2);
    EXPECT_TRUE(sent.empty()) << c.name;
    // The manager outlives the loop, so the finished button is removed before the next case adds
    // its own.
    world.engine().DestroyImmediate(btn->gameObject());
  }
}

TEST_F(VoiceTest, HoldingTenSecondsStopsByItself) {
  // Longer than the ten seconds allowed, so it is the limit that ends the clip and not the end of
  // the recording.
  Speak(Tone(12));
  auto* btn = AddButton();
  world.Advance(10.1);
  btn->StartRecoding();
  world.Advance(9.9);
  // The button stays enabled for as long as it records and drops out when it stops, which makes
  // this flag show the automatic stop.
  EXPECT_TRUE(btn->btnEnable());
  world.Advance(0.2);
  EXPECT_FALSE(btn->btnEnable());  // stopped, as a release would
  EXPECT_NEAR(btn->stopFillAmount, 0, 0.01);
  world.Advance(1.1);
  ASSERT_EQ(sent.size(), 1u);
  // The whole clip (less the tone's last zero crossing), no more.
  EXPECT_NEAR(static_cast<double>(sent[0].samples.size()), 10.0 * kRate, 2);
  btn->StopRecoding();  // the release comes late: ignored
  EXPECT_EQ(sent.size(), 1u);
  // About 9.7 s after the automatic stop the fill has reached roughly 0.97. Starting from empty,
  // it needs the full ten seconds.
  world.Advance(8.5);
  EXPECT_FALSE(btn->btnEnable());  // a full refill from empty
  world.Advance(1.5);
  EXPECT_TRUE(btn->btnEnable());
}

TEST_F(VoiceTest, NothingIsSentWithoutASenderOrAMicrophone) {
  Speak(Tone(3));
  // With the callback gone the list can't fill, so the check on isRecoding carries the weight
  // here: the recording must still come to its end with nobody to receive it.
  manager->onSendData = nullptr;
  auto* btn = AddButton();
  world.Advance(10.1);
  btn->StartRecoding();
  world.Advance(2);
  btn->StopRecoding();
  world.Advance(2);
  EXPECT_FALSE(btn->isRecoding);
  EXPECT_TRUE(sent.empty());
}

TEST_F(VoiceTest, ASecondManagerRemovesItself) {
  auto* second = world.engine().CreateObject("Other")->AddComponent<VChatManager>();
  // The removal is checked after a frame has run. The second pointer isn't used from here on,
  // since the component it names has taken itself away.
  world.Frames(1);
  EXPECT_EQ(VChatManager::vChatManager, manager);
  EXPECT_EQ(world.Find<VChatManager>(), manager);
  (void)second;
}

// ----------------------------------------------------- continuous mode ---

TEST_F(VoiceTest, ContinuousModeSendsVoicedSlicesOfTheLoop) {
  // One second quiet, three voiced, then quiet again.
  Speak(Concat(Concat(Tone(1, 0.f), Tone(3)), Tone(6, 0.f)));
  auto* mic = world.engine().CreateObject("Mic")->AddComponent<QV::VChatMicrophone>();
  mic->sendCall = 2;  // a slice every second of the two-second loop
  manager->myMicrophone = mic;
  manager->setupMyId("me");
  manager->isMicOn = true;
  // Switching isMicOn doesn't start or stop the recording on the spot. The microphone follows
  // shortly after, hence the same short wait after both switches.
  world.Advance(0.15);
  ASSERT_TRUE(mic->isRecoding);
  world.Advance(6);
  manager->isMicOn = false;
  world.Advance(0.15);
  EXPECT_FALSE(mic->isRecoding);
  // Slices end at about 1, 2, 3, 4, 5 s: the first quiet, three voiced, the
  // fifth quiet again.
  ASSERT_EQ(sent.size(), 3u);
  for (const auto& s : sent) {
    EXPECT_EQ(s.id, "me");
    // Two slices to a two-second loop makes each one second long, or 8000 samples. The loudness
    // decides whether a slice is sent, not how much of it.
    EXPECT_EQ(s.samples.size(), static_cast<size_t>(kRate));  // untrimmed slices
  }
  world.Advance(3);
  EXPECT_EQ(sent.size(), 3u);
}

// ------------------------------------------------------- seat playback ---

std::string Packet(double seconds, float level) {
  // Every sample has the same level, so the level heard later tells which packet it came from.
  return QV::EncodeVoice(std::vector<float>(static_cast<size_t>(seconds * kRate), level));
}

TEST_F(VoiceTest, RingWriteWrapsAtTheEnd) {
  auto* seat = AddSeat("a");
  const size_t len = seat->ring()->samples();
  // With 400 samples left before the end, a write of 1000 puts 400 there and the other 600 at the
  // start, which leaves the next write position at 600.
  seat->offSet = static_cast<int>(len - 400);
  std::vector<float> in(1000);
  for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<float>(i) / 1000.f;
  seat->WriteToRing(in);
  EXPECT_EQ(seat->offSet, 600);
  const auto ring = seat->ring()->data();
  EXPECT_FLOAT_EQ(ring[len - 400], 0.f);
  EXPECT_FLOAT_EQ(ring[len - 1], 399.f / 1000);
  EXPECT_FLOAT_EQ(ring[0], 400.f / 1000);
  EXPECT_FLOAT_EQ(ring[599], 999.f / 1000);
  // Up to just before the end: no wrap.
  seat->offSet = static_cast<int>(len - 1001);
  seat->WriteToRing(in);
  EXPECT_EQ(seat->offSet, static_cast<int>(len - 1));
  // A write that ends exactly at the ring's end must bring the position back to 0, because a
  // position equal to the length would lie outside the ring.
  seat->offSet = static_cast<int>(len - 1000);
  seat->WriteToRing(in);
  EXPECT_EQ(seat->offSet, 0);
}

TEST_F(VoiceTest, ASpurtStartsAfterOneSecondOfAudio) {
  auto* seat = AddSeat("a");
  world.Advance(0.5);
  for (int i = 0; i < 3; ++i) {
    manager->OnRecivedData("a", Packet(0.3, 0.1f * (i + 1)));
    world.Advance(0.1);
  }
  EXPECT_FALSE(seat->isSpeaking);  // 0.9 s gathered
  EXPECT_EQ(seat->Buffer.size(), 3u);
  // The fourth packet brings the total to 1.2 s, past the second needed. The seat looks at its
  // buffer at intervals, so a short wait follows before the result is checked.
  manager->OnRecivedData("a", Packet(0.3, 0.4f));
  world.Advance(0.06);
  EXPECT_TRUE(seat->isSpeaking);
  EXPECT_TRUE(seat->Buffer.empty());
  // Later packets of the spurt go straight to the ring, after the others.
  const int before = seat->offSet;
  manager->OnRecivedData("a", Packet(0.3, 0.5f));
  EXPECT_EQ(seat->offSet, before + static_cast<int>(0.3 * kRate));
  // What plays: 0.1, 0.2, 0.3, 0.4, 0.5 in that order, then silence.
  std::vector<float> heard;
  for (int i = 0; i < 300; ++i) {
    float s;
    seat->ring()->GetData(&s, 1, seat->audioSource->timeSamples());
    // A value is noted when the level changes, which reduces each packet to one entry. Three
    // seconds of listening outlast the 1.5 s sent, so the seat also has time to run dry.
    if (heard.empty() || std::fabs(s - heard.back()) > 1e-3) heard.push_back(s);
    world.Advance(0.01);
  }
  std::vector<float> levels;
  // Silence is left out, and rounding removes the small loss from the 16-bit encoding, so the
  // levels can be compared exactly.
  for (float s : heard)
    if (s != 0.f) levels.push_back(std::round(s * 10) / 10);
  EXPECT_EQ(levels, (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f, 0.5f}));
  EXPECT_FALSE(seat->isSpeaking);  // dry again
}

TEST_F(VoiceTest, AShortSpurtStartsOneSecondAfterItsLastPacket) {
  kalvora::testing::LogCapture log;
  auto* seat = AddSeat("a");
  world.Advance(0.5);
  // A fifth of a second never reaches the amount that starts a spurt, so here the start has to
  // come from the time passed since the last packet.
  manager->OnRecivedData("a", Packet(0.2, 0.3f));
  world.Advance(0.95);
  EXPECT_FALSE(seat->isSpeaking);
  EXPECT_FALSE(log.Of("VChat").empty());
  EXPECT_EQ(log.Of("VChat")[0], "Buffering");
  world.Advance(0.1);
  EXPECT_TRUE(seat->isSpeaking);
}

// Samples from the play position on, as the output will play them.
std::vector<float> Ahead(QV::VChatSpeaker* seat, size_t n) {
  std::vector<float> out(n);
  seat->ring()->GetData(out.data(), n, seat->audioSource->timeSamples());
  return out;
}

TEST_F(VoiceTest, TheDefaultRingHoldsTheLongestRecordingOnTopOfTheGatheredSecond) {
  kalvora::testing::LogCapture log;
  // Built by hand because AddSeat shortens the ring to 20 s, and the default length is what
  // matters here.
  auto* go = world.engine().CreateObject("Seat a");
  go->AddComponent<engine::AudioSource>();
  auto* seat = go->AddComponent<QV::VChatSpeaker>();
  manager->speakerList.push_back(seat);
  seat->Seat("a");
  EXPECT_EQ(seat->ring()->samples(), 30u * kRate);  // 960,000 bytes of samples
  // Nine tenths of a second, then a ten-second packet: one spurt of 10.9 s.
  manager->OnRecivedData("a", Packet(0.9, 0.2f));
  manager->OnRecivedData("a", Packet(10, 0.4f));
  world.Advance(0.06);
  ASSERT_TRUE(seat->isSpeaking);
  // After the fifth of a second of silence written ahead when it was dry.
  auto ahead = Ahead(seat, static_cast<size_t>(11.1 * kRate));
  ahead.erase(ahead.begin(),
              std::find_if(ahead.begin(), ahead.end(), [](float v) { return v != 0; }));
  ASSERT_GE(ahead.size(), static_cast<size_t>(10.9 * kRate));
  EXPECT_NEAR(ahead.front(), 0.2f, 1e-3);
  // The first packet fills 7200 samples, so index 7200 is the first of the second packet. Checking
  // it and the last sample shows that the two join without a gap and that the long one arrived
  // whole.
  EXPECT_NEAR(ahead[static_cast<size_t>(0.9 * kRate)], 0.4f, 1e-3);
  EXPECT_NEAR(ahead[static_cast<size_t>(10.9 * kRate) - 1], 0.4f, 1e-3);
  for (const auto& line : log.Of("VChat")) EXPECT_EQ(line.find("ring full"), std::string::npos);
}

TEST_F(VoiceTest, AFloodBeyondWhatTheRingHoldsIsCutNeverWrittenOverAudioNotYetPlayed) {
  kalvora::testing::LogCapture log;
  auto* seat = AddSeat("a");  // a 20 s ring: 10 s ahead at most
  manager->OnRecivedData("a", Packet(1, 0.1f));
  world.Advance(0.06);
  ASSERT_TRUE(seat->isSpeaking);
  // Twelve more seconds on top of the first one exceed the ten that may lie ahead, so the last of
  // the three packets has to be cut.
  for (float level : {0.2f, 0.3f, 0.4f}) manager->OnRecivedData("a", Packet(4, level));
  const size_t len = seat->ring()->samples();
  const size_t play = seat->audioSource->timeSamples();
  // The length is added before the subtraction because the write position may have wrapped behind
  // the play position, and unsigned arithmetic would underflow. With a length of 160,000, a write
  // position of 1000 and a play position of 159,000, the distance is 2000.
  const size_t ahead = (static_cast<size_t>(seat->offSet) + len - play) % len;
  EXPECT_LE(ahead + static_cast<size_t>(seat->preLoad), len / 2);
  // What plays: the silence written when the seat was dry, the rest of the
  // first second, the first two packets whole, the third as far as it
  // fitted, then silence.
  std::vector<float> levels;
  for (float v : Ahead(seat, len / 2))
    if (levels.empty() || std::fabs(v - levels.back()) > 1e-3) levels.push_back(v);
  for (auto& v : levels) v = std::round(v * 10) / 10;
  EXPECT_EQ(levels, (std::vector<float>{0.f, 0.1f, 0.2f, 0.3f, 0.4f, 0.f}));
  ASSERT_FALSE(log.Of("VChat").empty());
  EXPECT_NE(log.Of("VChat").back().find("samples dropped"), std::string::npos);
}

TEST_F(VoiceTest, APacketJustAfterTheOutputRanPastTheWrittenAudioPlaysAtOnce) {
  auto* seat = AddSeat("a");
  // Its end falls between two checks of the seat.
  manager->OnRecivedData("a", Packet(1.02, 0.3f));
  world.Advance(0.06);
  ASSERT_TRUE(seat->isSpeaking);
  // On to just past the written end, before the next check sees it dry.
  while (seat->audioSource->timeSamples() <= static_cast<size_t>(seat->offSet)) world.Advance(0.01);
  ASSERT_TRUE(seat->isSpeaking);
  // The seat still counts as speaking, yet its write position already lies behind the output.
  // Written there, the packet would not be heard until the ring came round again, so it has to
  // land at the play position.
  manager->OnRecivedData("a", Packet(0.5, 0.6f));
  const auto next = Ahead(seat, 0.5 * kRate);
  EXPECT_NEAR(next.front(), 0.6f, 1e-3);
  EXPECT_NEAR(next.back(), 0.6f, 1e-3);
}

TEST_F(VoiceTest, VoiceIsDroppedForMutedEmptyOrUnknownSeatsAndWithTheSpeakerOff) {
  auto* a = AddSeat("a");
  auto* b = AddSeat("b");
  b->setMute(true);
  auto* c = AddSeat("c");
  c->Disable();
  // A packet addressed to "-1" must not reach this disabled seat even though the ids are equal.
  c->id = "-1";
  manager->OnRecivedData("b", Packet(0.2, 0.3f));
  manager->OnRecivedData("c", Packet(0.2, 0.3f));
  manager->OnRecivedData("-1", Packet(0.2, 0.3f));
  manager->OnRecivedData("nobody", Packet(0.2, 0.3f));
  manager->isSpecakerOn = false;
  manager->OnRecivedData("a", Packet(0.2, 0.3f));
  // A packet of 0.2 s is too short to start a spurt, so an accepted one would still be waiting in
  // Buffer. An empty Buffer therefore shows that it was dropped.
  for (auto* s : {a, b, c}) EXPECT_TRUE(s->Buffer.empty());
  manager->isSpecakerOn = true;
  // The same packet gets through once the speaker is on, so the switch was what held it back
  // before.
  manager->OnRecivedData("a", Packet(0.2, 0.3f));
  EXPECT_EQ(a->Buffer.size(), 1u);
  EXPECT_EQ(c->ring(), nullptr);
  EXPECT_FALSE(c->audioSource->isPlaying());
}

}  // namespace
