/*
 * Runs the tutorial as a small state machine held in current_: showTutorail resets it to -1,
 * SelectLanguage starts step 0, and each next button hands setupStep the following index until the
 * board's own bubble shows. Every change of step goes through Highlight, which lifts the bubble
 * and its control onto the overlay or puts them back, and through Say, which schedules the voice.
 * Both exits, finishing and skipping, end in OnFinish, which undoes the lifts before the overlay
 * goes off. Awake joins texts and recordings to the steps, so it relies on BindReferences and
 * Configure having run.
 */
#include "lobby/family/FamilyTutorial.h"

#include <utility>

#include "core/GameManager.h"
#include "lobby/HomeScene.h"
#include "lobby/family/FamilyManager.h"
#include "lobby/invite/Rows.h"
#include "platform/engine/Tween.h"
#include "platform/engine/ui/Assets.h"
#include "ui/Popup.h"
#include "ui/SoundSetting.h"

namespace kalvora {

KALVORA_REGISTER_COMPONENT(FamilyTutorial)

namespace {

// Moves go under parent (as its child at index) where it shows now: the same
// place and size on screen, whatever the anchors of the new parent.
void MoveKeepingPlace(engine::GameObject* go, engine::GameObject* parent, int index) {
  // Position, size and world scale are read before SetParent, since they are what has to survive
  // the move.
  const engine::Vec2 at = go->position();
  const engine::Vec2 size = go->size();
  const engine::Vec2 scale = go->lossyScale();
  go->SetParent(parent, index);
  const engine::Vec2 ps = parent->lossyScale();
  // Both anchors collapse to one point, so the size no longer stretches with the new parent.
  go->rect.anchorMin = go->rect.anchorMax = {0.5f, 0.5f};
  go->SetSize(size);
  // World scale is divided by the parent's to get the local one: 1.5 under a parent at 0.5 becomes
  // 3. A parent scaled to 0 gives 1 instead of a division by zero.
  go->rect.localScale = {ps.x != 0 ? scale.x / ps.x : 1, ps.y != 0 ? scale.y / ps.y : 1, 1};
  // The position comes last, because the new parent, anchors and size can each shift the object.
  go->SetPosition(at);
}

// Returns where the object sat, or nullopt if nothing was moved. An object already under the
// overlay is refused, otherwise the overlay itself would be recorded as its home.
std::optional<FamilyTutorialStep::Place> Lift(engine::GameObject* go, engine::GameObject* over,
                                              int index) {
  if (!go || !over || go->parent() == over) return std::nullopt;
  FamilyTutorialStep::Place place{go->parent(), go->siblingIndex(), go->rect};
  MoveKeepingPlace(go, over, index);
  return place;
}

void PutBack(engine::GameObject* go, std::optional<FamilyTutorialStep::Place>& place) {
  if (!go || !place) return;
  if (place->parent && !place->parent->destroyed()) {
    // The saved rect is relative to the old parent, so it is written after the object is back
    // under it. If that parent is destroyed the object stays where it is.
    go->SetParent(place->parent, place->index);
    go->rect = place->rect;
  }
  // An emptied place marks the object as not lifted, so a second PutBack does nothing and a later
  // Highlight can record a fresh place.
  place.reset();
}

}  // namespace

void FamilyTutorial::BindReferences(engine::ReferenceBinder& b) {
  b.Bind("familyPopup", familyPopup);
  b.Bind("leadrboardPopup", leadrboardPopup);
  std::vector<engine::GameObject*> bubbles, icons;
  b.Bind("stepBubbles", bubbles);
  b.Bind("stepIcons", icons);
  // Cleared so that binding again rebuilds the list instead of appending to it. Bubbles and icons
  // pair by index: with three bubbles and two icons, the last step has a bubble and no icon.
  steps.clear();
  for (std::size_t i = 0; i < bubbles.size(); ++i) {
    FamilyTutorialStep step;
    step.infoGameobject = bubbles[i];
    step.iconGameobject = i < icons.size() ? icons[i] : nullptr;
    steps.push_back(std::move(step));
  }
  b.Bind("leaderboardBubble", leaderboardStep.infoGameobject);
  b.Bind("languageStep", languageStep);
  b.Bind("skipBtn", skipBtn);
  b.Bind("overlayBG", overlayBG);
  b.BindOptional("audioSource", audioSource);
  b.Bind("languageBtns", languageBtns);
  b.Bind("nextBtns", nextBtns);
}

void FamilyTutorial::Configure(const nlohmann::json& p) {
  auto texts = [](const nlohmann::json& list) {
    std::vector<std::string> out;
    // Anything that is not a string is dropped and later texts move up one index, so a list needs
    // a string for each language to stay in step with the language buttons.
    if (list.is_array())
      for (const auto& t : list)
        if (t.is_string()) out.push_back(t.get<std::string>());
    return out;
  };
  // A step whose entry is not a list still adds an empty one, which keeps the later messages at
  // their own step's index.
  if (auto it = p.find("stepMessages"); it != p.end() && it->is_array())
    for (const auto& step : *it) messages_.push_back(texts(step));
  if (auto it = p.find("leaderboardMessages"); it != p.end()) boardMessages_ = texts(*it);
  if (auto it = p.find("languageCodes"); it != p.end()) languageCodes_ = texts(*it);
}

void FamilyTutorial::Awake() {
  intance = this;
  // Stops at the shorter list; a step without messages shows an empty text.
  for (std::size_t i = 0; i < steps.size() && i < messages_.size(); ++i)
    steps[i].languageMessages = messages_[i];
  leaderboardStep.languageMessages = boardMessages_;
  // The recordings, one per language of each step.
  auto clips = [this](const std::string& name) {
    std::vector<engine::AudioClipRef> out;
    // Clips follow the order of languageCodes_, so the index of the chosen language button also
    // picks the clip.
    for (const auto& code : languageCodes_)
      out.push_back(engine::Assets::LoadAudio("Family/Voice/" + code + "/" + name));
    return out;
  };
  for (std::size_t i = 0; i < steps.size(); ++i)
    steps[i].languageClips = clips("Step" + std::to_string(i));
  leaderboardStep.languageClips = clips("Board");
  // Registered under a name so that Say can schedule it and cancel it. It plays whatever pending_
  // holds when it fires.
  RegisterMethod("PlayVoice", [this] {
    if (!audioSource || !pending_) return;
    audioSource->Stop();
    audioSource->clip = pending_;
    audioSource->Play();
  });
  for (std::size_t i = 0; i < languageBtns.size(); ++i)
    languageBtns[i]->onClick.Add([this, i] { SelectLanguage(static_cast<int>(i)); });
  for (std::size_t i = 0; i < nextBtns.size(); ++i)
    nextBtns[i]->onClick.Add([this, i] {
      // With three steps, buttons 0 to 2 lead to setupStep(1) to setupStep(3), the last being the
      // board, and button 3 finishes.
      if (i < steps.size())
        setupStep(static_cast<int>(i) + 1);
      else
        OnFinish(false);
    });
  if (skipBtn) skipBtn->onClick.Add([this] { OnFinish(true); });
}

void FamilyTutorial::OnDestroy() {
  // Awake overwrites the pointer, so an older instance being destroyed must not clear a newer
  // one's.
  if (intance == this) intance = nullptr;
}

void FamilyTutorial::SetMusic(float volume) {
  if (HomeScene::intance && HomeScene::intance->bgMusic)
    HomeScene::intance->bgMusic->volume = volume;
}

void FamilyTutorial::Highlight(FamilyTutorialStep& step, bool on) {
  if (!step.infoGameobject) return;
  // The control is switched on in both directions: leaving a step moves it back but does not hide
  // it, unlike the bubble.
  if (step.iconGameobject) step.iconGameobject->SetActive(true);
  if (on) {
    // The control and its bubble above the dimming, where the player's eye
    // goes: the control first, under the bubbles.
    if (!step.iconParent) step.iconParent = Lift(step.iconGameobject, overlayBG, 0);
    if (!step.infoParent) step.infoParent = Lift(step.infoGameobject, overlayBG, -1);
    step.infoGameobject->SetActive(true);
    step.infoGameobject->rect.localScale = {0, 0, 1};
    engine::DOScale(step.infoGameobject, 1.f, 0.8f).SetEase(engine::Ease::OutElastic);
  } else {
    PutBack(step.iconGameobject, step.iconParent);
    PutBack(step.infoGameobject, step.infoParent);
    // The bubble may still be growing; without this the tween would go on changing its scale.
    engine::Tweens().Kill(step.infoGameobject);
    step.infoGameobject->SetActive(false);
  }
}

void FamilyTutorial::Say(const FamilyTutorialStep& step, double delay) {
  // One voice at a time: the scheduled one is cancelled and the playing one stopped before
  // pending_ changes. A language without a clip leaves pending_ null and the step silent.
  CancelInvoke("PlayVoice");
  if (audioSource) audioSource->Stop();
  const auto i = static_cast<std::size_t>(selectedLanguage);
  pending_ = i < step.languageClips.size() ? step.languageClips[i] : nullptr;
  if (pending_) Invoke("PlayVoice", delay);
}

void FamilyTutorial::showTutorail() {
  // Clears what an earlier run may have left lifted; for steps that were not lifted PutBack has
  // nothing to do.
  for (auto& s : steps) Highlight(s, false);
  Highlight(leaderboardStep, false);
  current_ = -1;
  if (familyPopup) familyPopup->Open(true);
  if (leadrboardPopup && leadrboardPopup->isOpen) leadrboardPopup->CloseForcefully();
  if (overlayBG) overlayBG->SetActive(true);
  if (skipBtn) skipBtn->gameObject()->SetActive(false);
  if (languageStep) {
    languageStep->SetActive(true);
    languageStep->rect.localScale = {0, 0, 1};
    engine::DOScale(languageStep, 1.f, 0.8f).SetDelay(0.5f).SetEase(engine::Ease::OutElastic);
  }
  if (audioSource) audioSource->mute = GameManager::isDisableAllSound || !GameManager::isTTCEnable;
  GameManager::LogEvent("FAMILY_TUTORIAL_OPEN");
  SetMusic(0.2f);
}

void FamilyTutorial::SelectLanguage(int index) {
  if (SoundSetting::intance) SoundSetting::intance->PlayBtnClick();
  selectedLanguage = index;
  if (languageStep) {
    // The panel grows after a delay of half a second, so a quick choice can come while its tween
    // is still waiting or running.
    engine::Tweens().Kill(languageStep);
    languageStep->SetActive(false);
  }
  if (skipBtn) skipBtn->gameObject()->SetActive(true);
  setupStep(0);
}

void FamilyTutorial::setupStep(int index) {
  // Only the step just before is taken down, so steps have to be walked in order.
  if (index > 0 && index - 1 < static_cast<int>(steps.size())) Highlight(steps[index - 1], false);
  current_ = index;
  auto say = [this](FamilyTutorialStep& step) {
    const auto& m = step.languageMessages;
    const std::string text =
        m.empty() ? ""
                  : m[static_cast<std::size_t>(selectedLanguage) < m.size() ? selectedLanguage : 0];
    if (auto* t = invite::FindChildComponent<engine::Text>(step.infoGameobject, "Text"))
      t->SetText(text);
  };
  if (index >= 0 && index < static_cast<int>(steps.size())) {
    say(steps[index]);
    Highlight(steps[index], true);
    Say(steps[index], 0.2);
    return;
  }
  if (familyPopup) familyPopup->CloseForcefully();
  if (leadrboardPopup) leadrboardPopup->Open(true);
  if (skipBtn) skipBtn->gameObject()->SetActive(false);
  say(leaderboardStep);
  Highlight(leaderboardStep, true);
  // The board's bubble grows after a second; its voice follows.
  engine::Tweens().Kill(leaderboardStep.infoGameobject);
  engine::DOScale(leaderboardStep.infoGameobject, 1.f, 0.8f)
      .SetDelay(1.f)
      .SetEase(engine::Ease::OutElastic);
  Say(leaderboardStep, 2.0);
}

void FamilyTutorial::OnFinish(bool isSkiped) {
  if (SoundSetting::intance) SoundSetting::intance->PlayBtnClick();
  CancelInvoke("PlayVoice");
  pending_ = nullptr;
  if (audioSource) audioSource->Stop();
  // Lifted objects are children of the overlay and would be hidden with it, so they go home before
  // it is switched off.
  for (auto& s : steps) Highlight(s, false);
  Highlight(leaderboardStep, false);
  current_ = -1;
  // The list opens again at once below (the ordinary opening), so it is left
  // open rather than closed and reopened mid-animation.
  if (leadrboardPopup && leadrboardPopup->isOpen) leadrboardPopup->CloseForcefully();
  if (languageStep) languageStep->SetActive(true);
  if (skipBtn) skipBtn->gameObject()->SetActive(false);
  if (overlayBG) overlayBG->SetActive(false);
  if (FamilyManager::intance) FamilyManager::intance->OpenFamilyPopup();
  if (isSkiped) GameManager::LogEvent("FAMILY_TUTORIAL_SKIPED");
  SetMusic(0.5f);
}

}  // namespace kalvora
