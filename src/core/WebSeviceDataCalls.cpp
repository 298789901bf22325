// The calls of the web-service API: the common POST with its exchange log,
// sign-in and sign-up (which keep the account token), the details document,
// the profile, invitations, the leaderboard, video rewards, logout, the log
// upload and the connectivity probe.
#include "core/WebSeviceData.h"

#include <functional>

#include "core/CoreSignals.h"
#include "core/ExtentionMethods.h"
#include "core/GameManager.h"
#include "core/GeneralFunction.h"
#include "core/WebSeviceDataCall.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "protocol/Base64.h"
#include "protocol/Response.h"
#include "protocol/SharedSettings.h"
#include "protocol/messages/Rewards.h"

namespace kalvora {

using protocol::Json;

namespace {

// Texts longer than this are shortened in the exchange log.
constexpr std::size_t kLogTextLimit = 512;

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

}  // namespace

namespace web_detail {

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

// One POST of the API: the common call.
engine::Coroutine Call(engine::Engine& engine, std::string url, Json request, Json* result,
                       LogOptions log, std::string* error) {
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

}  // namespace web_detail

using web_detail::Call;
using web_detail::CurrentLogOptions;
using web_detail::LocalDateTime;
using web_detail::LogOptions;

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

}  // namespace kalvora
