// The application controller: one persistent object for the whole run. It
// owns the game socket and its login, routes to the lobby or back to a
// running table, refreshes the player's details, asks for tables, watches the
// network, handles going to the background and coming back, the back key,
// scene changes behind a loading cover, the toast and the confirmation
// dialog, invitation links, logout, and the server's pushes of balances,
// invitations and forced logout.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/GameSocket.h"
#include "core/RequestChannel.h"
#include "platform/engine/Component.h"
#include "platform/engine/ui/Controls.h"
#include "platform/engine/ui/Graphics.h"
#include "platform/engine/ui/Media.h"
#include "protocol/Json.h"
#include "protocol/messages/Session.h"

namespace kalvora {

class ConnectionIndicator;

class GeneralFunction : public engine::Component {
 public:
  static inline GeneralFunction* intance = nullptr;

  // ---- scene references ----
  engine::GameObject* loadingView1 = nullptr;
  engine::GameObject* loadingView2 = nullptr;
  engine::GameObject* networkError = nullptr;
  engine::GameObject* maintenanceView = nullptr;
  engine::Text* maintenanceText = nullptr;
  engine::CanvasGroup* toastView = nullptr;
  engine::Text* toastText = nullptr;
  engine::SpriteRef blankSprite;
  engine::GameObject* confirmDialog = nullptr;
  engine::Text* CDMessageLbl = nullptr;
  engine::Text* CDYesLbl = nullptr;
  engine::Text* CDNoLbl = nullptr;
  engine::Button* CDYesBtn = nullptr;
  engine::Button* CDNoBtn = nullptr;
  engine::ParticleEffect* touchParticle = nullptr;

  // The game socket; set before Start (the real one, or a test's fake).
  GameSocket* socketIo = nullptr;
  std::unique_ptr<GameSocket> ownedSocket;  // when the controller made its own

  float EscTime = -100;
  engine::SequenceId checkNetworkCo = 0;
  double pauseTime = 0;
  float timeSpeed = 10;
  // Seconds a socket login waits for a usable answer before it counts as
  // failed and the link is made again (the template's "loginTimeout"). The
  // socket's own acknowledgement expiry is half an hour: far too long to
  // leave a player behind the loading cover.
  float loginTimeout = 10;

  // The web-service connectivity check (the web client plugs in here): a
  // call that reports success, or failure with its error text.
  using NetworkCheck = std::function<void(std::function<void(bool ok, const std::string& error)>)>;
  NetworkCheck networkCheck;
  // Stops any speech; the speech service plugs in here.
  std::function<void()> stopSpeech;
  // Signs out of the social providers; the login screen plugs in here.
  std::function<void(bool facebook, bool google)> socialSignOut;

  // ---- operations ----
  // The game socket's request channel (does nothing without a socket).
  RequestChannel Channel() const;
  void StartSocket();
  void StopSocket();
  void EmitLogin();
  void UpdateUserDetail();
  void EmitRequestGame();
  void UpdateSatatus(int status);
  void showToast(const std::string& msg, float time);
  void ShowConfirmDialoag(const std::string& msg, std::function<void()> onYes,
                          std::function<void()> onNo, const std::string& yesBtn,
                          const std::string& noBtn);
  void LoadSceneWithLoadingScreen(const std::string& sceneName, float delay);
  void LoadSceneByName(const std::string& sceneName);
  std::string LoadedSceneName() const;
  void ResetUserData();
  void OnCloseBtn();
  void ExitGame();
  void GoFast(float fastTime);
  // A received deep link (section 12).
  void OnDynamicLink(const std::string& url);

  // ---- engine hooks ----
  void Configure(const nlohmann::json& properties) override;
  void BindReferences(engine::ReferenceBinder& b) override;
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;
  void OnApplicationPause(bool paused) override;

  // Test access: the toast's last text, whether the dialog is open.
  std::string lastToast;
  bool quitRequested = false;

 private:
  void OnConnect(const protocol::Json& data);
  void OnDisconnect();
  void OnLoginAck(const Reply<protocol::LoginContent>& reply);
  // A login without a usable answer: the cover stays, a toast says so, and
  // the link is made again, whose "connect" logs in anew.
  void OnLoginFailed(const std::string& why);
  void OnPlayerInfoAck(const Reply<protocol::PlayerInfoContent>& reply);
  template <class C>
  bool HandleFailure(const Reply<C>& reply);
  void TakePlayerState(const protocol::PlayerState& state);
  void OnBalancePush(const protocol::BalancePush& push);
  void OnUnauthorized(const protocol::UnauthorizedPush& push);
  void OnInviteFriend(const protocol::Invitation& invitation);
  void SetNetworkMarker(bool visible);
  void ApplyOrientation();
  engine::Coroutine NetworkWatch();
  engine::Coroutine NetworkProbe();
  engine::Coroutine LoadingScreenSequence(std::string sceneName, float delay);
  engine::Coroutine GoFastSequence(float fastTime);
  engine::Coroutine InviteFromLinkLater(protocol::Json payload);
  void SetAudioPaused(bool paused);

  bool markerShown_ = false;
  // The login whose answer counts: a later login, a drop or a failure moves
  // it on, so a late answer to an older one changes nothing.
  std::uint64_t loginAttempt_ = 0;
  // Whether a connectivity probe is under way (the watch starts no second one).
  bool probing_ = false;
  engine::SequenceId probeCo_ = 0;
  int deepLinkSubscription_ = 0;
  int pointerSubscription_ = 0;
};

}  // namespace kalvora
