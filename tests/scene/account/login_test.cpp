// The sign-in screen and the profile editor as a player meets them: buttons
// pressed, the provider's consent page answered over HTTP (as the browser
// would), the web service of the real devserver, the game socket faked.
#include <gtest/gtest.h>

#include <fstream>

#include "account/AvatarScene.h"
#include "account/DesktopOAuth.h"
#include "account/LoginScene.h"
#include "account/LoopbackRedirect.h"
#include "account/SocialLogin.h"
#include "core/ExtentionMethods.h"
#include "core/GameManager.h"
#include "core/GeneralFunction.h"
#include "core/ImageDownloader.h"
#include "core/WebSeviceData.h"
#include "platform/engine/ui/Input.h"
#include "platform/engine/ui/SceneFile.h"
#include "platform/sdl/Offscreen.h"
#include "platform/services/DataFolder.h"
#include "platform/services/Desktop.h"
#include "platform/services/PreferenceStore.h"
#include "support/Command.h"
#include "support/FakeSocket.h"
#include "support/Files.h"
#include "support/Servers.h"

using namespace kalvora;
using kalvora::engine::TestWorld;
using kalvora::testing::Devserver;
using kalvora::testing::FakeSocket;
using kalvora::testing::HttpFixture;
using kalvora::testing::RunUntil;
using kalvora::testing::TempDir;
using protocol::Json;

namespace {

// Shared by the whole suite: SetUpTestSuite creates it and TearDownTestSuite deletes it. Nothing
// here resets it between tests, so tests use logins of their own where an earlier account would
// change the outcome.
Devserver* g_server = nullptr;

// Game code finds its services through process-wide pointers and statics, so the fixture aims
// those at members of its own for the length of one test and takes them away again in TearDown.
// Tests then drive the world by pressing buttons and running frames, and read the outcome from
// GameManager, the scene name, the toast and the log.
class SignInTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { g_server = new Devserver(false); }
  static void TearDownTestSuite() {
    delete g_server;
    g_server = nullptr;
  }

  // Preferences are in place before GameManager is reset, and the scene files are installed before
  // the GeneralFunction prefab is loaded, because the later steps draw on the earlier ones. A
  // failed assertion here makes gtest skip the test body, while TearDown still runs.
  void SetUp() override {
    ASSERT_TRUE(g_server->ok()) << g_server->error();
    platform::SetPreferences(&store);
    GameManager::ResetForTests();
    platform::SetAppDataFolder(&folder);
    GameManager::logFilePath = (data.path() / "logfile.txt").string();
    engine::SceneFile::Install(world.engine());
    auto* root =
        engine::Instantiate(world.engine(), engine::LoadPrefab("GeneralFunction"), nullptr);
    ASSERT_NE(root, nullptr);
    gf = root->GetComponent<GeneralFunction>();
    // Game traffic ends in the fake, where tests look up the last message sent under a given event
    // name.
    gf->socketIo = &socket;
    InstallWebServices(*gf);
    WebSeviceData::baseURL = g_server->apiBase();
    WebSeviceData::isEncrepted = true;
    WebSeviceData::socialGraphHost = g_server->origin();
    // The provider's addresses: this test's devserver.
    auto& s = SocialLoginSettings::Current();
    // The settings are one object for the whole process, so a copy is taken before the addresses
    // are rewritten, and TearDown puts it back.
    saved = s;
    for (auto* p : {&s.Facebook, &s.Google, &s.Apple})
      for (auto* a :
           {&p->AuthorizationURL, &p->TokenURL, &p->UserInfoURL, &p->GraphURL, &p->RevokeURL})
        if (auto at = a->find("/", a->find("//") + 2); at != std::string::npos)
          *a = g_server->origin() + a->substr(at);
    // No browser starts: the address is noted and the launch reported as successful. Consent()
    // later answers the newest entry.
    platform::Browser::Override([this](const std::string& url) {
      opened.push_back(url);
      return true;
    });
    GameManager::UserId = "-1";
  }
  // The overrides and the installed pointers refer to members of this fixture, so they have to be
  // gone before it is destroyed. The log is closed while its temporary directory still exists, and
  // GameManager is reset while the preference store is still installed.
  void TearDown() override {
    platform::Browser::Override(nullptr);
    platform::FileChooser::Override(nullptr);
    SocialLoginSettings::Current() = saved;
    ExtentionMethods::CloseLog();
    GameManager::ResetForTests();
    platform::SetAppDataFolder(nullptr);
    platform::SetPreferences(nullptr);
  }

  std::string Scene() { return world.engine().scenes().activeSceneName(); }
  // Hands back the verdict instead of asserting, so a timeout is reported at the line of the test
  // that waited.
  bool WaitForScene(const std::string& name) {
    return RunUntil(world, [&] { return Scene() == name; });
  }
  // Calls the button's Click directly, without a pointer position or hit test. An ASSERT in a
  // helper leaves only the helper, so after a missing button the test itself carries on.
  void Press(const std::string& path) {
    auto* go = world.Find(path);
    ASSERT_NE(go, nullptr) << path;
    ASSERT_NE(go->GetComponent<engine::Button>(), nullptr) << path;
    go->GetComponent<engine::Button>()->Click();
  }
  // One frame runs after loading, before a test presses anything. With a stored login this also
  // sets its two-second wait going, which the tests then step through with Advance.
  void OpenLogin() {
    ASSERT_TRUE(world.LoadScene("Login"));
    world.Frames(1);
  }
  // Answers the consent page the browser was sent to last.
  std::string Consent(const Json& fields, const char* decision = "approve") {
    // The early return matters because back() on an empty vector is undefined; EXPECT alone would
    // record the failure and go on.
    EXPECT_FALSE(opened.empty());
    if (opened.empty()) return {};
    // Address and fields are quoted because '&' in a query and the quotes in JSON mean something
    // to the shell. `decision` goes in bare, so it has to stay a plain word such as "approve" or
    // "deny". The command has finished when this returns, and the caller then runs the world until
    // the sign-in shows its result.
    auto run = kalvora::testing::RunCommand(
        "node " + kalvora::testing::ShellQuote(KALVORA_CONSENT_SCRIPT) + " " +
        kalvora::testing::ShellQuote(opened.back()) + " " +
        kalvora::testing::ShellQuote(fields.dump()) + " " + decision);
    return run.output;
  }
  // In the editor, once its loading cover has gone.
  void WaitForEditor() {
    ASSERT_TRUE(WaitForScene("Avatar"));
    // It fetches the pictures first (real HTTP), then lifts its cover.
    ASSERT_TRUE(RunUntil(world, [&] {
      // The scene name can match before the editor object is usable, so the pointer is tested
      // first, then its readiness, then the cover.
      return AvatarScene::intance && AvatarScene::intance->isReady() &&
             !gf->loadingView1->activeSelf();
    }));
  }
  // The frame as the real renderer draws it (kept in $KALVORA_SCREENSHOT_DIR
  // when that is set).
  std::shared_ptr<engine::Texture> Screenshot(const std::string& name) {
    const char* keep = std::getenv("KALVORA_SCREENSHOT_DIR");
    const std::string file =
        (keep ? std::string(keep) : data.path().string()) + "/" + name + ".png";
    std::string error;
    // The size is fixed because the tests sample pixels at coordinates of a 1920 x 1080 frame. The
    // picture is then read back from the PNG, so the checks see just what was written to disk.
    EXPECT_TRUE(sdl::DrawToPng(world.engine(), file, 1920, 1080, error)) << error;
    std::ifstream in(file, std::ios::binary);
    return DecodePicture(std::string(std::istreambuf_iterator<char>(in), {}));
  }
  // Rows lie one after another with four bytes a pixel: in a 1920 wide frame (480, 370) starts at
  // (370 * 1920 + 480) * 4 = 2843520. The pointer leads into the texture, so the texture must
  // outlive it, and x and y must lie inside the picture.
  static const std::uint8_t* Pixel(const engine::Texture& t, int x, int y) {
    return &t.rgba[(static_cast<std::size_t>(y) * t.width + x) * 4];
  }
  // Reads the whole log from the start on each call. A log file that does not exist yet gives an
  // empty string.
  std::string LogText() const {
    std::ifstream in(GameManager::logFilePath);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Facebook, unlike the other buttons, asks in a confirm dialog first, and the browser opens only
  // after Yes. This returns once consent is given, not once the player is signed in: callers wait
  // for the editor or, for a known account, the lobby.
  void SignInWithFacebook(const Json& fields) {
    OpenLogin();
    Press("Canvas/NormalLogin/Facebook");
    ASSERT_TRUE(gf->confirmDialog->activeSelf());
    gf->CDYesBtn->Click();
    Consent(fields);
  }

  // Kept in memory and open to the tests, which check with HasKey under which names values were
  // stored.
  platform::MemoryPreferenceStore store;
  TempDir data;
  // Built from data.path(), so `data` has to be declared before it. Members are destroyed in
  // reverse, which also lets the folder go before its directory.
  platform::DataFolder folder{data.path()};
  TestWorld world;
  FakeSocket socket;
  GeneralFunction* gf = nullptr;
  SocialLoginSettings saved;
  // Addresses in the order they were opened, the newest last.
  std::vector<std::string> opened;
};

// Both kinds of stored login, social (0) and guest (1), meet a server that knows no such account.
// Either way the player lands in the editor to sign up, with the login type set to 0.
TEST_F(SignInTest, AStoredLoginAnswered404OpensTheEditorWithLoginType0AlsoForAGuest) {
  for (int storedType : {0, 1}) {
    SCOPED_TRACE(storedType);
    // The values an earlier session would have left behind. A guest has no social id, hence the
    // empty one for type 1.
    GameManager::isLogin = true;
    GameManager::LoginType = storedType;
    GameManager::UserId = "987654";
    GameManager::SocialId = storedType == 0 ? "GOOGLE_nobody" : "";
    OpenLogin();
    // Just short of the two seconds, so the scene must not have changed yet, though the cover is
    // already up.
    world.Advance(1.9);
    EXPECT_EQ(Scene(), "Login") << "the stored login waits two seconds";
    EXPECT_TRUE(gf->loadingView1->activeSelf());
    ASSERT_TRUE(WaitForScene("Avatar"));
    EXPECT_EQ(GameManager::LoginType.get(), 0);
    EXPECT_FALSE(GameManager::isLogin);
    EXPECT_TRUE(GameManager::comeFromLogin);
    // The loop runs both types in one world, so the flag set by the first round is cleared before
    // the second.
    GameManager::comeFromLogin = false;
  }
}

// Plays two starts of the game in one test: a guest signs up and reaches the lobby, then only the
// stored values are kept and the login screen has to find the account again without a button
// press.
TEST_F(SignInTest, AStoredLoginOfAKnownAccountOpensTheLobbyWithItsProfile) {
  GameManager::LoginType = 1;
  // With no stored login the screen stays put and waits for the Guest button.
  GameManager::isLogin = false;
  OpenLogin();
  Press("Canvas/NormalLogin/Guest");
  WaitForEditor();
  AvatarScene::intance->nameInput->SetText("Kiran");
  Press("Canvas/Form/Ok");
  ASSERT_TRUE(WaitForScene("HomeScene"));
  // Copied into a plain string, so the value to compare with does not depend on what the reset
  // does.
  const std::string id = GameManager::UserId;
  // Next start: everything but the stored values is gone.
  GameManager::ResetForTests();
  // Blanked so that "Kiran" at the end has to come from the server's profile and not from this
  // stored value.
  GameManager::PlayerName = "";
  OpenLogin();
  // Just past the two-second wait of a stored login.
  world.Advance(2.1);
  ASSERT_TRUE(WaitForScene("HomeScene"));
  EXPECT_EQ(GameManager::UserId.get(), id);
  EXPECT_EQ(GameManager::PlayerName.get(), "Kiran");
  EXPECT_FALSE(GameManager::bootAmountList.empty());
  EXPECT_GT(GameManager::Silver.get(), 0);
}

TEST_F(SignInTest, AGuestSignsUpAsGuestWithTheTypedNameAsLastName) {
  OpenLogin();
  Press("Canvas/NormalLogin/Guest");
  EXPECT_TRUE(GameManager::isGuestLogin());
  // rfind with position 0 can match only at the start, so this is a prefix test. The provisional
  // "PC User" name is replaced by "Guest" at sign-up.
  EXPECT_EQ(GameManager::FirstName.get().rfind("PC User", 0), 0u);
  WaitForEditor();
  EXPECT_FALSE(AvatarScene::intance->fbBtn->gameObject()->activeSelf())
      << "a guest has no social picture";
  // The blanks around the name are there to be trimmed: "  Meera " has to arrive as "Meera" in
  // both LastName and PlayerName.
  AvatarScene::intance->nameInput->SetText("  Meera ");
  Press("Canvas/Form/Ok");
  EXPECT_FALSE(AvatarScene::intance->inviteCodePopup->activeSelf()) << "guests sign up at once";
  ASSERT_TRUE(WaitForScene("HomeScene"));
  EXPECT_EQ(GameManager::FirstName.get(), "Guest");
  EXPECT_EQ(GameManager::LastName.get(), "Meera");
  EXPECT_EQ(GameManager::PlayerName.get(), "Meera");
  EXPECT_TRUE(GameManager::isLogin);
  EXPECT_FALSE(GameManager::comeFromLogin);
}

TEST_F(SignInTest, FacebookWithoutEmailKeepsTheStoredEmailAndNoFriendsSendsNoFriendList) {
  // Planted before the sign-in, so the later check shows that a profile without an email does not
  // overwrite it with nothing.
  GameManager::Email = "kept@mail.test";
  SignInWithFacebook(Json{{"login", "nomail"}, {"given_name", "Ravi"}, {"no_email", "1"}});
  // A new identity: the server knows no account for it, so sign-up.
  WaitForEditor();
  EXPECT_EQ(GameManager::Email.get(), "kept@mail.test");
  EXPECT_TRUE(GameManager::isFBLogin);
  EXPECT_EQ(GameManager::FirstName.get(), "Ravi");
  EXPECT_EQ(GameManager::ProfileType, 0);
  EXPECT_FALSE(GameManager::SocialId.get().empty());
  EXPECT_TRUE(AvatarScene::intance->fbIcon->activeSelf());
  ASSERT_NE(FBManger::intance, nullptr);
  EXPECT_TRUE(FBManger::intance->friendList.empty());
  // No friends: an empty list at socket login, the own id to the leaderboard.
  GameManager::UserId = "4242";
  gf->EmitLogin();
  ASSERT_NE(socket.Last("PLAYER_LOGIN"), nullptr);
  EXPECT_EQ(socket.Last("PLAYER_LOGIN")->body["FacebookList"], "");
  EXPECT_EQ(FBManger::intance->getFriendIdsForLeaderboard(), "4242");
  EXPECT_EQ(WebSeviceData::LeaderBoardRequest()["FacebookList"], "4242");
  // The token never reaches the log; the stored one is enciphered.
  const std::string token = FBManger::accessToken;
  // The next check depends on this one: searching for an empty string finds it at position 0, so
  // an absent token would look like one written to the log.
  ASSERT_FALSE(token.empty());
  EXPECT_EQ(LogText().find(token), std::string::npos);
  // Neither spelling of the plain name may exist as a key, so the name of the entry is not
  // readable in the store either.
  EXPECT_FALSE(store.HasKey("String_FacebookAccessToken"));
  EXPECT_FALSE(store.HasKey("FacebookAccessToken"));
}

TEST_F(SignInTest, FacebookFriendsGoToTheSocketLoginAndTheLeaderboard) {
  SignInWithFacebook(Json{{"login", "social1"}, {"friends", "pal1,pal2"}});
  WaitForEditor();
  // "pal1,pal2" has to come back as two friends; the comma count below checks the same for the
  // joined list, where two ids have one comma between them.
  ASSERT_EQ(FBManger::intance->friendList.size(), 2u);
  gf->EmitLogin();
  const std::string ids = socket.Last("PLAYER_LOGIN")->body["FacebookList"];
  EXPECT_EQ(ids, FBManger::intance->getFriendIds());
  EXPECT_EQ(std::count(ids.begin(), ids.end(), ','), 1);
  // With friends present the player's own SocialId is added at the end, where the friendless case
  // uses the UserId instead.
  EXPECT_EQ(FBManger::intance->getFriendIdsForLeaderboard(),
            ids + "," + GameManager::SocialId.get());
  EXPECT_EQ(WebSeviceData::LeaderBoardRequest()["FacebookList"],
            ids + "," + GameManager::SocialId.get());
  // Logout signs out of Facebook: no token, no friends.
  gf->ResetUserData();
  EXPECT_TRUE(FBManger::accessToken.get().empty());
  EXPECT_TRUE(FBManger::intance->friendList.empty());
  EXPECT_EQ(GameManager::FacebookFriendIds(), "");
}

TEST_F(SignInTest, ASocialPlayerKeepingTheSocialPictureSignsUpWithItAsPhoto) {
  SignInWithFacebook(Json{{"login", "picture1"}, {"given_name", "Asha"}});
  WaitForEditor();
  auto* editor = AvatarScene::intance;
  ASSERT_NE(editor->fbImage, nullptr) << "the graph picture was fetched";
  EXPECT_TRUE(editor->fbBtn->gameObject()->activeSelf());
  // The editor's picture choice: 0 shows the social picture, 1 an avatar of the strip, 2 a photo.
  // Here the player leaves it at 0, and sign-up turns that into 2 because the social picture is
  // sent as a photo.
  EXPECT_EQ(editor->profileType, 0);
  EXPECT_EQ(editor->profileImage2->texture, editor->fbImage);
  Press("Canvas/Form/Ok");
  // A social player is asked for an invite code first.
  ASSERT_TRUE(editor->inviteCodePopup->activeSelf());
  Press("Canvas/InvitePopup/Skip");
  ASSERT_TRUE(WaitForScene("HomeScene"));
  EXPECT_EQ(GameManager::ProfileType, 2);
  // The very same texture object, not an equal copy.
  EXPECT_EQ(GameManager::cameraImage, GameManager::socialImage);
  EXPECT_NE(GameManager::ProfileImageURL.find("/pictures/"), std::string::npos)
      << "the server keeps the picture: " << GameManager::ProfileImageURL;
  // Signing in again finds the account.
  SignInWithFacebook(Json{{"login", "picture1"}});
  ASSERT_TRUE(WaitForScene("HomeScene"));
  EXPECT_EQ(GameManager::PlayerName.get(), "Asha");
}

// Refusing on the consent page and never answering at all have to look the same to the player: the
// same toast, no cover, still on the login screen.
TEST_F(SignInTest, CancellingGoogleSaysSoAndLeavesIsLoginAlone) {
  for (bool timeout : {false, true}) {
    SCOPED_TRACE(timeout);
    OpenLogin();
    // Emptied first, because the wait below takes a non-empty toast as its sign that the sign-in
    // has ended.
    gf->lastToast.clear();
    Press("Canvas/NormalLogin/Google");
    EXPECT_TRUE(gf->loadingView1->activeSelf());
    ASSERT_NE(GoogleManager::intance, nullptr);
    // Read while the sign-in is waiting, since the listener that owns the port is gone by the time
    // the test tries it.
    const int port = GoogleManager::intance->oauth.loopbackPort();
    if (timeout) {
      // World time, not real time, so the whole timeout passes without the test sitting through
      // it.
      world.Advance(SocialLoginSettings::Current().RedirectTimeoutSeconds + 0.1);
    } else {
      Consent(Json::object(), "deny");
      ASSERT_TRUE(RunUntil(world, [&] { return !gf->lastToast.empty(); }));
    }
    EXPECT_EQ(gf->lastToast, "Google login cancelled! ");
    EXPECT_FALSE(gf->loadingView1->activeSelf());
    EXPECT_FALSE(GameManager::isLogin);
    EXPECT_EQ(Scene(), "Login");
    // The listener has closed.
    int status = 0;
    kalvora::testing::FetchBlocking("http://127.0.0.1:" + std::to_string(port) + "/callback", {},
                                    &status);
    // 0 stands for no HTTP answer at all, which is what a closed port gives; any status from a
    // live listener would be another number.
    EXPECT_EQ(status, 0);
  }
}

// A sign-in given up for another must end silently. Its cancel toast would otherwise appear over
// whatever the player has moved on to.
TEST_F(SignInTest, ASignInLeftForAnotherEndsWithoutAWord) {
  OpenLogin();
  Press("Canvas/NormalLogin/Google");
  const int google = GoogleManager::intance->oauth.loopbackPort();
  // Apple instead: Google's wait ends at once, its browser answer is refused.
  Press("Canvas/NormalLogin/Apple");
  EXPECT_FALSE(GoogleManager::intance->oauth.running());
  EXPECT_TRUE(AppleLogin::intance->oauth.running());
  int status = 0;
  kalvora::testing::FetchBlocking("http://127.0.0.1:" + std::to_string(google) + "/callback", {},
                                  &status);
  EXPECT_EQ(status, 0);
  // Then guest play: the screen goes, and Apple's wait with it.
  gf->lastToast.clear();
  gf->loadingView1->SetActive(false);
  Press("Canvas/NormalLogin/Guest");
  ASSERT_TRUE(WaitForScene("Avatar"));
  EXPECT_FALSE(AppleLogin::intance->oauth.running());
  // Runs past the moment when a wait still alive would time out and show its toast, so the empty
  // toast below proves that none was left.
  world.Advance(SocialLoginSettings::Current().RedirectTimeoutSeconds + 1);
  EXPECT_EQ(gf->lastToast, "");
  EXPECT_EQ(Scene(), "Avatar");
}

// The answers that keep the player where he is, with the form kept: a
// refusal shows the server's message, no answer "Opps! No Network.".
TEST_F(SignInTest, RefusalsAndSilenceKeepThePlayerInPlace) {
  HttpFixture fixture;
  ASSERT_TRUE(fixture.ok()) << fixture.error();
  // The refusal is in the body: the HTTP status scripted below is 200, so the client has to read
  // StatusCode to notice it.
  const std::string refusal = R"({"StatusCode":500,"Message":"Come back later"})";
  ASSERT_TRUE(fixture.Script("/api/Login", 200, refusal));
  ASSERT_TRUE(fixture.Script("/api/NewSignUp", 200, refusal));
  // "fixture" is only a marker, replaced in the loop by the fixture's address, which is known at
  // run time. The other base is port 1 of this machine, where no server is expected, so the
  // request gets no answer. The toasts end in a blank, which is part of the text compared.
  struct Case {
    const char* base;
    const char* toast;
  } cases[] = {{"fixture", "Come back later "}, {"http://127.0.0.1:1/api/", "Opps! No Network. "}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.base);
    const std::string base = std::string(c.base) == "fixture" ? fixture.url("/api/") : c.base;
    // A stored login.
    WebSeviceData::baseURL = base;
    // The fixture answers with the plain JSON scripted above, so the flag that SetUp turns on for
    // the devserver is turned off here.
    WebSeviceData::isEncrepted = false;
    GameManager::isLogin = true;
    GameManager::LoginType = 1;
    gf->lastToast.clear();
    OpenLogin();
    world.Advance(2.1);
    ASSERT_TRUE(RunUntil(world, [&] { return !gf->lastToast.empty(); }));
    EXPECT_EQ(gf->lastToast, c.toast);
    EXPECT_FALSE(gf->loadingView1->activeSelf());
    EXPECT_EQ(Scene(), "Login");
    EXPECT_EQ(static_cast<bool>(GameManager::isLogin), std::string(c.base) != "fixture")
        << "a refusal drops the stored login, silence keeps it";
    // A guest's sign-up.
    GameManager::isLogin = false;
    Press("Canvas/NormalLogin/Guest");
    WaitForEditor();
    AvatarScene::intance->nameInput->SetText("Zoya");
    // The toast of the first half is still there and would end the next wait at once.
    gf->lastToast.clear();
    Press("Canvas/Form/Ok");
    ASSERT_TRUE(RunUntil(world, [&] { return !gf->lastToast.empty(); }));
    EXPECT_EQ(gf->lastToast, c.toast);
    EXPECT_FALSE(gf->loadingView1->activeSelf());
    EXPECT_FALSE(GameManager::isLogin);
    EXPECT_EQ(Scene(), "Avatar");
    EXPECT_EQ(AvatarScene::intance->nameInput->text(), "Zoya");
  }
}

TEST_F(SignInTest, GoogleAndAppleFillTheProfileFromTheProvider) {
  OpenLogin();
  Press("Canvas/NormalLogin/Google");
  Consent(Json{{"login", "gina"}, {"given_name", "Gina"}, {"family_name", "Paul"}});
  WaitForEditor();
  // The prefix names the provider, which keeps equal ids from two providers apart.
  EXPECT_EQ(GameManager::SocialId.get().rfind("GOOGLE_", 0), 0u);
  EXPECT_EQ(GameManager::FirstName.get(), "Gina");
  EXPECT_EQ(GameManager::LastName.get(), "Paul");
  EXPECT_EQ(GameManager::Email.get(), "gina@example.test");
  EXPECT_FALSE(GameManager::isFBLogin);
  EXPECT_TRUE(AvatarScene::intance->googleIcon->activeSelf());
  EXPECT_FALSE(GoogleManager::accessToken.get().empty());
  gf->ResetUserData();  // logout signs out of Google
  EXPECT_TRUE(GoogleManager::accessToken.get().empty());
  // Left over from the Google round; cleared so that Apple starts as a first sign-in does.
  GameManager::comeFromLogin = false;

  OpenLogin();
  Press("Canvas/NormalLogin/Apple");
  Consent(Json{{"login", "dev"}, {"given_name", "Dev"}, {"family_name", "Shah"}});
  WaitForEditor();
  EXPECT_EQ(GameManager::SocialId.get().rfind("APPLE_", 0), 0u);
  EXPECT_EQ(GameManager::PlayerName.get(), "Dev");
  // Apple gives no picture, so the profile starts on an avatar (1), where a Facebook sign-in
  // starts on the social picture (0).
  EXPECT_EQ(GameManager::ProfileType, 1);
  EXPECT_FALSE(AvatarScene::intance->fbBtn->gameObject()->activeSelf()) << "Apple has no picture";
  // The name comes only once: the next sign-in logs that it did not.
  OpenLogin();
  Press("Canvas/NormalLogin/Apple");
  // Same login, but without the name fields. Ok was not pressed after the first sign-in, so there
  // is still no account and the editor opens again.
  Consent(Json{{"login", "dev"}});
  WaitForEditor();
  EXPECT_NE(LogText().find("Full Name come Null"), std::string::npos);
}

TEST_F(SignInTest, ThePayoutNumberIsEmptyOrTenCharacters) {
  // Length is what counts, not digits: "98 76-5432" has eight digits, a blank and a hyphen, ten
  // characters in all, and is accepted. Nine and eleven characters are refused, and an empty field
  // passes as no number given.
  struct Case {
    const char* number;
    bool accepted;
  } cases[] = {{"123456789", false}, {"", true}, {"98 76-5432", true}, {"12345678901", false}};
  // Signs up a guest first, so that the editor opened in the loop is that of a player with an
  // account, whose Ok leads back to the lobby.
  OpenLogin();
  Press("Canvas/NormalLogin/Guest");
  WaitForEditor();
  AvatarScene::intance->nameInput->SetText("Payee");
  Press("Canvas/Form/Ok");
  ASSERT_TRUE(WaitForScene("HomeScene"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    // The editor from the lobby.
    ASSERT_TRUE(world.LoadScene("Avatar"));
    world.Advance(1);
    gf->lastToast.clear();
    AvatarScene::intance->paytmNumber->SetText(c.number);
    Press("Canvas/Form/Ok");
    if (!c.accepted) {
      EXPECT_EQ(gf->lastToast, "Please enter Valid Paytm Number ");
      // Gives a scene change that was wrongly started time to happen before the name is checked.
      world.Advance(1);
      EXPECT_EQ(Scene(), "Avatar");
      continue;
    }
    ASSERT_TRUE(WaitForScene("HomeScene"));
    // Stored just as typed, blank and hyphen included.
    EXPECT_EQ(GameManager::paytmNumber.get(), c.number);
  }
}

TEST_F(SignInTest, TheGenderSwitchClampsTheAvatarAndRebuildsTheStrip) {
  GameManager::PlayerGender = 1;
  // The last of the five male avatars, an index that the shorter female strip below does not have.
  GameManager::AvatarIndex = 4;
  ASSERT_TRUE(world.LoadScene("Avatar"));
  world.Advance(1);
  auto* editor = AvatarScene::intance;
  ASSERT_EQ(editor->scrollContent->childCount(), 5u);
  EXPECT_EQ(editor->avatarIndex, 4);
  // Made shorter than the male strip to force the clamp: with 3 avatars the last index is 2, so
  // index 4 becomes 2.
  editor->famaleCount = 3;
  // Kept only to compare addresses: another first child shows that the strip was built anew and
  // not just cut down.
  auto* old = editor->scrollContent->child(0);
  // Goes through the input system, as a pointer would, since this is a toggle and Press() looks
  // for a Button.
  engine::InputSystem::Of(world.engine()).Click(world.Find("Canvas/Form/Gender/Female"));
  EXPECT_EQ(editor->gender, 0);
  EXPECT_EQ(editor->avatarIndex, 2);
  ASSERT_EQ(editor->scrollContent->childCount(), 3u);
  EXPECT_NE(editor->scrollContent->child(0), old);
  EXPECT_FALSE(world.Find("Canvas/Form/Gender/Male")->GetComponent<engine::Toggle>()->isOn());
  // An avatar of the strip becomes the picture.
  editor->profileType = 2;
  editor->scrollContent->child(1)->GetComponent<engine::Button>()->Click();
  EXPECT_EQ(editor->avatarIndex, 1);
  EXPECT_EQ(editor->profileType, 1);
  EXPECT_TRUE(editor->scrollContent->child(1)->Find("Selected")->activeSelf());
  EXPECT_FALSE(editor->scrollContent->child(0)->Find("Selected")->activeSelf());
}

TEST_F(SignInTest, APhotoFromAFileIsScaledAndCroppedToASquare) {
  // A wide picture: 1200 x 600, left half red, right half blue.
  auto wide = std::make_shared<engine::Texture>();
  wide->Resize(1200, 600);
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 1200; ++x) {
      auto* p = &wide->rgba[(static_cast<size_t>(y) * 1200 + x) * 4];
      // The colour changes at x = 600, the exact middle, so a centred crop has to keep half of
      // each. A crop from either end would show one colour only.
      p[0] = x < 600 ? 220 : 20;
      p[2] = x < 600 ? 20 : 220;
      p[3] = 255;
    }
  const auto file = data.path() / "photo.png";
  {
    // The inner block closes the stream, and with it writes out the last bytes, before the editor
    // opens the file.
    std::ofstream out(file, std::ios::binary);
    out << EncodePng(*wide);
  }
  std::ofstream(data.path() / "not-a-picture.png") << "hello";
  ASSERT_TRUE(world.LoadScene("Avatar"));
  world.Advance(1);
  auto* editor = AvatarScene::intance;
  // No chooser on this desktop: the path field asks.
  platform::FileChooser::Override([](const std::string&, auto) { return false; });
  Press("Canvas/Picture/Gallery");
  ASSERT_TRUE(editor->pathPanel->activeSelf());
  editor->pathField->SetText((data.path() / "not-a-picture.png").string());
  Press("Canvas/PathPanel/Open");
  // A file that cannot be decoded leaves the picture choice as it was and is noted in the log.
  EXPECT_NE(editor->profileType, 2);
  EXPECT_NE(LogText().find("Couldn't load texture from"), std::string::npos);
  // A chooser that answers from its own thread, as zenity does.
  platform::FileChooser::Override([&](const std::string& title, auto done) {
    EXPECT_EQ(title, "Select a PNG image");
    // The path is copied into the thread's lambda because the detached thread may still run after
    // the override has returned. The answer thus comes from outside the game's thread, so the test
    // runs frames until the editor has taken it up.
    std::thread([done, f = file.string()] { done(f); }).detach();
    return true;
  });
  Press("Canvas/Picture/Gallery");
  ASSERT_TRUE(RunUntil(world, [&] { return editor->profileType == 2; }));
  ASSERT_NE(editor->cameraImage, nullptr);
  // 1200 x 600 becomes its middle square, x from 300 to 899, brought down to 256 x 256.
  EXPECT_EQ(editor->cameraImage->width, 512 / 2);
  EXPECT_EQ(editor->cameraImage->height, 512 / 2);
  EXPECT_EQ(editor->profileImage2->texture, editor->cameraImage);
  // The centre square of the picture: red on its left, blue on its right.
  const auto& px = editor->cameraImage->rgba;
  // Row 128, column 10 of the 256 wide photo. That column comes from about x = 323 of the
  // original, left of the colour change at 600; column 245 comes from about x = 874, right of it.
  EXPECT_GT(px[(128 * 256 + 10) * 4 + 0], 200);
  EXPECT_GT(px[(128 * 256 + 245) * 4 + 2], 200);
  // As drawn: the preview shows the photo's red and blue halves.
  auto shot = Screenshot("avatar-photo");
  ASSERT_NE(shot, nullptr);
  // The two points lie on either side of the preview's middle. The limits of 180 and 80 leave room
  // for scaling, as the source values are 220 and 20.
  EXPECT_GT(Pixel(*shot, 480, 370)[0], 180);
  EXPECT_LT(Pixel(*shot, 480, 370)[2], 80);
  EXPECT_GT(Pixel(*shot, 560, 370)[2], 180);
  EXPECT_LT(Pixel(*shot, 560, 370)[0], 80);
}

TEST_F(SignInTest, TheSignInScreenAndTheEditorWithAnAvatarAsDrawn) {
  OpenLogin();
  world.Advance(0.5);
  auto login = Screenshot("login");
  ASSERT_NE(login, nullptr);
  // The Facebook button is blue, the Google one white, the Apple one black.
  const auto* fb = Pixel(*login, 670, 480);
  EXPECT_GT(fb[2], fb[0] + 80);
  const auto* google = Pixel(*login, 670, 610);
  // The sum of three channels above 600 means an average above 200, near white. For Apple the sum
  // must stay under 210, an average below 70.
  EXPECT_GT(google[0] + google[1] + google[2], 3 * 200);
  const auto* apple = Pixel(*login, 670, 740);
  EXPECT_LT(apple[0] + apple[1] + apple[2], 3 * 70);

  GameManager::PlayerGender = 0;
  GameManager::AvatarIndex = 3;
  ASSERT_TRUE(world.LoadScene("Avatar"));
  world.Advance(1);
  auto editor = Screenshot("avatar");
  ASSERT_NE(editor, nullptr);
  // The preview is the chosen avatar's picture, drawn where it stands.
  auto avatar = AvatarScene::intance->profileImage2->texture;
  ASSERT_NE(avatar, nullptr);
  // Byte offset of a point an eighth of the way down the avatar, in its middle column. For a 256 x
  // 256 picture that would be (32 * 256 + 128) * 4 = 33280. The same spot of the preview is at
  // (520, 240) on the screen, and 40 steps a channel are allowed for scaling.
  const std::size_t mid =
      (static_cast<std::size_t>(avatar->height / 8) * avatar->width + avatar->width / 2) * 4;
  const auto* drawn = Pixel(*editor, 520, 240);
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(drawn[c], avatar->rgba[mid + c], 40) << c;
  EXPECT_TRUE(AvatarScene::intance->scrollContent->child(3)->Find("Selected")->activeSelf());
}

// A redirect has to match in path, state and host name before it ends the wait. The three wrong
// ones come first and must leave the listener open, so that a stray request cannot use up the
// sign-in.
TEST(LoopbackRedirectTest, OnlyTheExpectedStateOnThisHostEndsTheWait) {
  TestWorld world;
  LoopbackRedirect lb;
  // Collects the calls rather than the last one, so that an unwanted early call would be seen.
  std::vector<std::map<std::string, std::string>> got;
  ASSERT_TRUE(lb.Start(world.engine(), "/callback", "s3cret-state",
                       [&](LoopbackRedirect::Result r) { got.push_back(r.params); }));
  const std::string base = "http://127.0.0.1:" + std::to_string(lb.port());
  int status = 0;
  kalvora::testing::FetchBlocking(base + "/callback?code=x&state=wrong", {}, &status);
  EXPECT_EQ(status, 400);
  kalvora::testing::FetchBlocking(base + "/elsewhere?code=x&state=s3cret-state", {}, &status);
  EXPECT_EQ(status, 404);
  kalvora::testing::FetchBlocking(
      "http://localhost:" + std::to_string(lb.port()) + "/callback?code=x&state=s3cret-state", {},
      &status);
  EXPECT_EQ(status, 400) << "another host name is turned away";
  // Results reach the callback while the world runs, so a few frames pass before the list is
  // trusted to be empty.
  world.Frames(2);
  EXPECT_TRUE(got.empty());
  EXPECT_TRUE(lb.listening());
  // Apple's form_post.
  kalvora::testing::FetchBlocking(base + "/callback", "code=c%2B1&state=s3cret-state&user=%7B%7D",
                                  &status);
  EXPECT_EQ(status, 200);
  ASSERT_TRUE(RunUntil(world, [&] { return !got.empty(); }));
  // Decoded from the posted body: %2B has to become a plus sign, whereas a bare '+' in form data
  // would stand for a blank.
  EXPECT_EQ(got[0]["code"], "c+1");
  EXPECT_EQ(got[0]["user"], "{}");
  EXPECT_FALSE(lb.listening());
  kalvora::testing::FetchBlocking(base + "/callback?code=x&state=s3cret-state", {}, &status);
  EXPECT_EQ(status, 0) << "closed after one redirect";
}

TEST(DesktopOAuthTest, PkceAndTheAuthorizationAddress) {
  // RFC 7636, appendix B.
  EXPECT_EQ(CodeChallenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
            "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
  // 48 random bytes give 48 / 3 * 4 = 64 characters, and since 48 is divisible by 3 there is no
  // padding to drop.
  const std::string a = RandomUrlSafe(48), b = RandomUrlSafe(48);
  EXPECT_EQ(a.size(), 64u);
  EXPECT_NE(a, b);
  EXPECT_EQ(a.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
            std::string::npos);
  OAuthProviderSettings p;
  p.AuthorizationURL = "https://id.test/auth";
  // The blank is there to check the escaping: it has to appear as %20 in the address, as does the
  // one in the scope.
  p.ClientId = "app 1";
  p.Scope = "openid email";
  p.ResponseMode = "form_post";
  EXPECT_EQ(DesktopOAuth::AuthorizationAddress(p, "http://127.0.0.1:5/callback", "st", "ch"),
            "https://id.test/auth?response_type=code&client_id=app%201&redirect_uri=http%3A%2F%2F"
            "127.0.0.1%3A5%2Fcallback&scope=openid%20email&state=st&code_challenge=ch&"
            "code_challenge_method=S256&response_mode=form_post");
  // The claims are the middle one of three parts separated by dots, in URL-safe Base64. Text
  // without that form gives a null value instead of an exception.
  EXPECT_EQ(JwtClaims("x." + Base64Url(R"({"sub":"7","aud":"a"})") + ".sig")["sub"], "7");
  EXPECT_TRUE(JwtClaims("not a token").is_null());
}

}  // namespace
