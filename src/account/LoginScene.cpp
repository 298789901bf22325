/*
 * Runs the login screen: its buttons, its drifting background and the web login that picks the
 * next scene. Start logs in again when isLogin is set, else it lifts the cover and waits for a
 * button. Social buttons hand over to their managers, and afterSocialLogin then requests the web
 * login; the guest button skips that and opens the profile editor. LoginSequence reads the reply
 * from WebSeviceData::userData: 200 fills the GameManager fields and loads HomeScene, 404 opens
 * the editor as a sign-up, and anything else shows a toast and lifts the cover.
 */
#include "account/LoginScene.h"

#include <algorithm>
#include <random>

#include "account/SocialLogin.h"
#include "core/ExtentionMethods.h"
#include "core/GameManager.h"
#include "core/GeneralFunction.h"
#include "core/WebSeviceData.h"
#include "platform/engine/Engine.h"
#include "platform/engine/ui/Input.h"
#include "platform/engine/ui/SceneFile.h"
#include "platform/services/Desktop.h"
#include "protocol/Response.h"
#include "ui/SoundSetting.h"

namespace kalvora {

KALVORA_REGISTER_COMPONENT(LoginScene)

using protocol::Json;

namespace {

void Click() {
  if (SoundSetting::intance) SoundSetting::intance->PlayBtnClick();
}

void ShowCover(bool shown) {
  if (GeneralFunction::intance && GeneralFunction::intance->loadingView1)
    GeneralFunction::intance->loadingView1->SetActive(shown);
}

void Toast(const std::string& text, float seconds) {
  if (GeneralFunction::intance) GeneralFunction::intance->showToast(text, seconds);
}

std::string Str(const Json& c, const char* key) {
  return protocol::MyStr(c, key);
}

int Int(const Json& c, const char* key, int fallback = 0) {
  return static_cast<int>(protocol::GetLong(c, key, fallback));
}

// Splits at commas and keeps the parts that are whole numbers: "10,x,20" gives 10 and 20. Empty
// text gives an empty list.
std::vector<std::int64_t> BootAmounts(const std::string& text) {
  std::vector<std::int64_t> out;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(',', start);
    if (end == std::string::npos) end = text.size();
    std::string part = text.substr(start, end - start);
    try {
      std::size_t used = 0;
      long long v = std::stoll(part, &used);
      // stoll stops at the first character it cannot use, so "5a" would pass as 5 without this
      // test. Numbers too large for it throw and are left out as well.
      if (used == part.size()) out.push_back(v);
    } catch (...) {
      // not a number: left out
    }
    start = end + 1;
  }
  return out;
}

int RandomFourDigits() {
  // Both bounds are included, so the result has four digits without padding.
  std::uniform_int_distribution<int> pick(1111, 9998);
  return pick(ExtentionMethods::RandomSource());
}

}  // namespace

void LoginScene::BindReferences(engine::ReferenceBinder& b) {
  b.Bind("noramlLoginObject", noramlLoginObject);
  b.Bind("iosLoginObject", iosLoginObject);
  b.Bind("bgList", bgList);
  b.Bind("facebookButtons", facebookButtons);
  b.Bind("googleButtons", googleButtons);
  b.Bind("appleButtons", appleButtons);
  b.Bind("guestButtons", guestButtons);
  b.Bind("privacyButton", privacyButton);
  b.Bind("termsButton", termsButton);
}

void LoginScene::Configure(const nlohmann::json& p) {
  if (auto it = p.find("moveMentValue"); it != p.end() && it->is_number())
    moveMentValue = it->get<float>();
}

void LoginScene::Awake() {
  intance = this;
  EnsureSocialLogin(engine());
  for (auto* b : facebookButtons) b->onClick.Add([this] { OnFacebookLogin(); });
  for (auto* b : googleButtons) b->onClick.Add([this] { OnGoogleLogin(); });
  for (auto* b : appleButtons) b->onClick.Add([this] { OnAppleLogin(); });
  for (auto* b : guestButtons) b->onClick.Add([this] { OnGuestLogin(); });
  privacyButton->onClick.Add([this] { OpenPrivacyPolicy(); });
  termsButton->onClick.Add([this] { OpenTermsAndCondition(); });
  // The resting places are recorded before Update moves a layer. Targets are measured from them,
  // so the drift never adds up over time.
  for (auto* layer : bgList) bgHome_.push_back(layer->rect.anchoredPosition);
}

void LoginScene::OnDestroy() {
  // Another LoginScene may have registered itself already; its pointer must survive the end of
  // this one.
  if (intance == this) intance = nullptr;
  // A browser answer that comes after the player went on to the editor or
  // the lobby must not sign in or toast there.
  AbandonSocialSignIns();
}

void LoginScene::Start() {
  auto* gf = GeneralFunction::intance;
  if (GameManager::isLogin) {
    // Waits two seconds under the cover, which LoginSequence raises before the delay, so the
    // buttons are not offered meanwhile.
    fireLoginApi(2);
  } else {
    ShowCover(false);
    // Whatever state the link is in (up, or trying again after the server
    // closed it), nobody is signed in now: it stops, and no login follows.
    if (!GameManager::comeFromLogin && gf) {
      gf->CancelInvoke("EmitLogin");
      gf->StopSocket();
    }
  }
  noramlLoginObject->SetActive(true);
  iosLoginObject->SetActive(false);
}

// A layer drifts towards its tilted place: odd layers with the tilt, even
// ones against it, each axis by the smooth-step weight of 0.2.
void LoginScene::Update() {
  if (auto* input = &engine::InputSystem::Of(engine())) {
    const engine::Vec2 p = input->pointerPosition();
    // A pointer at exactly (0, 0) counts as no position, and the last tilt stays. Otherwise the
    // centre (960, 540) gives no tilt, x = 1440 gives 0.5, and the clamp holds positions further
    // out at 1.
    if (p.x != 0 || p.y != 0)
      tilt = {std::clamp((p.x - 960) / 960, -1.0f, 1.0f),
              std::clamp((p.y - 540) / 540, -1.0f, 1.0f)};
  }
  constexpr float kWeight = 0.2f * 0.2f * (3 - 2 * 0.2f);  // 0.104
  for (std::size_t i = 0; i < bgList.size() && i < bgHome_.size(); ++i) {
    // With a tilt of 0.5 and a moveMentValue of 10, odd layers aim 4 units along the tilt and even
    // ones 5 units against it.
    const float k = i % 2 == 1 ? 0.8f : -1.0f;
    const engine::Vec2 target{bgHome_[i].x + k * tilt.x * moveMentValue,
                              bgHome_[i].y + k * tilt.y * moveMentValue};
    auto& pos = bgList[i]->rect.anchoredPosition;
    // Each call covers 0.104 of the distance left: from 10 units away the layer moves 1.04, then
    // about 0.93, slowing as it gets near.
    pos.x += (target.x - pos.x) * kWeight;
    pos.y += (target.y - pos.y) * kWeight;
  }
}

// ----------------------------------------------------------- web login ---

void LoginScene::fireLoginApi(float delay) {
  // One web login at a time: a provider that answers while a delayed one
  // waits replaces it.
  if (login_) StopCoroutine(login_);
  // The handle is kept so that the next call can stop this sequence while it is still waiting.
  login_ = StartCoroutine(LoginSequence(delay));
}

engine::Coroutine LoginScene::LoginSequence(float delay) {
  ShowCover(true);
  co_await engine::Seconds(delay);
  if (!WebSeviceData::intance) {
    Toast("Opps! No Network.", 2.5f);
    ShowCover(false);
    co_return;
  }
  co_await WebSeviceData::intance->loginWebService();
  // Nothing below waits any more, so the sequence runs to its end and there is nothing left for
  // fireLoginApi to stop.
  login_ = 0;
  const Json& reply = WebSeviceData::userData;
  if (WebSeviceData::networkError || reply.is_null()) {
    Toast("Opps! No Network.", 2.5f);
    ShowCover(false);
    co_return;
  }
  const auto code = protocol::StatusCode(reply);
  if (code == 200) {
    ExtentionMethods::Log("Data : " + protocol::DumpJson(reply));
    const Json* content = protocol::Content(reply);
    // A reply without a content object is read as an empty one, so Gender falls back to 1. The
    // conditional yields a value of its own, which the const reference keeps alive to the end of
    // the block.
    const Json& c = content && content->is_object() ? *content : Json::object();
    GameManager::isLogin = true;
    GameManager::UserId = Str(c, "UserId");
    GameManager::PlayerName = Str(c, "Name");
    GameManager::FirstName = Str(c, "FirstName");
    GameManager::LastName = Str(c, "LastName");
    GameManager::Email = Str(c, "Email");
    GameManager::PlayerGender = Int(c, "Gender", 1);
    GameManager::AvatarIndex = Int(c, "AvatarIndex");
    GameManager::ProfileType = Int(c, "ProfileType", 1);
    GameManager::ProfileImageURL = Str(c, "ProfileImage");
    GameManager::Gold = protocol::GetLong(c, "Gold");
    GameManager::Silver = protocol::GetLong(c, "Silver");
    GameManager::paytmNumber = Str(c, "PaytmNumber");
    GameManager::Diamonds = protocol::GetLong(c, "Diamonds");
    GameManager::UserLevel = Str(c, "UserLevel");
    GameManager::isInvited = protocol::GetLong(c, "IsInvited") == 1;
    GameManager::InviteCode = Str(c, "InviteCode");
    // The current value is its own fallback here and for the two rewards below, so a reply that
    // lacks the key leaves it unchanged.
    GameManager::InviteMembarLimit =
        protocol::GetLong(c, "UserInviteLimit", GameManager::InviteMembarLimit);
    GameManager::InviteReward = protocol::GetLong(c, "UserInviteReward", GameManager::InviteReward);
    GameManager::InvitedReward =
        protocol::GetLong(c, "UserInvitedReward", GameManager::InvitedReward);
    GameManager::removeAds = protocol::GetLong(c, "IsAd") != 0;
    GameManager::bootAmountList = BootAmounts(Str(c, "BootAmountList"));
    if (GeneralFunction::intance)
      GeneralFunction::intance->LoadSceneWithLoadingScreen("HomeScene", 0);
    GameManager::setAnalyticsUserID();
    GameManager::setAnalyticsUserGender();
    co_return;
  }
  if (code == 404) {
    // No account for this identity yet: sign it up.
    GameManager::isLogin = false;
    // Set before the scene loads: comeFromLogin makes the editor open as a sign-up form, and
    // LoginType 0 marks a social identity where a guest has 1. The cover is left up for the scene
    // change.
    GameManager::LoginType = 0;
    GameManager::comeFromLogin = true;
    if (GeneralFunction::intance) GeneralFunction::intance->LoadSceneByName("Avatar");
    co_return;
  }
  // Any other status leaves nobody signed in. The server's own message is shown, and lifting the
  // cover lets the player try again.
  GameManager::isLogin = false;
  Toast(protocol::Message(reply), 2.5f);
  ShowCover(false);
}

void LoginScene::afterSocialLogin() {
  GameManager::LoginType = 0;
  fireLoginApi(0);
}

// -------------------------------------------------------------- buttons ---

void LoginScene::OnFacebookLogin() {
  auto* gf = GeneralFunction::intance;
  if (!gf) return;
  // Nothing starts until the player accepts; Deny has no callback, so the screen stays as it was.
  // The accept handler captures nothing and so does not depend on this scene still being there.
  gf->ShowConfirmDialoag(
      "<size=150%><b>Continue with Facebook?</b></size> \n \n Login with Facebook so you can play "
      "with your friends. We'll never post anything without your permission.",
      [] {
        GameManager::LogEvent("ON_FB_LOGIN");
        ExtentionMethods::Log(GameManager::logFilePath);
        Click();
        ShowCover(true);
        if (FBManger::intance) FBManger::intance->LoginFB();
      },
      nullptr, "Accept", "Deny");
}

void LoginScene::OnGoogleLogin() {
  Click();
  GameManager::LogEvent("ON_GOOGLE_LOGIN");
  ShowCover(true);
  if (GoogleManager::intance) GoogleManager::intance->LoginGoogle();
}

void LoginScene::OnAppleLogin() {
  Click();
  GameManager::LogEvent("ON_APPLE_LOGIN");
  ShowCover(true);
  if (AppleLogin::intance) AppleLogin::intance->Login();
}

// Sends no web request: it only prepares the GameManager fields that the editor starts from.
void LoginScene::OnGuestLogin() {
  Click();
  GameManager::LoginType = 1;
  GameManager::isFBLogin = false;
  GameManager::PlayerName = "";
  // The two names draw their digits separately, so they usually differ, for example "PC User4821"
  // and "PC User1937".
  GameManager::FirstName = "PC User" + std::to_string(RandomFourDigits());
  GameManager::LastName = "PC User" + std::to_string(RandomFourDigits());
  GameManager::comeFromLogin = true;
  GameManager::ProfileType = 1;
  if (GeneralFunction::intance) GeneralFunction::intance->LoadSceneWithLoadingScreen("Avatar", 0);
}

void LoginScene::OpenPrivacyPolicy() {
  platform::Browser::Open(GameManager::privacyPolicy());
}

void LoginScene::OpenTermsAndCondition() {
  platform::Browser::Open(GameManager::TermsCondition());
}

}  // namespace kalvora
