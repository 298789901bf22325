/*
 * Signs a person in through the browser and returns the provider's token answer, with the settings
 * and encodings this needs. SignIn makes the verifier and state, starts the loopback listener,
 * opens the browser and arms a timeout. OnRedirect takes the listener's answer and starts
 * Exchange, which trades the code for tokens. Success, failure, timeout and cancelling all end in
 * Finish, which clears up and calls the caller's callback. A set done_ means that a sign-in is
 * running; attempt_ rises at its start and at its end, so a late callback of an earlier one is
 * recognised and dropped.
 */
#include "account/DesktopOAuth.h"

#include <openssl/rand.h>
#include <openssl/sha.h>

#include "core/ExtentionMethods.h"
#include "core/WebSeviceData.h"
#include "platform/engine/Engine.h"
#include "platform/services/Desktop.h"
#include "platform/services/Http.h"
#include "platform/services/Log.h"
#include "protocol/Base64.h"
#include "protocol/SharedSettings.h"

namespace kalvora {

using protocol::Json;

namespace {

constexpr const char* kRedirectPath = "/callback";
constexpr const char* kTimeoutTimer = "SocialSignInTimeout";

// A missing key and a value of another type both read as empty, so callers need one test only, as
// Exchange does for access_token.
std::string Text(const Json& j, const char* key) {
  auto it = j.find(key);
  return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Anything but an object leaves every field empty; SignIn then reports Failed before it opens a
// listener or the browser.
OAuthProviderSettings ProviderFromJson(const Json& j) {
  OAuthProviderSettings p;
  if (!j.is_object()) return p;
  p.AuthorizationURL = Text(j, "AuthorizationURL");
  p.TokenURL = Text(j, "TokenURL");
  p.UserInfoURL = Text(j, "UserInfoURL");
  // Trailing slashes are cut off ("base//" becomes "base"), so a path that starts with a slash can
  // be appended without doubling it.
  p.GraphURL = Text(j, "GraphURL");
  while (!p.GraphURL.empty() && p.GraphURL.back() == '/') p.GraphURL.pop_back();
  p.RevokeURL = Text(j, "RevokeURL");
  p.ClientId = Text(j, "ClientId");
  p.ClientSecret = Text(j, "ClientSecret");
  p.Scope = Text(j, "Scope");
  p.ResponseMode = Text(j, "ResponseMode");
  p.ShareURL = Text(j, "ShareURL");
  p.LogoURL = Text(j, "LogoURL");
  return p;
}

SocialLoginSettings ReadSettingsFile() {
  const auto json = protocol::ReadSettingsJson();
  if (!json) {
    platform::Log("Login", "cannot read the sign-in settings from " + protocol::SettingsFilePath());
    return {};
  }
  return SocialLoginSettings::FromJson(*json);
}

}  // namespace

// Each value replaces its default only when it has the right type and range, so a partly filled or
// missing section still gives usable timeout and browser settings.
SocialLoginSettings SocialLoginSettings::FromJson(const Json& settings) {
  SocialLoginSettings s;
  auto section = settings.is_object() ? settings.find("SocialLogin") : settings.end();
  if (!settings.is_object() || section == settings.end() || !section->is_object()) return s;
  const Json& j = *section;
  if (auto it = j.find("BrowserCommand"); it != j.end() && it->is_array() && !it->empty()) {
    std::vector<std::string> argv;
    for (const auto& a : *it)
      if (a.is_string()) argv.push_back(a.get<std::string>());
    // The command is taken whole or not at all. For ["xdg-open", 5] only one of two entries is a
    // string, the sizes differ and the default stays; an empty program name is refused too.
    if (argv.size() == it->size() && !argv[0].empty()) s.BrowserCommand = std::move(argv);
  }
  if (auto it = j.find("RedirectTimeoutSeconds");
      it != j.end() && it->is_number() && it->get<double>() > 0)
    s.RedirectTimeoutSeconds = it->get<double>();
  s.Facebook = ProviderFromJson(j.value("Facebook", Json()));
  s.Google = ProviderFromJson(j.value("Google", Json()));
  s.Apple = ProviderFromJson(j.value("Apple", Json()));
  return s;
}

SocialLoginSettings& SocialLoginSettings::Current() {
  // The initialiser runs on the first call only, and passes the browser command on at that moment.
  // Changing BrowserCommand through the returned reference later does not reach Browser from here.
  static SocialLoginSettings settings = [] {
    SocialLoginSettings s = ReadSettingsFile();
    platform::Browser::SetCommand(s.BrowserCommand);
    return s;
  }();
  return settings;
}

// ------------------------------------------------------------- pieces ---

std::string Base64Url(std::string_view bytes) {
  // Plus, slash and the padding sign have meanings of their own in URLs and forms. The bytes FB FF
  // encode to "+/8=" and leave here as "-_8".
  std::string s = protocol::Base64Encode(bytes);
  for (char& c : s) {
    if (c == '+') c = '-';
    if (c == '/') c = '_';
  }
  while (!s.empty() && s.back() == '=') s.pop_back();
  return s;
}

// Empty means that the random source failed, and callers must check for it. Three bytes give four
// characters, so SignIn's 24 bytes make a state of 32.
std::string RandomUrlSafe(int bytes) {
  std::string raw(static_cast<std::size_t>(bytes), '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), bytes) != 1) return {};
  return Base64Url(raw);
}

// The hash covers the verifier's text, not the random bytes behind it, because that text is what
// Exchange sends. The digest may hold zero bytes, so its length is passed explicitly; 32 bytes
// give 43 characters.
std::string CodeChallenge(const std::string& verifier) {
  unsigned char md[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size(), md);
  return Base64Url(std::string_view(reinterpret_cast<const char*>(md), sizeof md));
}

Json JwtClaims(const std::string& token) {
  const auto a = token.find('.');
  const auto b = a == std::string::npos ? a : token.find('.', a + 1);
  // Fewer than two dots leaves b at npos. The size limit is tested before the middle part is
  // copied or decoded.
  if (b == std::string::npos || b - a - 1 > 16384) return nullptr;
  std::string part = token.substr(a + 1, b - a - 1);
  // Undoes Base64Url: first the alphabet, then padding up to a multiple of four, so a part of 6
  // characters gets two signs.
  for (char& c : part) {
    if (c == '-') c = '+';
    if (c == '_') c = '/';
  }
  while (part.size() % 4) part.push_back('=');
  auto bytes = protocol::Base64Decode(part);
  if (!bytes) return nullptr;
  auto claims = protocol::ParseJson(*bytes);
  return claims && claims->is_object() ? *claims : Json();
}

std::string DesktopOAuth::AuthorizationAddress(const OAuthProviderSettings& p,
                                               const std::string& redirectUri,
                                               const std::string& state,
                                               const std::string& challenge) {
  platform::HttpHeaders q{{"response_type", "code"},
                          {"client_id", p.ClientId},
                          {"redirect_uri", redirectUri},
                          {"scope", p.Scope},
                          {"state", state},
                          {"code_challenge", challenge},
                          {"code_challenge_method", "S256"}};
  if (!p.ResponseMode.empty()) q.emplace_back("response_mode", p.ResponseMode);
  // An address that already carries a query is extended with "&" instead of getting a second "?".
  const char* join = p.AuthorizationURL.find('?') == std::string::npos ? "?" : "&";
  return p.AuthorizationURL + join + platform::FormUrlEncode(q);
}

// ------------------------------------------------------------- flow ---

void DesktopOAuth::SignIn(engine::Component& owner, const OAuthProviderSettings& provider,
                          Done done) {
  // The old sign-in must end before the fields below are overwritten: Finish still needs the old
  // owner for its timer and the old done_ for its callback.
  if (running()) Cancel();
  owner_ = &owner;
  provider_ = provider;
  done_ = std::move(done);
  ++attempt_;
  // done_ is already set here, so this failure and the ones below run the callback before SignIn
  // returns.
  if (provider_.AuthorizationURL.empty() || provider_.TokenURL.empty() ||
      provider_.ClientId.empty()) {
    Finish({Outcome::Failed, "the provider's addresses are not set", nullptr, {}});
    return;
  }
  verifier_ = RandomUrlSafe(48);  // 64 characters, within PKCE's 43..128
  const std::string state = RandomUrlSafe(24);
  if (verifier_.empty() || state.empty()) {
    Finish({Outcome::Failed, "no random bytes", nullptr, {}});
    return;
  }
  std::string error;
  // Copied after the increment. The listener and the timer compare it with attempt_, which Finish
  // raises, so neither can end a later sign-in.
  const int attempt = attempt_;
  if (!loopback_.Start(
          owner.engine(), kRedirectPath, state,
          [this, attempt](LoopbackRedirect::Result r) {
            if (attempt == attempt_) OnRedirect(std::move(r));
          },
          &error)) {
    Finish({Outcome::Failed, error, nullptr, {}});
    return;
  }
  // Known only once the listener has its port. It is kept because Exchange must send the same
  // redirect_uri as the authorization request.
  redirectUri_ = loopback_.redirectUri();
  authorizationAddress_ =
      AuthorizationAddress(provider_, redirectUri_, state, CodeChallenge(verifier_));
  if (!platform::Browser::Open(authorizationAddress_, &error)) {
    Finish({Outcome::Failed, "cannot open the browser: " + error, nullptr, {}});
    return;
  }
  owner.InvokeRealtime(kTimeoutTimer, SocialLoginSettings::Current().RedirectTimeoutSeconds,
                       [this, attempt] {
                         if (attempt == attempt_)
                           Finish({Outcome::Cancelled, "no answer from the browser", nullptr, {}});
                       });
}

void DesktopOAuth::Cancel() {
  if (running()) Finish({Outcome::Cancelled, "cancelled", nullptr, {}});
}

void DesktopOAuth::Abandon() {
  if (!running()) return;
  // Dropped before Finish, which then does all of its clearing up but has nobody to call.
  done_ = nullptr;
  Finish({Outcome::Cancelled, "abandoned", nullptr, {}});
}

void DesktopOAuth::OnRedirect(LoopbackRedirect::Result redirect) {
  if (!running()) return;
  // The timeout covers only the wait for the browser, so it must not fire during the token
  // exchange.
  if (owner_) owner_->CancelInvoke(kTimeoutTimer);
  loopback_.Stop();
  auto& p = redirect.params;
  if (p.contains("error") || !p.contains("code")) {
    // "access_denied" (and Facebook's user_denied) is the person saying no.
    const std::string e = p.contains("error") ? p["error"] : std::string("no code");
    const bool denied = e == "access_denied" || p["error_reason"] == "user_denied" ||
                        e == "user_cancelled_authorize";
    Finish({denied ? Outcome::Cancelled : Outcome::Failed, e, nullptr, {}});
    return;
  }
  std::string code = p["code"];
  // The remaining fields go to the caller in Result.redirect; the one-time code is taken out so
  // that it travels no further.
  p.erase("code");
  owner_->StartCoroutine(Exchange(std::move(code), std::move(p)));
}

// Both parameters are taken by value, since the coroutine lives on after OnRedirect has returned
// and references would dangle.
engine::Coroutine DesktopOAuth::Exchange(std::string code,
                                         std::map<std::string, std::string> redirect) {
  platform::HttpHeaders form{{"grant_type", "authorization_code"},
                             {"code", code},
                             {"redirect_uri", redirectUri_},
                             {"client_id", provider_.ClientId},
                             {"code_verifier", verifier_}};
  if (!provider_.ClientSecret.empty()) form.emplace_back("client_secret", provider_.ClientSecret);
  const int attempt = attempt_;
  auto transfer = WebHttp(owner_->engine())
                      .Send(platform::HttpRequest{platform::HttpRequest::Method::Post,
                                                  provider_.TokenURL,
                                                  {{"Accept", "application/json"}},
                                                  platform::FormUrlEncode(form),
                                                  {}});
  co_await transfer->operation();
  // Cancel, Abandon or a new SignIn may have run during the wait; provider_ and done_ would then
  // belong to another attempt or to none.
  if (attempt != attempt_ || !running()) co_return;
  const auto& response = transfer->response();
  // Parsed even when the request failed, because an error answer can name its reason in the body.
  auto token = protocol::ParseJson(response.body);
  if (!response.ok() || !token || !token->is_object() || Text(*token, "access_token").empty()) {
    // The provider's error code only: the answer could carry a token.
    std::string why = response.ok() ? "no access token" : response.error;
    if (token && token->is_object() && !Text(*token, "error").empty())
      why += " (" + Text(*token, "error") + ")";
    Finish({Outcome::Failed, "token exchange: " + why, nullptr, {}});
    co_return;
  }
  // Masked in any log line from now on, should one ever carry it.
  for (const char* key : {"access_token", "id_token", "refresh_token"})
    if (auto it = token->find(key); it != token->end() && it->is_string())
      ExtentionMethods::AddSecret(it->get_ref<const std::string&>());
  Finish({Outcome::Success, "", std::move(*token), std::move(redirect)});
}

void DesktopOAuth::Finish(Result result) {
  if (owner_) owner_->CancelInvoke(kTimeoutTimer);
  loopback_.Stop();
  verifier_.clear();
  ++attempt_;
  // Moved out and emptied before the call, so running() is already false inside the callback and
  // it may start another sign-in at once.
  auto done = std::move(done_);
  done_ = nullptr;
  if (done) done(std::move(result));
}

// out, and status and error when given, are written after the wait, so what they point to must
// outlive the transfer. A failed request or a body that is no object sets *out to null.
engine::Coroutine FetchJson(engine::Engine& engine, std::string url, std::string accessToken,
                            Json* out, long* status, std::string* error) {
  auto transfer = WebHttp(engine).Get(
      url, {{"Authorization", "Bearer " + accessToken}, {"Accept", "application/json"}});
  accessToken.clear();
  co_await transfer->operation();
  const auto& response = transfer->response();
  if (status) *status = response.status;
  if (error) *error = response.error;
  auto parsed = response.ok() ? protocol::ParseJson(response.body) : std::nullopt;
  *out = parsed && parsed->is_object() ? std::move(*parsed) : Json();
}

}  // namespace kalvora
