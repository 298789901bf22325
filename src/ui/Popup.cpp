#include "ui/Popup.h"

#include <nlohmann/json.hpp>

#include "platform/engine/GameObject.h"
#include "platform/engine/Tween.h"
#include "platform/engine/ui/SceneFile.h"
#include "ui/Properties.h"

namespace kalvora {

KALVORA_REGISTER_COMPONENT(Popup)

namespace {
// The size a popup grows from and shrinks to.
constexpr float kClosedScale = 0.85f;
}  // namespace

void Popup::BindReferences(engine::ReferenceBinder& b) {
  b.BindOptional("animator", animator);
}

void Popup::Configure(const nlohmann::json& p) {
  ui::ReadProperty(p, "openClip", openClip);
  ui::ReadProperty(p, "closeClip", closeClip);
  ui::ReadProperty(p, "closeOnEsc", closeOnEsc);
  ui::ReadProperty(p, "isOpen", isOpen);
}

void Popup::Awake() {
  if (!animator) animator = GetComponent<engine::Animator>();
  Listen();
}

// The clip-end event is added when the popup starts; it is also added on the
// popup's first activation, since a popup that starts switched off may be
// opened (and its clip may end) before its first Start.
void Popup::Start() {
  Listen();
}

void Popup::Listen() {
  if (!animator || listened_ == animator) return;
  listened_ = animator;
  clipEndListener_ = animator->onClipEnd.Add([this](const std::string& state) {
    if (state == openClip || state == closeClip) onStopAnim();
  });
}

void Popup::OnDestroy() {
  if (current == this) current = nullptr;
  if (listened_ && !listened_->destroyed()) listened_->onClipEnd.Remove(clipEndListener_);
  listened_ = nullptr;
}

void Popup::onStopAnim() {
  isPlaying = false;
  // The close clip ends with the popup out of sight.
  if (!isOpen && gameObject() && gameObject()->activeSelf()) gameObject()->SetActive(false);
}

void Popup::Open(bool onEnd) {
  if (isPlaying || isOpen) return;
  current = this;
  isPlaying = isOpen = true;
  PlayClip(openClip, true);
  if (onEnd) onOpen.Invoke();
}

void Popup::Close(bool onEnd) {
  if (isPlaying || !isOpen) return;
  isPlaying = true;
  isOpen = false;
  PlayClip(closeClip, false);
  if (onEnd) onClose.Invoke();
}

void Popup::OpenForcefully() {
  isPlaying = true;
  isOpen = true;
  PlayClip(openClip, true);
}

void Popup::CloseForcefully() {
  isPlaying = true;
  isOpen = false;
  PlayClip(closeClip, false);
}

void Popup::PlayClip(const std::string& clip, bool opening) {
  engine::GameObject* go = gameObject();
  if (opening && !go->activeSelf()) go->SetActive(true);
  Listen();

  const engine::Animator::State* state = nullptr;
  if (animator)
    for (const auto& s : animator->states)
      if (s.name == clip) state = &s;
  const float speed = animator && animator->speed > 0 ? animator->speed : 1.f;
  const float length = state ? static_cast<float>(state->length) / speed : 0.f;

  auto* group = GetComponent<engine::CanvasGroup>();
  engine::Tweens().Kill(go);
  if (group) engine::Tweens().Kill(group);
  const float from = opening ? kClosedScale : 1.f;
  const float to = opening ? 1.f : kClosedScale;
  go->rect.localScale = {from, from, 1};
  if (group) group->alpha = opening ? 0.f : 1.f;
  if (length > 0) {
    engine::DOScale(go, to, length).SetEase(opening ? engine::Ease::OutBack : engine::Ease::InQuad);
    if (group)
      engine::DOFloat(
          group, [group] { return group->alpha; }, [group](float a) { group->alpha = a; },
          opening ? 1.f : 0.f, length)
          .SetEase(engine::Ease::Linear);
  } else {
    go->rect.localScale = {to, to, 1};
    if (group) group->alpha = opening ? 1.f : 0.f;
  }

  if (state && animator->isActiveAndEnabled()) {
    animator->Play(clip, 0);
  } else {
    // Without a clip to play (no animator, no such state, or an animator
    // switched off) nothing would ever end it: the clip ends at once, so the
    // popup cannot stay locked in "playing".
    onStopAnim();
  }
}

}  // namespace kalvora
