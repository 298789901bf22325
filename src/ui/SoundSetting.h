// The application's one sound service and its settings popup. Every sound,
// spoken line, text-to-speech request and vibration goes through it, and it
// applies the player's switches (GameManager): vibration, text-to-speech,
// background music, effect sounds, turn sounds, and the master switch that
// silences all of them.
//
// Sounds are one-shots through the service's own audio source. Spoken lines
// never overlap: a line that arrives while another plays is dropped.
// Text-to-speech goes to the platform queue (Speech()), except in the first
// 5 s after the application returns from the background.
//
// Scene properties: "onSprite", "offSprite" (sprite paths), "btnClickClip"
// (clip path). References: "soundPopup", "toggleGroup" (optional: a canvas
// group around the five switches that the master switch greys out), the six
// toggles, "closeBtn" (optional: closes the popup).
#pragma once

#include <cstdint>
#include <string>

#include "core/Signal.h"
#include "platform/engine/Component.h"
#include "platform/engine/ui/Assets.h"
#include "platform/engine/ui/Controls.h"
#include "platform/engine/ui/Media.h"

namespace kalvora {

class Popup;
class StoredBool;

class SoundSetting : public engine::Component {
 public:
  static inline SoundSetting* intance = nullptr;
  // A switch of the popup changed (screens that show the switches redraw).
  static inline Signal<> settingsChanged;
  // Speech is dropped this long after a return from the background.
  static constexpr double kSpeechQuietSeconds = 5;
  // How much the switches fade while the master switch holds them.
  static constexpr float kGreyedAlpha = 0.5f;

  Popup* soundPopup = nullptr;
  engine::CanvasGroup* toggleGroup = nullptr;
  engine::Toggle* vibrationToggle = nullptr;
  engine::Toggle* ttsToggle = nullptr;
  engine::Toggle* disableAllToggle = nullptr;
  engine::Toggle* backgroundMusicToggle = nullptr;
  engine::Toggle* effectSoundToggle = nullptr;
  engine::Toggle* playerTurnSoundToggle = nullptr;
  // Not sounds, so the master switch leaves them alone.
  engine::Toggle* narrationToggle = nullptr;
  engine::Toggle* highContrastToggle = nullptr;
  engine::Button* closeBtn = nullptr;
  engine::SpriteRef onSprite;
  engine::SpriteRef offSprite;
  engine::AudioClipRef btnClickClip;
  bool isTextPlaying = false;

  // volume 0..100.
  void playEffectSound(const engine::AudioClipRef& sound, int32_t volume);
  // Checked now, played at half volume after the delay.
  void playEffectSound(const engine::AudioClipRef& sound, float delay);
  void PlayBtnClick();
  void playPlayerTurnSound(const engine::AudioClipRef& sound);
  void playTextSound(const engine::AudioClipRef& sound);
  void TTS(const std::string& text);
  void TTS(const std::string& text, float seconds);
  void Vibrate();
  void ShowSettingPopup();
  void onDisableAll(bool value);

  engine::AudioSource* audioSource() const { return source_; }

  void BindReferences(engine::ReferenceBinder& b) override;
  void Configure(const nlohmann::json& p) override;
  void Awake() override;
  void OnDestroy() override;

 private:
  void SetupPopup();
  void HookToggle(engine::Toggle* toggle, const StoredBool& setting, bool refreshLobby);
  void ShowPicture(engine::Toggle* toggle, bool on) const;
  void PlayOnce(const engine::AudioClipRef& sound, float volume);
  engine::AudioSource* source_ = nullptr;
};

// Put on a button so that it clicks.
class PlayButtonClickSound : public engine::Component {
 public:
  void Start() override;
};

}  // namespace kalvora
