/*
 * Steers a scroll view onto item points, a little each frame. Awake hooks the view's drag events,
 * which only flip isDrag; Update waits until no drag is on and the view is slow enough, then has
 * setOnCenter take one step. The nearest point is looked up afresh from the view's position every
 * time, so no target is stored. lastPage carries the focused item between steps and decides
 * whether arriving fires the focus events.
 */
#include "ui/CenterInScroll.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/engine/Engine.h"
#include "platform/engine/ui/SceneFile.h"
#include "ui/Properties.h"

namespace kalvora {

KALVORA_REGISTER_COMPONENT(CenterInScroll)

void CenterInScroll::BindReferences(engine::ReferenceBinder& b) {
  b.BindOptional("scrollRect", scrollRect);
}

void CenterInScroll::Configure(const nlohmann::json& p) {
  ui::ReadProperty(p, "velocityDiff", velocityDiff);
  ui::ReadProperty(p, "movingSpeed", movingSpeed);
  ui::ReadProperty(p, "itemPoints", itemPoints);
}

void CenterInScroll::Awake() {
  if (!scrollRect) scrollRect = GetComponent<engine::ScrollRect>();
  // Remembering the hooked view keeps a repeated Awake from adding the listeners twice.
  if (scrollRect && listened_ != scrollRect) {
    listened_ = scrollRect;
    beginDragId_ = scrollRect->onBeginDrag.Add([self = refAs<CenterInScroll>()] {
      if (self) self->isDrag = true;
    });
    endDragId_ = scrollRect->onEndDrag.Add([self = refAs<CenterInScroll>()] {
      if (self) self->isDrag = false;
    });
  }
}

void CenterInScroll::OnDestroy() {
  // Removal goes through listened_, because the ids belong to that view and the public scrollRect
  // may have been changed since.
  if (listened_ && !listened_->destroyed()) {
    listened_->onBeginDrag.Remove(beginDragId_);
    listened_->onEndDrag.Remove(endDragId_);
  }
  listened_ = nullptr;
}

// Horizontal wins when both axes are enabled, and SetPosition chooses the same way.
float CenterInScroll::position() const {
  if (!scrollRect) return 0;
  return scrollRect->horizontal ? scrollRect->horizontalNormalizedPosition()
                                : scrollRect->verticalNormalizedPosition();
}

void CenterInScroll::SetPosition(float p) {
  if (!scrollRect) return;
  if (scrollRect->horizontal)
    scrollRect->SetHorizontalNormalizedPosition(p);
  else
    scrollRect->SetVerticalNormalizedPosition(p);
}

int CenterInScroll::currentIndex() const {
  const float p = position();
  int best = 0;
  float bestDistance = 1.0f;
  for (size_t i = 0; i < itemPoints.size(); ++i) {
    float d = std::abs(itemPoints[i] - p);
    if (d < bestDistance) {
      bestDistance = d;
      best = static_cast<int>(i);
    }
  }
  return best;
}

void CenterInScroll::SetCurrentIndex(int index) {
  if (index < 0 || index >= static_cast<int>(itemPoints.size())) index = 0;
  OnLostFocus.Invoke(lastPage);
  if (!itemPoints.empty()) SetPosition(itemPoints[index]);
  // Read back from the view, so with duplicate points the first one's index is reported.
  const int now = currentIndex();
  OnGetFocus.Invoke(now);
  lastPage = now;
}

void CenterInScroll::setOnCenter() {
  if (!scrollRect || itemPoints.empty()) return;
  float p = position();
  const int index = currentIndex();
  const float t = itemPoints[index];
  const float s = static_cast<float>(engine().time().deltaTime) * movingSpeed;
  // The step is clamped to the point: at speed 0.1 and a 0.02 s frame, 0.3 moves to 0.302 towards
  // 0.5, while 0.499 lands on 0.5 itself. That makes the exact comparison below reliable.
  if (p < t) {
    p = t < p + s ? t : p + s;
  } else {
    p = t > p - s ? t : p - s;
  }
  SetPosition(p);
  if (p != t) return;
  const int now = currentIndex();
  if (lastPage != now) {
    // -1 means no item has had the focus yet.
    if (lastPage != -1) OnLostFocus.Invoke(lastPage);
    OnGetFocus.Invoke(now);
  }
  lastPage = now;
}

void CenterInScroll::Start() {
  // A view already resting on a point gets its first focus event here, as Update returns early in
  // that case.
  setOnCenter();
}

void CenterInScroll::Update() {
  if (isDrag || !scrollRect || itemPoints.empty()) return;
  const float p = position();
  const float t = itemPoints[currentIndex()];
  // The view keeps its position as content offsets, so a point written and
  // read back may differ in its last bits: the step then lands on it again,
  // and as the focus has not changed no event fires.
  if (p == t) return;
  const engine::Vec2 v = scrollRect->velocity;
  if (scrollRect->horizontal && std::abs(v.x) <= velocityDiff) {
    setOnCenter();
  } else if (scrollRect->vertical && std::abs(v.y) <= velocityDiff) {
    setOnCenter();
  }
}

}  // namespace kalvora
