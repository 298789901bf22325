/*
 * Records the local player's voice, sends it as text and plays received voices at the seats. Two
 * recorders share one capture device: the push button sends one trimmed clip after release, while
 * the continuous microphone sends slices of a looping clip. Both find the manager through a static
 * pointer, and hand it their Base64 through onSendData. Received packets enter at OnRecivedData,
 * which picks a seat by id. That seat's speaker needs its ring clip, made in Enable, before it
 * accepts audio; a timer then starts each spurt and notices when the ring has run dry.
 */
#include "table/voice/VChat.h"

#include <algorithm>
#include <cmath>
#include <fstream>

#include <nlohmann/json.hpp>

#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/ui/Graphics.h"
#include "platform/engine/ui/Media.h"
#include "platform/engine/ui/PropertyReader.h"
#include "platform/engine/ui/SceneFile.h"
#include "platform/sdl/Microphone.h"
#include "platform/services/Log.h"
#include "platform/services/PreferenceStore.h"
#include "protocol/Base64.h"
#include "ui/HintManager.h"

namespace kalvora::QV {

KALVORA_REGISTER_COMPONENT(VChatManager)
KALVORA_REGISTER_COMPONENT(VChatPushMic)
KALVORA_REGISTER_COMPONENT(VChatMicrophone)
KALVORA_REGISTER_COMPONENT(VChatSpeaker)

using engine::ReadProperty;

// -------------------------------------------------------------- payload ---

std::string EncodeVoice(const std::vector<float>& samples) {
  std::string bytes(samples.size() * 2, '\0');
  for (size_t i = 0; i < samples.size(); ++i) {
    // Clamping comes before the cast because converting a float outside the int16_t range is
    // undefined. For example 0.5 gives 16383.5, cut to 16383 = 0x3FFF and stored as the bytes FF
    // 3F.
    const float s = std::clamp(samples[i], -1.f, 1.f);
    const auto v = static_cast<int16_t>(s * 32767.f);  // truncated toward zero
    const auto u = static_cast<uint16_t>(v);
    bytes[2 * i] = static_cast<char>(u & 0xFF);
    bytes[2 * i + 1] = static_cast<char>(u >> 8);
  }
  return protocol::Base64Encode(bytes);
}

std::vector<float> DecodeVoice(std::string_view base64) {
  std::vector<float> out;
  auto bytes = protocol::Base64Decode(base64);
  if (!bytes) return out;
  out.resize(bytes->size() / 2);
  for (size_t i = 0; i < out.size(); ++i) {
    // Going through uint8_t stops a char above 0x7F from being sign-extended over the other byte.
    // The bytes 01 80 join to 0x8001, which as int16_t is -32767 and so comes out as -1.0.
    const auto lo = static_cast<uint8_t>((*bytes)[2 * i]);
    const auto hi = static_cast<uint8_t>((*bytes)[2 * i + 1]);
    const auto v = static_cast<int16_t>(static_cast<uint16_t>(lo | (hi << 8)));
    out[i] = static_cast<float>(v) / 32767.f;
  }
  return out;
}

// Quiet samples between two loud ones stay. With threshold 0.05, {0, 0.2, 0.01, -0.3, 0} gives
// {0.2, 0.01, -0.3}.
std::vector<float> TrimSilence(const std::vector<float>& samples, float threshold) {
  auto loud = [threshold](float s) { return std::fabs(s) > threshold; };
  auto first = std::find_if(samples.begin(), samples.end(), loud);
  // One sample at 8000 a second lasts 0.000125 s, well under the default minimum length of 0.1 s,
  // so a silent clip fails the callers' length test.
  if (first == samples.end()) return {0.f};
  // base() of a reverse iterator points one past the element found, so the last loud sample is
  // included.
  auto last = std::find_if(samples.rbegin(), samples.rend(), loud).base();
  return {first, last};
}

namespace {

// The payload carries no sample rate, so the sending and the receiving side must use the same
// audioClipQuality, or voices play at the wrong speed.
int RateOfManager() {
  return VChatManager::vChatManager ? VChatManager::vChatManager->audioClipQuality : 8000;
}

void Restart(engine::ParticleEffect* p) {
  if (!p) return;
  p->Stop();
  p->Clear();
  p->Play();
}

}  // namespace

// -------------------------------------------------------------- manager ---

VChatManager* VChatManager::vChatManager = nullptr;
// Shared by both recorders, which start and stop it but do not own it. Each stops it only while
// its own isRecoding is set.
sdl::Microphone* VChatManager::device_ = nullptr;

void VChatManager::Awake() {
  // The first manager keeps the static pointer; a later one removes itself and must return before
  // it overwrites it.
  if (vChatManager && vChatManager != this) {
    gameObject()->DestroyComponent(this);
    return;
  }
  vChatManager = this;
}

void VChatManager::OnEnable() {
  // isMicOn is a plain flag, so a change to it takes effect at the next check, about 0.1 s later
  // at most.
  InvokeRepeating("CheckMicrophone", 0.1, 0.1, [this] { CheckMicrophone(); });
}

void VChatManager::OnDisable() {
  CancelInvoke("CheckMicrophone");
}

void VChatManager::OnDestroy() {
  // A duplicate being destroyed must not clear the pointer to the manager in use.
  if (vChatManager == this) vChatManager = nullptr;
}

void VChatManager::BindReferences(engine::ReferenceBinder& b) {
  b.BindOptional("myMicrophone", myMicrophone);
  b.BindOptional("micPushBtn", micPushBtn);
  b.Bind("speakerList", speakerList);
}

void VChatManager::Configure(const nlohmann::json& p) {
  ReadProperty(p, "audioClipQuality", audioClipQuality);
  // The lower bound keeps the rate positive, as clip and ring sizes are products of it and
  // VoicedLength divides by it.
  audioClipQuality = std::clamp(audioClipQuality, 1000, 48000);
}

void VChatManager::setupMyId(const std::string& id) {
  if (myMicrophone) myMicrophone->id = id;
  if (micPushBtn) micPushBtn->id = id;
}

// If two seats hold the same id, the later one in speakerList gets the packet. A packet refused
// here is not kept, so unmuting a seat does not bring it back.
void VChatManager::OnRecivedData(const std::string& id, const std::string& base64) {
  VChatSpeaker* speaker = nullptr;
  for (auto* s : speakerList)
    if (s && s->id == id) speaker = s;
  if (!isSpecakerOn || !speaker || speaker->isMute()) return;
  speaker->StartSpeaking(base64);
}

// Acts only when the wish (isMicOn) and the state (isRecoding) differ, so repeated checks do not
// restart a running recording.
void VChatManager::CheckMicrophone() {
  if (!myMicrophone) return;
  if (isMicOn && !myMicrophone->isRecoding)
    myMicrophone->StartRecoding();
  else if (!isMicOn && myMicrophone->isRecoding)
    myMicrophone->StopRecoding();
}

// ------------------------------------------------------- push to talk ---

void VChatPushMic::BindReferences(engine::ReferenceBinder& b) {
  b.BindOptional("particle", particle);
  b.BindOptional("fireWorkparticle", fireWorkparticle);
  b.BindOptional("fillImage", fillImage);
  b.Bind("tintImages", tintImages);
}

void VChatPushMic::Configure(const nlohmann::json& p) {
  PointerHandler::Configure(p);
  // A colour whose key is missing keeps the value it already has.
  for (auto [key, colour] : {std::pair{"reFillColor", &reFillColor},
                             {"deFillColor", &deFillColor},
                             {"enableColor", &enableColor},
                             {"disableColor", &disableColor}})
    if (auto it = p.find(key); it != p.end()) engine::ColorFromJson(*it, *colour);
  ReadProperty(p, "audioClipMaxSize", audioClipMaxSize);
  ReadProperty(p, "audioClipMinLenght", audioClipMinLenght);
  ReadProperty(p, "audioMinThreshhold", audioMinThreshhold);
  ReadProperty(p, "refillTime", refillTime);
  // Both limits matter to UpdateButton, which divides by audioClipMaxSize and refillTime; the
  // first also sets how much memory a recording takes.
  audioClipMaxSize = std::clamp(audioClipMaxSize, 1, 60);
  refillTime = std::max(refillTime, 0.05f);
}

// Besides the tint, this flag gates StartRecoding and StopRecoding and chooses whether
// UpdateButton drains or refills the fill.
void VChatPushMic::setBtnEnable(bool value) {
  _btnEnable = value;
  for (auto* image : tintImages)
    if (image) image->color = value ? enableColor : disableColor;
}

void VChatPushMic::Start() {
  setBtnEnable(false);
  // With the stop time set to now, the fill starts at 0 and the button becomes ready only after a
  // full refillTime.
  StartRecodingTime = StopRecodingTime = engine().time().time;
  AnimateFill();
}

// The fill moves while the player talks and while it refills; a ready button
// holds still, and its timer would only wake the table twenty times a second.
void VChatPushMic::AnimateFill() {
  // Start, StartRecoding and StopRecoding all come through here; cancelling first leaves one timer
  // running, not several.
  CancelInvoke("UpdateButton");
  InvokeRepeating("UpdateButton", 0.05, 0.05, [this] { UpdateButton(); });
}

void VChatPushMic::OnDestroy() {
  if (isRecoding)
    if (auto* device = VChatManager::Device()) device->Stop();
}

// fill_ is kept even without an image because StopRecoding works out the remaining refill from it.
void VChatPushMic::SetFill(float amount, const engine::Color& color) {
  fill_ = std::clamp(amount, 0.f, 1.f);
  if (fillImage) {
    fillImage->fillAmount = fill_;
    fillImage->color = color;
  }
}

void VChatPushMic::UpdateButton() {
  const double now = engine().time().time;
  // Draining needs both flags: in the extra second after release isRecoding is still true but the
  // button is off, so the refill already shows. Three seconds into a 10 s clip the fill is 1 -
  // 3/10 = 0.7.
  if (isRecoding && _btnEnable) {
    SetFill(static_cast<float>(1.0 - (now - StartRecodingTime) / audioClipMaxSize), deFillColor);
  } else if (!_btnEnable) {
    const double f = (now - StopRecodingTime) / refillTime;
    if (f >= 1) {
      SetFill(1, reFillColor);
      setBtnEnable(true);
      if (fireWorkparticle) fireWorkparticle->Play();
      CancelInvoke("UpdateButton");
    } else {
      SetFill(static_cast<float>(f), reFillColor);
    }
  }
}

void VChatPushMic::StartRecoding() {
  if (!_btnEnable) return;
  const int rate = RateOfManager();
  // The whole clip is allocated as silence up front, 10 s at 8000 being 80,000 samples.
  // TrimSilence later cuts off the part never reached.
  recodedClip.assign(static_cast<size_t>(audioClipMaxSize) * rate, 0.f);
  recorded_ = 0;
  if (auto* device = VChatManager::Device()) {
    device->Start("", rate, [life = ref().life(), this](std::vector<float>&& block) {
      // The life token is tested first, since the device may still hold this callback after the
      // component is gone and isRecoding is a member.
      if (!life || !life->alive || !isRecoding) return;
      // Not looping: what does not fit in the clip is not kept.
      const size_t n = std::min(block.size(), recodedClip.size() - recorded_);
      std::copy_n(block.begin(), n, recodedClip.begin() + static_cast<std::ptrdiff_t>(recorded_));
      recorded_ += n;
    });
  }
  isRecoding = true;
  StartRecodingTime = engine().time().time;
  AnimateFill();
  // Ends the recording when the clip is full, even if the button is still held.
  Invoke("StopRecoding", audioClipMaxSize, [this] { StopRecoding(); });
  Restart(particle);
  platform::Preferences().SetInt(HintKey(HintNames::voiceChat), 1);
  // The table's own sounds step back while the player talks.
  CancelInvoke("RaiseVolume");
  engine::UiRuntime::Of(engine()).masterVolume = 0.1f;
}

void VChatPushMic::StopRecoding() {
  if (!_btnEnable) return;
  const double now = engine().time().time;
  // The refill goes on from what was left of the fill.
  StopRecodingTime = now - static_cast<double>(fill_) * refillTime;
  setBtnEnable(false);
  stopFillAmount = fill_;
  AnimateFill();
  if (particle) {
    particle->Stop();
    particle->Clear();
  }
  CancelInvoke("StopRecoding");
  const auto trimmed = TrimSilence(recodedClip, audioMinThreshhold);
  if (VoicedLength(trimmed, RateOfManager()) > audioClipMinLenght) {
    // The last word is still being said as the button comes up.
    recodeLasSecond = true;
    CancelInvoke("FinishRecording");
    Invoke("FinishRecording", 1, [this] { FinishRecording(); });
  } else {
    FinishRecording();
  }
  RaiseVolume();
}

// Jumps from 0.1 to 0.2 at once, then climbs in a straight line to 1 over one second: half a
// second in, the volume is 0.2 + 0.8 * 0.5 = 0.6.
void VChatPushMic::RaiseVolume() {
  auto& ui = engine::UiRuntime::Of(engine());
  ui.masterVolume = 0.2f;
  volumeFrom_ = engine().time().time;
  CancelInvoke("RaiseVolume");
  InvokeRepeating("RaiseVolume", 0.05, 0.05, [this] {
    const double t = std::min(1.0, engine().time().time - volumeFrom_);
    engine::UiRuntime::Of(engine()).masterVolume = static_cast<float>(0.2 + 0.8 * t);
    if (t >= 1) CancelInvoke("RaiseVolume");
  });
}

void VChatPushMic::FinishRecording() {
  // Lets the clip be sent once only, since the flag is cleared before SendRecording.
  if (!isRecoding) return;
  isRecoding = false;
  recodeLasSecond = false;
  if (auto* device = VChatManager::Device()) device->Stop();
  SendRecording();
}

void VChatPushMic::SendRecording() {
  auto* manager = VChatManager::vChatManager;
  if (!manager || !manager->onSendData) return;
  // Trimmed and measured again because the clip may have grown since StopRecoding. A clip too
  // short there arrives here unchanged and is dropped by the same test.
  const auto trimmed = TrimSilence(recodedClip, audioMinThreshhold);
  if (VoicedLength(trimmed, manager->audioClipQuality) > audioClipMinLenght)
    manager->onSendData(id, EncodeVoice(trimmed));
}

// ------------------------------------------------------ continuous mode ---

void VChatMicrophone::Configure(const nlohmann::json& p) {
  ReadProperty(p, "audioClipSize", audioClipSize);
  ReadProperty(p, "sendCall", sendCall);
  ReadProperty(p, "audioMinThreshhold", audioMinThreshhold);
  ReadProperty(p, "audioClipMinLenght", audioClipMinLenght);
  audioClipSize = std::clamp(audioClipSize, 1, 60);
  sendCall = std::clamp(sendCall, 1, 100);
}

void VChatMicrophone::StartRecoding() {
  sendCount = 0;
  const int rate = RateOfManager();
  // The clip is looped over by sendCall equal slices. With 2 s at 8000 and sendCall 4, each slice
  // is 4,000 samples and one is sent every 0.5 s.
  recodedClip.assign(static_cast<size_t>(audioClipSize) * rate, 0.f);
  write_ = 0;
  if (auto* device = VChatManager::Device()) {
    device->Start("", rate, [life = ref().life(), this](std::vector<float>&& block) {
      if (!life || !life->alive || !isRecoding) return;
      for (float s : block) {  // a loop: the oldest samples are overwritten
        recodedClip[write_] = s;
        if (++write_ == recodedClip.size()) write_ = 0;
      }
    });
  }
  isRecoding = true;
  const double every = static_cast<double>(audioClipSize) / sendCall;
  InvokeRepeating("SendSlice", every, every, [this] { SendSlice(); });
}

void VChatMicrophone::StopRecoding() {
  // The isRecoding test keeps this from stopping a recording the push button has started on the
  // shared device.
  if (auto* device = VChatManager::Device(); device && isRecoding) device->Stop();
  isRecoding = false;
  CancelInvoke("SendSlice");
}

void VChatMicrophone::OnDestroy() {
  if (isRecoding) StopRecoding();
}

// Slices follow the timer, not write_: they start at 0, L, 2L and so on, then at 0 again after
// sendCall of them.
void VChatMicrophone::SendSlice() {
  auto* manager = VChatManager::vChatManager;
  const size_t L = recodedClip.size() / static_cast<size_t>(sendCall);
  const size_t from = static_cast<size_t>(sendCount) * L;
  std::vector<float> slice(recodedClip.begin() + static_cast<std::ptrdiff_t>(from),
                           recodedClip.begin() + static_cast<std::ptrdiff_t>(from + L));
  // Moves on before the sender is checked, so the slices stay in step with the recording even when
  // nothing can be sent.
  sendCount = (sendCount + 1) % sendCall;
  if (!manager || !manager->onSendData) return;
  // Trimming only decides whether there is enough voice; the slice goes out whole, so pauses
  // between consecutive slices keep their length.
  if (VoicedLength(TrimSilence(slice, audioMinThreshhold), manager->audioClipQuality) >
      audioClipMinLenght)
    manager->onSendData(id, EncodeVoice(slice));
}

// -------------------------------------------------------- seat playback ---

void VChatSpeaker::Configure(const nlohmann::json& p) {
  ReadProperty(p, "bufferSize", bufferSize);
  ReadProperty(p, "ringSeconds", ringSeconds);
  bufferSize = std::clamp(bufferSize, 0, 10);
  // ringSeconds is read when Enable builds the ring, so a later change waits for the next Enable.
  ringSeconds = std::clamp(ringSeconds, 20, 1000);
}

std::string VChatSpeaker::dumpFolder_;

void VChatSpeaker::BindReferences(engine::ReferenceBinder& b) {
  b.BindOptional("audioSource", audioSource);
  b.BindOptional("particle", particle);
  b.BindOptional("speakingMark", speakingMark);
}

void VChatSpeaker::Awake() {
  if (!audioSource) audioSource = GetComponent<engine::AudioSource>();
}

void VChatSpeaker::OnDestroy() {
  CancelInvoke("SpeakerTick");
}

bool VChatSpeaker::isMute() const {
  return audioSource && audioSource->mute;
}

void VChatSpeaker::setMute(bool mute) {
  if (audioSource) audioSource->mute = mute;
}

void VChatSpeaker::Enable() {
  if (!audioSource) return;
  const int rate = RateOfManager();
  ring_ = std::make_shared<engine::AudioClip>("voice", 1, rate,
                                              static_cast<size_t>(rate) * ringSeconds);
  audioSource->clip = ring_;
  audioSource->loop = true;
  audioSource->Play();
  // A fifth of a second, 1,600 samples at 8000: the silence kept past the written end, four times
  // the 0.05 s between ticks.
  preLoad = rate / 5;
  offSet = 0;
  SetSpeaking(false);
  Buffer.clear();
  dumped_ = 0;
  CancelInvoke("SpeakerTick");
  InvokeRepeating("SpeakerTick", 0.05, 0.05, [this] { Tick(); });
}

void VChatSpeaker::Disable() {
  if (audioSource) {
    audioSource->Stop();
    audioSource->clip = nullptr;
  }
  ring_.reset();
  Buffer.clear();
  SetSpeaking(false);
  CancelInvoke("SpeakerTick");
  dumpFile_.clear();
}

void VChatSpeaker::Seat(const std::string& playerId) {
  // The ring is tested as well as the id, so a player whose playback was disabled gets a new one.
  if (ring_ && id == playerId) return;
  Enable();
  id = playerId;
  setMute(false);
  if (!dumpFolder_.empty()) {
    const engine::GameObject* seat = gameObject()->parent();
    dumpFile_ = dumpFolder_ + "/" + (seat ? seat->name + "-" : std::string()) + id + ".f32";
  }
}

void VChatSpeaker::Unseat() {
  Disable();
  id = "-1";
  setMute(true);
}

void VChatSpeaker::SetSpeaking(bool speaking) {
  isSpeaking = speaking;
  if (speakingMark) speakingMark->SetActive(speaking);
}

void VChatSpeaker::Dump(size_t play) {
  if (dumpFile_.empty() || !ring_) return;
  const size_t len = ring_->samples();
  // The distance travelled since the last call, across the ring's end if need be: with 240,000
  // samples, from 239,000 to 1,000 is 2,000. A full lap would count as 0, so calls must come more
  // often than that.
  const size_t n = (play + len - dumped_ % len) % len;
  if (n == 0) return;
  std::vector<float> passed(n);
  ring_->GetData(passed.data(), n, dumped_ % len);
  dumped_ = play;
  std::ofstream out(dumpFile_, std::ios::binary | std::ios::app);
  out.write(reinterpret_cast<const char*>(passed.data()),
            static_cast<std::streamsize>(passed.size() * sizeof(float)));
}

void VChatSpeaker::StartSpeaking(const std::string& base64) {
  if (!ring_) return;  // an empty seat plays nothing
  lastAdded = engine().time().time;
  auto samples = DecodeVoice(base64);
  if (samples.empty()) return;
  // During a spurt the packet joins the audio already in the ring; otherwise it waits in Buffer
  // until Tick starts the next spurt.
  if (isSpeaking) {
    WriteAhead(std::move(samples));
    Restart(particle);
  } else {
    Buffer.push_back(std::move(samples));
  }
}

void VChatSpeaker::WriteToRing(const std::vector<float>& samples) {
  if (!ring_ || samples.empty()) return;
  const size_t len = ring_->samples();
  const size_t n = std::min(samples.size(), len);
  const auto at = static_cast<size_t>(offSet) % len;
  // Strictly less, so that offSet stays below len: a write ending exactly at the end takes the
  // other branch and leaves offSet at 0. Writing 1,600 samples at 239,000 of 240,000 puts 1,000 at
  // the end and 600 at the start.
  if (at + n < len) {
    ring_->SetData(samples.data(), n, at);
    offSet = static_cast<int>(at + n);
  } else {
    const size_t fits = len - at;
    ring_->SetData(samples.data(), fits, at);
    const size_t rest = n - fits;
    if (rest > 0) ring_->SetData(samples.data() + fits, rest, 0);
    offSet = static_cast<int>(rest);
  }
  // Silence just past the end of what was written: should the output run
  // dry before the next check, it plays that rather than audio left in the
  // ring from its last time round.
  if (preLoad > 0) {
    // Capped at len - n so the silence cannot cover what was just written. offSet is not moved
    // past it, so the next packet replaces it.
    const std::vector<float> guard(std::min(static_cast<size_t>(preLoad), len - n), 0.f);
    ring_->SetData(guard.data(), guard.size(), static_cast<size_t>(offSet));
  }
}

void VChatSpeaker::WriteAhead(std::vector<float> samples) {
  if (!ring_ || !audioSource) return;
  const size_t len = ring_->samples();
  const size_t play = audioSource->timeSamples() % len;
  size_t ahead = (static_cast<size_t>(offSet) + len - play) % len;
  if (ahead > len / 2) {
    // The output ran past the end of what was written: what comes now
    // plays from here, not a lap of the ring later.
    offSet = static_cast<int>(play);
    ahead = 0;
  }
  const size_t guard = static_cast<size_t>(std::max(preLoad, 0));
  // Audio plus guard may reach at most half the ring, or the next check would take it for a ring
  // run dry. With len 240,000, ahead 4,000 and guard 1,600, room is 114,400. The comparison first
  // avoids unsigned wrap-around.
  const size_t room = len / 2 > ahead + guard ? len / 2 - ahead - guard : 0;
  if (samples.size() > room) {
    platform::Log("VChat",
                  "Voice ring full: " + std::to_string(samples.size() - room) + " samples dropped");
    samples.resize(room);
  }
  WriteToRing(samples);
}

size_t VChatSpeaker::BufferedSamples() const {
  size_t n = 0;
  for (const auto& b : Buffer) n += b.size();
  return n;
}

void VChatSpeaker::Tick() {
  if (!ring_ || !audioSource) return;
  const size_t len = ring_->samples();
  const size_t play = audioSource->timeSamples() % len;
  // Runs ahead of the returns below, so silence between spurts is dumped too.
  Dump(play);
  // How far the written audio runs ahead of the play position; more than
  // half the ring ahead means the play position has passed it.
  const size_t ahead = (static_cast<size_t>(offSet) + len - play) % len;
  if (ahead == 0 || ahead > len / 2) {
    // Dry: silence from here on, and the next talk spurt starts after it.
    SetSpeaking(false);
    offSet = static_cast<int>(play);
    // Leaves offSet preLoad samples past the play position, so the next spurt has a 0.2 s lead
    // instead of starting right under the output.
    WriteToRing(std::vector<float>(static_cast<size_t>(preLoad), 0.f));
  }
  // While speaking, packets go straight to the ring as they come; between
  // spurts a new one gathers first (a buffer with nothing in it starts none).
  if (isSpeaking || Buffer.empty()) return;
  const int rate = RateOfManager();
  // Waits until bufferSize seconds of audio are gathered or no packet has come for longer than
  // that, so a short message still plays. With 1 s at 8000, a lone 4,000-sample packet starts
  // after just over a second; a bufferSize of 0 starts at once.
  if (BufferedSamples() < static_cast<size_t>(bufferSize) * rate &&
      engine().time().time - lastAdded <= bufferSize) {
    platform::Log("VChat", "Buffering");
    return;
  }
  // Each write moves offSet on, so the gathered packets play back to back in the order they
  // arrived.
  for (auto& b : Buffer) {
    WriteAhead(std::move(b));
    Restart(particle);
  }
  Buffer.clear();
  SetSpeaking(true);
}

}  // namespace kalvora::QV
