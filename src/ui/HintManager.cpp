/*
 * Runs two kinds of player guidance on canvas-group fades. A hint request passes the "seen" flag
 * in the preferences, waits out its delay in a coroutine, then fades a bubble in, holds it and
 * fades it out. Showing a hint leaves the flag as it is; setHintShowed has to be called to retire
 * it. The overlay waits for its popup's open event, shows panel 0, and is then moved on by Next
 * until the last panel leads to Finish, which closes the popup.
 */
#include "ui/HintManager.h"

#include <random>

#include <nlohmann/json.hpp>

#include "core/ExtentionMethods.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Tween.h"
#include "platform/engine/ui/Graphics.h"
#include "platform/engine/ui/SceneFile.h"
#include "platform/services/PreferenceStore.h"
#include "ui/Popup.h"
#include "ui/Properties.h"

namespace kalvora {

KALVORA_REGISTER_COMPONENT(HintManager)
KALVORA_REGISTER_COMPONENT(TutorialScript)

namespace {

// The fade starts from the group's present alpha, so an interrupted fade carries on without a
// jump. The getter and setter hold the raw pointer, so the group must outlive the tween.
engine::Tween FadeGroup(engine::CanvasGroup* group, float alpha, float seconds) {
  return engine::DOFloat(
             group, [group] { return group->alpha; }, [group](float a) { group->alpha = a; }, alpha,
             seconds)
      .SetEase(engine::Ease::Linear);
}

float WholeSeconds(int from, int to) {
  // Both ends are included, so (5, 14) gives one of ten values; from must not exceed to.
  std::uniform_int_distribution<int> pick(from, to);
  return static_cast<float>(pick(ExtentionMethods::RandomSource()));
}

}  // namespace

// These strings become part of the stored preference keys, so changing one makes players who have
// seen that hint count as new to it.
std::string_view HintName(HintNames hint) {
  switch (hint) {
    case HintNames::voiceChat:
      return "voiceChat";
    case HintNames::voiceMute:
      return "voiceMute";
    case HintNames::TapToDealer:
      return "TapToDealer";
    case HintNames::AdsHint:
      return "AdsHint";
    case HintNames::LeaderboardHint:
      return "LeaderboardHint";
    case HintNames::InviteHint:
      return "InviteHint";
  }
  return "";
}

std::string HintKey(HintNames hint) {
  return "hint" + std::string(HintName(hint));
}

// ------------------------------------------------------------ HintManager ---

void HintManager::BindReferences(engine::ReferenceBinder& b) {
  b.Bind("chatMessageUI", chatMessageUI);
}

void HintManager::Configure(const nlohmann::json& p) {
  ui::ReadProperty(p, "hints", hints);
}

bool HintManager::IsHintVisible(HintNames _hintName) const {
  // A missing flag reads as 0 and counts as unseen; 1 is the value that hides the hint.
  return platform::Preferences().GetInt(HintKey(_hintName), 0) != 1;
}

void HintManager::setHintShowed(HintNames _hintName) {
  platform::Preferences().SetInt(HintKey(_hintName), 1);
}

void HintManager::showHint(HintNames _hintName, bool forefully, float delayTime, float staytime) {
  // A forced request skips the flag test but keeps the delay and the fades.
  if (!IsHintVisible(_hintName) && !forefully) return;
  StartCoroutine(ShowSequence(_hintName, delayTime, staytime));
}

engine::Coroutine HintManager::ShowSequence(HintNames hint, float delayTime, float staytime) {
  co_await engine::Seconds(delayTime);
  const auto index = static_cast<size_t>(hint);
  // The enum value is the list index, so a scene with a short list or an empty slot ends here with
  // a log line.
  if (index >= chatMessageUI.size() || !chatMessageUI[index]) {
    ExtentionMethods::Log("Hint without a bubble : " + std::string(HintName(hint)));
    co_return;
  }
  engine::CanvasGroup* bubble = chatMessageUI[index];
  // A request while the bubble still fades takes over from where it is.
  engine::Tweens().Kill(bubble);
  // The texts may be fewer than the bubbles; a bubble without one is shown with an empty label.
  const std::string text = index < hints.size() ? hints[index] : std::string();
  if (auto* label = bubble->gameObject()->GetComponentInChildren<engine::Text>(true))
    label->SetText(ExtentionMethods::WrapText(text, kWrapColumns));
  if (!bubble->gameObject()->activeSelf()) bubble->gameObject()->SetActive(true);
  // The stay is counted from full opacity: with 4 s the bubble takes 0.3 s in, 4 s at rest and 0.3
  // s out, 4.6 s in all.
  FadeGroup(bubble, 1, kFadeSeconds).OnComplete([bubble, staytime] {
    FadeGroup(bubble, 0, kFadeSeconds).SetDelay(staytime);
  });
}

void HintManager::ShowLobbyHints() {
  // Both sequences start now and wait side by side. The ranges do not meet, so the invitation
  // comes at least 2 s after the leaderboard hint.
  showHint(HintNames::LeaderboardHint, false, WholeSeconds(5, 14), kStaySeconds);
  showHint(HintNames::InviteHint, false, WholeSeconds(16, 24), kStaySeconds);
}

void HintManager::ShowTableHints() {
  showHint(HintNames::voiceChat, false, 5, kStaySeconds);
  showHint(HintNames::voiceMute, false, WholeSeconds(20, 29), kStaySeconds);
  showHint(HintNames::TapToDealer, false, WholeSeconds(31, 44), kStaySeconds);
}

// --------------------------------------------------------- TutorialScript ---

void TutorialScript::BindReferences(engine::ReferenceBinder& b) {
  b.Bind("HintObjects", HintObjects);
  b.Bind("HintInfoObjects", HintInfoObjects);
  b.BindOptional("popup", popup);
}

void TutorialScript::Awake() {
  if (!popup)
    for (auto* g = gameObject(); g && !popup; g = g->parent()) popup = g->GetComponent<Popup>();
  if (popup && listened_ != popup) {
    listened_ = popup;
    // Popup invokes onOpen from Open(true), not from Open(false) or OpenForcefully. The listener
    // holds a reference it can test, as the popup may outlive the overlay.
    openListener_ = popup->onOpen.Add([self = refAs<TutorialScript>()] {
      if (self) self->onShowPopup();
    });
  }
}

void TutorialScript::OnDestroy() {
  // The popup may be destroyed first, and its listener list must not be touched then.
  if (listened_ && !listened_->destroyed()) listened_->onOpen.Remove(openListener_);
  listened_ = nullptr;
}

void TutorialScript::Start() {
  for (auto* info : HintInfoObjects)
    if (info) engine::DOScale(info, 0.f, 0.1f);
}

void TutorialScript::ShowPanel(size_t index, float fadeSeconds) {
  if (index < HintObjects.size() && HintObjects[index]) {
    engine::CanvasGroup* panel = HintObjects[index];
    engine::Tweens().Kill(panel);
    panel->gameObject()->SetActive(true);
    // Alpha is reset after the old tween is killed, which could otherwise write its own value over
    // the zero.
    panel->alpha = 0;
    FadeGroup(panel, 1, fadeSeconds);
  }
  if (index < HintInfoObjects.size() && HintInfoObjects[index]) {
    engine::GameObject* info = HintInfoObjects[index];
    engine::Tweens().Kill(info);
    info->rect.localScale = {0, 0, 1};
    engine::DOScale(info, 1.f, 0.8f).SetEase(engine::Ease::OutElastic);
  }
}

void TutorialScript::onShowPopup() {
  // The popup invokes onOpen as its open clip starts, so this second lets the popup grow before
  // the first panel appears.
  Invoke("ShowFirstHint", 1, [this] { ShowPanel(0, 1); });
}

// The argument is the panel being left, not the one to show: with three panels, Next(0) leads to
// panel 1 and Next(2) finishes.
void TutorialScript::Next(int i) {
  const int count = static_cast<int>(HintObjects.size());
  if (i < 0 || i >= count) return;
  // The last panel has no successor: its button finishes the overlay.
  if (i == count - 1) return Finish();
  engine::CanvasGroup* panel = HintObjects[i];
  if (!panel) return ShowPanel(static_cast<size_t>(i) + 1, 0.3f);
  engine::Tweens().Kill(panel);
  // The successor is shown once this panel is faded and switched off, so the two do not overlap.
  FadeGroup(panel, 0, 0.3f).OnComplete([self = refAs<TutorialScript>(), panel, i] {
    panel->gameObject()->SetActive(false);
    if (self) self->ShowPanel(static_cast<size_t>(i) + 1, 0.3f);
  });
}

void TutorialScript::Finish() {
  if (!HintObjects.empty() && HintObjects.back()) {
    engine::CanvasGroup* last = HintObjects.back();
    engine::Tweens().Kill(last);
    FadeGroup(last, 0, 0.5f).OnComplete([last] { last->gameObject()->SetActive(false); });
  }
  // The last panel fades while the popup closes. Passing true makes the popup invoke onClose,
  // provided it is open and not in mid-clip.
  if (popup) popup->Close(true);
}

}  // namespace kalvora
