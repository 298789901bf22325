/*
 * Gates sounds, speech and vibration on the player's stored switches and keeps the settings popup
 * in step with them. A request first tests the master switch and its own switch, then goes to the
 * one-shot audio source, the speech queue or the vibration service. Awake claims the global
 * instance, finds or adds the audio source and wires the popup, so references and sprites must be
 * set before it runs. Toggle listeners write straight to the stored settings, which the next
 * request reads, and settingsChanged tells other screens about the music and master switches.
 */
#include "ui/SoundSetting.h"

#include <nlohmann/json.hpp>

#include "core/ExtentionMethods.h"
#include "core/GameManager.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/ui/Graphics.h"
#include "platform/engine/ui/SceneFile.h"
#include "ui/Narration.h"
#include "ui/Popup.h"
#include "ui/Properties.h"
#include "ui/Speech.h"
#include "ui/Vibration.h"

namespace kalvora {

KALVORA_REGISTER_COMPONENT(SoundSetting)
KALVORA_REGISTER_COMPONENT(PlayButtonClickSound)

namespace {

// Empty text counts as blank because the loop never runs. Only ASCII white space is recognised, so
// a UTF-8 non-breaking space counts as text.
bool IsBlank(const std::string& text) {
  for (char c : text)
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != '\v') return false;
  return true;
}

void RefreshLobby() {
  SoundSetting::settingsChanged.Emit();
}

}  // namespace

// This class tests each of these pointers for null before using it, so a popup that lacks a switch
// still works with the others.
void SoundSetting::BindReferences(engine::ReferenceBinder& b) {
  b.Bind("soundPopup", soundPopup);
  b.BindOptional("toggleGroup", toggleGroup);
  b.Bind("vibrationToggle", vibrationToggle);
  b.Bind("ttsToggle", ttsToggle);
  b.Bind("disableAllToggle", disableAllToggle);
  b.Bind("backgroundMusicToggle", backgroundMusicToggle);
  b.Bind("effectSoundToggle", effectSoundToggle);
  b.Bind("playerTurnSoundToggle", playerTurnSoundToggle);
  b.BindOptional("closeBtn", closeBtn);
  b.BindOptional("narrationToggle", narrationToggle);
  b.BindOptional("highContrastToggle", highContrastToggle);
}

void SoundSetting::Configure(const nlohmann::json& p) {
  ui::ReadSprite(p, "onSprite", onSprite);
  ui::ReadSprite(p, "offSprite", offSprite);
  ui::ReadClip(p, "btnClickClip", btnClickClip);
}

void SoundSetting::Awake() {
  // A duplicate returns before it gets a source or hooks the popup, so its PlayOnce calls do
  // nothing and no toggle is wired twice.
  if (intance && intance != this) return;  // the first one serves
  intance = this;
  source_ = GetComponent<engine::AudioSource>();
  if (!source_) source_ = gameObject()->AddComponent<engine::AudioSource>();
  SetupPopup();
}

void SoundSetting::OnDestroy() {
  // Only the serving instance clears the pointer; destroying a duplicate must not unregister the
  // one in use.
  if (intance == this) intance = nullptr;
}

// ------------------------------------------------------------------ sounds ---

void SoundSetting::PlayOnce(const engine::AudioClipRef& sound, float volume) {
  if (source_ && !source_->destroyed()) source_->PlayOneShot(sound, volume);
}

void SoundSetting::playEffectSound(const engine::AudioClipRef& sound, int32_t volume) {
  if (!sound || GameManager::isDisableAllSound || !GameManager::isEffectSound) return;
  // Converts percent to the source's scale: 50 becomes 0.5. The value is not clamped here, so
  // callers must keep to 0..100.
  PlayOnce(sound, static_cast<float>(volume) / 100.0f);
}

void SoundSetting::playEffectSound(const engine::AudioClipRef& sound, float delay) {
  if (!sound || GameManager::isDisableAllSound || !GameManager::isEffectSound) return;
  // The lambda copies the clip reference, since the caller's argument may be gone when the delay
  // ends. The switches are not read again at that point.
  Invoke("playEffectSound", delay, [this, sound] { PlayOnce(sound, 0.5f); });
}

void SoundSetting::PlayBtnClick() {
  // The integer type selects the volume overload. A float 50 would select the other one and be
  // taken as a delay.
  playEffectSound(btnClickClip, int32_t{50});
}

void SoundSetting::playPlayerTurnSound(const engine::AudioClipRef& sound) {
  if (!sound || GameManager::isDisableAllSound || !GameManager::isPlayerTurnSound) return;
  PlayOnce(sound, 1.0f);
}

// The line's own length is real time (the audio output does not follow the
// time scale), so the flag is cleared on the real clock.
void SoundSetting::playTextSound(const engine::AudioClipRef& sound) {
  if (!sound || GameManager::isDisableAllSound || !GameManager::isTTCEnable || isTextPlaying)
    return;
  PlayOnce(sound, 1.0f);
  isTextPlaying = true;
  InvokeRealtime("TextSoundEnd", sound->length(), [this] { isTextPlaying = false; });
}

// Text is dropped, not postponed, when a switch is off, when it is blank or inside the quiet
// period. With lastAppPauseTime at 100 and now at 103, the difference of 3 is below 5 and nothing
// is spoken; from 105 on, text passes.
void SoundSetting::TTS(const std::string& text) {
  if (!GameManager::isTTCEnable || GameManager::isDisableAllSound || IsBlank(text)) return;
  const double now = engine().time().realtimeSinceStartup;
  if (now - GameManager::lastAppPauseTime < kSpeechQuietSeconds) return;
  if (auto* speech = Speech())
    speech->Speak(text);
  else
    ExtentionMethods::Log("TTS without a speech service : " + text);
}

void SoundSetting::TTS(const std::string& text, float seconds) {
  // Calls the immediate overload when the delay ends, so the switches and the quiet period are
  // judged then, unlike the delayed effect sound, which is judged when requested.
  Invoke("TTS", seconds, [this, text] { TTS(text); });
}

void SoundSetting::Vibrate() {
  if (!GameManager::isVibrationOn || GameManager::isDisableAllSound) return;
  Vibration().Vibrate();
}

// ------------------------------------------------------------------- popup ---

void SoundSetting::ShowSettingPopup() {
  if (soundPopup) soundPopup->Open();
}

void SoundSetting::ShowPicture(engine::Toggle* toggle, bool on) const {
  if (!toggle) return;
  // The on/off picture is expected on the toggle's first child; reordering the children in the
  // prefab would change which image is swapped.
  engine::GameObject* first = toggle->gameObject()->child(0);
  if (auto* image = first ? first->GetComponent<engine::Image>() : nullptr)
    image->sprite = on ? onSprite : offSprite;
}

void SoundSetting::HookToggle(engine::Toggle* toggle, const StoredBool& setting,
                              bool refreshLobby) {
  if (!toggle) return;
  // The listener keeps a reference to the setting, so the StoredBool must outlive the toggle; do
  // not pass a temporary or a local. The value is stored even if the service is gone, as only the
  // picture needs self.
  toggle->onValueChanged.Add(
      [self = refAs<SoundSetting>(), toggle, &setting, refreshLobby](bool on) {
        setting.set(on);
        if (self) self->ShowPicture(toggle, on);
        if (refreshLobby) RefreshLobby();
      });
  // Shows the stored value without running the listener just added, which would otherwise write
  // the setting back and perhaps emit settingsChanged.
  toggle->SetIsOnWithoutNotify(setting);
  ShowPicture(toggle, setting);
}

void SoundSetting::SetupPopup() {
  HookToggle(vibrationToggle, GameManager::isVibrationOn, false);
  HookToggle(ttsToggle, GameManager::isTTCEnable, false);
  HookToggle(backgroundMusicToggle, GameManager::isBGSound, true);
  HookToggle(effectSoundToggle, GameManager::isEffectSound, false);
  HookToggle(playerTurnSoundToggle, GameManager::isPlayerTurnSound, false);
  HookToggle(narrationToggle, Narrator::isNarration, false);
  HookToggle(highContrastToggle, GameManager::isHighContrastCards, false);
  // The master toggle does not use HookToggle because onDisableAll stores the value itself and
  // must also lock the other switches.
  if (disableAllToggle) {
    disableAllToggle->onValueChanged.Add([self = refAs<SoundSetting>()](bool on) {
      if (self) self->onDisableAll(on);
    });
    disableAllToggle->SetIsOnWithoutNotify(GameManager::isDisableAllSound);
  }
  if (closeBtn)
    closeBtn->onClick.Add([self = refAs<SoundSetting>()] {
      if (self && self->soundPopup) self->soundPopup->Close();
    });
  // Applies the stored master value once, so the greying and the picture are right before the
  // first click. This also emits settingsChanged during Awake.
  onDisableAll(GameManager::isDisableAllSound);
}

void SoundSetting::onDisableAll(bool value) {
  GameManager::isDisableAllSound = value;
  // The five switches keep their stored values; they only wait for the
  // master switch to be off again.
  for (engine::Toggle* t : {vibrationToggle, ttsToggle, backgroundMusicToggle, effectSoundToggle,
                            playerTurnSoundToggle})
    if (t) t->interactable = !value;
  // The group only adds the fade and a shared lock; without it the loop above has already locked
  // the switches one by one.
  if (toggleGroup) {
    toggleGroup->interactable = !value;
    toggleGroup->alpha = value ? kGreyedAlpha : 1.0f;
  }
  ShowPicture(disableAllToggle, value);
  RefreshLobby();
  GameManager::LogEvent("DISABLE_ALL_SOUND");
}

// ---------------------------------------------------- PlayButtonClickSound ---

void PlayButtonClickSound::Start() {
  auto* button = GetComponent<engine::Button>();
  if (!button) return;
  // The service is looked up at each click, so the button may start before the service exists and
  // stays silent while there is none.
  button->onClick.Add([] {
    if (SoundSetting::intance) SoundSetting::intance->PlayBtnClick();
  });
}

}  // namespace kalvora
