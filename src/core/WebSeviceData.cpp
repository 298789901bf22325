#include "core/WebSeviceData.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <map>
#include <sstream>

#include "core/CoreSignals.h"
#include "core/ExtentionMethods.h"
#include "core/GameManager.h"
#include "core/GeneralFunction.h"
#include "core/ImageDownloader.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/ui/SceneFile.h"
#include "platform/services/Log.h"
#include "protocol/Base64.h"
#include "protocol/Response.h"
#include "protocol/SharedSettings.h"
#include "protocol/messages/Rewards.h"

namespace kalvora {

using protocol::Json;

namespace {

constexpr const char* kLogPrefix = "WebSeviceData";
// Texts longer than this are shortened in the exchange log.
constexpr std::size_t kLogTextLimit = 512;

// ------------------------------------------------------------ settings ---

std::optional<double> Number(const Json& j, const char* key) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_number()) return std::nullopt;
  double v = it->get<double>();
  if (!std::isfinite(v) || v < 0) return std::nullopt;
  return v;
}

WebServiceSettings ReadSettingsFile() {
  const std::string path = protocol::SettingsFilePath();
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  auto json = protocol::ParseJson(text.str());
  if (!file || !json || !json->is_object()) {
    platform::Log(kLogPrefix, "cannot read the web settings from " + path);
    return WebServiceSettings::FromJson(Json::object());
  }
  return WebServiceSettings::FromJson(*json);
}

// -------------------------------------------------------------- texts ---

std::string ApiKey() {
  const auto* settings = protocol::CurrentSharedSettings();
  return settings ? settings->secrets.ApiKey : std::string();
}

// The request as the log shows it: no password, no page-long texts.
Json ForLog(const Json& request) {
  Json out = ExtentionMethods::RedactJson(request);
  std::function<void(Json&)> shorten = [&](Json& j) {
    if (j.is_string()) {
      const auto& s = j.get_ref<const std::string&>();
      if (s.size() > kLogTextLimit)
        j = s.substr(0, 64) + "... (" + std::to_string(s.size()) + " characters)";
    } else if (j.is_structured()) {
      for (auto& v : j) shorten(v);
    }
  };
  shorten(out);
  return out;
}

std::string Seconds(double s) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3f", s);
  return buf;
}

bool IsPictureAddress(const std::string& url) {
  return url.find(".png") != std::string::npos || url.find(".jpg") != std::string::npos ||
         url.find(".jpeg") != std::string::npos;
}

std::tm LocalTime(std::chrono::system_clock::time_point when) {
  const std::time_t t = std::chrono::system_clock::to_time_t(when);
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm;
}

// "3/1/2025 9:05:03 PM": the local date and time as the English culture
// writes them by default.
std::string LocalDateTime(std::chrono::system_clock::time_point when) {
  const std::tm tm = LocalTime(when);
  const int hour = tm.tm_hour % 12 == 0 ? 12 : tm.tm_hour % 12;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%d/%d/%d %d:%02d:%02d %s", tm.tm_mon + 1, tm.tm_mday,
                tm.tm_year + 1900, hour, tm.tm_min, tm.tm_sec, tm.tm_hour < 12 ? "AM" : "PM");
  return buf;
}

struct LogOptions {
  LogType level = LogType::Log_Complete;
  bool ignoreImageLog = true;
  bool enabled = true;
};

LogOptions CurrentLogOptions() {
  if (!WebSeviceData::intance) return {};
  return {WebSeviceData::intance->logType, WebSeviceData::intance->ignoreImageLog, true};
}

void LogExchange(const LogOptions& options, const std::string& url, const std::string& request,
                 double seconds, bool failed, const std::string& result) {
  if (!options.enabled) return;
  auto entry = WebSeviceData::ExchangeLogEntry(options.level, options.ignoreImageLog, url, request,
                                               seconds, failed, result);
  if (entry) ExtentionMethods::Log(*entry);
}

// The answer's text as the caller reads it: deciphered when the cipher is on.
std::string AnswerText(const std::string& body) {
  if (!WebSeviceData::isEncrepted) return body;
  std::string error;
  auto plain = GameManager::MyEncryptor().TryDecrypt(body, error);
  if (!plain) {
    ExtentionMethods::Log("WebSeviceData : the answer does not decipher : " + error);
    return {};
  }
  return *plain;
}

// The account token rides along with every call that names the player: an
// id alone proves nothing to the server. A server that knows nothing of the
// field ignores it.
void AddAccountToken(Json& request) {
  if (!request.is_object()) return;
  const auto user = request.find("UserId");
  if (user == request.end() || !user->is_string() || *user != GameManager::UserId.get()) return;
  const std::string token = GameManager::AccountToken.get();
  if (!token.empty()) request["AccountToken"] = token;
}

// One POST of the API: the common call.
engine::Coroutine Call(engine::Engine& engine, std::string url, Json request, Json* result,
                       LogOptions log, std::string* error = nullptr) {
  AddAccountToken(request);
  const std::string form = WebSeviceData::FormBody(request);
  WebSeviceData::networkError = false;
  const double started = engine.time().realtimeSinceStartup;
  auto transfer = WebHttp(engine).Send(platform::HttpRequest{
      platform::HttpRequest::Method::Post, url, {{"ApiKey", ApiKey()}}, form, {}});
  co_await transfer->operation();
  const double seconds = engine.time().realtimeSinceStartup - started;
  const auto& response = transfer->response();
  const std::string logged = protocol::DumpJson(ForLog(request));
  if (!response.ok()) {
    LogExchange(log, url, logged, seconds, true, response.error);
    *result = nullptr;
    WebSeviceData::networkError = true;
    if (error) *error = response.error;
    co_return;
  }
  const std::string text = AnswerText(response.body);
  LogExchange(log, url, logged, seconds, false, text);
  auto parsed = protocol::ParseJson(text);
  *result = parsed ? std::move(*parsed) : Json::object();
}

engine::Engine& EngineOf(const engine::Component* c) {
  return c && c->gameObject() ? c->engine() : *engine::Engine::Current();
}

// Avatars decoded once each: they are drawn into texture images.
std::shared_ptr<engine::Texture> AvatarTexture(const std::string& path) {
  static std::map<std::string, std::shared_ptr<engine::Texture>> decoded;
  auto sprite = engine::Assets::LoadSprite(path);
  if (!sprite) return nullptr;
  if (sprite->texture) return sprite->texture;
  auto& slot = decoded[sprite->file];
  if (!slot) {
    std::ifstream in(sprite->file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    slot = DecodePicture(bytes.str());
  }
  return slot;
}

bool IsBlank(const std::shared_ptr<engine::Texture>& picture) {
  return !picture || picture == WebSeviceData::BlankPicture();
}

}  // namespace

// ------------------------------------------------------------ settings ---

WebServiceSettings WebServiceSettings::FromJson(const Json& json) {
  WebServiceSettings s;
  if (!json.is_object()) return s;
  if (auto v = Number(json, "HttpConnectTimeoutSeconds")) s.http.connectTimeoutSeconds = *v;
  if (auto v = Number(json, "HttpLowSpeedLimitBytes"))
    s.http.lowSpeedBytesPerSecond = static_cast<long>(*v);
  if (auto v = Number(json, "HttpLowSpeedSeconds")) s.http.lowSpeedSeconds = *v;
  if (auto v = Number(json, "HttpMaxDownloadBytes"); v && *v >= 1)
    s.http.maxResponseBytes = static_cast<std::uint64_t>(*v);
  if (auto it = json.find("SocialGraphHost"); it != json.end() && it->is_string())
    s.SocialGraphHost = it->get<std::string>();
  while (!s.SocialGraphHost.empty() && s.SocialGraphHost.back() == '/')
    s.SocialGraphHost.pop_back();
  return s;
}

WebServiceSettings& WebServiceSettings::Current() {
  static WebServiceSettings settings = ReadSettingsFile();
  return settings;
}

platform::HttpService& WebHttp(engine::Engine& engine) {
  auto& http = platform::HttpService::Of(engine);
  http.Configure(WebServiceSettings::Current().http);
  return http;
}

// ------------------------------------------------------------ requests ---

Json WebSeviceData::LoginRequest() {
  return Json{{"LoginType", GameManager::LoginType.get()},
              {"FacebookId", GameManager::SocialId.get()},
              {"Password", GameManager::Password.get()},
              {"DeviceId", GameManager::DeviceToken.get()},
              {"UserId", GameManager::UserId.get()}};
}

Json WebSeviceData::SignUpRequest() {
  Json r = Json::object();
  r["LoginType"] = GameManager::LoginType.get();
  r["FacebookId"] = GameManager::isSocialLogin() ? GameManager::SocialId.get() : std::string();
  r["DeviceId"] = GameManager::DeviceToken.get();
  r["Name"] = GameManager::PlayerName.get();
  r["Gender"] = GameManager::PlayerGender;
  r["AvatarIndex"] = GameManager::AvatarIndex;
  r["ProfileType"] = GameManager::ProfileType;
  r["Latitude"] = "0";
  r["Longitude"] = "0";
  r["FirstName"] = GameManager::FirstName.get();
  r["LastName"] = GameManager::LastName.get();
  r["Email"] = GameManager::Email.get();
  r["Password"] = GameManager::Password.get();
  r["UniuqDeviceId"] = DeviceUniqueIdentifier();
  r["PaytmNumber"] = GameManager::paytmNumber.get();
  if (GameManager::referCode.find_first_not_of(" \t\r\n") != std::string::npos)
    r["ReferCode"] = GameManager::referCode;
  if (!IsBlank(GameManager::cameraImage))
    r["ProfileImage"] = protocol::Base64Encode(EncodePng(*GameManager::cameraImage));
  return r;
}

Json WebSeviceData::UpdateProfileRequest(const std::string& name, int gender, int avatarIndex,
                                         int profileType,
                                         const std::shared_ptr<engine::Texture>& cameraImage) {
  const bool photo = cameraImage && profileType == 2;
  return Json{{"UserId", GameManager::UserId.get()},
              {"Name", name},
              {"Gender", gender},
              {"AvatarIndex", avatarIndex},
              {"ProfileType", profileType},
              {"PaytmNumber", GameManager::paytmNumber.get()},
              {"ProfileImage", photo ? protocol::Base64Encode(EncodePng(*cameraImage)) : ""}};
}

Json WebSeviceData::InAppDetailsRequest() {
  return Json{{"StoreType", 0}};
}

Json WebSeviceData::EarnInviteRequest(const std::string& inviteCode) {
  return Json{{"UserId", GameManager::UserId.get()},
              {"LoginType", GameManager::isSocialLogin() ? "0" : "1"},
              {"InviteCode", inviteCode}};
}

Json WebSeviceData::LeaderBoardRequest() {
  return Json{{"UserId", GameManager::UserId.get()},
              {"FacebookList", GameManager::FacebookFriendIdsForLeaderboard()}};
}

Json WebSeviceData::VideoRewardsRequest(int rewardType) {
  return Json{{"UserId", GameManager::UserId.get()}, {"RewardType", rewardType}, {"Platform", 0}};
}

Json WebSeviceData::LogOutRequest() {
  return Json{{"UserId", GameManager::UserId.get()}};
}

std::string WebSeviceData::FormBody(const Json& request) {
  const std::string text = protocol::DumpJson(request);
  return platform::FormUrlEncode(
      {{"Data", isEncrepted ? GameManager::MyEncryptor().Encrypt(text) : text}});
}

std::optional<std::string> WebSeviceData::ExchangeLogEntry(LogType level, bool ignoreImageLog,
                                                           const std::string& url,
                                                           const std::string& request,
                                                           double seconds, bool failed,
                                                           const std::string& result) {
  if (level == LogType::Not_Log) return std::nullopt;
  if (level == LogType::Log_Error_Only && !failed) return std::nullopt;
  if (ignoreImageLog && !failed && IsPictureAddress(url)) return std::nullopt;
  if (level == LogType::Log_Responce_Only && !failed) return result;
  std::string entry = url + "\nSend : " + request + "\nTime : " + Seconds(seconds) + "\n\n";
  entry += failed ? result + "\nSend : " + request : result;
  return entry;
}

std::string WebSeviceData::LogFileName(const std::string& userId, const std::string& playerName,
                                       std::chrono::system_clock::time_point when) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  const std::tm tm = LocalTime(when);
  const int hour = tm.tm_hour % 12 == 0 ? 12 : tm.tm_hour % 12;
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%02d-%s-%02d %s %02d-%02d-%02d", tm.tm_year % 100,
                kMonths[tm.tm_mon], tm.tm_mday, kDays[tm.tm_wday], hour, tm.tm_min, tm.tm_sec);
  std::string name = userId + "_" + playerName + "_" + stamp;
  for (char& c : name)
    if (c == ' ') c = '_';
  return name;
}

std::string WebSeviceData::SocialPictureAddress(const std::string& fbId) {
  return socialGraphHost + "/" + platform::PercentEncode(fbId) + "/picture?type=large";
}

std::shared_ptr<engine::Texture> WebSeviceData::BlankPicture() {
  static std::shared_ptr<engine::Texture> fallback = [] {
    auto t = std::make_shared<engine::Texture>();
    t->Resize(1, 1);
    return t;
  }();
  static engine::SpriteRef decodedFrom;
  static std::shared_ptr<engine::Texture> decoded;
  engine::SpriteRef blank =
      GeneralFunction::intance ? GeneralFunction::intance->blankSprite : nullptr;
  if (!blank) return fallback;
  if (blank->texture) return blank->texture;
  if (blank != decodedFrom) {
    decodedFrom = blank;
    std::ifstream in(blank->file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    decoded = DecodePicture(bytes.str());
  }
  return decoded ? decoded : fallback;
}

// --------------------------------------------------------------- calls ---

namespace {

// A sign-up or sign-in, whose successful answer may carry the account token:
// it is kept (enciphered, in the store) and taken out of the answer, so that
// no screen passes it on.
engine::Coroutine SignInCall(engine::Engine& e, std::string url, Json request, Json* result,
                             LogOptions log) {
  co_await Call(e, std::move(url), std::move(request), result, log);
  if (protocol::StatusCode(*result) != 200 || !result->is_object()) co_return;
  auto content = result->find("Content");
  if (content == result->end() || !content->is_object()) co_return;
  auto token = content->find("AccountToken");
  if (token == content->end()) co_return;
  if (token->is_string() && !token->get_ref<const std::string&>().empty() &&
      token->get_ref<const std::string&>().size() <= 200) {
    ExtentionMethods::AddSecret(token->get_ref<const std::string&>());
    GameManager::AccountToken = token->get_ref<const std::string&>();
  }
  content->erase(token);
}

}  // namespace

engine::Coroutine WebSeviceData::loginWebService() {
  return SignInCall(engine(), loginURL(), LoginRequest(), &userData, CurrentLogOptions());
}

engine::Coroutine WebSeviceData::signUpWebService() {
  return SignInCall(engine(), signUpURL(), SignUpRequest(), &userData, CurrentLogOptions());
}

engine::Coroutine WebSeviceData::getInAppDetailWebService() {
  return Call(engine(), getInAppDetailsURL(), InAppDetailsRequest(), &inAppDetails,
              CurrentLogOptions());
}

engine::Coroutine WebSeviceData::updateProfileWebService(
    std::string name, int gender, int avatarIndex, int profileType,
    std::shared_ptr<engine::Texture> cameraImage) {
  return Call(engine(), updateProfileURL(),
              UpdateProfileRequest(name, gender, avatarIndex, profileType, cameraImage),
              &updateProfileData, CurrentLogOptions());
}

engine::Coroutine WebSeviceData::earnInviteWebService(std::string inviteCode) {
  return Call(engine(), earnInviteURL(), EarnInviteRequest(inviteCode), &earnInviteData,
              CurrentLogOptions());
}

engine::Coroutine WebSeviceData::leaderBoardWebService() {
  return Call(engine(), leaderboardURL(), LeaderBoardRequest(), &leaderBoardData,
              CurrentLogOptions());
}

// The longer calls as named sequences. They take what they need by value
// and never hold the component across a wait.
namespace {

using TextureSink = std::function<void(std::shared_ptr<engine::Texture>)>;

engine::Coroutine LogOutSequence(engine::Engine& e, Json request, LogOptions log) {
  // Only errors matter to the caller; the answer is not kept.
  Json answer;
  co_await Call(e, WebSeviceData::logOutURL(), std::move(request), &answer, log);
}

engine::Coroutine VideoRewardSequence(engine::Engine& e, Json request, LogOptions log) {
  ExtentionMethods::Log("Reward API Fire");
  Json answer;
  co_await Call(e, WebSeviceData::getVideoRewardsURL(), std::move(request), &answer, log);
  const auto reply = protocol::ReadVideoRewardAnswer(answer);
  if (!reply || !reply->ok()) co_return;
  const protocol::VideoRewardContent& c = reply->Content;
  GameManager::Silver = c.Silver;
  GameManager::Diamonds = c.Diamonds;
  GameManager::SpinCount = c.SpinCount;
  // Without a period record the panel keeps its last data.
  if (c.AdRewardDetail) GameManager::rewardAdsData = *c.AdRewardDetail;
  if (auto* gf = GeneralFunction::intance) {
    gf->showToast("Succesfully Rewarded!", 2);
    if (gf->loadingView2) gf->loadingView2->SetActive(false);
  }
  CoreSignals::balancesChanged.Emit();
  if (WebSeviceData::refreshSpinWheel) WebSeviceData::refreshSpinWheel();
}

void Toast(const std::string& text) {
  if (GeneralFunction::intance) GeneralFunction::intance->showToast(text, 2.5f);
}

engine::Coroutine SendLogSequence(engine::Engine& e, Json request) {
  Json answer;
  std::string error;
  // The upload is the log itself: it is not logged as an exchange.
  co_await Call(e, WebSeviceData::sendLogURL(), std::move(request), &answer,
                LogOptions{LogType::Not_Log, true, false}, &error);
  if (WebSeviceData::networkError) {
    Toast(error);
    co_return;
  }
  if (protocol::StatusCode(answer) != protocol::kStatusSuccess) {
    // The server did not keep it: the log stays for another try.
    Toast(protocol::Message(answer));
    co_return;
  }
  Toast("Log Send Success Fully");
  ExtentionMethods::DeleteLogFile();
  ExtentionMethods::Log("New File Create After Log Send : " +
                        LocalDateTime(std::chrono::system_clock::now()));
}

// Shared, not on the frame: the answer may come after the caller is gone.
struct ProbeResult {
  bool done = false, ok = true;
  std::string error;
};

engine::Coroutine CheckNetworkSequence(engine::Engine& e) {
  auto probe = std::make_shared<ProbeResult>();
  WebSeviceData::ProbeNetwork(e, [probe](bool success, const std::string& err) {
    probe->ok = success;
    probe->error = err;
    probe->done = true;
  });
  engine::Until answered{[probe] { return probe->done; }};
  co_await answered;
  if (probe->ok) co_return;
  GameManager::socketError = true;
  co_await engine::RealSeconds{1};
  if (GeneralFunction::intance && GeneralFunction::intance->socketIo)
    GeneralFunction::intance->socketIo->CloseLink();
  ExtentionMethods::Log("Network Error : " + probe->error);
}

engine::Coroutine TextureSequence(engine::Engine& e, TextureSink send, std::string url,
                                  LogOptions log) {
  if (url.empty()) {
    ExtentionMethods::Log("Invalid URL ");
    co_return;
  }
  std::erase(url, '\\');
  const double started = e.time().realtimeSinceStartup;
  auto transfer = WebHttp(e).Get(url);
  co_await transfer->operation();
  const double seconds = e.time().realtimeSinceStartup - started;
  const auto& response = transfer->response();
  std::shared_ptr<engine::Texture> picture;
  std::string error = response.error;
  if (response.ok()) {
    picture = DecodePicture(response.body);
    if (!picture) error = "The answer is not a picture";
  }
  LogExchange(log, url, "", seconds, !picture,
              picture ? std::to_string(response.body.size()) + " bytes" : error);
  if (!picture) {
    ExtentionMethods::Log(error + " " + url);
    picture = WebSeviceData::BlankPicture();
  }
  if (send) send(std::move(picture));
}

engine::Coroutine FetchInto(engine::Engine& e, std::string url,
                            std::shared_ptr<engine::Texture>* slot) {
  co_await TextureSequence(
      e, [slot](std::shared_ptr<engine::Texture> picture) { *slot = std::move(picture); },
      std::move(url), CurrentLogOptions());
}

engine::Coroutine ProfilePicturesSequence(engine::Engine& e) {
  if (GameManager::ProfileType == 2 && IsBlank(GameManager::cameraImage))
    co_await FetchInto(e, GameManager::ProfileImageURL, &GameManager::cameraImage);
  if (GameManager::isSocialLogin() && IsBlank(GameManager::socialImage)) {
    co_await FetchInto(e, GameManager::SocialPictureUrl.get(), &GameManager::socialImage);
    CoreSignals::profilePicturesLoaded.Emit();
  }
}

}  // namespace

engine::Coroutine WebSeviceData::logOutWebService() {
  return LogOutSequence(engine(), LogOutRequest(), CurrentLogOptions());
}

engine::Coroutine WebSeviceData::GetVideoRewardsWebservice(int rewardType) {
  return VideoRewardSequence(engine(), VideoRewardsRequest(rewardType), CurrentLogOptions());
}

engine::Coroutine WebSeviceData::sendLogWebService() {
  const auto now = std::chrono::system_clock::now();
  const std::string user = GameManager::UserId.get();
  Json request{{"UserId", user},
               {"FileName", LogFileName(user, GameManager::PlayerName.get(), now)},
               {"Data", protocol::Base64Encode(ExtentionMethods::ReadLogFile().value_or(""))}};
  return SendLogSequence(engine(), std::move(request));
}

engine::Coroutine WebSeviceData::checkNetworkWebServices() {
  return CheckNetworkSequence(engine());
}

void WebSeviceData::ProbeNetwork(engine::Engine& engine,
                                 std::function<void(bool, const std::string&)> done) {
  auto transfer = WebHttp(engine).Get(checkNetworkURL());
  std::weak_ptr<platform::HttpTransfer> weak = transfer;
  transfer->operation()->OnCompleted([weak, done = std::move(done)] {
    auto t = weak.lock();
    if (!t) return done(false, "Aborted");
    done(t->response().ok(), t->response().error);
  });
}

engine::Coroutine WebSeviceData::getTextureFromWeb(TextureSink sendTexure, std::string url) {
  return TextureSequence(engine(), std::move(sendTexure), std::move(url), CurrentLogOptions());
}

engine::Coroutine WebSeviceData::downloadProfilePic() {
  return ProfilePicturesSequence(engine());
}

void WebSeviceData::setProfileImage(engine::RawImage* image, int profileType, int gender,
                                    int avatarIndex, const std::string& fbId,
                                    const std::string& imageURL) {
  if (!image) return;
  if (profileType == 1) {
    // Whatever was still loading into this slot must not paint over the avatar.
    ImageDownloader::ReleaseTarget(image);
    image->texture =
        AvatarTexture("Gender\\" + std::to_string(gender) + "\\" + std::to_string(avatarIndex));
    return;
  }
  const std::string url = profileType == 0 ? SocialPictureAddress(fbId) : imageURL;
  ImageDownloader::get(EngineOf(this))
      .into(image)
      .load(url)
      .setCached(true)
      .setFadeTime(0.25f)
      .start();
}

// ------------------------------------------------------------ lifecycle ---

void WebSeviceData::Configure(const nlohmann::json& p) {
  if (auto it = p.find("logType"); it != p.end()) {
    if (it->is_number_integer() && it->get<int>() >= 0 && it->get<int>() <= 3) {
      logType = static_cast<LogType>(it->get<int>());
    } else if (it->is_string()) {
      static const std::pair<const char*, LogType> kNames[] = {
          {"Log_Complete", LogType::Log_Complete},
          {"Log_Error_Only", LogType::Log_Error_Only},
          {"Log_Responce_Only", LogType::Log_Responce_Only},
          {"Not_Log", LogType::Not_Log}};
      for (const auto& [name, value] : kNames)
        if (*it == name) logType = value;
    }
  }
  if (auto it = p.find("ignoreImageLog"); it != p.end() && it->is_boolean())
    ignoreImageLog = it->get<bool>();
  engine::ColorFromJson(p.value("URLColor", nlohmann::json()), URLColor);
  engine::ColorFromJson(p.value("ErrorColor", nlohmann::json()), ErrorColor);
  engine::ColorFromJson(p.value("TimeColor", nlohmann::json()), TimeColor);
}

void WebSeviceData::Awake() {
  if (intance && intance != this && !intance->destroyed()) {
    platform::Log(kLogPrefix, "a second WebSeviceData is left unused");
    return;
  }
  intance = this;
  const auto& server = GameManager::CurrentServer();
  baseURL = server.ApiServerURL;
  isEncrepted = server.isEncrepted;
  socialGraphHost = WebServiceSettings::Current().SocialGraphHost;
}

void WebSeviceData::OnDestroy() {
  if (intance == this) intance = nullptr;
}

KALVORA_REGISTER_COMPONENT(WebSeviceData)

void InstallWebServices(GeneralFunction& controller) {
  if (!controller.gameObject()->GetComponent<WebSeviceData>())
    controller.gameObject()->AddComponent<WebSeviceData>();
  // The watch waits on its own frame for the answer; an answer that comes
  // after that watch was stopped (or its controller destroyed) is dropped.
  auto gf = controller.refAs<GeneralFunction>();
  controller.networkCheck = [gf](std::function<void(bool, const std::string&)> done) {
    if (!gf) return;
    const engine::SequenceId watch = gf->checkNetworkCo;
    WebSeviceData::ProbeNetwork(
        gf->engine(), [gf, watch, done = std::move(done)](bool ok, const std::string& error) {
          if (gf && gf->checkNetworkCo == watch) done(ok, error);
        });
  };
}

std::string DeviceUniqueIdentifier() {
  static const std::string id = [] {
    std::string machine;
    for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
      std::ifstream in(path);
      if (std::getline(in, machine) && !machine.empty()) break;
    }
    if (machine.empty()) {
      // No machine id: one made up once and kept with the other settings.
      machine = GameManager::MyEncryptor().GetString("UniuqDeviceId", "");
      if (machine.empty()) {
        unsigned char bytes[16];
        RAND_bytes(bytes, sizeof bytes);
        for (unsigned char b : bytes) {
          char hex[3];
          std::snprintf(hex, sizeof hex, "%02x", b);
          machine += hex;
        }
        GameManager::MyEncryptor().SetString("UniuqDeviceId", machine);
      }
    }
    const std::string salted = "kalvora:" + machine;
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(salted.data(), salted.size(), md, &length, EVP_sha256(), nullptr);
    std::string out;
    for (unsigned int i = 0; i < length; ++i) {
      char hex[3];
      std::snprintf(hex, sizeof hex, "%02x", md[i]);
      out += hex;
    }
    return out;
  }();
  return id;
}

}  // namespace kalvora
