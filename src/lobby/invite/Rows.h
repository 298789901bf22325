// Small helpers the invitation and family lists share: the engine has no
// layout groups, so a list lays its rows out itself.
#pragma once

#include <algorithm>
#include <string>

#include "platform/engine/GameObject.h"
#include "platform/engine/ui/Graphics.h"
#include "ui/Popup.h"

namespace kalvora::invite {

// Lays the shown children of a list from the top down, each under the one
// before, and sizes the list to them.
inline void StackRows(engine::GameObject* content, float gap) {
  if (!content) return;
  float y = 0;
  for (const auto& child : content->children()) {
    if (child->destroyed() || !child->activeSelf()) continue;
    child->rect.anchorMin = child->rect.anchorMax = {0.5f, 1};
    child->rect.pivot = {0.5f, 1};
    child->rect.anchoredPosition = {child->rect.anchoredPosition.x, -y};
    y += child->rect.sizeDelta.y + gap;
  }
  content->rect.sizeDelta.y = std::max(0.f, y - gap);
}

// The child named `name` anywhere below go, or nullptr.
inline engine::GameObject* FindChild(engine::GameObject* go, const std::string& name) {
  if (!go) return nullptr;
  for (const auto& child : go->children()) {
    if (child->destroyed()) continue;
    if (child->name == name) return child.get();
    if (auto* deeper = FindChild(child.get(), name)) return deeper;
  }
  return nullptr;
}

// Closes a popup the player is done with, also while its opening clip still
// runs: a plain Close is dropped then, and the popup would stay on screen,
// its dimming taking every press meant for what lies under it.
inline void CloseNow(Popup* popup) {
  if (popup && popup->isOpen) popup->CloseForcefully();
}

template <class T>
T* FindChildComponent(engine::GameObject* go, const std::string& name) {
  engine::GameObject* child = FindChild(go, name);
  return child ? child->GetComponent<T>() : nullptr;
}

}  // namespace kalvora::invite
