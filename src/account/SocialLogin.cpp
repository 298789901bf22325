/*
 * Signs a player in through Facebook, Google or Apple and fills GameManager's profile fields from
 * the provider's answer. A login method first abandons earlier attempts, then hands its settings
 * to oauth.SignIn(); the callback checks the outcome and either shows a toast or goes on to the
 * profile. Facebook and Google fetch the profile in a coroutine, while Apple's comes from the id
 * token and the redirect. Success ends in AfterSocialLogin(), which returns to LoginScene. The
 * three managers sit on one object made by EnsureSocialLogin() and are reached through their
 * static intance pointers.
 */
#include "account/SocialLogin.h"

#include "account/LoginScene.h"
#include "core/ExtentionMethods.h"
#include "core/GeneralFunction.h"
#include "core/WebSeviceData.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/services/Desktop.h"
#include "platform/services/Http.h"

namespace kalvora {

using protocol::Json;
using Outcome = DesktopOAuth::Outcome;

namespace {

// Reads a field as text: an integer such as 42 comes back as "42", while a missing field, a null,
// a fraction or an answer that is not an object gives an empty text. Callers use that empty result
// as their failure test.
std::string Text(const Json& j, const char* key) {
  if (!j.is_object()) return {};
  auto it = j.find(key);
  if (it == j.end()) return {};
  if (it->is_string()) return it->get<std::string>();
  if (it->is_number_integer()) return std::to_string(it->get<long long>());
  return {};
}

void AfterSocialLogin() {
  if (LoginScene::intance) LoginScene::intance->afterSocialLogin();
}

// An id token's audience names this client (a text or a list of texts).
bool ForThisClient(const Json& claims, const std::string& clientId) {
  // Claims without "aud", or that are no object at all, count as a mismatch, so a failed decode is
  // refused too.
  auto it = claims.find("aud");
  if (it == claims.end()) return false;
  if (it->is_string()) return *it == clientId;
  if (it->is_array())
    for (const auto& a : *it)
      if (a.is_string() && a == clientId) return true;
  return false;
}

constexpr int kUserTries = 3;

}  // namespace

void SignInToast(const std::string& text) {
  if (auto* gf = GeneralFunction::intance) {
    if (gf->loadingView1) gf->loadingView1->SetActive(false);
    gf->showToast(text, 2.5f);
  }
}

// ------------------------------------------------------------ Facebook ---

void FBManger::Awake() {
  intance = this;
}

void FBManger::OnDestroy() {
  // A newer instance may have taken the pointer already; only the current owner clears it.
  if (intance == this) intance = nullptr;
}

void FBManger::Start() {
  // The desktop needs no SDK set-up: a stored token is the "still signed
  // in" of the phone's SDK, and refreshes the profile and friends.
  if (isSignedIn() && GameManager::isLogin && GameManager::isFBLogin) getFriendList();
}

void FBManger::LoginFB() {
  // One attempt at a time: an earlier sign-in with another provider could otherwise finish later
  // and overwrite the profile.
  AbandonSocialSignIns();
  oauth.SignIn(*this, SocialLoginSettings::Current().Facebook, [this](DesktopOAuth::Result r) {
    if (r.outcome != Outcome::Success) {
      ExtentionMethods::Log("Facebook sign-in ended: " + r.error);
      SignInToast(r.outcome == Outcome::Cancelled ? "Facebook Login Cancelled!"
                                                  : "Something went wrong!");
      return;
    }
    const std::string token = Text(r.token, "access_token");
    accessToken = token;
    StartCoroutine(ReadUser(token, true, kUserTries));
    StartCoroutine(ReadFriends(token));
  });
}

void FBManger::getFriendList() {
  const std::string token = accessToken;
  if (token.empty()) return;
  StartCoroutine(ReadUser(token, false, kUserTries));
  StartCoroutine(ReadFriends(token));
}

// Fetches the profile in up to tries attempts and writes it to GameManager. token is taken by
// value because the coroutine goes on after its caller has returned. fromButton decides only
// whether a failure shows a toast; success calls AfterSocialLogin() for a refresh from
// getFriendList() as well.
engine::Coroutine FBManger::ReadUser(std::string token, bool fromButton, int tries) {
  const auto& fb = SocialLoginSettings::Current().Facebook;
  Json user;
  long status = 0;
  std::string error;
  for (int i = 0; i < tries; ++i) {
    co_await FetchJson(engine(),
                       fb.GraphURL + "/me?fields=id,name,picture,first_name,last_name,email", token,
                       &user, &status, &error);
    // A 4xx is a refusal the same token would most likely meet again, so it ends the loop at once;
    // a missing answer with any other status is retried.
    if (!user.is_null() || (status >= 400 && status < 500)) break;
    // No answer: ask again a little later, a bounded number of times.
    co_await engine::RealSeconds(2);
  }
  if (user.is_null() || Text(user, "id").empty()) {
    ExtentionMethods::Log("Facebook user request failed: " + error);
    // A token the graph refuses is no sign-in any more.
    if (status >= 400 && status < 500) accessToken = "";
    if (fromButton) SignInToast("Something went wrong!");
    co_return;
  }
  ExtentionMethods::Log("User Detail : " + protocol::DumpJson(user));
  const std::string id = Text(user, "id");
  GameManager::SocialId = id;
  GameManager::SocialPictureUrl = WebSeviceData::SocialPictureAddress(id);
  GameManager::isFBLogin = true;
  GameManager::ProfileType = 0;
  GameManager::PlayerName = Text(user, "first_name");
  GameManager::FirstName = Text(user, "first_name");
  GameManager::LastName = Text(user, "last_name");
  // Email keeps its old value when the answer has no such field; the names above are overwritten
  // even with an empty text.
  if (user.contains("email")) GameManager::Email = Text(user, "email");
  if (user.contains("gender")) GameManager::PlayerGender = Text(user, "gender") == "male" ? 1 : 0;
  AfterSocialLogin();
}

engine::Coroutine FBManger::ReadFriends(std::string token) {
  const auto& fb = SocialLoginSettings::Current().Facebook;
  Json answer;
  co_await FetchJson(engine(), fb.GraphURL + "/me/friends?fields=name&limit=1000", token, &answer);
  ExtentionMethods::Log("Friend Detail : " + protocol::DumpJson(answer));
  auto it = answer.is_object() ? answer.find("data") : answer.end();
  // Anything but a "data" array counts as no friends, so a failed request also clears the list
  // held so far.
  SetFriends(answer.is_object() && it != answer.end() && it->is_array() ? *it : Json::array());
}

// Rebuilds friendList and GameManager's id list together, in the same order; entries without an id
// are left out of both. data must not be friendList itself, which is emptied before the loop
// reads.
void FBManger::SetFriends(const Json& data) {
  friendList = Json::array();
  GameManager::facebookFriendIdList.clear();
  for (const auto& f : data) {
    const std::string id = Text(f, "id");
    if (id.empty()) continue;
    friendList.push_back(Json{{"id", id}, {"name", Text(f, "name")}});
    GameManager::facebookFriendIdList.push_back(id);
  }
}

std::string FBManger::getFriendIds() const {
  // The comma goes before each id but the first: ids 7 and 9 give "7,9", and no friends give an
  // empty text.
  std::string out;
  for (const auto& f : friendList) out += (out.empty() ? "" : ",") + Text(f, "id");
  return out;
}

std::string FBManger::getFriendIdsForLeaderboard() const {
  return GameManager::FacebookFriendIdsForLeaderboard();
}

void FBManger::LogoutFB() {
  if (!isSignedIn()) return;
  accessToken = "";
  SetFriends(Json::array());
}

void FBManger::ShareOnFB(const std::string& /*body*/) {
  const auto& fb = SocialLoginSettings::Current().Facebook;
  // An empty ShareURL turns sharing off.
  if (fb.ShareURL.empty()) return;
  platform::Browser::Open(fb.ShareURL + "?" +
                          platform::FormUrlEncode({{"app_id", fb.ClientId},
                                                   {"message", "Come play this great game!"},
                                                   {"filters", "app_non_users"}}));
}

void FBManger::ShareLink(const std::string& contentURL, const std::string& title,
                         const std::string& description) {
  const auto& fb = SocialLoginSettings::Current().Facebook;
  if (fb.ShareURL.empty()) return;
  platform::Browser::Open(fb.ShareURL + "?" +
                          platform::FormUrlEncode({{"app_id", fb.ClientId},
                                                   {"href", contentURL},
                                                   {"title", title},
                                                   {"description", description},
                                                   {"picture", fb.LogoURL}}));
}

// -------------------------------------------------------------- Google ---

void GoogleManager::Awake() {
  intance = this;
  webClientId = SocialLoginSettings::Current().Google.ClientId;
  configuration = SocialLoginSettings::Current().Google.Scope;
}

void GoogleManager::OnDestroy() {
  if (intance == this) intance = nullptr;
}

void GoogleManager::Failed(const std::string& why) {
  ExtentionMethods::Log("Got Error: " + why);
  SignInToast("Something went wrong!");
}

void GoogleManager::LoginGoogle() {
  ExtentionMethods::Log("Calling LoginGoogle");
  // A copy, so that the shared settings stay as they are when webClientId is put in. The token's
  // audience is checked against the same id below.
  OAuthProviderSettings google = SocialLoginSettings::Current().Google;
  google.ClientId = webClientId;
  AbandonSocialSignIns();
  oauth.SignIn(*this, google, [this](DesktopOAuth::Result r) {
    if (r.outcome == Outcome::Cancelled) {
      ExtentionMethods::Log("Cancelled");
      SignInToast("Google login cancelled!");
      return;
    }
    if (r.outcome != Outcome::Success) return Failed(r.error);
    const std::string idToken = Text(r.token, "id_token");
    if (!idToken.empty() && !ForThisClient(JwtClaims(idToken), webClientId))
      return Failed("the id token is not for this client");
    // Kept for OnDisconnect(), which sends it to the revoke address. It has to be read before
    // r.token is moved into the coroutine.
    accessToken = Text(r.token, "access_token");
    StartCoroutine(ReadProfile(std::move(r.token)));
  });
}

engine::Coroutine GoogleManager::ReadProfile(Json token) {
  Json info;
  long status = 0;
  std::string error;
  co_await FetchJson(engine(), SocialLoginSettings::Current().Google.UserInfoURL,
                     Text(token, "access_token"), &info, &status, &error);
  // An empty "sub" covers a failed request and an answer without an identity alike; unlike
  // ReadUser(), there is no second try.
  if (Text(info, "sub").empty()) {
    Failed("profile " + std::to_string(status) + " " + error);
    co_return;
  }
  // The prefix keeps equal ids from different providers apart: "123" becomes "GOOGLE_123" here and
  // "APPLE_123" in AppleLogin, while Facebook's stays bare.
  GameManager::SocialId = "GOOGLE_" + Text(info, "sub");
  GameManager::isFBLogin = false;
  GameManager::SocialPictureUrl = Text(info, "picture");
  GameManager::ProfileType = 0;
  GameManager::PlayerName = Text(info, "name");
  GameManager::FirstName = Text(info, "given_name");
  GameManager::LastName = Text(info, "family_name");
  GameManager::Email = Text(info, "email");
  AfterSocialLogin();
}

void GoogleManager::LogoutGoogle() {
  ExtentionMethods::Log("Calling LogoutGoogle");
  oauth.Cancel();
  accessToken = "";
}

void GoogleManager::OnDisconnect() {
  const std::string token = accessToken;
  const std::string url = SocialLoginSettings::Current().Google.RevokeURL;
  if (token.empty() || url.empty()) return;
  // The service keeps the request alive until it ends; nobody waits for it.
  WebHttp(engine()).Send(platform::HttpRequest{platform::HttpRequest::Method::Post,
                                               url,
                                               {},
                                               platform::FormUrlEncode({{"token", token}}),
                                               {}});
}

// --------------------------------------------------------------- Apple ---

void AppleLogin::Awake() {
  intance = this;
}

void AppleLogin::OnDestroy() {
  if (intance == this) intance = nullptr;
}

void AppleLogin::Login() {
  const auto& apple = SocialLoginSettings::Current().Apple;
  AbandonSocialSignIns();
  oauth.SignIn(*this, apple, [clientId = apple.ClientId](DesktopOAuth::Result r) {
    const Json claims =
        r.outcome == Outcome::Success ? JwtClaims(Text(r.token, "id_token")) : Json();
    // claims stays null unless the sign-in succeeded, so this one test catches cancelling, errors
    // and tokens without a subject, all with the same toast.
    if (Text(claims, "sub").empty() || !ForThisClient(claims, clientId)) {
      ExtentionMethods::Log("Apple sign-in ended: " +
                            (r.error.empty() ? std::string("no usable id token") : r.error));
      SignInToast("Login Failed");
      return;
    }
    ExtentionMethods::Log("Apple Login Success");
    GameManager::SocialId = "APPLE_" + Text(claims, "sub");
    GameManager::isFBLogin = false;
    GameManager::SocialPictureUrl = "";
    // No picture address is set for this sign-in, so the profile starts on avatar 0 instead.
    GameManager::ProfileType = 1;
    GameManager::AvatarIndex = 0;
    // The name comes once, with the first authorization, beside the code.
    auto user = protocol::ParseJson(r.redirect.contains("user") ? r.redirect["user"] : "");
    const Json name = user && user->is_object() ? user->value("name", Json()) : Json();
    // Without a first name, the names and Email in GameManager keep what they held. With one, the
    // address in "user" wins over the token's claim.
    if (name.is_object() && !Text(name, "firstName").empty()) {
      GameManager::PlayerName = Text(name, "firstName");
      GameManager::FirstName = Text(name, "firstName");
      GameManager::LastName = Text(name, "lastName");
      std::string email = Text(*user, "email");
      GameManager::Email = email.empty() ? Text(claims, "email") : email;
    } else {
      ExtentionMethods::Log("Full Name come Null");
    }
    AfterSocialLogin();
  });
}

void AbandonSocialSignIns() {
  if (FBManger::intance) FBManger::intance->oauth.Abandon();
  if (GoogleManager::intance) GoogleManager::intance->oauth.Abandon();
  if (AppleLogin::intance) AppleLogin::intance->oauth.Abandon();
}

// ------------------------------------------------------------- the object ---

void EnsureSocialLogin(engine::Engine& engine) {
  // May be called repeatedly: each component's Awake() sets its intance, and while all three are
  // set nothing is created.
  if (FBManger::intance && GoogleManager::intance && AppleLogin::intance) return;
  engine::GameObject* go = engine.CreateObject("SocialLogin");
  engine.DontDestroyOnLoad(go);
  go->AddComponent<FBManger>();
  go->AddComponent<GoogleManager>();
  go->AddComponent<AppleLogin>();
  // The hook is set only if GeneralFunction exists at this moment, and later calls return above,
  // so GeneralFunction has to come first. The hook looks the managers up when it runs and so holds
  // no pointer to a destroyed one.
  if (auto* gf = GeneralFunction::intance) {
    gf->socialSignOut = [](bool facebook, bool google) {
      if (facebook && FBManger::intance) FBManger::intance->LogoutFB();
      if (google && GoogleManager::intance) {
        // Revoking comes first, because LogoutGoogle() clears the token that OnDisconnect() sends.
        GoogleManager::intance->OnDisconnect();
        GoogleManager::intance->LogoutGoogle();
      }
    };
  }
}

}  // namespace kalvora
