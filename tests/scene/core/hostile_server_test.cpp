// The application controller against a server that answers badly: bodies of
// a megabyte, answers that are not objects or have the wrong types, no
// answer at all, and links that drop and come back at once.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

#include "core/ExtentionMethods.h"
#include "core/GameManager.h"
#include "core/GeneralFunction.h"
#include "platform/engine/ui/SceneFile.h"
#include "platform/headless/TestWorld.h"
#include "platform/services/Log.h"
#include "platform/services/PreferenceStore.h"
#include "support/FakeSocket.h"
#include "support/Files.h"

using namespace kalvora;
using namespace kalvora::engine;
using kalvora::testing::FakeSocket;
using protocol::Json;

namespace {

class HostileServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetPreferences(&store);
    GameManager::ResetForTests();
    ExtentionMethods::SetConsoleSwitch([] { return false; });
    SceneFile::Install(world.engine());
    root = Instantiate(world.engine(), LoadPrefab("GeneralFunction"), nullptr);
    ASSERT_NE(root, nullptr);
    gf = root->GetComponent<GeneralFunction>();
    gf->socketIo = &socket;
    // Awake points the log at the data folder; this test reads its own.
    GameManager::logFilePath = folder.File("logfile.txt");
    ExtentionMethods::DeleteLogFile();
    GameManager::UserId = "1001";
    GameManager::PlayerName = "Asha";
    GameManager::isLogin = true;
  }
  void TearDown() override {
    ExtentionMethods::DeleteLogFile();
    ExtentionMethods::CloseLog();
    ExtentionMethods::SetConsoleSwitch({});
    platform::SetPreferences(nullptr);
  }
  std::size_t LongestLogLine() const {
    std::istringstream in(ExtentionMethods::ReadLogFile().value_or(""));
    std::size_t longest = 0;
    for (std::string line; std::getline(in, line);) longest = std::max(longest, line.size());
    return longest;
  }

  kalvora::testing::TempDir folder;
  platform::MemoryPreferenceStore store;
  TestWorld world;
  FakeSocket socket;
  GameObject* root = nullptr;
  GeneralFunction* gf = nullptr;
};

TEST_F(HostileServerTest, MegabytePushesCostAFewKilobytesOfLogEach) {
  gf->StartSocket();
  socket.RaiseConnect();
  const std::string megabyte(1 << 20, 'x');
  for (int i = 0; i < 6; ++i) {
    socket.Push("ON_UPDATE_PLAYER_CHIPS", Json{{"Gold", 1}, {"Silver", i}, {"Filler", megabyte}});
    socket.Push("ON_INVITE_FRIEND", Json{{"RoomId", megabyte}, {"PlayerName", "Ravi"}});
    socket.Push("ON_UNAUTHORIZED_LOGIN", Json{{"Message", megabyte}});
  }
  EXPECT_EQ(GameManager::Silver.get(), 5);
  const std::string log = ExtentionMethods::ReadLogFile().value_or("");
  EXPECT_NE(log.find("Server ON_UPDATE_PLAYER_CHIPS : "), std::string::npos);
  EXPECT_NE(log.find(" characters)"), std::string::npos);
  EXPECT_LE(LongestLogLine(), platform::kLoggedTextLimit + 64);
  EXPECT_LT(log.size(), 18 * (platform::kLoggedTextLimit + 64) + 64 * 1024);
}

TEST_F(HostileServerTest, TheSocketLoginCarriesTheAccountTokenAndTheLogMasksIt) {
  const std::string token = "c2VjcmV0LXRva2VuLW9mLXRoZS1hY2NvdW50";
  for (const std::string& stored : {token, std::string()}) {
    SCOPED_TRACE(stored.empty() ? "none stored" : "stored");
    GameManager::AccountToken = stored;
    socket.sent.clear();
    gf->EmitLogin();
    ASSERT_EQ(socket.Count("PLAYER_LOGIN"), 1);
    const Json& body = socket.Last("PLAYER_LOGIN")->body;
    EXPECT_EQ(body["UserId"], "1001");
    // A server that issues no token gets no field (and ignores one it does not know).
    EXPECT_EQ(body.contains("AccountToken"), !stored.empty());
    if (!stored.empty()) {
      EXPECT_EQ(body["AccountToken"], token);
    }
  }
  const std::string log = ExtentionMethods::ReadLogFile().value_or("");
  EXPECT_EQ(log.find(token), std::string::npos);
  EXPECT_NE(log.find(R"("AccountToken":"***")"), std::string::npos);
}

// What a login may get back instead of a usable answer. Each counts as a
// failed login: nothing is taken from it, the player stays signed in behind
// the cover with a toast, and the link is made again.
struct BadLoginAnswer {
  const char* what;
  enum Kind { None, Raw, Body } kind;
  Json answer;  // the acknowledgement's argument (Raw) or the enveloped body (Body)
};

const BadLoginAnswer kBadLoginAnswers[] = {
    {"none (a binary answer is refused, so it never completes either)", BadLoginAnswer::None, {}},
    {"not cipher text", BadLoginAnswer::Raw, "%%% not a cipher text %%%"},
    {"a number instead of the envelope", BadLoginAnswer::Raw, 42},
    {"a list", BadLoginAnswer::Body, Json::array({1, 2})},
    {"a text", BadLoginAnswer::Body, "OK"},
    {"null", BadLoginAnswer::Body, nullptr},
    {"Content a list", BadLoginAnswer::Body, Json{{"StatusCode", 200}, {"Content", {1, 2}}}},
    {"Content a text", BadLoginAnswer::Body, Json{{"StatusCode", 200}, {"Content", "x"}}},
    {"no Content", BadLoginAnswer::Body, Json{{"StatusCode", 200}}},
    {"a numeric RoomId", BadLoginAnswer::Body,
     Json{{"StatusCode", 200}, {"Content", {{"RoomId", 5}, {"Gold", 1}}}}},
    {"StatusCode a text", BadLoginAnswer::Body,
     Json{{"StatusCode", "200"}, {"Content", {{"Gold", 1}}}}},
    {"no StatusCode", BadLoginAnswer::Body, Json{{"Message", "hello"}}},
};

TEST_F(HostileServerTest, ALoginWithoutAUsableAnswerFailsTakesNothingAndIsTriedAgain) {
  for (const BadLoginAnswer& bad : kBadLoginAnswers) {
    SCOPED_TRACE(bad.what);
    GameManager::Gold = 5000;
    GameManager::Silver = 777;
    gf->lastToast.clear();
    socket.sent.clear();
    socket.linkCloses = 0;
    gf->StartSocket();
    socket.RaiseConnect();
    world.Advance(1.1);
    ASSERT_EQ(socket.Count("PLAYER_LOGIN"), 1);
    if (bad.kind == BadLoginAnswer::Body) {
      ASSERT_TRUE(socket.Answer("PLAYER_LOGIN", bad.answer));
    } else if (bad.kind == BadLoginAnswer::Raw) {
      auto ack = std::move(socket.sent.back().ack);
      ASSERT_TRUE(ack);
      ack(Json::array({bad.answer}));
    } else {
      world.Advance(gf->loginTimeout - 0.2);
      EXPECT_EQ(socket.linkCloses, 0) << "failed before its time";
      world.Advance(0.2);
    }
    EXPECT_EQ(GameManager::Gold.get(), 5000);
    EXPECT_EQ(GameManager::Silver.get(), 777);
    EXPECT_TRUE(GameManager::isLogin);
    EXPECT_EQ(world.engine().scenes().activeSceneName(), "");
    EXPECT_TRUE(gf->loadingView1->activeSelf());
    EXPECT_EQ(gf->lastToast, "Could not log in. Trying again... ");
    EXPECT_EQ(socket.linkCloses, 1);
    // The link comes back and the login goes again, once.
    socket.RaiseDisconnect();
    socket.RaiseConnect();
    world.Advance(1.1);
    EXPECT_EQ(socket.Count("PLAYER_LOGIN"), 2);
    gf->StopSocket();
  }
}

TEST_F(HostileServerTest, AnAnswerAfterTheLoginTimedOutChangesNothing) {
  GameManager::Silver = 777;
  gf->StartSocket();
  socket.RaiseConnect();
  world.Advance(1.1);
  world.Advance(gf->loginTimeout);
  ASSERT_EQ(socket.linkCloses, 1);
  EXPECT_TRUE(socket.Answer("PLAYER_LOGIN", Json{{"StatusCode", 200},
                                                 {"Message", "late"},
                                                 {"Content", {{"Silver", 1}, {"RoomId", "R1"}}}}));
  world.Advance(0.5);
  EXPECT_EQ(GameManager::Silver.get(), 777);
  EXPECT_EQ(world.engine().scenes().activeSceneName(), "");
  // A usable answer in time: the login timer goes and the lobby opens.
  socket.RaiseDisconnect();
  socket.RaiseConnect();
  world.Advance(1.1);
  ASSERT_TRUE(socket.Answer(
      "PLAYER_LOGIN", Json{{"StatusCode", 200}, {"Message", "m"}, {"Content", {{"Silver", 9}}}}));
  world.Advance(gf->loginTimeout + 1);
  EXPECT_EQ(GameManager::Silver.get(), 9);
  EXPECT_EQ(socket.linkCloses, 1);
  EXPECT_EQ(world.engine().scenes().activeSceneName(), "HomeScene");
}

TEST_F(HostileServerTest, TheLoginTimeOutIsRealTimeWhateverTheGameClockDoes) {
  gf->StartSocket();
  socket.RaiseConnect();
  world.Advance(1.1);
  Time::SetTimeScale(10);  // the return from the background fast-forwards
  world.Advance(gf->loginTimeout - 0.5);
  EXPECT_EQ(socket.linkCloses, 0);
  world.Advance(1);
  EXPECT_EQ(socket.linkCloses, 1);
  Time::SetTimeScale(1);
}

TEST_F(HostileServerTest, OneConnectionOneLogin) {
  gf->StartSocket();
  // Up, down and up again within the login's second: one login, on the new link.
  socket.RaiseConnect();
  world.Advance(0.5);
  socket.RaiseDisconnect();
  socket.RaiseConnect();
  world.Advance(1.1);
  EXPECT_EQ(socket.Count("PLAYER_LOGIN"), 1);
  // Up and down: no login at all on the dead link.
  socket.RaiseDisconnect();
  socket.RaiseConnect();
  world.Advance(0.5);
  socket.RaiseDisconnect();
  world.Advance(2);
  EXPECT_EQ(socket.Count("PLAYER_LOGIN"), 1);
  // A "connect" twice without a drop between: still one.
  socket.RaiseConnect();
  socket.RaiseConnect();
  world.Advance(1.1);
  EXPECT_EQ(socket.Count("PLAYER_LOGIN"), 2);
  // A drop while the login waits for its answer: no failure of the old link's
  // login later on.
  socket.RaiseDisconnect();
  world.Advance(gf->loginTimeout + 1);
  EXPECT_EQ(socket.linkCloses, 0);
}

TEST_F(HostileServerTest, TheMarkerFollowsTheFlagWhileAProbeHangs) {
  std::function<void(bool, const std::string&)> pending;
  int probes = 0;
  gf->networkCheck = [&](auto done) {
    ++probes;
    pending = std::move(done);
  };
  auto& runtime = UiRuntime::Of(world.engine());
  gf->StartSocket();
  world.Advance(5.1);
  ASSERT_EQ(probes, 1);  // and it never answers (an HTTP time-out is long)
  GameManager::socketError = true;
  world.Advance(0.5);
  EXPECT_TRUE(gf->networkError->activeSelf());
  EXPECT_TRUE(runtime.audioPaused);
  GameManager::socketError = false;
  world.Advance(0.5);
  EXPECT_FALSE(gf->networkError->activeSelf());
  EXPECT_FALSE(runtime.audioPaused);
  // No second probe while the first is out; the pace goes on after its answer.
  world.Advance(10);
  EXPECT_EQ(probes, 1);
  pending(true, "");
  world.Advance(4.6);
  EXPECT_EQ(probes, 1);
  world.Advance(0.5);
  EXPECT_EQ(probes, 2);
  // A probe still out when the socket stops answers into nothing.
  gf->StopSocket();
  pending(false, "too late");
  world.Advance(2);
  EXPECT_FALSE(GameManager::socketError);
}

}  // namespace
