// The three social sign-in providers of the login screen, each a desktop
// OAuth client (DesktopOAuth) against the addresses in the settings:
//
//   FBManger       Facebook: the profile and the friend list from the graph,
//                  sharing through the browser.
//   GoogleManager  Google: the OpenID profile.
//   AppleLogin     Apple: the id token's subject and e-mail, the name that
//                  comes with the first authorization only.
//
// They sit on one object that survives scene changes ("SocialLogin", made by
// EnsureSocialLogin), so that logout can sign out of them from any scene and
// a stored Facebook sign-in refreshes the friend list at start. Each fills
// the profile fields of GameManager and calls LoginScene::afterSocialLogin(),
// or ends with its failure toast and the loading cover hidden.
//
// The access tokens are kept in the encrypted preference store (never in a
// log) so that a later start can still read the friend list and a logout can
// revoke them. Main thread only.
#pragma once

#include <string>

#include "account/DesktopOAuth.h"
#include "core/GameManager.h"
#include "platform/engine/Component.h"
#include "protocol/Json.h"

namespace kalvora {

class FBManger : public engine::Component {
 public:
  static inline FBManger* intance = nullptr;
  // The player's Facebook friends, each {"id", "name"}.
  protocol::Json friendList = protocol::Json::array();
  static inline StoredString accessToken{"FacebookAccessToken", ""};

  void LoginFB();
  void LogoutFB();
  bool isSignedIn() const { return !accessToken.get().empty(); }
  // Requests the user and the friend list with the stored token.
  void getFriendList();
  // The friends' ids joined by ",", "" with none.
  std::string getFriendIds() const;
  // The friends' ids and the own SocialId (no Google or Apple ids), joined by
  // ","; the own UserId when there are no friends.
  std::string getFriendIdsForLeaderboard() const;
  // An invitation to friends who do not play yet, through the browser.
  void ShareOnFB(const std::string& body);
  void ShareLink(const std::string& contentURL, const std::string& title,
                 const std::string& description);

  DesktopOAuth oauth;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  engine::Coroutine ReadUser(std::string token, bool thenLogin, int tries);
  engine::Coroutine ReadFriends(std::string token);
  void SetFriends(const protocol::Json& data);
};

class GoogleManager : public engine::Component {
 public:
  static inline GoogleManager* intance = nullptr;
  std::string webClientId;  // the OAuth client id (a setting)
  // What sign-in asks for: an id token, the profile and the e-mail.
  std::string configuration;
  static inline StoredString accessToken{"GoogleAccessToken", ""};

  void LoginGoogle();
  void LogoutGoogle();
  // Revokes the sign-in at Google as well.
  void OnDisconnect();

  DesktopOAuth oauth;

  void Awake() override;
  void OnDestroy() override;

 private:
  engine::Coroutine ReadProfile(protocol::Json token);
  void Failed(const std::string& why);
};

class AppleLogin : public engine::Component {
 public:
  static inline AppleLogin* intance = nullptr;
  DesktopOAuth oauth;
  // What the sign-in manager is on a desktop: the OAuth client.
  DesktopOAuth& appleAuthManager = oauth;

  void Login();

  void Awake() override;
  void OnDestroy() override;
};

// The object carrying the three providers, made once and kept across scenes;
// it also plugs the sign-out into the application controller.
void EnsureSocialLogin(engine::Engine& engine);

// Ends whatever sign-in is waiting for the browser, without a toast: one
// sign-in at a time, and none that outlives the sign-in screen.
void AbandonSocialSignIns();

// Hides the loading cover and shows a toast of 2.5 seconds.
void SignInToast(const std::string& text);

}  // namespace kalvora
