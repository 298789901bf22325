// The sign-in screen ("Login"): a stored login signs in by itself through the
// web login; otherwise the player picks Facebook, Google, Apple or guest
// play. The providers (SocialLogin.h) fill the profile and come back through
// afterSocialLogin(); a guest, and an identity the server does not know yet
// (404), go on to the profile editor ("Avatar") to sign up.
//
// Nobody signed in means no game socket: arriving here without a stored
// login stops it (unless the editor is being left back to this screen), so
// that a client logged out by a second one on the same account stays here
// instead of logging in again and pushing the other one out in turn.
//
// Main thread only.
#pragma once

#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/ui/Controls.h"
#include "platform/engine/ui/Graphics.h"

namespace kalvora {

class LoginScene : public engine::Component {
 public:
  static inline LoginScene* intance = nullptr;

  // ---- scene references ----
  engine::GameObject* noramlLoginObject = nullptr;
  engine::GameObject* iosLoginObject = nullptr;
  std::vector<engine::GameObject*> bgList;
  float moveMentValue = 20;

  // The buttons of both panels, each bound to its operation.
  std::vector<engine::Button*> facebookButtons, googleButtons, appleButtons, guestButtons;
  engine::Button* privacyButton = nullptr;
  engine::Button* termsButton = nullptr;

  // ---- operations ----
  void OnFacebookLogin();
  void OnGoogleLogin();
  void OnAppleLogin();
  void OnGuestLogin();
  // The providers' way back: LoginType 0, then the web login at once.
  void afterSocialLogin();
  void OpenPrivacyPolicy();
  void OpenTermsAndCondition();
  // The web login after delay seconds.
  void fireLoginApi(float delay);

  // Desktop stand-in for the phone's tilt (-1..1 each way); the pointer's
  // place on the screen when the program has one.
  engine::Vec2 tilt{0, 0};

  void BindReferences(engine::ReferenceBinder& b) override;
  void Configure(const nlohmann::json& properties) override;
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  engine::Coroutine LoginSequence(float delay);
  engine::SequenceId login_ = 0;
  std::vector<engine::Vec2> bgHome_;
};

}  // namespace kalvora
