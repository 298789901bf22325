// The walk-through shown the first time the family feature opens: the
// player picks a language, then speech bubbles explain the list, the create
// button and, on the leaderboard, the board; finishing or skipping opens the
// feature as usual. Each step carries one message per language and its
// recording (Family/Voice/<language code>/Step<i> and .../Board, spoken at
// build time); the control a step points at is lifted above the dimming
// while the step shows.
//
// Scene properties: "stepMessages" (per step, one text per language),
// "leaderboardMessages", "languageCodes" (one per language, naming the
// recordings). References: see BindReferences; "audioSource" plays the voice.
//
// Main thread only.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/ui/Controls.h"
#include "platform/engine/ui/Graphics.h"
#include "platform/engine/ui/Media.h"

namespace kalvora {

class Popup;

struct FamilyTutorialStep {
  engine::GameObject* infoGameobject = nullptr;  // the bubble, with a "Text"
  engine::GameObject* iconGameobject = nullptr;  // the control it points at
  std::vector<std::string> languageMessages;
  std::vector<engine::AudioClipRef> languageClips;  // the same, spoken
  // Where the icon and the bubble sat before the highlight lifted them.
  struct Place {
    engine::GameObject* parent = nullptr;
    int index = 0;
    engine::RectTransform rect;
  };
  std::optional<Place> infoParent, iconParent;
};

class FamilyTutorial : public engine::Component {
 public:
  static inline FamilyTutorial* intance = nullptr;

  int selectedLanguage = 0;
  Popup* familyPopup = nullptr;
  Popup* leadrboardPopup = nullptr;
  std::vector<FamilyTutorialStep> steps;
  FamilyTutorialStep leaderboardStep;
  engine::GameObject* languageStep = nullptr;
  engine::Button* skipBtn = nullptr;
  engine::GameObject* overlayBG = nullptr;
  engine::AudioSource* audioSource = nullptr;
  std::vector<engine::Button*> languageBtns;
  std::vector<engine::Button*> nextBtns;  // one per step, then the finish on the board

  void showTutorail();
  void SelectLanguage(int index);
  void setupStep(int index);
  void OnFinish(bool isSkiped);
  // The step shown now (-1 none; steps.size() the board's).
  int current() const { return current_; }

  void BindReferences(engine::ReferenceBinder& b) override;
  void Configure(const nlohmann::json& p) override;
  void Awake() override;
  void OnDestroy() override;

 private:
  void Highlight(FamilyTutorialStep& step, bool on);
  void SetMusic(float volume);
  // Plays the step's recording in the chosen language `delay` seconds on,
  // stopping whatever was speaking.
  void Say(const FamilyTutorialStep& step, double delay);
  std::vector<std::vector<std::string>> messages_;
  std::vector<std::string> boardMessages_;
  std::vector<std::string> languageCodes_;
  engine::AudioClipRef pending_;
  int current_ = -1;
};

}  // namespace kalvora
