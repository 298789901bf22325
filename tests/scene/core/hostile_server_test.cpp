// The application controller against a server that answers badly: bodies of
// a megabyte, answers that are not objects or have the wrong types, no
// answer at all, and links that drop and come back at once.
#include <gtest/gtest.h>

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

}  // namespace
