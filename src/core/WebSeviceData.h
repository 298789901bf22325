// The one client of the HTTP web-service API: sign-in, sign-up and profile,
// the details document, invitation rewards, the leaderboard, video-ad
// rewards, logout, the log upload and the connectivity probe; and the
// profile pictures.
//
// Each call is a step sequence that the caller waits for, then reads the
// result from a static field:
//
//   co_await WebSeviceData::intance->loginWebService();
//   if (WebSeviceData::networkError) toast("Opps! No Network.");
//   else if (protocol::StatusCode(WebSeviceData::userData) == 200) ...
//
// The wire: a POST to baseURL + the call's path whose body is the form field
// `Data` (the request's JSON text, enciphered when the server's isEncrepted
// is set), with the header `ApiKey`. The answer is deciphered and parsed;
// one that cannot be reads as an empty object (StatusCode 0). A transport
// failure (including an HTTP error status) leaves the result field null and
// sets networkError.
//
// Every exchange is logged by logType; a password never reaches the log, and
// long texts in a logged request (a photo in Base64) are shortened there.
// Timeouts: none per call; the HTTP settings (connect time-out, low-speed
// limit, largest answer) end a dead or stalled server as a transport error.
//
// The calls keep no pointer to the component across their waits, so one
// that outlives it still ends cleanly. Main thread only.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/ui/Assets.h"
#include "platform/engine/ui/Graphics.h"
#include "platform/services/Http.h"
#include "protocol/Json.h"

namespace kalvora {

class GeneralFunction;

enum class LogType { Log_Complete = 0, Log_Error_Only = 1, Log_Responce_Only = 2, Not_Log = 3 };

// The web settings of the configuration resource (GameSettingFile), read
// once: "HttpConnectTimeoutSeconds" (15), "HttpLowSpeedLimitBytes" (1),
// "HttpLowSpeedSeconds" (30), "HttpMaxDownloadBytes" (10485760) and
// "SocialGraphHost" (where the public social pictures come from). A missing
// or unusable field keeps its default.
struct WebServiceSettings {
  platform::HttpSettings http;
  std::string SocialGraphHost;  // without a trailing "/"

  static WebServiceSettings FromJson(const protocol::Json& settings);
  // The settings of this run (tests may change them).
  static WebServiceSettings& Current();
};

// The engine's HTTP service with the current web settings applied.
platform::HttpService& WebHttp(engine::Engine& engine);

class WebSeviceData : public engine::Component {
 public:
  static inline WebSeviceData* intance = nullptr;

  // Set when the component is created from the current server: the API
  // address (it ends with "/"), its cipher switch, the social-graph host.
  static inline std::string baseURL;
  static inline bool isEncrepted = true;
  static inline std::string socialGraphHost;

  static std::string loginURL() { return baseURL + "Login"; }
  static std::string signUpURL() { return baseURL + "NewSignUp"; }
  static std::string updateProfileURL() { return baseURL + "UpdateProfile"; }
  static std::string getInAppDetailsURL() { return baseURL + "GetInAppDetails"; }
  static std::string earnInviteURL() { return baseURL + "EarnInvite"; }
  static std::string leaderboardURL() { return baseURL + "LeaderBoard"; }
  static std::string getVideoRewardsURL() { return baseURL + "getVideoRewards"; }
  static std::string logOutURL() { return baseURL + "LogOut"; }
  static std::string sendLogURL() { return baseURL + "SendLog"; }
  static std::string checkNetworkURL() { return baseURL + "checkNetwork"; }

  // Results: null after a transport failure.
  static inline protocol::Json userData;
  static inline protocol::Json updateProfileData;
  static inline protocol::Json inAppDetails;  // the details document, kept for the run
  static inline protocol::Json earnInviteData;
  static inline protocol::Json leaderBoardData;
  static inline bool networkError = false;

  // Scene settings.
  LogType logType = LogType::Log_Complete;
  bool ignoreImageLog = true;
  engine::Color URLColor = engine::Color::White();  // carried, not used
  engine::Color ErrorColor = engine::Color::White();
  engine::Color TimeColor = engine::Color::White();

  // Refreshes the spin wheel after a video reward when it is showing; the
  // spin wheel plugs in here.
  static inline std::function<void()> refreshSpinWheel;

  // ---- calls ----
  engine::Coroutine loginWebService();
  engine::Coroutine signUpWebService();
  engine::Coroutine getInAppDetailWebService();
  engine::Coroutine updateProfileWebService(std::string name, int gender, int avatarIndex,
                                            int profileType,
                                            std::shared_ptr<engine::Texture> cameraImage);
  engine::Coroutine earnInviteWebService(std::string inviteCode);
  engine::Coroutine leaderBoardWebService();
  engine::Coroutine GetVideoRewardsWebservice(int rewardType);
  engine::Coroutine logOutWebService();
  engine::Coroutine sendLogWebService();
  engine::Coroutine checkNetworkWebServices();
  engine::Coroutine downloadProfilePic();
  engine::Coroutine getTextureFromWeb(
      std::function<void(std::shared_ptr<engine::Texture>)> sendTexure, std::string url);
  void setProfileImage(engine::RawImage* image, int profileType, int gender, int avatarIndex,
                       const std::string& fbId, const std::string& imageURL);

  // The probe alone, as the network watch runs it: a GET of checkNetworkURL
  // without header, then done(ok, error text).
  static void ProbeNetwork(engine::Engine& engine,
                           std::function<void(bool ok, const std::string& error)> done);

  // ---- the pieces, for tests ----
  static protocol::Json LoginRequest();
  static protocol::Json SignUpRequest();
  static protocol::Json UpdateProfileRequest(const std::string& name, int gender, int avatarIndex,
                                             int profileType,
                                             const std::shared_ptr<engine::Texture>& cameraImage);
  static protocol::Json InAppDetailsRequest();
  static protocol::Json EarnInviteRequest(const std::string& inviteCode);
  static protocol::Json LeaderBoardRequest();
  static protocol::Json VideoRewardsRequest(int rewardType);
  static protocol::Json LogOutRequest();
  // The form body: "Data=" + the %-encoded JSON text or its cipher text.
  static std::string FormBody(const protocol::Json& request);
  // The log entry of one exchange; none when the level leaves it out.
  // `result` is the answer's text, or the error text when failed.
  static std::optional<std::string> ExchangeLogEntry(LogType level, bool ignoreImageLog,
                                                     const std::string& url,
                                                     const std::string& request, double seconds,
                                                     bool failed, const std::string& result);
  // UserId_PlayerName_yy-MMM-dd ddd hh-mm-ss, every space then "_".
  static std::string LogFileName(const std::string& userId, const std::string& playerName,
                                 std::chrono::system_clock::time_point when);
  // The public picture address of a social id.
  static std::string SocialPictureAddress(const std::string& fbId);
  // The blank picture of the controller (a transparent pixel without one).
  static std::shared_ptr<engine::Texture> BlankPicture();

  void Configure(const nlohmann::json& properties) override;
  void Awake() override;
  void OnDestroy() override;
};

// Wires the web client into the application controller: adds the one
// WebSeviceData to its object when there is none, and plugs the
// connectivity probe into the controller's network watch.
void InstallWebServices(GeneralFunction& controller);

// A stable identifier of this installation's machine that tells nothing of
// it: the SHA-256 of the machine id with this program's name, in hex; a
// random one kept in the preference store where the machine has none.
std::string DeviceUniqueIdentifier();

}  // namespace kalvora
