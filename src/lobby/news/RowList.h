// Rows made from a template, stacked from the top of their container one
// under the other (the scroll view moves the container), the container as
// tall as they are.
#pragma once

#include <vector>

#include "platform/engine/GameObject.h"

namespace kalvora {

inline void StackRows(engine::GameObject* content, const std::vector<engine::GameObject*>& rows,
                      float gap) {
  float y = 0;
  for (engine::GameObject* row : rows) {
    const float h = row->rect.sizeDelta.y;
    row->rect.anchorMin = row->rect.anchorMax = {0.5f, 1};
    row->rect.anchoredPosition = {0, -(y + h / 2)};
    y += h + gap;
  }
  if (content) content->rect.sizeDelta.y = y;
}

}  // namespace kalvora
