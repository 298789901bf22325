#include "core/GeneralFunction.h"

#include <cmath>

#include "account/AvatarScene.h"
#include "core/ConnectionIndicator.h"
#include "core/DeviceServices.h"
#include "core/ExtentionMethods.h"
#include "core/GameManager.h"
#include "lobby/HomeScene.h"
#include "platform/engine/Engine.h"
#include "platform/engine/ui/Input.h"
#include "platform/engine/ui/SceneFile.h"
#include "platform/services/DataFolder.h"
#include "platform/services/PreferenceStore.h"
#include "protocol/EventName.h"
#include "protocol/Requests.h"
#include "protocol/Response.h"
#include "table/GameScene.h"

namespace kalvora {

KALVORA_REGISTER_COMPONENT(GeneralFunction)

using protocol::Json;
namespace ev = protocol::EventName;

namespace {

constexpr const char* kDataVersionKey = "DeleteAllLocalDataVerstion";
constexpr int kDataVersion = 4;

const Json& Arg0(const Json& args) {
  static const Json kNull;
  return args.is_array() && !args.empty() ? args[0] : kNull;
}

Json ContentOf(const Json& response) {
  const Json* c = protocol::Content(response);
  return c ? *c : Json::object();
}

}  // namespace

Json InvitationFields(const Json& body) {
  static const char* kFields[] = {
      "RoomId",      "RoomType",     "RoomBootAmount", "CurrencyType",
      "UserId",      "PlayerName",   "PlayerGender",   "PlayerAvatarIndex",
      "ProfileType", "ProfileImage", "FacebookId"};
  Json out = Json::object();
  if (!body.is_object()) return out;
  for (const char* f : kFields)
    if (auto it = body.find(f); it != body.end()) out[f] = *it;
  return out;
}

void GeneralFunction::BindReferences(engine::ReferenceBinder& b) {
  b.Bind("loadingView1", loadingView1);
  b.Bind("loadingView2", loadingView2);
  b.Bind("networkError", networkError);
  b.Bind("maintenanceView", maintenanceView);
  b.Bind("maintenanceText", maintenanceText);
  b.Bind("toastView", toastView);
  b.Bind("toastText", toastText);
  b.Bind("confirmDialog", confirmDialog);
  b.Bind("CDMessageLbl", CDMessageLbl);
  b.Bind("CDYesLbl", CDYesLbl);
  b.Bind("CDNoLbl", CDNoLbl);
  b.Bind("CDYesBtn", CDYesBtn);
  b.Bind("CDNoBtn", CDNoBtn);
  b.Bind("touchParticle", touchParticle);
}

// ---------------------------------------------------------- 1. creation ---

void GeneralFunction::Awake() {
  if (intance && intance != this) {
    // One controller per run: a second one (a scene that carries its own)
    // goes at once.
    engine().DestroyImmediate(gameObject());
    return;
  }
  intance = this;
  engine().DontDestroyOnLoad(gameObject());
  ScreenSettings::keepAwake = true;
  ScreenSettings::multiTouch = false;

  if (auto* folder = platform::AppDataFolder())
    GameManager::logFilePath = (folder->root() / "logfile.txt").string();
  auto& prefs = platform::Preferences();
  if (prefs.GetInt(kDataVersionKey, 0) != kDataVersion) {
    prefs.DeleteAll();
    prefs.SetInt(kDataVersionKey, kDataVersion);
    prefs.Save();
    ExtentionMethods::Log("Delete All Data...");
  }
  ExtentionMethods::Log("Log File : " + GameManager::logFilePath);
  ExtentionMethods::TrimLogFile();
  deepLinkSubscription_ =
      DeepLinks::Subscribe([ref = refAs<GeneralFunction>()](const std::string& url) {
        // Links may be delivered from another thread (a second instance).
        if (!engine::Engine::Current()) return;
        engine::Engine::Current()->Post([ref, url] {
          if (ref) ref->OnDynamicLink(url);
        });
      });
  pointerSubscription_ = engine::InputSystem::Of(engine()).onPointerDown.Add(
      [ref = refAs<GeneralFunction>()](engine::Vec2 p) {
        if (!ref || !ref->touchParticle) return;
        ref->touchParticle->gameObject()->SetPosition(p);
        ref->touchParticle->Play();
      });
  if (toastView) toastView->alpha = 0;
  // Until a question is asked (ShowConfirmDialoag), either answer closes the
  // dialog: it covers the whole screen and must never trap the player.
  for (engine::Button* answer : {CDYesBtn, CDNoBtn})
    if (answer)
      answer->onClick.Add(
          [dialog = confirmDialog ? confirmDialog->ref() : engine::Ref<engine::GameObject>()] {
            if (dialog) dialog->SetActive(false);
          });
}

void GeneralFunction::Start() {
  ApplyOrientation();
}

void GeneralFunction::ApplyOrientation() {
  ScreenSettings::autoRotate = true;
  ScreenSettings::landscapeLeft = true;
  ScreenSettings::landscapeRight = true;
  ++ScreenSettings::appliedCount;
}

void GeneralFunction::OnDestroy() {
  if (intance != this) return;
  intance = nullptr;
  DeepLinks::Unsubscribe(deepLinkSubscription_);
  engine::InputSystem::Of(engine()).onPointerDown.Remove(pointerSubscription_);
}

// ------------------------------------------------------ 2. socket start ---

void GeneralFunction::StartSocket() {
  if (!socketIo) return;
  auto self = refAs<GeneralFunction>();
  socketIo->On("connect", [self](const Json& d) {
    if (self) self->OnConnect(d);
  });
  socketIo->On("disconnect", [self](const Json&) {
    if (!self) return;
    ExtentionMethods::Log("Socket DisConnected " +
                          std::string(self->socketIo->IsConnected() ? "True" : "False"));
    ExtentionMethods::Log(std::string(85, '-'));
  });
  // Runs on the socket's own thread: it only logs and raises the flag.
  socketIo->On("error", [](const Json& d) {
    ExtentionMethods::Log("Socket Error " + (d.is_null() ? std::string() : protocol::DumpJson(d)));
    GameManager::socketError = true;
  });
  socketIo->On(ev::UPDATECHIPS, [self](const Json& d) {
    if (self) self->OnBalancePush(d);
  });
  socketIo->On(ev::UNAUTHORIZED, [self](const Json& d) {
    if (self) self->OnUnauthorized(d);
  });
  socketIo->On(ev::ONINVITEFRIEND, [self](const Json& d) {
    if (self) self->OnInviteFriend(d);
  });
  socketIo->Connect();
  if (checkNetworkCo) StopCoroutine(checkNetworkCo);
  checkNetworkCo = StartCoroutine(NetworkWatch());
}

void GeneralFunction::StopSocket() {
  if (!socketIo) return;
  socketIo->AllOff();
  GameManager::socketError = false;
  socketIo->Close();
  if (checkNetworkCo) StopCoroutine(checkNetworkCo);
  checkNetworkCo = 0;
}

void GeneralFunction::EmitEnveloped(const std::string& event, const Json& body,
                                    const char* logLine) {
  ExtentionMethods::Log(std::string(logLine) + protocol::DumpJson(body));
  socketIo->Emit(event, GameManager::MyEncryptor().EncryptSendJson(body));
}

// ------------------------------------------------------ 3. socket login ---

void GeneralFunction::OnConnect(const Json& data) {
  ExtentionMethods::Log("Socket Connected " +
                        (data.is_null() ? std::string() : protocol::DumpJson(data)));
  GameManager::socketError = false;
  if (loadingView1) loadingView1->SetActive(true);
  Invoke("EmitLogin", 1, [this] { EmitLogin(); });
}

void GeneralFunction::EmitLogin() {
  if (!socketIo) return;
  Json body = protocol::request::PlayerLogin(
      GameManager::UserId.get(), GameManager::PlayerName.get(), GameManager::DeviceToken.get(),
      GameManager::FacebookFriendIds());
  ExtentionMethods::Log("Client " + std::string(ev::LOGIN) + " : " + protocol::DumpJson(body));
  auto self = refAs<GeneralFunction>();
  socketIo->Emit(ev::LOGIN, GameManager::MyEncryptor().EncryptSendJson(body),
                 [self](const Json& args) {
                   if (self) self->OnLoginAck(args);
                 });
}

// True when the answer was not a success and has been handled here.
bool GeneralFunction::HandleFailure(const Json& response) {
  auto code = protocol::StatusCode(response);
  if (code == 200) return false;
  if (code == 405) {
    if (maintenanceView) maintenanceView->SetActive(true);
    if (maintenanceText) maintenanceText->SetText(protocol::Message(response));
    return true;
  }
  GameManager::isLogin = false;
  LoadSceneByName("Login");
  showToast(protocol::Message(response), 7);
  return true;
}

void GeneralFunction::TakeSpinState(const Json& content) {
  GameManager::Gold = protocol::GetLong(content, "Gold");
  GameManager::Silver = protocol::GetLong(content, "Silver");
  GameManager::Diamonds = protocol::GetLong(content, "Diamonds");
  GameManager::SpinPrice = protocol::GetLong(content, "SpinPrice", GameManager::SpinPrice);
  GameManager::SpinResult = protocol::GetLong(content, "SpinResult", GameManager::SpinResult);
  GameManager::SpinCount = protocol::GetLong(content, "SpinCount", GameManager::SpinCount);
  GameManager::SpinDayIndex = protocol::GetLong(content, "SpinDayIndex", GameManager::SpinDayIndex);
}

void GeneralFunction::OnLoginAck(const Json& args) {
  Json response = GameManager::MyEncryptor().DecryptResponceJson(Arg0(args));
  ExtentionMethods::Log("LOGIN Responce: " + protocol::DumpJson(response));
  if (HandleFailure(response)) return;
  Json content = ContentOf(response);
  TakeSpinState(content);
  if (protocol::Has(content, "RoomId")) {
    GameManager::RoomId = protocol::MyStr(content, "RoomId");
    LoadSceneWithLoadingScreen("GameScene", 0);
    return;
  }
  if (HomeScene::intance) {
    HomeScene::intance->UpdateGUI();
    if (const Json* ads = protocol::Field(content, "AdRewardDetail"))
      GameManager::rewardAdsData = *ads;
    HomeScene::intance->RefreshVideoReward();
    if (!protocol::Has(content, "DailyBonus")) {
      if (GameManager::isAdsShowFirstTime) {
        HomeScene::intance->ShowRatingPrompt();
      } else {
        ExtentionMethods::Log("OpenPopup");
        GameManager::isAdsShowFirstTime = true;
        HomeScene::intance->ShowRewardAdsPopup();
      }
    }
    if (loadingView1) loadingView1->SetActive(false);
    if (loadingView2) loadingView2->SetActive(false);
    if (maintenanceView) maintenanceView->SetActive(false);
    return;
  }
  LoadSceneWithLoadingScreen("HomeScene", 0);
}

// ------------------------------------------------- 4. player-info refresh ---

void GeneralFunction::UpdateUserDetail() {
  if (!socketIo) return;
  Json body = protocol::request::GetPlayerInfo(GameManager::UserId.get());
  ExtentionMethods::Log("Clint " + std::string(ev::GETUSERDETAIL) + " : " +
                        protocol::DumpJson(body));
  auto self = refAs<GeneralFunction>();
  socketIo->Emit(ev::GETUSERDETAIL, GameManager::MyEncryptor().EncryptSendJson(body),
                 [self](const Json& args) {
                   if (self) self->OnPlayerInfoAck(args);
                 });
}

void GeneralFunction::OnPlayerInfoAck(const Json& args) {
  Json response = GameManager::MyEncryptor().DecryptResponceJson(Arg0(args));
  if (HandleFailure(response)) return;
  ExtentionMethods::Log("GETUSERDETAIL Responce : " + protocol::DumpJson(response));
  Json content = ContentOf(response);
  TakeSpinState(content);
  if (const Json* ads = protocol::Field(content, "AdRewardDetail"))
    GameManager::rewardAdsData = *ads;
  GameManager::removeAds = protocol::GetLong(content, "IsAd") != 0;
  if (HomeScene::intance)
    HomeScene::intance->UpdateGUI();
  else
    SetLocalSeatChips();
  if (maintenanceView) maintenanceView->SetActive(false);
}

// ------------------------------------------------------ 5. table request ---

void GeneralFunction::EmitRequestGame() {
  if (!socketIo) return;
  Json body =
      protocol::request::RequestTable(GameManager::UserId.get(), GameManager::RoomType,
                                      GameManager::RoomBootAmount, GameManager::CurrencyType.get());
  ExtentionMethods::Log("Client " + std::string(ev::REQUESTGAME) + " : " +
                        protocol::DumpJson(body));
  auto self = refAs<GeneralFunction>();
  socketIo->Emit(ev::REQUESTGAME, GameManager::MyEncryptor().EncryptSendJson(body),
                 [self](const Json& args) {
                   if (!self) return;
                   Json response = GameManager::MyEncryptor().DecryptResponceJson(Arg0(args));
                   ExtentionMethods::Log(std::string(ev::REQUESTGAME) +
                                         " Responce : " + protocol::DumpJson(response));
                   GameManager::RoomId = protocol::MyStr(response, "RoomId");
                   self->LoadSceneWithLoadingScreen("GameScene", 0);
                 });
}

// ------------------------------------------------------- 6. network watch ---

void GeneralFunction::SetAudioPaused(bool paused) {
  engine::UiRuntime::Of(engine()).audioPaused = paused;
}

void GeneralFunction::SetNetworkMarker(bool visible) {
  if (networkError) networkError->SetActive(visible);
  if (visible != markerShown_) SetAudioPaused(visible);
  markerShown_ = visible;
}

engine::Coroutine GeneralFunction::NetworkWatch() {
  for (int pass = 1;; ++pass) {
    co_await engine::RealSeconds(0.5);
    SetNetworkMarker(GameManager::socketError);
    if (pass % 10 != 0 || GameManager::socketError || !networkCheck) continue;
    bool done = false, ok = true;
    std::string error;
    networkCheck([&done, &ok, &error](bool success, const std::string& err) {
      ok = success;
      error = err;
      done = true;
    });
    co_await engine::Until([&done] { return done; });
    if (ok) continue;
    GameManager::socketError = true;
    co_await engine::RealSeconds(1);
    if (socketIo) socketIo->CloseLink();
    ExtentionMethods::Log("Network Error : " + error);
  }
}

// --------------------------------------------------- 7. background, return ---

void GeneralFunction::OnApplicationPause(bool paused) {
  if (!socketIo) return;
  auto& t = engine().time();
  if (!socketIo->IsConnected() || GameManager::socketError) {
    socketIo->CloseLink();
    if (!paused && stopSpeech) stopSpeech();
  } else {
    ExtentionMethods::Log("Upper Socket Id : " + socketIo->sid());
    if (paused) {
      UpdateSatatus(2);
      pauseTime = t.realtimeSinceStartup;
    } else {
      GameManager::lastAppPauseTime = t.realtimeSinceStartup;
      double elapsed = t.realtimeSinceStartup - pauseTime;
      if (elapsed <= 30) {
        UpdateSatatus(1);
        GoFast(static_cast<float>(elapsed));
      } else {
        if (loadingView1) loadingView1->SetActive(true);
        EmitLogin();
      }
      if (stopSpeech) stopSpeech();
    }
  }
  if (paused) ApplyOrientation();
}

void GeneralFunction::UpdateSatatus(int status) {
  if (!socketIo) return;
  Json body = protocol::request::UpdatePlayerStatus(GameManager::UserId.get(), status);
  EmitEnveloped(ev::UPDATESTATUS, body, "Clint UPDATE_PLAYER_STATUS : ");
}

void GeneralFunction::GoFast(float fastTime) {
  StartCoroutine(GoFastSequence(fastTime));
}

engine::Coroutine GeneralFunction::GoFastSequence(float fastTime) {
  if (loadingView1) loadingView1->SetActive(true);
  SetAudioPaused(true);
  engine::Time::SetTimeScale(timeSpeed);
  co_await engine::Seconds(fastTime);
  co_await engine::RealSeconds(fastTime / timeSpeed);
  engine::Time::SetTimeScale(1);
  if (loadingView1) loadingView1->SetActive(false);
  SetAudioPaused(false);
}

// ------------------------------------------------------ 8. back key, touch ---

void GeneralFunction::Update() {
  if (!engine::Input::GetKeyUp(engine::Key::Escape)) return;
  const float now = static_cast<float>(engine().time().time);
  const std::string scene = LoadedSceneName();
  if (scene == "Avatar") {
    if (now - EscTime < 1) {
      if (AvatarScene::intance) AvatarScene::intance->CloseEditor();
    } else {
      showToast("Press again to go back", 1);
      EscTime = now;
    }
  } else if (scene == "GameScene") {
    if (GameScene::intance && GameScene::intance->CanToggleBackMenu())
      GameScene::intance->ToggleBackMenu();
  } else {
    if (now - EscTime < 1) {
      ExitGame();
    } else {
      showToast("Press again to exit game", 1);
      EscTime = now;
    }
  }
}

// -------------------------------------------------- 9. loading-screen load ---

void GeneralFunction::LoadSceneWithLoadingScreen(const std::string& sceneName, float delay) {
  StartCoroutine(LoadingScreenSequence(sceneName, delay));
}

engine::Coroutine GeneralFunction::LoadingScreenSequence(std::string sceneName, float delay) {
  SetAudioPaused(true);
  bool wasShowing = loadingView1 && loadingView1->activeSelf();
  co_await engine::Seconds(0.2);
  if (loadingView1) loadingView1->SetActive(true);
  co_await engine::Seconds(delay);
  co_await engine().scenes().LoadSceneAsync(sceneName);
  if (loadingView1) loadingView1->SetActive(wasShowing);
  SetAudioPaused(false);
}

void GeneralFunction::LoadSceneByName(const std::string& sceneName) {
  engine().scenes().LoadScene(sceneName);
}

std::string GeneralFunction::LoadedSceneName() const {
  return engine().scenes().activeSceneName();
}

// -------------------------------------------------- 10. toast and dialog ---

void GeneralFunction::showToast(const std::string& msg, float time) {
  std::string wrapped = ExtentionMethods::WrapText(msg, 100);
  lastToast = wrapped;
  if (toastView) {
    engine().tweens().Kill(toastView, false);
    if (toastText) toastText->SetText(wrapped);
    auto* group = toastView;
    engine::DOFloat(
        group, [group] { return group->alpha; }, [group](float a) { group->alpha = a; }, 1, 0.3f)
        .SetUpdate(true)
        .SetEase(engine::Ease::Linear)
        .OnComplete([group, time] {
          engine::DOFloat(
              group, [group] { return group->alpha; }, [group](float a) { group->alpha = a; }, 0,
              0.3f)
              .SetUpdate(true)
              .SetEase(engine::Ease::Linear)
              .SetDelay(time);
        });
  }
  ExtentionMethods::Log("Toast : " + wrapped);
}

void GeneralFunction::ShowConfirmDialoag(const std::string& msg, std::function<void()> onYes,
                                         std::function<void()> onNo, const std::string& yesBtn,
                                         const std::string& noBtn) {
  if (CDMessageLbl) CDMessageLbl->SetText(msg);
  if (CDYesLbl) CDYesLbl->SetText(yesBtn);
  if (CDNoLbl) CDNoLbl->SetText(noBtn);
  auto close = [dialog = confirmDialog ? confirmDialog->ref() : engine::Ref<engine::GameObject>()] {
    if (dialog) dialog->SetActive(false);
  };
  if (CDYesBtn) {
    CDYesBtn->onClick.RemoveAll();
    CDYesBtn->onClick.Add([close, onYes] {
      close();
      if (onYes) onYes();
    });
  }
  if (CDNoBtn) {
    CDNoBtn->onClick.RemoveAll();
    CDNoBtn->onClick.Add([close, onNo] {
      close();
      if (onNo) onNo();
    });
  }
  if (confirmDialog) confirmDialog->SetActive(true);
}

// ------------------------------------------------------ 11. forced logout ---

void GeneralFunction::OnUnauthorized(const Json& data) {
  Json body = GameManager::MyEncryptor().DecryptResponceJson(data);
  ExtentionMethods::Log("Server " + std::string(ev::UNAUTHORIZED) + " : " +
                        protocol::DumpJson(body));
  ResetUserData();
  LoadSceneWithLoadingScreen("Login", 0);
  showToast(protocol::MyStr(body, "Message"), 5);
  GameManager::LogEvent("ON_UNAUTORIZED");
}

void GeneralFunction::ResetUserData() {
  if (loadingView1) loadingView1->SetActive(true);
  GameManager::isLogin = false;
  if (GameManager::isSocialLogin() && socialSignOut) {
    bool fb = GameManager::isFBLogin;
    bool google = !fb && GameManager::SocialId.get().find("GOOGLE") != std::string::npos;
    if (fb || google) socialSignOut(fb, google);
  }
  GameManager::AvatarIndex = 0;
  GameManager::cameraImage = nullptr;
  GameManager::socialImage = nullptr;
  GameManager::Diamonds = 0;
  GameManager::PlayerGender = 1;
  GameManager::ProfileImageURL = "";
  GameManager::LogEvent("LogOut");
  GameManager::SocialId = "-1";
  GameManager::FirstName = "";
  GameManager::LastName = "";
  GameManager::PlayerName = "";
  GameManager::goToInvitation = false;
  GameManager::InviteLink = "";
}

void GeneralFunction::OnCloseBtn() {
  ResetUserData();
  LoadSceneWithLoadingScreen("Login", 0);
}

void GeneralFunction::ExitGame() {
  quitRequested = true;
  engine().ApplicationQuit();
}

// -------------------------------------------------------- 12. invitations ---

void GeneralFunction::RefreshLobby() {
  if (HomeScene::intance) HomeScene::intance->UpdateGUI();
}

void GeneralFunction::OnInviteFriend(const Json& data) {
  Json body = GameManager::MyEncryptor().DecryptResponceJson(data);
  ExtentionMethods::Log("Server " + std::string(ev::ONINVITEFRIEND) + " Responce " +
                        protocol::DumpJson(body));
  if (onInvitation) onInvitation(InvitationFields(body), false);
  RefreshLobby();
}

void GeneralFunction::OnDynamicLink(const std::string& url) {
  ExtentionMethods::Log("URL : " + url);
  const std::string base = GameManager::inviteURL();
  auto at = base.empty() ? std::string::npos : url.find(base);
  if (at == std::string::npos) return;
  std::string rest = url.substr(at + base.size());
  for (size_t p; (p = rest.find("%3D")) != std::string::npos;) rest.replace(p, 3, "=");
  ExtentionMethods::Log("Received 89: " + rest);
  auto payload = protocol::SecureEncryptor::Base64ToJsonObject(rest);
  if (!payload || !payload->is_object()) return;
  if (protocol::Has(*payload, "InviteCode"))
    GameManager::FriendInviteCode = protocol::MyStr(*payload, "InviteCode");
  if (GameManager::isLogin && protocol::Has(*payload, "UserId") &&
      protocol::MyStr(*payload, "UserId") != GameManager::UserId.get() &&
      !GameManager::isGuestLogin()) {
    GameManager::LogEvent("OPEN_FROM_INVITE_LINK");
    StartCoroutine(InviteFromLinkLater(*payload));
  }
}

engine::Coroutine GeneralFunction::InviteFromLinkLater(Json payload) {
  co_await engine::Seconds(2);
  ExtentionMethods::Log("Invite Data from Link : " + protocol::DumpJson(payload));
  if (onInvitation) onInvitation(InvitationFields(payload), true);
  RefreshLobby();
}

// -------------------------------------------------------- 13. balance push ---

void GeneralFunction::SetLocalSeatChips() {
  if (GameScene::intance) GameScene::intance->SetMyChips(GameManager::CurrentCurrency());
}

void GeneralFunction::OnBalancePush(const Json& data) {
  Json body = GameManager::MyEncryptor().DecryptResponceJson(data);
  ExtentionMethods::Log("Server " + std::string(ev::UPDATECHIPS) + " : " +
                        protocol::DumpJson(body));
  GameManager::Gold = protocol::GetLong(body, "Gold");
  GameManager::Silver = protocol::GetLong(body, "Silver");
  GameManager::Diamonds = protocol::GetLong(body, "Diamonds");
  RefreshLobby();
  SetLocalSeatChips();
}

}  // namespace kalvora
