/*
 * Builds the JSON requests of the web API from the player's state in GameManager, wraps them as a
 * form body, and words the log entries and the log file name. The web settings are read on first
 * use and handed to the engine's HTTP service each time WebHttp is called. Awake copies the
 * current server's address and cipher switch into static fields that the URL builders and FormBody
 * read, so it has to run before a call is made. InstallWebServices adds the component and hooks
 * the connectivity probe to the controller, tying each answer to the watch that asked for it.
 */
#include "core/WebSeviceData.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>

#include "core/ExtentionMethods.h"
#include "core/GameManager.h"
#include "core/GeneralFunction.h"
#include "core/ImageDownloader.h"
#include "core/WebSeviceDataCall.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/ui/SceneFile.h"
#include "platform/services/Log.h"
#include "protocol/Base64.h"
#include "protocol/SharedSettings.h"

namespace kalvora {

using protocol::Json;

namespace {

constexpr const char* kLogPrefix = "WebSeviceData";

// ------------------------------------------------------------ settings ---

std::optional<double> Number(const Json& j, const char* key) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_number()) return std::nullopt;
  double v = it->get<double>();
  // Zero passes here, so a caller that cannot use it has to test for that itself, as FromJson does
  // for HttpMaxDownloadBytes.
  if (!std::isfinite(v) || v < 0) return std::nullopt;
  return v;
}

WebServiceSettings ReadSettingsFile() {
  const auto json = protocol::ReadSettingsJson();
  if (!json) {
    platform::Log(kLogPrefix, "cannot read the web settings from " + protocol::SettingsFilePath());
    // An empty object sets no field, so an unreadable file yields the defaults instead of stopping
    // the program.
    return WebServiceSettings::FromJson(Json::object());
  }
  return WebServiceSettings::FromJson(*json);
}

// -------------------------------------------------------------- texts ---

std::string Seconds(double s) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3f", s);
  return buf;
}

bool IsPictureAddress(const std::string& url) {
  // Matches anywhere in the address, so a query after the extension does not hide a picture:
  // "a.png?v=2" counts.
  return url.find(".png") != std::string::npos || url.find(".jpg") != std::string::npos ||
         url.find(".jpeg") != std::string::npos;
}

std::tm LocalTime(std::chrono::system_clock::time_point when) {
  const std::time_t t = std::chrono::system_clock::to_time_t(when);
  std::tm tm{};
  // The _r form fills our own tm; plain localtime would return a pointer to a buffer shared with
  // other callers.
  localtime_r(&t, &tm);
  return tm;
}

}  // namespace

namespace web_detail {

// "3/1/2025 9:05:03 PM": the local date and time as the English culture
// writes them by default.
std::string LocalDateTime(std::chrono::system_clock::time_point when) {
  const std::tm tm = LocalTime(when);
  // The 12-hour clock has no hour 0: hours 0 and 12 both give 12, and 21 gives 9.
  const int hour = tm.tm_hour % 12 == 0 ? 12 : tm.tm_hour % 12;
  char buf[64];
  // tm_mon counts from 0 and tm_year from 1900, so 2 and 125 print as 3 and 2025.
  std::snprintf(buf, sizeof buf, "%d/%d/%d %d:%02d:%02d %s", tm.tm_mon + 1, tm.tm_mday,
                tm.tm_year + 1900, hour, tm.tm_min, tm.tm_sec, tm.tm_hour < 12 ? "AM" : "PM");
  return buf;
}

}  // namespace web_detail

using web_detail::IsBlank;

// ------------------------------------------------------------ settings ---

WebServiceSettings WebServiceSettings::FromJson(const Json& json) {
  WebServiceSettings s;
  if (!json.is_object()) return s;
  if (auto v = Number(json, "HttpConnectTimeoutSeconds")) s.http.connectTimeoutSeconds = *v;
  if (auto v = Number(json, "HttpLowSpeedLimitBytes"))
    s.http.lowSpeedBytesPerSecond = static_cast<long>(*v);
  if (auto v = Number(json, "HttpLowSpeedSeconds")) s.http.lowSpeedSeconds = *v;
  // The cast drops the fraction, so 0.5 would turn into a limit of 0; such values leave the
  // default in place.
  if (auto v = Number(json, "HttpMaxDownloadBytes"); v && *v >= 1)
    s.http.maxResponseBytes = static_cast<std::uint64_t>(*v);
  if (auto it = json.find("SocialGraphHost"); it != json.end() && it->is_string())
    s.SocialGraphHost = it->get<std::string>();
  // Strips every trailing slash, so "host//" becomes "host". The empty test comes first because
  // back() on an empty string is undefined.
  while (!s.SocialGraphHost.empty() && s.SocialGraphHost.back() == '/')
    s.SocialGraphHost.pop_back();
  return s;
}

WebServiceSettings& WebServiceSettings::Current() {
  // The file is read on the first call and the same object is returned afterwards. It is handed
  // out by mutable reference, so a change shows up at the next WebHttp call.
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
  // Blank for a sign-up that is not social, even if SocialId still holds a value.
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
  // A code of nothing but white space leaves the field out; any other is sent as typed, untrimmed.
  if (GameManager::referCode.find_first_not_of(" \t\r\n") != std::string::npos)
    r["ReferCode"] = GameManager::referCode;
  if (!IsBlank(GameManager::cameraImage))
    r["ProfileImage"] = protocol::Base64Encode(EncodePng(*GameManager::cameraImage));
  return r;
}

Json WebSeviceData::UpdateProfileRequest(const std::string& name, int gender, int avatarIndex,
                                         int profileType,
                                         const std::shared_ptr<engine::Texture>& cameraImage) {
  // A picture alone is not enough: with any profileType but 2 it is ignored. ProfileImage is then
  // sent as an empty text, whereas SignUpRequest leaves the field out.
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
  // The cipher works on the JSON text and the form encoding goes on last, so that decoding the
  // form gives back exactly the text that was enciphered.
  return platform::FormUrlEncode(
      {{"Data", isEncrepted ? GameManager::MyEncryptor().Encrypt(text) : text}});
}

std::optional<std::string> WebSeviceData::ExchangeLogEntry(LogType level, bool ignoreImageLog,
                                                           const std::string& url,
                                                           const std::string& request,
                                                           double seconds, bool failed,
                                                           const std::string& result) {
  // The order of these tests matters. Failures pass the picture test, so a picture that did not
  // load is still logged, while a loaded one is dropped before Log_Responce_Only could return its
  // body.
  if (level == LogType::Not_Log) return std::nullopt;
  if (level == LogType::Log_Error_Only && !failed) return std::nullopt;
  if (ignoreImageLog && !failed && IsPictureAddress(url)) return std::nullopt;
  // At this level a success is logged as the bare answer; a failure falls through to the full
  // entry with address, request and time.
  if (level == LogType::Log_Responce_Only && !failed) return result;
  std::string entry = url + "\nSend : " + request + "\nTime : " + Seconds(seconds) + "\n\n";
  entry += failed ? result + "\nSend : " + request : result;
  return entry;
}

std::string WebSeviceData::LogFileName(const std::string& userId, const std::string& playerName,
                                       std::chrono::system_clock::time_point when) {
  // Own tables keep the names English whatever the locale; the indexes are tm_mon and tm_wday,
  // which count from January and Sunday as 0.
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  const std::tm tm = LocalTime(when);
  const int hour = tm.tm_hour % 12 == 0 ? 12 : tm.tm_hour % 12;
  char stamp[64];
  // For example tm_year 125, tm_mon 2, tm_mday 1, a Saturday at 21:05:03 gives "25-Mar-01 Sat
  // 09-05-03".
  std::snprintf(stamp, sizeof stamp, "%02d-%s-%02d %s %02d-%02d-%02d", tm.tm_year % 100,
                kMonths[tm.tm_mon], tm.tm_mday, kDays[tm.tm_wday], hour, tm.tm_min, tm.tm_sec);
  std::string name = userId + "_" + playerName + "_" + stamp;
  // Runs over the whole name, so spaces in the player's name are replaced along with those in the
  // stamp.
  for (char& c : name)
    if (c == ' ') c = '_';
  return name;
}

// ------------------------------------------------------------ lifecycle ---

void WebSeviceData::Configure(const nlohmann::json& p) {
  if (auto it = p.find("logType"); it != p.end()) {
    // The range test comes before the cast, so logType holds one of its four named values. A
    // number outside 0 to 3, or an unknown name below, keeps the present level.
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
  // An instance already marked destroyed does not block a new one, which then takes its place.
  if (intance && intance != this && !intance->destroyed()) {
    platform::Log(kLogPrefix, "a second WebSeviceData is left unused");
    return;
  }
  intance = this;
  const auto& server = GameManager::CurrentServer();
  // These are copies: a later change of the current server does not reach them by itself. Until
  // they are set, baseURL is empty and the URL builders return a bare call name.
  baseURL = server.ApiServerURL;
  isEncrepted = server.isEncrepted;
  socialGraphHost = WebServiceSettings::Current().SocialGraphHost;
}

void WebSeviceData::OnDestroy() {
  // An unused second instance, or one already replaced, must not clear the pointer to the working
  // one when it goes.
  if (intance == this) intance = nullptr;
}

KALVORA_REGISTER_COMPONENT(WebSeviceData)

void InstallWebServices(GeneralFunction& controller) {
  // A component that came with the controller's template is kept, along with its scene settings.
  if (!controller.gameObject()->GetComponent<WebSeviceData>())
    controller.gameObject()->AddComponent<WebSeviceData>();
  // The watch waits on its own frame for the answer; an answer that comes
  // after that watch was stopped (or its controller destroyed) is dropped.
  auto gf = controller.refAs<GeneralFunction>();
  controller.networkCheck = [gf](std::function<void(bool, const std::string&)> done) {
    if (!gf) return;
    // Remembers which watch asked. If it was 7 and a restarted watch is 8 when the answer arrives,
    // the comparison below fails and the new watch is not fed an old result.
    const engine::SequenceId watch = gf->checkNetworkCo;
    WebSeviceData::ProbeNetwork(
        gf->engine(), [gf, watch, done = std::move(done)](bool ok, const std::string& error) {
          if (gf && gf->checkNetworkCo == watch) done(ok, error);
        });
  };
}

std::string DeviceUniqueIdentifier() {
  // Worked out once per run, on the first call; later calls return the same text without touching
  // the files.
  static const std::string id = [] {
    std::string machine;
    for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
      std::ifstream in(path);
      // The first path with a non-empty first line wins. getline drops the line end, so it does
      // not enter the hash.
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
          // Two digits per byte, padded, so 10 gives "0a"; the 16 bytes make 32 characters. The
          // third char of the buffer holds the terminating zero.
          std::snprintf(hex, sizeof hex, "%02x", b);
          machine += hex;
        }
        // Stored so that the next run finds it above and arrives at the same identifier.
        GameManager::MyEncryptor().SetString("UniuqDeviceId", machine);
      }
    }
    // Changing this prefix or the digest changes the identifier of every installation, and with it
    // the UniuqDeviceId that sign-up sends.
    const std::string salted = "kalvora:" + machine;
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // length receives the digest's true size, 32 bytes for SHA-256, so the loop below writes 64
    // hex characters and not the whole buffer.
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
