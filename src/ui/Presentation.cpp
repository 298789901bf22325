/*
 * Builds the language manager, the sound service and the speech queue on persistent objects, then
 * points the controller's stop hook at the global speech. The first two factories return an
 * instance that already exists, so repeating them creates no second object, while the speech
 * factory makes a new queue on each call and installs it.
 */
#include "ui/Presentation.h"

#include "core/ExtentionMethods.h"
#include "core/GeneralFunction.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/ui/SceneFile.h"
#include "ui/Localization.h"
#include "ui/Narration.h"
#include "ui/SoundSetting.h"
#include "ui/Speech.h"

namespace kalvora {

LocalizationManager* Presentation::CreateLocalizationManager(engine::Engine& engine) {
  if (LocalizationManager::intance) return LocalizationManager::intance;
  engine::GameObject* go = engine.CreateObject("LocalizationManager");
  engine.DontDestroyOnLoad(go);
  return go->AddComponent<LocalizationManager>();
}

SoundSetting* Presentation::CreateSoundSetting(engine::Engine& engine) {
  if (SoundSetting::intance) return SoundSetting::intance;
  auto prefab = engine::LoadPrefab(kSoundSettingPrefab);
  std::string error;
  // A missing prefab leaves error empty, so the log says "no template"; a failed instantiation can
  // supply its own reason.
  engine::GameObject* go = prefab ? engine::Instantiate(engine, prefab, nullptr, &error) : nullptr;
  if (!go) {
    ExtentionMethods::Log("Sound settings unavailable : " +
                          (error.empty() ? std::string("no template") : error));
    return nullptr;
  }
  engine.DontDestroyOnLoad(go);
  return go->GetComponent<SoundSetting>();
}

SpeechQueue* Presentation::CreateSpeechQueue(engine::Engine& engine, const std::string& wavFolder) {
  engine::GameObject* go = engine.CreateObject("Speech");
  engine.DontDestroyOnLoad(go);
  // Configured before it wakes, so the worker starts with the right mode.
  go->SetActive(false);
  auto* queue = go->AddComponent<SpeechQueue>();
  queue->wavFolder = wavFolder;
  go->SetActive(true);
  // SpeechQueue::Awake installs itself only when no speech is set. This call makes the new queue
  // replace one installed earlier.
  SetSpeech(queue);
  // The narration speaks through the same queue.
  if (!Narrator::intance) go->AddComponent<Narrator>();
  return queue;
}

void Presentation::ConnectSpeechStop(GeneralFunction& controller) {
  // The hook looks up the installed speech when it runs, so replacing the queue later needs no
  // reconnecting.
  controller.stopSpeech = [] { StopAllSpeech(); };
}

void Presentation::Start(engine::Engine& engine, GeneralFunction* controller) {
  CreateLocalizationManager(engine);
  CreateSoundSetting(engine);
  CreateSpeechQueue(engine);
  if (controller) ConnectSpeechStop(*controller);
}

}  // namespace kalvora
