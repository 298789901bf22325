// Social sign-in for a desktop program, as RFC 8252 describes it: the
// authorization-code flow with PKCE (S256) and a loopback redirect.
//
//   1. A fresh code verifier, its S256 challenge and a random state.
//   2. A listener on 127.0.0.1 (LoopbackRedirect) and the browser opened at
//      the provider's authorization address with redirect_uri pointing at it.
//   3. The redirect brings back the code (or an error: the person said no);
//      the state must be ours, else the listener keeps waiting.
//   4. The code and the verifier are exchanged for the tokens at the token
//      address; the caller then reads the profile with the access token.
//
// The addresses, client ids and scopes are settings (SocialLoginSettings,
// from the "SocialLogin" section of GameSettingFile): the devserver's local
// provider by default, a real provider's addresses sign in for real.
//
// While the browser is open the program is idle: the listener wakes the main
// loop when the redirect comes, and a real-time timer of the owning
// component ends the wait after RedirectTimeoutSeconds (as cancelled). The
// verifier, the code and the tokens are never logged.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "account/LoopbackRedirect.h"
#include "platform/engine/Component.h"
#include "platform/engine/Coroutine.h"
#include "protocol/Json.h"

namespace kalvora {

struct OAuthProviderSettings {
  std::string AuthorizationURL;
  std::string TokenURL;
  std::string UserInfoURL;  // Google: the OpenID profile
  std::string GraphURL;     // Facebook: the graph API base (".../me" below it)
  std::string RevokeURL;    // Google: token revocation
  std::string ClientId;
  std::string ClientSecret;  // only where a provider insists on one for desktop programs
  std::string Scope;
  std::string ResponseMode;  // "" (query) or "form_post" (Apple)
  std::string ShareURL;      // Facebook: the share dialog
  std::string LogoURL;       // Facebook: the picture shown with a shared link
};

struct SocialLoginSettings {
  std::vector<std::string> BrowserCommand{"xdg-open"};
  double RedirectTimeoutSeconds = 300;
  OAuthProviderSettings Facebook, Google, Apple;

  static SocialLoginSettings FromJson(const protocol::Json& settings);
  // The settings of this run, read once from the configuration resource
  // (tests may change them).
  static SocialLoginSettings& Current();
};

// PKCE and state: unguessable, URL-safe texts.
std::string RandomUrlSafe(int bytes);
std::string Base64Url(std::string_view bytes);
// BASE64URL(SHA-256(verifier)).
std::string CodeChallenge(const std::string& verifier);
// The claims of a JSON web token (its middle part), without checking the
// signature: only for a token taken straight from the provider's token
// address over our own connection. Null when it is no token.
protocol::Json JwtClaims(const std::string& token);

class DesktopOAuth {
 public:
  enum class Outcome { Success, Cancelled, Failed };
  struct Result {
    Outcome outcome = Outcome::Failed;
    std::string error;                            // why, for the log (no secrets)
    protocol::Json token;                         // the token answer on success
    std::map<std::string, std::string> redirect;  // the redirect's fields (Apple's "user")
  };
  using Done = std::function<void(Result)>;

  DesktopOAuth() = default;
  DesktopOAuth(const DesktopOAuth&) = delete;
  DesktopOAuth& operator=(const DesktopOAuth&) = delete;

  // Starts a sign-in; done runs once on the main thread. The owner's timers
  // and step sequences carry it, so it ends with the owner. A sign-in
  // already running ends first, as cancelled.
  void SignIn(engine::Component& owner, const OAuthProviderSettings& provider, Done done);
  // Ends a running sign-in as cancelled (done runs).
  void Cancel();
  // Ends a running sign-in without a word: done does not run (the screen
  // that asked has gone, or another sign-in took its place).
  void Abandon();
  bool running() const { return static_cast<bool>(done_); }
  // The address the browser was sent to last (tests read it).
  const std::string& authorizationAddress() const { return authorizationAddress_; }
  int loopbackPort() const { return loopback_.port(); }

  // The authorization address for these settings and values.
  static std::string AuthorizationAddress(const OAuthProviderSettings& provider,
                                          const std::string& redirectUri, const std::string& state,
                                          const std::string& challenge);

 private:
  void OnRedirect(LoopbackRedirect::Result redirect);
  void Finish(Result result);
  engine::Coroutine Exchange(std::string code, std::map<std::string, std::string> redirect);

  engine::Component* owner_ = nullptr;
  OAuthProviderSettings provider_;
  LoopbackRedirect loopback_;
  std::string verifier_, redirectUri_, authorizationAddress_;
  Done done_;
  int attempt_ = 0;
};

// GET of a JSON document with the access token as a Bearer credential. The
// answer's JSON, or null (status and error tell why).
engine::Coroutine FetchJson(engine::Engine& engine, std::string url, std::string accessToken,
                            protocol::Json* out, long* status = nullptr,
                            std::string* error = nullptr);

}  // namespace kalvora
