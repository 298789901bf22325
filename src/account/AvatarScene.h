// PLACEHOLDER for the sign-up and profile editor controller: the real editor
// arrives with its own issue. Closing it goes back to the lobby.
#pragma once

#include "platform/engine/Component.h"

namespace kalvora {

class AvatarScene : public engine::Component {
 public:
  static inline AvatarScene* intance = nullptr;
  int closeCount = 0;
  void CloseEditor();
  void Awake() override { intance = this; }
  void OnDestroy() override {
    if (intance == this) intance = nullptr;
  }
};

}  // namespace kalvora
