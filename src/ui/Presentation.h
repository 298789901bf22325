// Start-up wiring of the presentation services: the language manager, the
// sound service with its settings popup, the speech queue and the speech stop
// of the application controller. Each lives on its own persistent object.
#pragma once

#include <string>

#include "platform/engine/Engine.h"

namespace kalvora {

class GeneralFunction;
class LocalizationManager;
class SoundSetting;
class SpeechQueue;

struct Presentation {
  // The settings popup template under assets/prefabs.
  static constexpr const char* kSoundSettingPrefab = "SoundSettingPopup";

  // The language manager with the manifest's languages; it loads the stored
  // language at once.
  static LocalizationManager* CreateLocalizationManager(engine::Engine& engine);
  // The sound service from its template; nullptr (and a logged line) when
  // the template cannot be built.
  static SoundSetting* CreateSoundSetting(engine::Engine& engine);
  // The espeak-ng queue, installed as the game's speech; with a folder it
  // writes each text to a WAV file there instead of playing it.
  static SpeechQueue* CreateSpeechQueue(engine::Engine& engine, const std::string& wavFolder = "");
  // Plugs StopAllSpeech into the controller's stopSpeech hook.
  static void ConnectSpeechStop(GeneralFunction& controller);
  // All of the above, in that order (controller may be null).
  static void Start(engine::Engine& engine, GeneralFunction* controller);
};

}  // namespace kalvora
