// PLACEHOLDER for the sign-in scene controller: the real sign-in (social
// providers, the profile editor) arrives with its own issue. A stored login
// goes straight on to the lobby, as the real scene does after its web login;
// otherwise one button signs up a guest account through the web service.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/ui/Controls.h"
#include "platform/engine/ui/Graphics.h"

namespace kalvora {

class LoginScene : public engine::Component {
 public:
  static inline LoginScene* intance = nullptr;

  engine::Button* guestButton = nullptr;  // optional
  engine::Text* statusText = nullptr;     // optional

  void BindReferences(engine::ReferenceBinder& b) override;
  void Awake() override { intance = this; }
  void Start() override;
  void OnDestroy() override {
    if (intance == this) intance = nullptr;
  }
  // Signs up a guest ("PC User" and four digits) and opens the lobby.
  void PlayAsGuest();

 private:
  engine::Coroutine GuestSignUp();
  bool busy_ = false;
};

}  // namespace kalvora
