// Voice chat at the table: push to talk (or a continuous microphone), the
// recording cut to its voiced part and sent as 16-bit PCM in Base64, and each
// seat's received voice played through a ring clip behind a small jitter
// buffer.
//
// Everything here runs on the main thread. The audio output reads the seats'
// ring clips on its own thread; the clip's samples are atomic, and the
// speaker keeps silence written ahead of the play position, so the mixer
// never plays a sample that is being written or one left from long ago.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/ui/Assets.h"
#include "platform/engine/ui/Controls.h"

namespace kalvora::sdl {
class Microphone;
}
namespace kalvora::engine {
class AudioSource;
class Image;
class ParticleEffect;
}  // namespace kalvora::engine

namespace kalvora::QV {

// The payload: mono samples at a fixed rate, each s in -1..1 as the 16-bit
// integer s * 32767 truncated toward zero, little-endian, in standard Base64.
std::string EncodeVoice(const std::vector<float>& samples);
// Consecutive little-endian 16-bit pairs / 32767 (an odd last byte is
// ignored); none for text that is not Base64.
std::vector<float> DecodeVoice(std::string_view base64);
// Drops the leading samples whose magnitude is not above threshold and
// everything after the last one above it; a single 0 when nothing is left.
std::vector<float> TrimSilence(const std::vector<float>& samples, float threshold);
// Seconds of audio in this many samples.
inline float VoicedLength(const std::vector<float>& trimmed, int rate) {
  return rate > 0 ? static_cast<float>(trimmed.size()) / static_cast<float>(rate) : 0.f;
}

class VChatMicrophone;
class VChatPushMic;
class VChatSpeaker;

class VChatManager : public engine::Component {
 public:
  static VChatManager* vChatManager;
  int audioClipQuality = 8000;
  VChatMicrophone* myMicrophone = nullptr;
  VChatPushMic* micPushBtn = nullptr;
  std::function<void(const std::string& id, const std::string& data)> onSendData;
  bool isMicOn = false;
  bool isSpecakerOn = true;
  std::vector<VChatSpeaker*> speakerList;

  // The device every recording uses (the program sets the SDL capture or a
  // recording played from a file); none: nothing records.
  static void SetDevice(sdl::Microphone* device) { device_ = device; }
  static sdl::Microphone* Device() { return device_; }

  void setupMyId(const std::string& id);
  void OnRecivedData(const std::string& id, const std::string& base64);

  void BindReferences(engine::ReferenceBinder& b) override;
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void Configure(const nlohmann::json& p) override;

 private:
  void CheckMicrophone();
  static sdl::Microphone* device_;
};

// The button itself: held down, it records; let go, it stops.
class VChatPushMic : public engine::PointerHandler {
 public:
  std::string id;
  int audioClipMaxSize = 10;
  float audioClipMinLenght = 0.1f;
  float audioMinThreshhold = 0.05f;
  engine::ParticleEffect* particle = nullptr;
  engine::ParticleEffect* fireWorkparticle = nullptr;
  engine::Image* fillImage = nullptr;
  engine::Color reFillColor{1, 1, 1, 1};
  engine::Color deFillColor{1, 0.3f, 0.3f, 1};
  float refillTime = 10;
  std::vector<engine::Image*> tintImages;
  engine::Color enableColor{1, 1, 1, 1};
  engine::Color disableColor{0.5f, 0.5f, 0.5f, 1};
  bool isRecoding = false;
  std::vector<float> recodedClip;  // audioClipMaxSize seconds; the unrecorded rest is silence
  bool btnEnable() const { return _btnEnable; }
  void setBtnEnable(bool value);
  double StartRecodingTime = 0;
  double StopRecodingTime = 0;
  float stopFillAmount = 0;
  bool recodeLasSecond = false;

  void StartRecoding();
  void StopRecoding();
  // The fill shown (without a fill image, the same value is kept here).
  float fill() const { return fill_; }

  void OnPointerDown(const engine::PointerEvent&) override { StartRecoding(); }
  void OnPointerUp(const engine::PointerEvent&) override { StopRecoding(); }

  void BindReferences(engine::ReferenceBinder& b) override;
  void Start() override;
  void OnDestroy() override;
  void Configure(const nlohmann::json& p) override;

 private:
  void UpdateButton();
  void AnimateFill();
  void FinishRecording();
  void SendRecording();
  void SetFill(float amount, const engine::Color& color);
  void RaiseVolume();
  bool _btnEnable = false;
  float fill_ = 0;
  size_t recorded_ = 0;
  double volumeFrom_ = 0;
};

class VChatMicrophone : public engine::Component {
 public:
  std::string id;
  int audioClipSize = 2;
  int sendCall = 1;
  float audioMinThreshhold = 0.05f;
  float audioClipMinLenght = 0.1f;
  bool isRecoding = false;
  std::vector<float> recodedClip;  // a loop of audioClipSize seconds
  int sendCount = 0;

  void StartRecoding();
  void StopRecoding();

  void OnDestroy() override;
  void Configure(const nlohmann::json& p) override;

 private:
  void SendSlice();
  size_t write_ = 0;
};

class VChatSpeaker : public engine::Component {
 public:
  engine::AudioSource* audioSource = nullptr;  // this object's own when not set
  std::string id = "-1";
  int bufferSize = 1;
  engine::ParticleEffect* particle = nullptr;
  // Shown while this seat's player is heard (optional).
  engine::GameObject* speakingMark = nullptr;
  std::vector<std::vector<float>> Buffer;
  double lastAdded = 0;
  bool isSpeaking = false;
  int preLoad = 0;
  int offSet = 0;
  // Length of the ring clip in seconds. Audio written runs at most half the
  // ring ahead of the play position (the other half tells a ring run dry
  // from one far ahead): 15 s, room for a packet of the longest recording
  // (10 s) on top of the second gathered before a spurt and the silence
  // written past it. 240,000 samples, under 1 MB a seat.
  int ringSeconds = 30;

  void Enable();
  void Disable();
  // A player sits down: playback for that id, unmuted. Again for the same
  // player (a snapshot after a reconnection) keeps what is playing.
  void Seat(const std::string& playerId);
  // The seat is empty: nothing plays, the id is "-1", muted.
  void Unseat();
  bool isMute() const;
  void setMute(bool mute);
  void StartSpeaking(const std::string& base64);
  // Writes samples at offSet, wrapping at the end of the ring.
  void WriteToRing(const std::vector<float>& samples);
  // Writes samples to be played next: from the play position if it has
  // passed offSet since the last check, and only as much as the ring holds
  // ahead of it (the rest is dropped, never written over audio not yet
  // played).
  void WriteAhead(std::vector<float> samples);
  const engine::AudioClipRef& ring() const { return ring_; }

  // Every seat appends what its play position passes over, at the clip's
  // rate as 32-bit floats, to <folder>/<seat>-<id>.f32 ("" : nothing kept).
  // For bots and tests that check what each seat played.
  static void SetDumpFolder(std::string folder) { dumpFolder_ = std::move(folder); }

  void BindReferences(engine::ReferenceBinder& b) override;
  void Awake() override;
  void OnDestroy() override;
  void Configure(const nlohmann::json& p) override;

 private:
  void Tick();
  size_t BufferedSamples() const;
  void SetSpeaking(bool speaking);
  void Dump(size_t play);
  engine::AudioClipRef ring_;
  static std::string dumpFolder_;
  std::string dumpFile_;
  size_t dumped_ = 0;  // the play position the dump has reached
};

}  // namespace kalvora::QV
