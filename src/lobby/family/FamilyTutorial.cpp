#include "lobby/family/FamilyTutorial.h"

#include <utility>

#include "core/GameManager.h"
#include "lobby/HomeScene.h"
#include "lobby/family/FamilyManager.h"
#include "lobby/invite/Rows.h"
#include "platform/engine/Tween.h"
#include "ui/Popup.h"
#include "ui/SoundSetting.h"

namespace kalvora {

KALVORA_REGISTER_COMPONENT(FamilyTutorial)

void FamilyTutorial::BindReferences(engine::ReferenceBinder& b) {
  b.Bind("familyPopup", familyPopup);
  b.Bind("leadrboardPopup", leadrboardPopup);
  std::vector<engine::GameObject*> bubbles, icons;
  b.Bind("stepBubbles", bubbles);
  b.Bind("stepIcons", icons);
  steps.clear();
  for (std::size_t i = 0; i < bubbles.size(); ++i)
    steps.push_back({bubbles[i], i < icons.size() ? icons[i] : nullptr, {}});
  b.Bind("leaderboardBubble", leaderboardStep.infoGameobject);
  b.Bind("languageStep", languageStep);
  b.Bind("skipBtn", skipBtn);
  b.Bind("overlayBG", overlayBG);
  b.Bind("languageBtns", languageBtns);
  b.Bind("nextBtns", nextBtns);
}

void FamilyTutorial::Configure(const nlohmann::json& p) {
  auto texts = [](const nlohmann::json& list) {
    std::vector<std::string> out;
    if (list.is_array())
      for (const auto& t : list)
        if (t.is_string()) out.push_back(t.get<std::string>());
    return out;
  };
  if (auto it = p.find("stepMessages"); it != p.end() && it->is_array())
    for (const auto& step : *it) messages_.push_back(texts(step));
  if (auto it = p.find("leaderboardMessages"); it != p.end()) boardMessages_ = texts(*it);
}

void FamilyTutorial::Awake() {
  intance = this;
  for (std::size_t i = 0; i < steps.size() && i < messages_.size(); ++i)
    steps[i].languageMessages = messages_[i];
  leaderboardStep.languageMessages = boardMessages_;
  for (std::size_t i = 0; i < languageBtns.size(); ++i)
    languageBtns[i]->onClick.Add([this, i] { SelectLanguage(static_cast<int>(i)); });
  for (std::size_t i = 0; i < nextBtns.size(); ++i)
    nextBtns[i]->onClick.Add([this, i] {
      if (i < steps.size())
        setupStep(static_cast<int>(i) + 1);
      else
        OnFinish(false);
    });
  if (skipBtn) skipBtn->onClick.Add([this] { OnFinish(true); });
}

void FamilyTutorial::OnDestroy() {
  if (intance == this) intance = nullptr;
}

void FamilyTutorial::SetMusic(float volume) {
  if (HomeScene::intance && HomeScene::intance->bgMusic)
    HomeScene::intance->bgMusic->volume = volume;
}

void FamilyTutorial::Highlight(FamilyTutorialStep& step, bool on) {
  if (!step.infoGameobject) return;
  if (step.iconGameobject) step.iconGameobject->SetActive(true);
  if (on) {
    // Above the dimming, where the player's eye goes.
    step.infoGameobject->SetActive(true);
    step.infoGameobject->rect.localScale = {0, 0, 1};
    engine::DOScale(step.infoGameobject, 1.f, 0.8f).SetEase(engine::Ease::OutElastic);
  } else {
    engine::Tweens().Kill(step.infoGameobject);
    step.infoGameobject->SetActive(false);
  }
}

void FamilyTutorial::showTutorail() {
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
  GameManager::LogEvent("FAMILY_TUTORIAL_OPEN");
  SetMusic(0.2f);
}

void FamilyTutorial::SelectLanguage(int index) {
  if (SoundSetting::intance) SoundSetting::intance->PlayBtnClick();
  selectedLanguage = index;
  if (languageStep) {
    engine::Tweens().Kill(languageStep);
    languageStep->SetActive(false);
  }
  if (skipBtn) skipBtn->gameObject()->SetActive(true);
  setupStep(0);
}

void FamilyTutorial::setupStep(int index) {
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
    return;
  }
  if (familyPopup) familyPopup->CloseForcefully();
  if (leadrboardPopup) leadrboardPopup->Open(true);
  if (skipBtn) skipBtn->gameObject()->SetActive(false);
  say(leaderboardStep);
  Highlight(leaderboardStep, true);
}

void FamilyTutorial::OnFinish(bool isSkiped) {
  if (SoundSetting::intance) SoundSetting::intance->PlayBtnClick();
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
