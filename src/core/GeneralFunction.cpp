/*
 * Runs the session that outlives scenes: one kept object logs in after a socket connect and turns
 * answers and pushes into GameManager values, CoreSignals and scene loads. Awake prepares the log
 * path and the preferences; StartSocket adds the handlers and then connects, and StopSocket takes
 * them off with the pending timers. A connect leads through EmitLogin to OnLoginAck, which picks
 * the scene; a failed login drops the link so that the next connect tries again. The counter
 * loginAttempt_ ties answers and time-outs to their own login, and GameManager::socketError
 * carries link errors to the network watch.
 */
#include "core/GeneralFunction.h"

#include <cmath>

#include "core/ConnectionIndicator.h"
#include "core/CoreSignals.h"
#include "core/DeviceServices.h"
#include "core/ExtentionMethods.h"
#include "core/GameManager.h"
#include "core/RequestChannel.h"
#include "platform/engine/Engine.h"
#include "platform/engine/ui/Input.h"
#include "platform/engine/ui/SceneFile.h"
#include "platform/services/DataFolder.h"
#include "platform/services/PreferenceStore.h"
#include "protocol/EventName.h"
#include "protocol/Requests.h"
#include "protocol/Response.h"
#include "protocol/messages/Session.h"

namespace kalvora {

KALVORA_REGISTER_COMPONENT(GeneralFunction)

using protocol::Json;
namespace ev = protocol::EventName;

namespace {

// What the player reads while a login that got no usable answer is tried again.
constexpr const char* kLoginRetryText = "Could not log in. Trying again...";

// The spelling is part of the stored data: under another name the version would read as 0 and the
// next start would wipe the preferences.
constexpr const char* kDataVersionKey = "DeleteAllLocalDataVerstion";
// Raising this number makes an existing installation wipe its preferences once, at its next start.
constexpr int kDataVersion = 4;

}  // namespace

// Takes a login time-out of 1 to 600 seconds. Anything else keeps the value already held: 30 is
// taken, while 0.5, 900 or the text "30" is passed over.
void GeneralFunction::Configure(const nlohmann::json& p) {
  if (auto it = p.find("loginTimeout"); it != p.end() && it->is_number()) {
    const double seconds = it->get<double>();
    if (std::isfinite(seconds) && seconds >= 1 && seconds <= 600)
      loginTimeout = static_cast<float>(seconds);
  }
}

// The uses below test these pointers for null, so a scene without one of the views loses that view
// and nothing else. New uses must keep that test.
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
    // Nothing of this object may be used after its destruction, and the second controller must not
    // reach the subscriptions below, which belong to the first one.
    return;
  }
  intance = this;
  engine().DontDestroyOnLoad(gameObject());
  ScreenSettings::keepAwake = true;
  ScreenSettings::multiTouch = false;

  // Comes first because the log calls below and the socket's error thread rely on this path, which
  // must not change once the socket runs.
  if (auto* folder = platform::AppDataFolder())
    GameManager::logFilePath = (folder->root() / "logfile.txt").string();
  auto& prefs = platform::Preferences();
  // An absent version reads as 0, so a first start wipes too. With 3 stored, the store is emptied
  // and 4 is written; the next start finds 4 and leaves everything alone. The version is written
  // after DeleteAll because that call removes it as well.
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
        // Hands the link over to the engine's own thread. The ref is tested inside the posted
        // task, since the object may be destroyed between posting and running.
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
  // A rejected second controller has no subscriptions and must not clear the pointer to the one
  // that stays.
  if (intance != this) return;
  intance = nullptr;
  DeepLinks::Unsubscribe(deepLinkSubscription_);
  engine::InputSystem::Of(engine()).onPointerDown.Remove(pointerSubscription_);
}

// ------------------------------------------------------ 2. socket start ---

void GeneralFunction::StartSocket() {
  // Needs socketIo to be set beforehand. On adds handlers and does not replace them, so StopSocket
  // has to come between two starts, or an event would be handled twice.
  if (!socketIo) return;
  auto self = refAs<GeneralFunction>();
  socketIo->On("connect", [self](const Json& d) {
    if (self) self->OnConnect(d);
  });
  socketIo->On("disconnect", [self](const Json&) {
    if (self) self->OnDisconnect();
  });
  // Runs on the socket's own thread: it only logs and raises the flag.
  socketIo->On("error", [](const Json& d) {
    ExtentionMethods::Log("Socket Error " + (d.is_null() ? std::string() : protocol::DumpJson(d)));
    GameManager::socketError = true;
  });
  RequestChannel channel = Channel();
  channel.Listen(ev::UPDATECHIPS, *this, protocol::ReadBalancePush,
                 [this](const protocol::BalancePush& push) { OnBalancePush(push); });
  channel.Listen(ev::UNAUTHORIZED, *this, protocol::ReadUnauthorizedPush,
                 [this](const protocol::UnauthorizedPush& push) { OnUnauthorized(push); });
  channel.Listen(
      ev::ONINVITEFRIEND, *this, protocol::ReadInvitation,
      [this](const protocol::Invitation& invitation) { OnInviteFriend(invitation); },
      "Server " + std::string(ev::ONINVITEFRIEND) + " Responce ");
  // Connects after the handlers are in place, so that the first "connect", which starts the login,
  // is not missed.
  socketIo->Connect();
  // Replaces a watch that is still running; two of them would both start probes and both drive the
  // marker.
  if (checkNetworkCo) StopCoroutine(checkNetworkCo);
  checkNetworkCo = StartCoroutine(NetworkWatch());
}

void GeneralFunction::StopSocket() {
  if (!socketIo) return;
  // The handlers go before Close, so a "disconnect" caused by closing no longer reaches
  // OnDisconnect. Its work, cancelling both timers and outdating the login, is therefore done
  // here.
  socketIo->AllOff();
  GameManager::socketError = false;
  socketIo->Close();
  CancelInvoke("EmitLogin");
  CancelInvoke("LoginTimeout");
  ++loginAttempt_;
  if (checkNetworkCo) StopCoroutine(checkNetworkCo);
  checkNetworkCo = 0;
  if (probeCo_) StopCoroutine(probeCo_);
  probeCo_ = 0;
  // A probe stopped in the middle of a wait never reaches its own reset. If this stayed true, the
  // next NetworkWatch would take a probe to be running for ever and start none.
  probing_ = false;
}

// Built anew from the present socketIo at each use; the callers here return early when it is null.
RequestChannel GeneralFunction::Channel() const {
  return RequestChannel(socketIo);
}

// ------------------------------------------------------ 3. socket login ---

void GeneralFunction::OnConnect(const Json& data) {
  ExtentionMethods::Log("Socket Connected " +
                        (data.is_null() ? std::string() : protocol::DumpJson(data)));
  // Ends the error state raised by the error callback or by a failed probe. The watch takes the
  // marker down at its next pass and may probe again.
  GameManager::socketError = false;
  if (loadingView1) loadingView1->SetActive(true);
  // One connection, one login: a "connect" again replaces the waiting one.
  CancelInvoke("EmitLogin");
  // The login waits one second, under a name by which OnDisconnect, StopSocket or another
  // "connect" can cancel it.
  Invoke("EmitLogin", 1, [this] { EmitLogin(); });
}

void GeneralFunction::OnDisconnect() {
  ExtentionMethods::Log("Socket DisConnected " +
                        std::string(socketIo && socketIo->IsConnected() ? "True" : "False"));
  ExtentionMethods::Log(std::string(85, '-'));
  // The login of this connection goes with it: its timer must not log in on
  // the next connection (which has a timer of its own), and its answer, if
  // one still came, no longer counts.
  CancelInvoke("EmitLogin");
  CancelInvoke("LoginTimeout");
  ++loginAttempt_;
}

void GeneralFunction::EmitLogin() {
  if (!socketIo) return;
  Json body = protocol::request::PlayerLogin(
      GameManager::UserId.get(), GameManager::PlayerName.get(), GameManager::DeviceToken.get(),
      GameManager::FacebookFriendIds());
  // The id alone proves nothing: the token from the sign-in goes with it.
  if (const std::string token = GameManager::AccountToken.get(); !token.empty())
    body["AccountToken"] = token;
  // Numbers this login; the time-out and the answer below keep a copy and count only while it is
  // the latest. If login 3 is sent and the link then drops, OnDisconnect makes the counter 4, and
  // a late answer to 3 is ignored.
  const std::uint64_t attempt = ++loginAttempt_;
  CancelInvoke("LoginTimeout");
  // Real time: the network does not speed up with the game's clock.
  InvokeRealtime("LoginTimeout", loginTimeout, [this, attempt] {
    if (attempt == loginAttempt_)
      OnLoginFailed("no answer within " + std::to_string(std::lround(loginTimeout)) + " s");
  });
  Channel().Ask(ev::LOGIN, body, *this, protocol::ReadLoginAnswer,
                [this, attempt](const Reply<protocol::LoginContent>& reply) {
                  if (attempt != loginAttempt_) {
                    ExtentionMethods::Log("LOGIN Responce of an earlier login ignored");
                    return;
                  }
                  CancelInvoke("LoginTimeout");
                  OnLoginAck(reply);
                },
                {.answerLog = "LOGIN Responce: "});
}

// Trying again goes by way of the link: CloseLink makes it reconnect, "connect" runs OnConnect,
// and that sends a new login a second later. The counter is raised first so that an answer still
// on its way to the failed login cannot be taken.
void GeneralFunction::OnLoginFailed(const std::string& why) {
  ++loginAttempt_;
  CancelInvoke("LoginTimeout");
  ExtentionMethods::Log("Login failed : " + why + "; connecting again");
  if (loadingView1) loadingView1->SetActive(true);
  showToast(kLoginRetryText, 3);
  if (socketIo) socketIo->CloseLink();
}

// True when the answer was not a success and has been handled here.
template <class C>
bool GeneralFunction::HandleFailure(const Reply<C>& reply) {
  // Sorts an answer into four cases: success is left to the caller, an unreadable answer changes
  // nothing, maintenance shows its view and keeps the login, and any other status signs the player
  // out. Callers may read reply.value only after this has returned false.
  if (reply.ok()) return false;
  if (reply.unreadable()) {
    // Not the server's refusal: nothing it said can be trusted, so nothing
    // is taken from it and the stored login stays.
    ExtentionMethods::Log("Answer not taken : " + reply.error);
    return true;
  }
  if (reply.StatusCode == protocol::kStatusMaintenance) {
    if (maintenanceView) maintenanceView->SetActive(true);
    if (maintenanceText) maintenanceText->SetText(reply.Message);
    return true;
  }
  GameManager::isLogin = false;
  LoadSceneByName("Login");
  showToast(reply.Message, 7);
  return true;
}

// The three balances are overwritten each time. The spin fields are optional: one that the answer
// leaves out keeps its earlier value instead of becoming 0.
void GeneralFunction::TakePlayerState(const protocol::PlayerState& state) {
  GameManager::Gold = state.Gold;
  GameManager::Silver = state.Silver;
  GameManager::Diamonds = state.Diamonds;
  if (state.SpinPrice) GameManager::SpinPrice = *state.SpinPrice;
  if (state.SpinResult) GameManager::SpinResult = *state.SpinResult;
  if (state.SpinCount) GameManager::SpinCount = *state.SpinCount;
  if (state.SpinDayIndex) GameManager::SpinDayIndex = *state.SpinDayIndex;
}

void GeneralFunction::OnLoginAck(const Reply<protocol::LoginContent>& reply) {
  // An answer that cannot be read, or has no status at all, says nothing:
  // neither a success (whose defaults would zero the balances) nor a refusal
  // (which would sign the player out). The login failed; it is tried again.
  if (reply.unreadable()) return OnLoginFailed("the answer cannot be read: " + reply.error);
  if (reply.StatusCode == 0) return OnLoginFailed("the answer has no status");
  if (HandleFailure(reply)) return;
  const protocol::LoginContent& content = *reply.value;
  TakePlayerState(content);
  // Emitted after the balances are stored, so that listeners already read the new values, and
  // before a scene load is begun.
  CoreSignals::loggedIn.Emit(content);
  // A room in the answer means the player is taken to that table, whichever scene is loaded.
  // Without one the home scene is loaded, unless it is already there; then only the covering views
  // are taken away.
  if (content.RoomId) {
    GameManager::RoomId = *content.RoomId;
    LoadSceneWithLoadingScreen("GameScene", 0);
    return;
  }
  if (LoadedSceneName() != "HomeScene") {
    LoadSceneWithLoadingScreen("HomeScene", 0);
    return;
  }
  if (loadingView1) loadingView1->SetActive(false);
  if (loadingView2) loadingView2->SetActive(false);
  if (maintenanceView) maintenanceView->SetActive(false);
}

// ------------------------------------------------- 4. player-info refresh ---

void GeneralFunction::UpdateUserDetail() {
  if (!socketIo) return;
  Json body = protocol::request::GetPlayerInfo(GameManager::UserId.get());
  Channel().Ask(
      ev::GETUSERDETAIL, body, *this, protocol::ReadPlayerInfoAnswer,
      [this](const Reply<protocol::PlayerInfoContent>& reply) { OnPlayerInfoAck(reply); },
      {.requestLog = "Clint GET_PLAYER_INFO : ", .answerLog = "GETUSERDETAIL Responce : "});
}

void GeneralFunction::OnPlayerInfoAck(const Reply<protocol::PlayerInfoContent>& reply) {
  if (HandleFailure(reply)) return;
  const protocol::PlayerInfoContent& content = *reply.value;
  TakePlayerState(content);
  if (content.AdRewardDetail) GameManager::rewardAdsData = *content.AdRewardDetail;
  GameManager::removeAds = content.IsAd != 0;
  CoreSignals::playerInfoRefreshed.Emit(content);
  if (maintenanceView) maintenanceView->SetActive(false);
}

// ------------------------------------------------------ 5. table request ---

void GeneralFunction::EmitRequestGame() {
  // The request is built from the RoomType, RoomBootAmount and CurrencyType that GameManager holds
  // at this moment, so they must be set before the call.
  if (!socketIo) return;
  Json body =
      protocol::request::RequestTable(GameManager::UserId.get(), GameManager::RoomType,
                                      GameManager::RoomBootAmount, GameManager::CurrencyType.get());
  Channel().Ask(ev::REQUESTGAME, body, *this, protocol::ReadTableAnswer,
                [this](const Reply<protocol::TableAnswer>& reply) {
                  // No room, no table: the lobby stays as it is.
                  if (!reply.ok()) return;
                  GameManager::RoomId = reply.value->RoomId;
                  LoadSceneWithLoadingScreen("GameScene", 0);
                });
}

// ------------------------------------------------------- 6. network watch ---

void GeneralFunction::SetAudioPaused(bool paused) {
  engine::UiRuntime::Of(engine()).audioPaused = paused;
}

void GeneralFunction::SetNetworkMarker(bool visible) {
  if (networkError) networkError->SetActive(visible);
  // Touches the audio only when the marker changes. The watch calls this every half second, and an
  // unconditional write would undo the pause set by a scene load or by GoFast.
  if (visible != markerShown_) SetAudioPaused(visible);
  markerShown_ = visible;
}

// The marker follows the flag every half second, whatever the probe is
// doing: a probe may take as long as the HTTP time-outs. Probes keep their
// pace: the next one ten passes after the last one has answered.
engine::Coroutine GeneralFunction::NetworkWatch() {
  for (int pass = 1;; ++pass) {
    co_await engine::RealSeconds(0.5);
    SetNetworkMarker(GameManager::socketError);
    if (probing_) {
      // The loop's increment makes this 1, so the count starts afresh once the probe has ended.
      // Ten passes of half a second put the next probe about five seconds later.
      pass = 0;
      continue;
    }
    if (pass % 10 != 0 || GameManager::socketError || !networkCheck) continue;
    probing_ = true;
    probeCo_ = StartCoroutine(NetworkProbe());
  }
}

engine::Coroutine GeneralFunction::NetworkProbe() {
  // The answer may come after this sequence is gone (the socket stopped):
  // it then writes into state of its own, not into a dead frame.
  struct Outcome {
    bool done = false, ok = true;
    std::string error;
  };
  auto outcome = std::make_shared<Outcome>();
  networkCheck([outcome](bool success, const std::string& err) {
    outcome->ok = success;
    outcome->error = err;
    outcome->done = true;
  });
  // (A plain pointer in the predicate: this compiler destroys a co_await
  // operand's non-trivial captures twice.)
  const Outcome* seen = outcome.get();
  co_await engine::Until([seen] { return seen->done; });
  if (!outcome->ok) {
    GameManager::socketError = true;
    // One real second passes between raising the flag and dropping the link, enough for the watch
    // to show the marker. probing_ stays true meanwhile, so no second probe starts.
    co_await engine::RealSeconds(1);
    if (socketIo) socketIo->CloseLink();
    ExtentionMethods::Log("Network Error : " + outcome->error);
  }
  probing_ = false;
  probeCo_ = 0;
}

// --------------------------------------------------- 7. background, return ---

void GeneralFunction::OnApplicationPause(bool paused) {
  if (!socketIo) return;
  auto& t = engine().time();
  // With a dead or failing link neither a status nor a login could be sent. The link is dropped to
  // reconnect, and the login then follows from OnConnect.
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
      // Up to 30 seconds away the table is caught up by running the game faster; beyond that a new
      // login fetches the present state. After 20 seconds GoFast(20) runs, after 45 EmitLogin.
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
  Channel().Send(ev::UPDATESTATUS, body, "Clint UPDATE_PLAYER_STATUS : ");
}

void GeneralFunction::GoFast(float fastTime) {
  StartCoroutine(GoFastSequence(fastTime));
}

engine::Coroutine GeneralFunction::GoFastSequence(float fastTime) {
  if (loadingView1) loadingView1->SetActive(true);
  SetAudioPaused(true);
  // Game time now runs timeSpeed times as fast: with a timeSpeed of 10, the wait of 20 game
  // seconds below takes 2 real ones. timeSpeed is also a divisor here, so it must not be 0.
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
    // Two presses less than a second apart count as confirmed. After a press at 12.0, one at 12.8
    // goes through, while one at 13.2 shows the toast again and becomes the new first press.
    if (now - EscTime < 1) {
      CoreSignals::closeProfileEditor.Emit();
    } else {
      showToast("Press again to go back", 1);
      EscTime = now;
    }
  } else if (scene == "GameScene") {
    CoreSignals::tableBackKey.Emit();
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

// sceneName is taken by value because the sequence goes on after the caller's string may be gone.
engine::Coroutine GeneralFunction::LoadingScreenSequence(std::string sceneName, float delay) {
  SetAudioPaused(true);
  // The state found here is put back after the load: a loading screen already raised by OnConnect
  // or ResetUserData stays up, and one raised only for this load goes.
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
    // Stops the fades of an earlier toast, which would otherwise write the same alpha and could
    // hide the new text too soon.
    engine().tweens().Kill(toastView, false);
    if (toastText) toastText->SetText(wrapped);
    auto* group = toastView;
    // Fades in over 0.3 seconds, holds for the given time, then fades out over 0.3: a time of 3
    // gives about 3.6 seconds in all.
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
    // Removes the answers of the question before, and the plain closing handler from Awake, so
    // that one press runs one callback.
    CDYesBtn->onClick.RemoveAll();
    CDYesBtn->onClick.Add([close, onYes] {
      // Closes before the callback runs; the other way round, close() would hide a question raised
      // by the callback itself.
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

void GeneralFunction::OnUnauthorized(const protocol::UnauthorizedPush& push) {
  ResetUserData();
  LoadSceneWithLoadingScreen("Login", 0);
  showToast(push.Message, 5);
  GameManager::LogEvent("ON_UNAUTORIZED");
  CoreSignals::forcedLogout.Emit(push.Message);
}

void GeneralFunction::ResetUserData() {
  if (loadingView1) loadingView1->SetActive(true);
  GameManager::isLogin = false;
  // Must run before SocialId is overwritten below, because the kind of account is read from it.
  // Facebook goes by its flag, Google by "GOOGLE" within the id; with neither, no social sign-out
  // is called.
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

void GeneralFunction::OnInviteFriend(const protocol::Invitation& invitation) {
  CoreSignals::invitationReceived.Emit(invitation, false);
}

void GeneralFunction::OnDynamicLink(const std::string& url) {
  ExtentionMethods::Log("URL : " + url);
  const std::string base = GameManager::inviteURL();
  // Whatever stands before the base is ignored. An empty base has to be ruled out, since find
  // would match it at position 0 of any address.
  auto at = base.empty() ? std::string::npos : url.find(base);
  if (at == std::string::npos) return;
  std::string rest = url.substr(at + base.size());
  // Restores the "=" padding that Base64 text loses when it is escaped in an address: "abc%3D%3D"
  // becomes "abc==". The text gets shorter at each step, so the loop ends.
  for (size_t p; (p = rest.find("%3D")) != std::string::npos;) rest.replace(p, 3, "=");
  ExtentionMethods::Log("Received 89: " + rest);
  auto payload = protocol::SecureEncryptor::Base64ToJsonObject(rest);
  if (!payload || !payload->is_object()) return;
  if (protocol::Has(*payload, "InviteCode"))
    GameManager::FriendInviteCode = protocol::MyStr(*payload, "InviteCode");
  // The invite code above is kept even when nobody is signed in. The invitation itself is only for
  // a signed-in player who is not a guest and did not send the link.
  if (GameManager::isLogin && protocol::Has(*payload, "UserId") &&
      protocol::MyStr(*payload, "UserId") != GameManager::UserId.get() &&
      !GameManager::isGuestLogin()) {
    GameManager::LogEvent("OPEN_FROM_INVITE_LINK");
    StartCoroutine(InviteFromLinkLater(*payload));
  }
}

// Holds its own copy of the payload, because the caller's is gone before the two seconds are over.
// The flag true tells listeners that the invitation came from a link; OnInviteFriend passes false
// for one pushed by the server.
engine::Coroutine GeneralFunction::InviteFromLinkLater(Json payload) {
  co_await engine::Seconds(2);
  ExtentionMethods::Log("Invite Data from Link : " + protocol::DumpJson(payload));
  if (auto invitation = protocol::ReadInvitation(payload))
    CoreSignals::invitationReceived.Emit(*invitation, true);
}

// -------------------------------------------------------- 13. balance push ---

void GeneralFunction::OnBalancePush(const protocol::BalancePush& push) {
  GameManager::Gold = push.Gold;
  GameManager::Silver = push.Silver;
  GameManager::Diamonds = push.Diamonds;
  // Sent once all three balances are stored, so that a listener never sees a mixture of old and
  // new amounts.
  CoreSignals::balancesChanged.Emit();
}

}  // namespace kalvora
