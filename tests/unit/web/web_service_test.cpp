// The web-service client against the fixture server (what goes on the wire,
// scripted answers, faults) and against the devserver (the real API).
#include <stdlib.h>
#include <time.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "core/ExtentionMethods.h"
#include "core/GameManager.h"
#include "core/GeneralFunction.h"
#include "core/ImageDownloader.h"
#include "core/WebSeviceData.h"
#include "platform/engine/ui/Input.h"
#include "platform/engine/ui/SceneFile.h"
#include "platform/services/DataFolder.h"
#include "platform/services/PreferenceStore.h"
#include "protocol/Base64.h"
#include "protocol/Response.h"
#include "protocol/SharedSettings.h"
#include "support/FakeSocket.h"
#include "support/Servers.h"

using namespace kalvora;
using kalvora::engine::Coroutine;
using kalvora::engine::TestWorld;
using kalvora::testing::Devserver;
using kalvora::testing::FakeSocket;
using kalvora::testing::HttpFixture;
using kalvora::testing::ReadFile;
using kalvora::testing::RunUntil;
using kalvora::testing::TempDir;
using kalvora::testing::WriteFile;
using protocol::Json;

namespace {

// Undoes form encoding: "a%2Bb+c" becomes "a+b c", so a plus sent as %2B stays a plus while a bare
// one turns into a space. A percent sign needs two characters after it to be decoded; "%4" at the
// very end is copied as it stands. Two characters that do not start with a hex digit make
// std::stoi throw, which fails the test.
std::string PercentDecode(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size()) {
      out.push_back(static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16)));
      i += 2;
    } else {
      out.push_back(s[i] == '+' ? ' ' : s[i]);
    }
  }
  return out;
}

// An empty component that gives Await an object to start coroutines on, as a screen of the game
// would.
struct Caller : engine::Component {};

// Builds a fresh world for each test, with the GeneralFunction prefab, a fake socket and the web
// client in it. The client's results and the player's data are static and outlive a test, so SetUp
// puts them into a known state and TearDown takes back the pointers to members of this fixture.
class WebServiceTest : public ::testing::Test {
 protected:
  // The store, log path and data folder are set before the prefab is made, so its components start
  // with the test's own. An ASSERT that fails in here keeps the test body from running, so the
  // tests can use gf and web without checking them.
  void SetUp() override {
    platform::SetPreferences(&store);
    GameManager::ResetForTests();
    platform::SetAppDataFolder(&folder);
    ExtentionMethods::SetConsoleSwitch([] { return false; });
    // The log lies in this test's own temporary folder, so LogText() holds what this test wrote
    // and nothing of an earlier one.
    GameManager::logFilePath = (data.path() / "logfile.txt").string();
    engine::SceneFile::Install(world.engine());
    auto* root =
        engine::Instantiate(world.engine(), engine::LoadPrefab("GeneralFunction"), nullptr);
    ASSERT_NE(root, nullptr);
    gf = root->GetComponent<GeneralFunction>();
    // The controller talks to the fake socket; the network tests read its linkCloses to see when
    // the link was closed.
    gf->socketIo = &socket;
    // The client is reached through the static intance, which is read after this call and checked,
    // since everything below relies on it.
    InstallWebServices(*gf);
    web = WebSeviceData::intance;
    ASSERT_NE(web, nullptr);
    caller = world.Spawn<Caller>("caller");
    // The answers are static, so one left by an earlier test could pass for the answer of this
    // one. JSON null stands for "no result yet".
    for (Json* j :
         {&WebSeviceData::userData, &WebSeviceData::updateProfileData, &WebSeviceData::inAppDetails,
          &WebSeviceData::earnInviteData, &WebSeviceData::leaderBoardData})
      *j = nullptr;
    WebSeviceData::networkError = false;
    SignIn();
  }
  // Runs before the members are destroyed: the log is closed while its folder still exists, and
  // the global pointers to folder and store are cleared while both are still alive. The reset
  // comes before the store is taken away.
  void TearDown() override {
    ExtentionMethods::CloseLog();
    ExtentionMethods::SetConsoleSwitch({});
    GameManager::ResetForTests();
    platform::SetAppDataFolder(nullptr);
    platform::SetPreferences(nullptr);
  }
  // The signed-in player of most tests. These values reappear in the expected JSON texts of the
  // wire test, and the log test searches for the password, so a change here has to be made there
  // too.
  void SignIn() {
    GameManager::UserId = "1001";
    GameManager::PlayerName = "Asha Rao";
    GameManager::SocialId = "GOOGLE_9";
    GameManager::Password = "hunter2";
    GameManager::DeviceToken = "tok";
    GameManager::LoginType = 0;
    GameManager::PlayerGender = 0;
    GameManager::AvatarIndex = 3;
    GameManager::ProfileType = 1;
    GameManager::FirstName = "Asha";
    GameManager::LastName = "Rao";
    GameManager::Email = "a@x.test";
    GameManager::paytmNumber = "9876543210";
    GameManager::facebookFriendIdList = {"f1", "f2"};
  }
  // The base has to end in a slash, because the call's name is put straight after it: ".../api/"
  // and "Login" give ".../api/Login". The cipher flag must match what the server at that address
  // speaks.
  void Use(const std::string& base, bool cipher) {
    WebSeviceData::baseURL = base;
    WebSeviceData::isEncrepted = cipher;
  }
  // Runs a call as a caller's step sequence until it has ended.
  void Await(Coroutine call) {
    bool done = false;
    // The lambda captures nothing and gets the call and the flag as parameters. Parameters are
    // kept in the coroutine's own frame, while captures would be gone with the temporary lambda at
    // the first suspension.
    caller->StartCoroutine([](Coroutine inner, bool* done) -> Coroutine {
      co_await inner;
      *done = true;
    }(std::move(call), &done));
    // Frames run until the wrapper has set the flag, for at most the 15 seconds of real time
    // RunUntil allows by default.
    ASSERT_TRUE(RunUntil(world, [&] { return done; }));
  }
  std::string LogText() const { return ReadFile(GameManager::logFilePath); }
  // The JSON text inside the form body of a request the fixture saw.
  static std::string DataOf(const Json& request, bool cipher) {
    const std::string body = request["body"];
    EXPECT_TRUE(body.starts_with("Data=")) << body;
    // Skips the five characters of "Data=", then undoes the sender's steps in reverse: first the
    // form encoding, then the cipher, which would not recognise text that still holds percent
    // signs.
    std::string data = PercentDecode(body.substr(5));
    return cipher ? GameManager::MyEncryptor().Decrypt(data) : data;
  }
  // Makes the body the client expects from a server: the JSON text, enciphered with the client's
  // own encryptor when the cipher is on. It is the counterpart of DataOf.
  static std::string Answer(const Json& reply, bool cipher) {
    const std::string text = protocol::DumpJson(reply);
    return cipher ? GameManager::MyEncryptor().Encrypt(text) : text;
  }

  platform::MemoryPreferenceStore store;
  TempDir data;
  // Has to be declared after data, since members are initialised in the order of declaration and
  // this one takes the path. It is also destroyed before the folder on disk is removed.
  platform::DataFolder folder{data.path()};
  TestWorld world;
  FakeSocket socket;
  GeneralFunction* gf = nullptr;
  WebSeviceData* web = nullptr;
  Caller* caller = nullptr;
};

// ------------------------------------------------------------ the wire ---

TEST_F(WebServiceTest, EveryCallSendsItsFieldsInOrderWithTheKeyAndReadsItsAnswer) {
  const std::string apiKey = protocol::CurrentSharedSettings()->secrets.ApiKey;
  // One row for each call. run is a function rather than a ready coroutine because each row is run
  // twice, once with the cipher and once without, and a coroutine can be run through just once.
  struct Call {
    const char* path;
    std::function<Coroutine()> run;
    std::string json;
    Json* result;  // null: handled inside
  };
  // The device id belongs to the machine the test runs on, so it is spliced into the expected text
  // instead of being written out.
  const std::string device = DeviceUniqueIdentifier();
  // The texts are compared character by character, so the order of fields and the kind of each
  // value count: LoginType is the number 0 in Login but the string "0" in EarnInvite.
  const std::vector<Call> calls = {
      {"Login", [this] { return web->loginWebService(); },
       R"({"LoginType":0,"FacebookId":"GOOGLE_9","Password":"hunter2","DeviceId":"tok","UserId":"1001"})",
       &WebSeviceData::userData},
      {"NewSignUp", [this] { return web->signUpWebService(); },
       R"({"LoginType":0,"FacebookId":"GOOGLE_9","DeviceId":"tok","Name":"Asha Rao","Gender":0,)"
       R"("AvatarIndex":3,"ProfileType":1,"Latitude":"0","Longitude":"0","FirstName":"Asha",)"
       R"("LastName":"Rao","Email":"a@x.test","Password":"hunter2","UniuqDeviceId":")" +
           device + R"(","PaytmNumber":"9876543210"})",
       &WebSeviceData::userData},
      {"UpdateProfile", [this] { return web->updateProfileWebService("Asha R", 1, 2, 1, nullptr); },
       R"({"UserId":"1001","Name":"Asha R","Gender":1,"AvatarIndex":2,"ProfileType":1,)"
       R"("PaytmNumber":"9876543210","ProfileImage":""})",
       &WebSeviceData::updateProfileData},
      {"GetInAppDetails", [this] { return web->getInAppDetailWebService(); }, R"({"StoreType":0})",
       &WebSeviceData::inAppDetails},
      {"EarnInvite", [this] { return web->earnInviteWebService("CODE1"); },
       R"({"UserId":"1001","LoginType":"0","InviteCode":"CODE1"})", &WebSeviceData::earnInviteData},
      {"LeaderBoard", [this] { return web->leaderBoardWebService(); },
       R"({"UserId":"1001","FacebookList":"f1,f2"})", &WebSeviceData::leaderBoardData},
      {"getVideoRewards", [this] { return web->GetVideoRewardsWebservice(1); },
       R"({"UserId":"1001","RewardType":1,"Platform":0})", nullptr},
      {"LogOut", [this] { return web->logOutWebService(); }, R"({"UserId":"1001"})", nullptr},
  };
  for (bool cipher : {true, false}) {
    SCOPED_TRACE(cipher ? "enciphered" : "plain");
    // A new server for each round, so its list of requests starts empty and both rounds can script
    // the same paths.
    HttpFixture server;
    ASSERT_TRUE(server.ok()) << server.error();
    Use(server.url("/api/"), cipher);
    for (const auto& c : calls) {
      SCOPED_TRACE(c.path);
      // The answer names its own call. Login and NewSignUp both write to userData, so a result
      // left over from the first would not pass for the answer to the second.
      const Json reply{{"StatusCode", 200}, {"Message", "ok"}, {"Content", {{"Path", c.path}}}};
      ASSERT_TRUE(server.Script(std::string("/api/") + c.path, 200, Answer(reply, cipher)));
      Await(c.run());
      EXPECT_FALSE(WebSeviceData::networkError);
      if (c.result) {
        EXPECT_EQ(*c.result, reply);
      }
      // The fixture's output arrives on another thread. Settle waits until everything sent before
      // its ping has been listed; the ping itself is then the last entry, so at least two are
      // needed before the index below is valid.
      ASSERT_TRUE(server.Settle());
      auto reqs = server.requests();
      ASSERT_GE(reqs.size(), 2u);
      const Json& r = reqs[reqs.size() - 2];  // the last before the settling ping
      EXPECT_EQ(r["method"], "POST");
      EXPECT_EQ(r["url"], std::string("/api/") + c.path);
      EXPECT_EQ(r["headers"]["apikey"], apiKey);
      EXPECT_EQ(r["headers"]["content-type"], "application/x-www-form-urlencoded");
      EXPECT_EQ(DataOf(r, cipher), c.json);
      // Without the cipher the whole body can be built again here, which checks the encoding
      // itself and not just what it decodes to.
      if (!cipher) {
        EXPECT_EQ(r["body"], platform::FormUrlEncode({{"Data", c.json}}));
      }
    }
  }
}

TEST_F(WebServiceTest, SignUpSendsReferCodeOnlyWhenTypedAndThePhotoAsPng) {
  HttpFixture server;
  ASSERT_TRUE(server.ok()) << server.error();
  Use(server.url("/api/"), false);
  auto photo = std::make_shared<engine::Texture>();
  photo->Resize(3, 2);
  // Sets each channel of each pixel to 200, alpha included. PNG keeps pixels exactly, so the
  // decoded picture can be compared byte for byte.
  photo->rgba.assign(photo->rgba.size(), 200);
  // A code made of spaces counts as not typed. The photo follows the same flag, so each row checks
  // that both fields are there or that both are missing. No answer is scripted, as the request
  // alone matters here.
  struct Case {
    std::string code;
    bool sent;
  } cases[] = {{"", false}, {"   ", false}, {"AB12", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE("[" + c.code + "]");
    GameManager::referCode = c.code;
    GameManager::cameraImage = c.sent ? photo : nullptr;
    Await(web->signUpWebService());
    ASSERT_TRUE(server.Settle());
    auto reqs = server.requests();
    auto sent = protocol::ParseJson(DataOf(reqs[reqs.size() - 2], false));
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->contains("ReferCode"), c.sent);
    EXPECT_EQ(sent->contains("ProfileImage"), c.sent);
    if (!c.sent) continue;
    EXPECT_EQ((*sent)["ReferCode"], "AB12");
    // The photo is the last field, a PNG in Base64 that decodes to the picture.
    EXPECT_EQ(std::prev(sent->end()).key(), "ProfileImage");
    auto png = protocol::Base64Decode((*sent)["ProfileImage"].get<std::string>());
    ASSERT_TRUE(png);
    auto back = DecodePicture(*png);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->rgba, photo->rgba);
  }
  // An update sends the photo only for the own-photo kind.
  for (int type : {1, 2}) {
    // Type 1 is sent with ProfileImage as an empty string although a photo is passed in; type 2
    // carries the picture. The field itself is there in both.
    Await(web->updateProfileWebService("N", 1, 0, type, photo));
    ASSERT_TRUE(server.Settle());
    auto reqs = server.requests();
    auto sent = protocol::ParseJson(DataOf(reqs[reqs.size() - 2], false));
    EXPECT_EQ((*sent)["ProfileImage"].get<std::string>().empty(), type != 2);
  }
}

TEST_F(WebServiceTest, TransportFailuresLeaveNoResultAndBadAnswersReadAsEmpty) {
  HttpFixture server;
  ASSERT_TRUE(server.ok()) << server.error();
  // A good answer in plain text. The last row asks for it with the cipher on, so the transfer
  // succeeds and it is the deciphering that cannot make sense of it.
  ASSERT_TRUE(server.Script("/plain/Login", 200, R"({"StatusCode":200})"));
  // Two groups of rows. Where no proper answer came (refused, cut off, status 500), networkError
  // is set; where an answer with status 200 could not be read, it is not, since the network did
  // its part.
  struct Case {
    const char* name;
    std::string base;
    bool cipher;
    bool networkError;
  } cases[] = {
      {"server down", "http://127.0.0.1:1/api/", false, true},
      {"reset mid-body", server.url("/reset/"), false, true},
      {"an error status", server.url("/status/500/"), false, true},
      {"not JSON", server.url("/notjson/"), false, false},
      {"plain text when a cipher text was due", server.url("/plain/"), true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // An old result has to be there beforehand, or a call that leaves userData alone would look
    // like one that cleared it.
    WebSeviceData::userData = Json{{"old", 1}};
    WebSeviceData::networkError = !c.networkError;  // cleared or set by the call
    Use(c.base, c.cipher);
    Await(web->loginWebService());
    EXPECT_EQ(WebSeviceData::networkError, c.networkError);
    if (c.networkError) {
      // Null means that no answer came; an empty object means that one came but could not be read.
      // The empty object gives status 0, so code that compares with 200 treats it as a refusal.
      EXPECT_TRUE(WebSeviceData::userData.is_null());
    } else {
      EXPECT_EQ(WebSeviceData::userData, Json::object());
      EXPECT_EQ(protocol::StatusCode(WebSeviceData::userData), 0);
    }
  }
}

TEST_F(WebServiceTest, TheVideoRewardSetsBalancesAndTellsThePlayer) {
  HttpFixture server;
  ASSERT_TRUE(server.ok()) << server.error();
  Use(server.url("/api/"), true);
  const Json detail{{"AdCount", 2}};
  ASSERT_TRUE(server.Script(
      "/api/getVideoRewards", 200,
      Answer({{"StatusCode", 200},
              {"Content",
               {{"Silver", 1234}, {"Diamonds", 7}, {"SpinCount", 3}, {"AdRewardDetail", detail}}}},
             true)));
  // Shown beforehand so that the call's hiding it can be seen.
  gf->loadingView2->SetActive(true);
  int spinRefreshes = 0;
  // The hook is static and refers to a local variable, so it is cleared right after the call,
  // before that variable goes out of scope.
  WebSeviceData::refreshSpinWheel = [&] { ++spinRefreshes; };
  Await(web->GetVideoRewardsWebservice(0));
  WebSeviceData::refreshSpinWheel = nullptr;
  EXPECT_EQ(GameManager::Silver.get(), 1234);
  EXPECT_EQ(GameManager::Diamonds.get(), 7);
  EXPECT_EQ(GameManager::SpinCount, 3);
  EXPECT_EQ(GameManager::rewardAdsData, detail);
  EXPECT_EQ(gf->lastToast, "Succesfully Rewarded! ");
  EXPECT_FALSE(gf->loadingView2->activeSelf());
  EXPECT_EQ(spinRefreshes, 1);
  EXPECT_NE(LogText().find("Reward API Fire"), std::string::npos);

  // Another status changes nothing.
  ASSERT_TRUE(server.Script("/api/getVideoRewards", 200,
                            Answer({{"StatusCode", 400}, {"Message", "later"}}, true)));
  // Shown again to tell the two outcomes apart: a status of 400 leaves the cover up and the
  // balance at the 1234 of the first answer.
  gf->loadingView2->SetActive(true);
  Await(web->GetVideoRewardsWebservice(0));
  EXPECT_EQ(GameManager::Silver.get(), 1234);
  EXPECT_TRUE(gf->loadingView2->activeSelf());
}

// ----------------------------------------------------------------- logs ---

TEST(ExchangeLogTest, LevelsChooseWhatIsWritten) {
  const std::string api = "http://h/api/Login", pic = "http://h/p/a.png";
  // A full entry: the address, what was sent, the time in seconds with three decimals (0.25 gives
  // "0.250"), an empty line and the answer.
  const std::string full = api + "\nSend : {\"a\":1}\nTime : 0.250\n\nANSWER";
  // A failed exchange has the error in place of the answer and the sent text once more after it,
  // so "Send : " stands in the entry twice.
  const std::string fail = api + "\nSend : {\"a\":1}\nTime : 0.250\n\nERR\nSend : {\"a\":1}";
  struct Case {
    LogType level;
    bool ignoreImages;
    std::string url;
    bool failed;
    // No value means that nothing is written at all, which differs from an empty entry.
    std::optional<std::string> entry;
  } cases[] = {
      {LogType::Log_Complete, false, api, false, full},
      {LogType::Log_Complete, false, api, true, fail},
      {LogType::Log_Error_Only, false, api, false, std::nullopt},
      {LogType::Log_Error_Only, false, api, true, fail},
      {LogType::Log_Responce_Only, false, api, false, "ANSWER"},
      {LogType::Log_Responce_Only, false, api, true, fail},
      {LogType::Not_Log, false, api, true, std::nullopt},
      {LogType::Log_Complete, true, pic, false, std::nullopt},
      {LogType::Log_Complete, false, pic, false,
       pic + "\nSend : {\"a\":1}\nTime : 0.250\n\nANSWER"},
      {LogType::Log_Complete, true, "http://h/p/a.jpeg?x", true,
       "http://h/p/a.jpeg?x\nSend : {\"a\":1}\nTime : 0.250\n\nERR\nSend : {\"a\":1}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.level));
    SCOPED_TRACE(c.url);
    EXPECT_EQ(WebSeviceData::ExchangeLogEntry(c.level, c.ignoreImages, c.url, "{\"a\":1}", 0.25,
                                              c.failed, c.failed ? "ERR" : "ANSWER"),
              c.entry);
  }
}

TEST_F(WebServiceTest, TheExchangeLogNeverHoldsAPasswordOrAWholePhoto) {
  HttpFixture server;
  ASSERT_TRUE(server.ok()) << server.error();
  Use(server.url("/api/"), true);
  // The level that writes both what was sent and what came back, so it has the most to hide.
  web->logType = LogType::Log_Complete;
  auto photo = std::make_shared<engine::Texture>();
  photo->Resize(64, 64);
  // 64 by 64 pixels of four bytes make 16384 bytes. The cast keeps the low eight bits, so byte 9
  // is 279 - 256 = 23.
  for (std::size_t i = 0; i < photo->rgba.size(); ++i)
    photo->rgba[i] = static_cast<std::uint8_t>(i * 31);
  GameManager::cameraImage = photo;
  Await(web->loginWebService());
  Await(web->signUpWebService());
  const std::string log = LogText();
  // Proves that the login was logged, and in readable JSON although it was sent enciphered.
  // Without this, an empty log would pass the search for the password below.
  EXPECT_NE(log.find(server.url("/api/Login") + "\nSend : {\"LoginType\":0"), std::string::npos);
  EXPECT_NE(log.find("\nTime : "), std::string::npos);
  EXPECT_EQ(log.find("hunter2"), std::string::npos);
  // The end of the short note that stands in the log in place of the photo's text. Both calls
  // write to the same file, so the size limit below covers the two entries together.
  EXPECT_NE(log.find("characters)"), std::string::npos);
  EXPECT_LT(log.size(), 4000u);
}

TEST(LogFileNameTest, UserNameAndLocalTimeWithUnderscores) {
  // The file name uses local time, so the zone is fixed to get the same name on every machine;
  // tzset makes the C library take up the new value.
  setenv("TZ", "UTC", 1);
  tzset();
  using namespace std::chrono;
  // The name has a twelve-hour clock without a morning or evening mark: 21:05:03 becomes
  // "09-05-03", and below, 00:07 becomes "12-07-00". The space in the player's name turns into an
  // underscore.
  const auto when = sys_days{year{2025} / March / 1} + hours{21} + minutes{5} + seconds{3};
  EXPECT_EQ(WebSeviceData::LogFileName("42", "Asha Rao", when),
            "42_Asha_Rao_25-Mar-01_Sat_09-05-03");
  const auto morning = sys_days{year{2024} / December / 30} + hours{0} + minutes{7};
  EXPECT_EQ(WebSeviceData::LogFileName("7", "B", morning), "7_B_24-Dec-30_Mon_12-07-00");
}

// ------------------------------------------------------- the devserver ---

class DevserverTest : public WebServiceTest {
 protected:
  // Starts a devserver and signs a new guest up on it. The server's plain flag and the client's
  // cipher flag are opposites and are set from the same value here, so the two sides agree.
  void Signed(bool plain) {
    server = std::make_unique<Devserver>(plain);
    ASSERT_TRUE(server->ok()) << server->error();
    Use(server->apiBase(), !plain);
    // A guest account, as the sign-up screen makes it.
    GameManager::cameraImage = nullptr;
    GameManager::LoginType = 1;
    GameManager::PlayerName = "Gita";
    Await(web->signUpWebService());
    ASSERT_FALSE(WebSeviceData::networkError);
    ASSERT_EQ(protocol::StatusCode(WebSeviceData::userData), 200) << WebSeviceData::userData;
    // The server chooses the id. Later calls have to name this account and not the "1001" that
    // SignIn put there.
    GameManager::UserId = protocol::MyStr(*protocol::Content(WebSeviceData::userData), "UserId");
  }
  // A member, so that it goes on running after Signed has returned. A second call to Signed
  // replaces it with a server that has a data folder of its own.
  std::unique_ptr<Devserver> server;
};

TEST_F(DevserverTest, TheRealApiEncipheredAndPlain) {
  for (bool plain : {false, true}) {
    SCOPED_TRACE(plain ? "plain" : "enciphered");
    Signed(plain);
    Await(web->loginWebService());
    EXPECT_EQ(protocol::StatusCode(WebSeviceData::userData), 200) << WebSeviceData::userData;
    // The name given at sign-up comes back from a separate login, so the server has really stored
    // the account.
    EXPECT_EQ(protocol::MyStr(*protocol::Content(WebSeviceData::userData), "Name"), "Gita");

    Await(web->getInAppDetailWebService());
    const Json* details = protocol::Content(WebSeviceData::inAppDetails);
    ASSERT_TRUE(details);
    EXPECT_EQ(protocol::MyStr(*details, "DiamondPrice"), "5000");
    EXPECT_TRUE(protocol::GetArray(*details, "GiftList"));

    auto photo = std::make_shared<engine::Texture>();
    photo->Resize(4, 4);
    photo->rgba.assign(photo->rgba.size(), 90);
    // Type 2 is the own-photo kind, so the picture is uploaded. The server answers with an address
    // of its own for it, which is used further down to fetch the photo back.
    Await(web->updateProfileWebService("Gita R", 0, 2, 2, photo));
    const Json* updated = protocol::Content(WebSeviceData::updateProfileData);
    ASSERT_TRUE(updated) << WebSeviceData::updateProfileData;
    EXPECT_EQ(protocol::GetInt(*updated, "ProfileType"), 2);
    const std::string photoUrl = protocol::MyStr(*updated, "ProfileImage");
    EXPECT_TRUE(photoUrl.starts_with(server->origin() + "/pictures/")) << photoUrl;

    Await(web->earnInviteWebService("NOSUCHCODE"));
    EXPECT_NE(protocol::StatusCode(WebSeviceData::earnInviteData), 200);
    EXPECT_NE(protocol::Message(WebSeviceData::earnInviteData), protocol::kMessageNotFound);

    Await(web->leaderBoardWebService());
    EXPECT_EQ(protocol::StatusCode(WebSeviceData::leaderBoardData), 200);

    // Set to zero so that the amount checked below has to come from the answer.
    GameManager::Silver = 0;
    Await(web->GetVideoRewardsWebservice(0));
    EXPECT_GT(GameManager::Silver.get(), 1000000);  // the new account's chips and the reward
    EXPECT_EQ(gf->lastToast, "Succesfully Rewarded! ");

    // The uploaded photo comes back through the profile-picture download.
    GameManager::ProfileType = 2;
    GameManager::ProfileImageURL = photoUrl;
    // Cleared so that the picture found after the call is the downloaded one and not one left from
    // before.
    GameManager::cameraImage = nullptr;
    Await(web->downloadProfilePic());
    ASSERT_TRUE(GameManager::cameraImage);
    EXPECT_EQ(GameManager::cameraImage->rgba, photo->rgba);

    Await(web->logOutWebService());
    EXPECT_FALSE(WebSeviceData::networkError);
  }
}

TEST_F(DevserverTest, ALogUploadAfter200EntriesLeavesOnlyTheRestartLine) {
  Signed(false);
  for (int i = 0; i < 200; ++i) ExtentionMethods::Log("entry " + std::to_string(i));
  // Read before the upload, because a successful upload starts the file anew. The copy the server
  // kept is compared with this text.
  const std::string uploaded = LogText();
  Await(web->sendLogWebService());
  EXPECT_EQ(gf->lastToast, "Log Send Success Fully ");
  const std::string after = LogText();
  const std::string line = "New File Create After Log Send : ";
  EXPECT_EQ(after.find("entry "), std::string::npos);
  ASSERT_NE(after.find(line), std::string::npos) << after;
  // One entry: a line break, the time stamp and its space, a line break, the text.
  EXPECT_EQ(std::count(after.begin(), after.end(), '\n'), 2) << after;
  // The server kept the whole log under the file name sent.
  std::vector<std::filesystem::path> logs;
  for (auto& f : std::filesystem::directory_iterator(server->dataDir() / "logs"))
    logs.push_back(f.path());
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_EQ(ReadFile(logs[0]), uploaded);
  // The player's name is part of the file name, as LogFileName builds it; Signed set it to "Gita".
  EXPECT_NE(logs[0].filename().string().find("_Gita_"), std::string::npos) << logs[0];

  // A failed upload keeps the log and shows the transport's error.
  Use("http://127.0.0.1:1/api/", true);
  Await(web->sendLogWebService());
  // The first letter is left out so that the error text matches whether it says "Connect" or
  // "connect".
  EXPECT_NE(gf->lastToast.find("onnect"), std::string::npos) << gf->lastToast;
  EXPECT_NE(LogText().find(line), std::string::npos);
}

TEST_F(DevserverTest, TheProbeFeedsTheNetworkWatch) {
  server = std::make_unique<Devserver>(false);
  ASSERT_TRUE(server->ok()) << server->error();
  // The working server has to come first: the log is not emptied between the rounds, and the first
  // one checks that it holds no "Network Error : " yet.
  for (bool up : {true, false}) {
    SCOPED_TRACE(up ? "up" : "down");
    Use(up ? server->apiBase() : "http://127.0.0.1:1/api/", true);
    // The hook the watch calls every 5 seconds.
    std::optional<bool> answer;
    gf->networkCheck([&](bool ok, const std::string&) { answer = ok; });
    ASSERT_TRUE(RunUntil(world, [&] { return answer.has_value(); }));
    EXPECT_EQ(*answer, up);
    // The routine of its own: on failure, the flag, then a second later the link.
    GameManager::socketError = false;
    socket.linkCloses = 0;
    Await(web->checkNetworkWebServices());
    EXPECT_EQ(GameManager::socketError.load(), !up);
    EXPECT_EQ(socket.linkCloses, up ? 0 : 1);
    EXPECT_EQ(LogText().find("Network Error : ") != std::string::npos, !up);
  }
}

TEST_F(WebServiceTest, TheControllersNetworkWatchProbesEveryFiveSeconds) {
  HttpFixture fixture;
  ASSERT_TRUE(fixture.ok()) << fixture.error();
  Use(fixture.url("/api/"), true);
  // Counts what reached the server, so a probe shows up here once it has crossed the real network,
  // not when it is sent.
  auto probes = [&] { return fixture.CountOf("/api/checkNetwork"); };
  gf->StartSocket();
  // The world's clock is advanced by hand while the network runs in real time. Settle makes sure
  // that a probe sent too early would have been listed before the count is checked.
  world.Advance(4.9);
  ASSERT_TRUE(fixture.Settle());
  EXPECT_EQ(probes(), 0);
  // The tenth pass of the watch sends the probe, and the watch goes on once
  // the answer has come back over the network: five seconds later, another.
  world.Advance(0.2);
  ASSERT_TRUE(RunUntil(world, [&] { return probes() == 1; }));
  world.Advance(5);
  ASSERT_TRUE(RunUntil(world, [&] { return probes() == 2; }));
  EXPECT_FALSE(GameManager::socketError.load());
  EXPECT_EQ(fixture.requests()[0]["headers"].count("apikey"), 0u);  // the probe has no key
  // The server goes away: the flag, then a second later the link. Frame by
  // frame up to the flag: one long step could hold both the refusal and the
  // second after it on a slow machine.
  Use("http://127.0.0.1:1/api/", true);
  ASSERT_TRUE(RunUntil(world, [&] { return GameManager::socketError.load(); }));
  // The flag is up but the second of waiting has not passed, so the link is still open; 1.1
  // seconds more take the clock past it.
  EXPECT_EQ(socket.linkCloses, 0);
  world.Advance(1.1);
  EXPECT_EQ(socket.linkCloses, 1);
  EXPECT_NE(LogText().find("Network Error : "), std::string::npos);
  gf->StopSocket();
}

// ------------------------------------------------------------ pictures ---

TEST_F(WebServiceTest, ASocialPictureComesFromTheGraphAddressWhateverTheUrlSays) {
  HttpFixture fixture;
  ASSERT_TRUE(fixture.ok()) << fixture.error();
  Devserver dev(false);
  ASSERT_TRUE(dev.ok()) << dev.error();
  auto* seat = world.engine().CreateObject("seat")->AddComponent<engine::RawImage>();
  // The devserver draws the picture of any id.
  WebSeviceData::socialGraphHost = dev.origin();
  // The second argument is the kind of picture. Kind 0 builds the address from the host and the
  // id, and the address passed last is not used.
  web->setProfileImage(seat, 0, 1, 0, "fb42", fixture.url("/files/other.png"));
  ASSERT_TRUE(RunUntil(world, [&] { return seat->texture != nullptr; }));
  EXPECT_EQ(seat->texture->width, 200);
  EXPECT_EQ(seat->texture->height, 200);
  // The address asked for, seen by a server of our own.
  WebSeviceData::socialGraphHost = fixture.url("");
  auto* other = world.engine().CreateObject("seat2")->AddComponent<engine::RawImage>();
  web->setProfileImage(other, 0, 1, 0, "fb42", fixture.url("/files/other.png"));
  ASSERT_TRUE(RunUntil(world, [&] { return !fixture.requests().empty(); }));
  EXPECT_EQ(fixture.requests()[0]["url"], "/fb42/picture?type=large");
  EXPECT_EQ(fixture.CountOf("/files/other.png"), 0);
}

TEST_F(WebServiceTest, AvatarsComeFromTheAssetsAndOtherKindsFromTheirAddress) {
  TempDir assets;
  // An avatar is found by gender and index: gender 0 and index 4 give Gender/0/4.png under an
  // asset root.
  std::filesystem::create_directories(assets.path() / "Gender" / "0");
  auto avatar = std::make_shared<engine::Texture>();
  // An uneven size, so that the height of 5 tells this picture from any other.
  avatar->Resize(2, 5);
  avatar->rgba.assign(avatar->rgba.size(), 255);
  WriteFile(assets.path() / "Gender" / "0" / "4.png", EncodePng(*avatar));
  // The roots are global, so they are kept here and put back before the first check that could end
  // the test. The cache is emptied on both sides: once so that this file is read, and once so that
  // it is not kept for later tests.
  auto roots = engine::Assets::Roots();
  engine::Assets::SetRoots({assets.path().string()});
  engine::Assets::ClearCache();
  auto* seat = world.engine().CreateObject("seat")->AddComponent<engine::RawImage>();
  web->setProfileImage(seat, 1, 0, 4, "fb", "http://127.0.0.1:1/x.png");
  engine::Assets::SetRoots(roots);
  engine::Assets::ClearCache();
  // No frame has run since the call, so an avatar is set at once, without a download. Nothing is
  // expected to answer at the address passed with it.
  ASSERT_TRUE(seat->texture);
  EXPECT_EQ(seat->texture->height, 5);

  HttpFixture fixture;
  ASSERT_TRUE(fixture.ok()) << fixture.error();
  fixture.AddFile("own.png", EncodePng(*avatar));
  auto* own = world.engine().CreateObject("own")->AddComponent<engine::RawImage>();
  // Kind 2 loads the address passed in, so frames have to run until the picture has arrived.
  web->setProfileImage(own, 2, 0, 0, "fb", fixture.url("/files/own.png"));
  ASSERT_TRUE(RunUntil(world, [&] { return own->texture != nullptr; }));
  EXPECT_EQ(own->texture->width, 2);
  EXPECT_FLOAT_EQ(own->color.a, 0);  // fading in over 0.25 s
  world.Advance(0.3);
  EXPECT_FLOAT_EQ(own->color.a, 1);
}

TEST_F(WebServiceTest, TexturesFromTheWeb) {
  HttpFixture fixture;
  ASSERT_TRUE(fixture.ok()) << fixture.error();
  auto pic = std::make_shared<engine::Texture>();
  pic->Resize(3, 3);
  fixture.AddFile("a.png", EncodePng(*pic));
  std::vector<std::shared_ptr<engine::Texture>> got;
  // Collects each answer, so the size of got also shows whether the callback was called at all.
  auto keep = [&](std::shared_ptr<engine::Texture> t) { got.push_back(std::move(t)); };
  // An empty address never answers.
  Await(web->getTextureFromWeb(keep, ""));
  EXPECT_TRUE(got.empty());
  EXPECT_NE(LogText().find("Invalid URL "), std::string::npos);
  // Backslashes are dropped from the address.
  Await(web->getTextureFromWeb(keep, fixture.url("/files/\\a.png")));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0]->width, 3);
  // A failure gives the blank picture, after logging the error and the address.
  Await(web->getTextureFromWeb(keep, fixture.url("/files/missing.png")));
  ASSERT_EQ(got.size(), 2u);
  // Compares pointers: each failure hands out the one shared blank picture, not a copy.
  EXPECT_EQ(got[1], WebSeviceData::BlankPicture());
  EXPECT_NE(LogText().find("HTTP/1.1 404 Not Found " + fixture.url("/files/missing.png")),
            std::string::npos);
  ASSERT_TRUE(fixture.Settle());
  EXPECT_EQ(fixture.CountOf("/files/a.png"), 1);
}

// The sign-in placeholder's one button: a guest account from the real API,
// then the lobby.
TEST_F(DevserverTest, TheGuestButtonSignsUpAndOpensTheLobby) {
  // Signed is not used here, because the sign-up has to come from the screens themselves.
  server = std::make_unique<Devserver>(false);
  ASSERT_TRUE(server->ok()) << server->error();
  Use(server->apiBase(), true);
  // Undoes what SetUp's SignIn left behind. Without this the id would already be "1001", and the
  // check at the end would pass without any sign-up.
  GameManager::isLogin = false;
  GameManager::UserId = "-1";
  ASSERT_TRUE(world.LoadScene("Login"));
  // One frame lets the scene's components start before the button is looked for and clicked.
  world.Frames(1);
  auto* guest = world.Find("Canvas/NormalLogin/Guest");
  ASSERT_NE(guest, nullptr);
  engine::InputSystem::Of(world.engine()).Click(guest);
  // The guest names itself in the profile editor, then signs up.
  ASSERT_TRUE(
      RunUntil(world, [&] { return world.engine().scenes().activeSceneName() == "Avatar"; }));
  world.Advance(1);  // the editor opens behind the loading cover for half a second
  auto* name = world.Find("Canvas/Form/Name");
  ASSERT_NE(name, nullptr);
  name->GetComponent<engine::InputField>()->SetText("Meera");
  engine::InputSystem::Of(world.engine()).Click(world.Find("Canvas/Form/Ok"));
  ASSERT_TRUE(
      RunUntil(world, [&] { return world.engine().scenes().activeSceneName() == "HomeScene"; }));
  EXPECT_TRUE(GameManager::isLogin);
  EXPECT_NE(GameManager::UserId.get(), "-1");
  EXPECT_EQ(GameManager::PlayerName.get(), "Meera");
  EXPECT_EQ(GameManager::FirstName.get(), "Guest");
  EXPECT_TRUE(GameManager::isGuestLogin());
}

// The account token of the sign-up: kept enciphered, taken out of the answer,
// sent with the calls that name the player, masked in the log. Without it the
// devserver serves nothing of the account.
TEST_F(DevserverTest, TheAccountTokenOpensTheAccountAndNeverReachesTheLog) {
  Signed(false);
  const std::string token = GameManager::AccountToken.get();
  // The length guards the searches below: an empty token would be found in any log.
  ASSERT_GE(token.size(), 32u);
  EXPECT_FALSE(protocol::Content(WebSeviceData::userData)->contains("AccountToken"));
  EXPECT_NE(store.GetString("AccountToken").value_or(""), token) << "stored enciphered";
  Await(web->leaderBoardWebService());
  EXPECT_EQ(protocol::StatusCode(WebSeviceData::leaderBoardData), 200)
      << WebSeviceData::leaderBoardData;
  // Logging in again must leave the token as it was.
  Await(web->loginWebService());
  EXPECT_EQ(protocol::StatusCode(WebSeviceData::userData), 200);
  EXPECT_EQ(GameManager::AccountToken.get(), token);
  // Another token, or none: refused, and the other-code path follows.
  for (const std::string& other : {std::string("wrong-token-of-some-length"), std::string()}) {
    GameManager::AccountToken = other;
    Await(web->leaderBoardWebService());
    EXPECT_EQ(protocol::StatusCode(WebSeviceData::leaderBoardData), 403) << other;
  }
  const std::string log = LogText();
  EXPECT_EQ(log.find(token), std::string::npos);
  // The masked field is in the log, so the token is absent because it was hidden and not because
  // the field was never written.
  EXPECT_NE(log.find(R"("AccountToken":"***")"), std::string::npos);
}

TEST(WebSettingsTest, FieldsOfTheResourceWithDefaults) {
  // A field that is not given keeps its default, as lowSpeedBytesPerSecond does with 1. The slash
  // at the end of the host is dropped, since the picture path added to it begins with one.
  auto s = WebServiceSettings::FromJson(Json{{"HttpConnectTimeoutSeconds", 5},
                                             {"HttpLowSpeedSeconds", 12},
                                             {"HttpMaxDownloadBytes", 2048},
                                             {"SocialGraphHost", "http://g.test/"}});
  EXPECT_EQ(s.http.connectTimeoutSeconds, 5);
  EXPECT_EQ(s.http.lowSpeedSeconds, 12);
  EXPECT_EQ(s.http.lowSpeedBytesPerSecond, 1);
  EXPECT_EQ(s.http.maxResponseBytes, 2048u);
  EXPECT_EQ(s.SocialGraphHost, "http://g.test");
  // A value of the wrong kind ("soon") or out of range (-1) is replaced by the default: 15
  // seconds, and 10 * 1024 * 1024 = 10485760 bytes.
  auto d = WebServiceSettings::FromJson(
      Json{{"HttpConnectTimeoutSeconds", "soon"}, {"HttpMaxDownloadBytes", -1}});
  EXPECT_EQ(d.http.connectTimeoutSeconds, 15);
  EXPECT_EQ(d.http.maxResponseBytes, 10485760u);
  // The shipped resource names the devserver's graph stand-in and the limits.
  EXPECT_FALSE(WebServiceSettings::Current().SocialGraphHost.empty());
  EXPECT_EQ(WebServiceSettings::Current().http.maxResponseBytes, 10485760u);
  // The id has 64 characters and is the same each time it is asked for within a run.
  const std::string id = DeviceUniqueIdentifier();
  EXPECT_EQ(id.size(), 64u);
  EXPECT_EQ(id, DeviceUniqueIdentifier());
}

}  // namespace
