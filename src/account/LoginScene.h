// PLACEHOLDER for the sign-in scene controller: the real sign-in arrives with
// its own issue. A stored login goes straight on to the lobby, as the real
// scene does after its web login.
#pragma once

#include "platform/engine/Component.h"

namespace kalvora {

class LoginScene : public engine::Component {
 public:
  static inline LoginScene* intance = nullptr;
  void Awake() override { intance = this; }
  void Start() override;
  void OnDestroy() override {
    if (intance == this) intance = nullptr;
  }
};

}  // namespace kalvora
