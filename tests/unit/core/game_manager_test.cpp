// GameManager: stored properties through the encrypted store, enciphered
// balances, the configuration, room types and the derived values.
#include <array>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/Analytics.h"
#include "platform/engine/ui/Assets.h"
#include "platform/services/DataFolder.h"
#include "protocol/Json.h"
#include "support.h"

namespace kalvora::test {
namespace {

using GameManagerTest = CoreTest;

// A missing slot reads as its fallback and is not created by the read: after three reads the store
// still has size 0. The id is kept as text, so "-1" is a string and not a number.
TEST_F(GameManagerTest, WithNoStoredUserTheIdIsMinusOneAndNobodyIsLoggedIn) {
  EXPECT_EQ(GameManager::UserId.get(), "-1");
  EXPECT_TRUE(GameManager::UserId == "-1");
  EXPECT_FALSE(GameManager::isLogin);
  EXPECT_EQ(store_.size(), 0u);  // reading writes nothing
}

TEST_F(GameManagerTest, TextPropertiesReadTheirDefaultsUntilWritten) {
  struct Case {
    StoredString& property;
    // The name under which the value lies in the store. It need not match the C++ member:
    // PlayerName is kept as "Name" and SocialId as "FBId". Changing such a string would leave
    // saved values out of reach, and the property would read its fallback again.
    const char* storedName;
    const char* fallback;
  };
  const Case cases[] = {
      {GameManager::UserId, "UserId", "-1"},
      {GameManager::PlayerName, "Name", ""},
      {GameManager::FirstName, "FirstName", ""},
      {GameManager::LastName, "LastName", ""},
      {GameManager::Email, "Email", ""},
      {GameManager::Password, "Password", ""},
      {GameManager::SocialId, "FBId", ""},
      {GameManager::SocialPictureUrl, "SocialPictureUrl", ""},
      {GameManager::DeviceToken, "DeviceToken", ""},
      {GameManager::paytmNumber, "PaytmNumber", ""},
      {GameManager::RecentGiftHistory, "RecentGiftHistory", ""},
      {GameManager::InviteLink, "InviteLink", ""},
      {GameManager::FriendInviteCode, "FriendInviteCode", ""},
  };
  // The test works out each slot's key with this encryptor. That relies on equal plain text giving
  // equal cipher text; with a random part in each encryption neither the key nor the value could
  // be compared.
  const auto& cipher = GameManager::MyEncryptor();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.storedName);
    EXPECT_STREQ(c.property.name(), c.storedName);
    EXPECT_EQ(std::string(c.property), c.fallback);
    // The text carries the slot's own name, so no two rows write the same value and a mix-up of
    // slots shows as a wrong text.
    c.property = std::string("value of ") + c.storedName;
    EXPECT_EQ(c.property.get(), std::string("value of ") + c.storedName);
    // Key and value are both cipher texts of the "String_" slot.
    EXPECT_EQ(store_.GetString(cipher.Encrypt(std::string("String_") + c.storedName)).value_or(""),
              cipher.Encrypt(std::string("value of ") + c.storedName));
  }
}

TEST_F(GameManagerTest, FlagsAndNumbersReadTheirDefaultsAndAreStoredAsIntegers) {
  struct BoolCase {
    StoredBool& property;
    const char* storedName;
    bool fallback;
  };
  const BoolCase flags[] = {
      {GameManager::isLogin, "isLogin", false},
      {GameManager::isFBLogin, "isFBLogin", false},
      {GameManager::isDisableAllSound, "isDisableAllSound", false},
      {GameManager::isBGSound, "isBGSound", true},
      {GameManager::isPlayerTurnSound, "isPlayerTurnSound", true},
      {GameManager::isEffectSound, "isEffectSound", true},
      {GameManager::isVibrationOn, "isVibrationOn", true},
      {GameManager::isTTCEnable, "isTTCEnable", true},
      {GameManager::isFirstFamilyClick, "isFirstFamilyClick", true},
      {GameManager::isShowHowToPlay, "isHowToPlay", false},
      {GameManager::isShowLernVariation, "isShowLernVariationPopup", false},
      {GameManager::IsRated, "IsRated", false},
  };
  const auto& cipher = GameManager::MyEncryptor();
  for (const BoolCase& c : flags) {
    SCOPED_TRACE(c.storedName);
    EXPECT_STREQ(c.property.name(), c.storedName);
    EXPECT_EQ(c.property.get(), c.fallback);
    // The opposite of the fallback is written, so the next read cannot succeed by falling back.
    // For isBGSound the fallback is true, false is written and 0 is stored; for isLogin it is the
    // other way round and 1 is stored.
    c.property = !c.fallback;
    EXPECT_EQ(c.property.get(), !c.fallback);
    // The 7 is the answer for a missing slot. As it is neither 0 nor 1, the check fails if the
    // flag was not stored under this name.
    EXPECT_EQ(cipher.GetInt(c.storedName, 7), c.fallback ? 0 : 1);
  }

  struct IntCase {
    StoredInt& property;
    const char* storedName;
    int fallback;
  };
  const IntCase numbers[] = {
      {GameManager::LoginType, "LoginType", 0},
      {GameManager::DealerLanguageIndex, "DealerLanguageIndex", 0},
      {GameManager::LastNewsId, "LastNewsId", 0},
      {GameManager::rateUsCounter, "rateUsCounter", 0},
      {GameManager::rateUsTargetCounter, "rateUsTargetCounter", 3},
  };
  for (const IntCase& c : numbers) {
    SCOPED_TRACE(c.storedName);
    EXPECT_STREQ(c.property.name(), c.storedName);
    EXPECT_EQ(c.property.get(), c.fallback);
    // The += reads the stored number, adds and writes back: -5 + 2 = -3. GetInt is given the
    // fallback 0 below, so -3 can come only from the slot, and the sign has to survive storage.
    c.property = -5;
    c.property += 2;
    EXPECT_EQ(c.property.get(), -3);
    EXPECT_EQ(cipher.GetInt(c.storedName, 0), -3);
  }
}

TEST_F(GameManagerTest, AFlagIsTrueOnlyWhenTheStoredIntegerIsExactlyOne) {
  const auto& cipher = GameManager::MyEncryptor();
  // The fallback of isBGSound is true, so reading 0, 2 and -1 as false also shows that the
  // fallback does not stand in for odd stored values. A getter that asked for "not zero" would
  // turn 2 and -1 into true.
  for (const auto& [stored, expected] :
       std::vector<std::pair<int, bool>>{{1, true}, {0, false}, {2, false}, {-1, false}}) {
    cipher.SetInt("isBGSound", stored);
    EXPECT_EQ(GameManager::isBGSound.get(), expected) << stored;
  }
}

TEST_F(GameManagerTest, TheRatingTargetHasASlotOfItsOwn) {
  // Each number is read after the other was written: -1 in the counter leaves the target at its
  // fallback 3, and 6 in the target leaves the counter at -1.
  GameManager::rateUsCounter = -1;
  EXPECT_EQ(GameManager::rateUsTargetCounter.get(), 3);
  GameManager::rateUsTargetCounter = 6;
  EXPECT_EQ(GameManager::rateUsCounter.get(), -1);
}

// The properties hold no copy of their value, so swapping the store changes what they read at
// once. A cache inside them would survive the wipe and keep a user logged in whose data is gone.
TEST_F(GameManagerTest, ThePropertiesFollowTheStoreAtEveryAccess) {
  GameManager::UserId = "42";
  GameManager::isLogin = true;
  platform::MemoryPreferenceStore other;
  platform::SetPreferences(&other);
  EXPECT_EQ(GameManager::UserId.get(), "-1");
  // Putting store_ back also keeps the preferences from pointing at `other`, which dies with this
  // function.
  platform::SetPreferences(&store_);
  EXPECT_EQ(GameManager::UserId.get(), "42");
  store_.DeleteAll();  // the data-version wipe
  EXPECT_EQ(GameManager::UserId.get(), "-1");
  EXPECT_FALSE(GameManager::isLogin);
}

TEST_F(GameManagerTest, LoginKindFollowsLoginType) {
  // With nothing stored LoginType reads 0, which counts as social, and 1 is guest. The two
  // questions are not opposites: 2 answers false to both, so "not social" must not be taken for
  // "guest".
  EXPECT_TRUE(GameManager::isSocialLogin());
  EXPECT_FALSE(GameManager::isGuestLogin());
  GameManager::LoginType = 1;
  EXPECT_FALSE(GameManager::isSocialLogin());
  EXPECT_TRUE(GameManager::isGuestLogin());
  GameManager::LoginType = 2;
  EXPECT_FALSE(GameManager::isSocialLogin());
  EXPECT_FALSE(GameManager::isGuestLogin());
}

TEST_F(GameManagerTest, BalancesAreHeldAsCipherTextAndDecipheredOnRead) {
  EXPECT_EQ(GameManager::Gold.get(), 0);  // empty reads 0
  GameManager::Gold = 600000;
  // The smallest 64-bit value is written as a subtraction because the minus sign is applied after
  // the literal is read, and 9223372036854775808 does not fit a signed 64-bit type. It checks that
  // sign and range survive the cipher.
  GameManager::Diamonds = -9223372036854775807LL - 1;
  EXPECT_EQ(GameManager::Gold.get(), 600000);
  EXPECT_EQ(GameManager::Diamonds.get(), -9223372036854775807LL - 1);
  EXPECT_EQ(GameManager::Gold.cipherText(), GameManager::MyEncryptor().Encrypt("600000"));
  EXPECT_EQ(GameManager::Gold.cipherText().find("600000"), std::string::npos);
  // The compound operators work on the deciphered number and encipher the result again: 600000 + 5
  // - 1 = 600004.
  GameManager::Gold += 5;
  GameManager::Gold -= 1;
  EXPECT_EQ(GameManager::Gold.get(), 600004);
  EXPECT_EQ(store_.size(), 0u);  // memory only
}

TEST_F(GameManagerTest, ADamagedBalanceReadsZero) {
  GameManager::Silver = 1234;
  std::string damaged = GameManager::Silver.cipherText();
  // The replacement is picked to differ from what stood there. A fixed 'A' would leave the text
  // undamaged whenever that letter was already at this place.
  damaged[3] = damaged[3] == 'A' ? 'B' : 'A';
  // The texts fail at different stages. The last one deciphers well but is not a whole number, so
  // the getter has to refuse it rather than read the 12 in front. In each case the read gives 0
  // and does not throw.
  for (const std::string& text : {damaged, std::string("not base64!"), std::string("AAAA"),
                                  GameManager::MyEncryptor().Encrypt("12x")}) {
    GameManager::Silver.setCipherText(text);
    EXPECT_EQ(GameManager::Silver.get(), 0) << text;
  }
}

TEST_F(GameManagerTest, SettingGoldOrSilverLogsTheValueOtherBalancesDoNot) {
  GameManager::Gold = 750;
  GameManager::Silver = -20;
  // The order matters: Diamonds and CurrencyType are set after Silver, so an entry written by
  // either of them would stop the log from ending with the Silver text.
  GameManager::Diamonds = 31;
  GameManager::CurrencyType = 1;
  const std::string log = LogText();
  EXPECT_NE(log.find(" \nGold : 750"), std::string::npos) << log;
  EXPECT_TRUE(log.ends_with(" \nSilver : -20")) << log;  // nothing after it
}

TEST_F(GameManagerTest, TheCurrentCurrencyIsGoldForAnyCurrencyTypeButZero) {
  GameManager::Gold = 100;
  GameManager::Silver = 200;
  // CurrencyType is still 0 here, which selects Silver for reading, for the sprite and for
  // SetCurrentCurrency.
  EXPECT_EQ(GameManager::CurrentCurrency(), 200);
  EXPECT_EQ(GameManager::CurrentCoinSprite(), GameManager::SilverCoinSprite);
  GameManager::SetCurrentCurrency(250);
  EXPECT_EQ(GameManager::Silver.get(), 250);
  EXPECT_EQ(GameManager::Gold.get(), 100);
  for (const std::int64_t type : {1, 2, -1}) {
    GameManager::CurrencyType = type;
    EXPECT_EQ(GameManager::CurrentCurrency(), 100);
    EXPECT_EQ(GameManager::CurrentCoinSprite(), GameManager::GoldCoinSprite);
  }
  // The loop left CurrencyType at -1, so this write goes to Gold, and Silver keeps the 250 set
  // before the loop.
  GameManager::SetCurrentCurrency(150);
  EXPECT_EQ(GameManager::Gold.get(), 150);
  EXPECT_EQ(GameManager::Silver.get(), 250);
}

TEST_F(GameManagerTest, SpriteTextsAreOneSpaceAndOneGlyph) {
  // The escapes spell the UTF-8 bytes, so the check does not depend on the encoding of the source.
  // After the space the four glyphs differ in their last byte alone, B4 to B7, which is what tells
  // two swapped sprites apart.
  EXPECT_EQ(GameManager::GoldCoinSprite, " \xF0\x9F\x94\xB4");
  EXPECT_EQ(GameManager::SilverCoinSprite, " \xF0\x9F\x94\xB5");
  EXPECT_EQ(GameManager::DiamondSprite, " \xF0\x9F\x94\xB6");
  EXPECT_EQ(GameManager::SpinSprite, " \xF0\x9F\x94\xB7");
}

TEST_F(GameManagerTest, PlayableBootAmount) {
  struct Case {
    std::vector<std::int64_t> list;
    std::int64_t balance;
    std::int64_t expected;
  };
  // In the notes q is the balance divided by 1024, rounded down: 600000 / 1024 gives 585. The
  // result is the amount just before the first one that exceeds q. Above 585 that is 1000, so 500
  // is returned; at q = 499 it is already 500, so 100 is returned. If the very first amount
  // exceeds q it is returned all the same, if none does the last one is, and an empty list gives
  // 2.
  const Case cases[] = {
      {{100, 500, 1000}, 600000, 500},    // q = 585
      {{100, 500, 1000}, 2000000, 1000},  // q = 1953: none exceeds it
      {{100, 500, 1000}, 50000, 100},     // q = 48
      {{100, 500, 1000}, 512000, 500},    // q = 500 does not exceed 500
      {{100, 500, 1000}, 511999, 100},    // q = 499
      {{100, 500, 1000}, 0, 100},
      {{100, 500, 1000}, -5000, 100},
      {{250}, 0, 250},
      {{}, 600000, 2},
  };
  for (const Case& c : cases) {
    GameManager::bootAmountList = c.list;
    // Silver carries the balance because CurrencyType 0 makes it the current currency.
    GameManager::Silver = c.balance;
    EXPECT_EQ(GameManager::playbleBootAmount(), c.expected)
        << c.balance << " over " << c.list.size() << " amounts";
  }
  GameManager::bootAmountList = {100, 500, 1000};
  GameManager::Silver = 0;
  // The two balances lead to different answers: Silver at 0 would give 100, while Gold gives q =
  // 1953 and so 1000.
  GameManager::Gold = 2000000;
  GameManager::CurrencyType = 1;  // the table currency decides
  EXPECT_EQ(GameManager::playbleBootAmount(), 1000);
}

TEST_F(GameManagerTest, RoomTypesAndTheirNames) {
  const std::array<const char*, 8> names = {
      "Public Simple", "Public Variation", "Private Simple", "Private Variation",
      "Kitty Simple",  "Kitty Variation",  "Family Simple",  "Family Variation"};
  // The loop goes one step past either end of the codes, where the name must be empty and both
  // questions false. `known` is tested before names[code] is read, so the array is not indexed
  // with -1 or 8.
  for (std::int64_t code = -1; code <= 8; ++code) {
    // The code is both stored and passed, because isVariationRoom and isFamilyRoom read RoomType
    // while GetTableTypeName takes its argument.
    GameManager::RoomType = code;
    const bool known = code >= 0 && code < 8;
    EXPECT_EQ(GameManager::GetTableTypeName(code), known ? names[code] : "") << code;
    EXPECT_EQ(GameManager::isVariationRoom(), known && code % 2 == 1) << code;
    EXPECT_EQ(GameManager::isFamilyRoom(), code == 6 || code == 7) << code;
  }
}

TEST_F(GameManagerTest, TheVariationNameComesFromTheHandRules) {
  for (std::int64_t code = -1; code <= 14; ++code) {
    GameManager::RoomVariationType = code;
    EXPECT_EQ(GameManager::RoomVariationString(), rules::GetVariationName(code));
  }
  // The loop compares two functions and would also pass if both were wrong in the same way, so one
  // name is pinned as a fixed text.
  GameManager::RoomVariationType = 0;
  EXPECT_EQ(GameManager::RoomVariationString(), "SIMPLE");
}

TEST_F(GameManagerTest, ConfigurationComesFromTheSettingsResource) {
  const protocol::SharedSettings* settings = protocol::CurrentSharedSettings();
  ASSERT_NE(settings, nullptr);
  // Addresses are compared, not contents: GameManager hands out references into the loaded
  // settings, not copies that could drift away from them.
  EXPECT_EQ(&GameManager::GameSetting(), &settings->game);
  EXPECT_EQ(&GameManager::CurrentServer(), &settings->game.CurrentServer());
  EXPECT_EQ(GameManager::CurrentServerIndex(), settings->game.currentServerIndex);
  EXPECT_EQ(GameManager::AllServerList().size(), settings->game.ServerList.size());
  EXPECT_EQ(GameManager::IV(), settings->secrets.CipherIV);
  // An encryptor built from the passphrase and the IV in the settings must give the same cipher
  // text as GameManager's. Since the store's keys are cipher texts too, a change of either secret
  // would hide the values already saved.
  const protocol::SecureEncryptor reference(settings->secrets.CipherPassphrase,
                                            settings->secrets.CipherIV);
  EXPECT_EQ(GameManager::MyEncryptor().Encrypt("UserId"), reference.Encrypt("UserId"));
}

TEST_F(GameManagerTest, WebAddressesAreBuiltFromTheHostsInTheSettings) {
  // The file is parsed again here as plain JSON, so the expected addresses come from the
  // configuration and the test holds for whatever host it names. A missing WebHost reads as "" and
  // stops the test below.
  const auto json = protocol::ParseJson(ReadFile(protocol::SettingsFilePath()));
  ASSERT_TRUE(json.has_value());
  const std::string host = json->value("WebHost", "");
  ASSERT_FALSE(host.empty());
  EXPECT_EQ(GameManager::privacyPolicy(), host + "/Privacy_Policy.html");
  EXPECT_EQ(GameManager::TermsCondition(), host + "/Terms_&_Conditions.html");
  EXPECT_EQ(GameManager::inviteURL(), host + "/?i=");
  EXPECT_EQ(GameManager::storeURL(),
            json->value("StoreURL", "") + "?id=" + json->value("ApplicationId", ""));
}

TEST_F(GameManagerTest, ResetPutsEveryRunTimeFieldBack) {
  GameManager::RoomId = "R1";
  GameManager::RoomType = 7;
  GameManager::RoomJoker = rules::Card(rules::CardType::Heart, rules::CardValue::Ace);
  GameManager::goToInvitationRoomId = "x";
  GameManager::socketError = true;
  GameManager::SpinCount = 9;
  GameManager::rewardAdsData = protocol::Json{{"a", 1}};
  GameManager::FamilyCreatorDetail["CreaterId"] = "5";
  GameManager::bootAmountList = {1};
  GameManager::removeAds = false;
  GameManager::Gold = 5;
  // The reset restores starting values, not zeros: the invitation room id becomes "f", the three
  // spin numbers 1, 2 and 3, and removeAds true. The fields assigned above were given values
  // unlike their start, so one that the reset forgets is noticed.
  GameManager::ResetForTests();
  EXPECT_EQ(GameManager::RoomId, "");
  EXPECT_EQ(GameManager::RoomType, 0);
  EXPECT_FALSE(GameManager::RoomJoker.has_value());
  EXPECT_EQ(GameManager::goToInvitationRoomId, "f");
  EXPECT_FALSE(GameManager::socketError);
  EXPECT_EQ(GameManager::SpinCount, 1);
  EXPECT_EQ(GameManager::SpinResult, 2);
  EXPECT_EQ(GameManager::SpinPrice, 3);
  EXPECT_TRUE(GameManager::rewardAdsData.is_null());
  // This field goes back to an empty object while rewardAdsData goes back to null. The two are
  // different JSON values and do not compare equal.
  EXPECT_EQ(GameManager::FamilyCreatorDetail, protocol::Json::object());
  EXPECT_TRUE(GameManager::bootAmountList.empty());
  EXPECT_TRUE(GameManager::removeAds);
  EXPECT_EQ(GameManager::Gold.get(), 0);
  // This field and the next three were not changed above, so these checks simply fix their
  // starting values.
  EXPECT_EQ(GameManager::DiamondPrice, 5000);
  EXPECT_EQ(GameManager::InviteReward, 400000);
  EXPECT_EQ(GameManager::PlayerGender, 1);
  EXPECT_EQ(GameManager::ProfileType, 1);
}

TEST_F(GameManagerTest, TheSocketErrorFlagMaySetFromAnotherThread) {
  std::thread socketThread([] { GameManager::socketError = true; });
  // join() returns once the lambda has finished, which makes its write visible to the check.
  // Destroying a thread that is still joinable would end the program.
  socketThread.join();
  EXPECT_TRUE(GameManager::socketError);
}

TEST_F(GameManagerTest, FacebookFriendIdsAreJoinedByCommas) {
  EXPECT_EQ(GameManager::FacebookFriendIds(), "");
  GameManager::facebookFriendIdList = {"11", "22", "33"};
  EXPECT_EQ(GameManager::FacebookFriendIds(), "11,22,33");
}

// --- The profile picture ---------------------------------------------------------

class ProfilePictureTest : public CoreTest {
 protected:
  // The base set-up runs first. The asset root is the folder that holds "Gender", so the file is
  // found by the relative path "Gender/0/3", without its extension.
  void SetUp() override {
    CoreTest::SetUp();
    std::filesystem::create_directories(assets_.path() / "Gender" / "0");
    // Just the head of a PNG: its size is all the sprite reads now.
    std::string png = "\x89PNG\r\n\x1a\n";
    // The length 16 is given because the bytes hold zeros, and a conversion from a C string would
    // stop at the very first one. In big-endian order they are the chunk length 0x0d = 13, the
    // name IHDR, the width 0x30 = 48 and the height 0x20 = 32.
    png += std::string("\0\0\0\x0dIHDR\0\0\0\x30\0\0\0\x20", 16);
    WriteFile((assets_.path() / "Gender" / "0" / "3.png").string(), png);
    engine::Assets::SetRoots({assets_.path().string()});
  }
  void TearDown() override {
    // The roots are shared by the whole process, so they are put back or later tests would look
    // for their assets in this folder.
    engine::Assets::SetRoots(roots_);
    CoreTest::TearDown();
  }

  // Member initialisers run at construction, before SetUp replaces the roots, so this keeps the
  // list that was in force until then.
  std::vector<std::string> roots_ = engine::Assets::Roots();
  TempDir assets_;
};

TEST_F(ProfilePictureTest, EachPictureKindGivesItsPicture) {
  auto social = std::make_shared<engine::Texture>();
  // The two textures differ in size, 4 against 2, so the width alone tells which one a sprite
  // shows.
  social->Resize(4, 4);
  auto camera = std::make_shared<engine::Texture>();
  camera->Resize(2, 2);
  GameManager::socialImage = social;
  GameManager::cameraImage = camera;

  GameManager::ProfileType = 0;
  ASSERT_NE(GameManager::PlayerProfileTexture(), nullptr);
  EXPECT_EQ(GameManager::PlayerProfileTexture()->texture, social);
  EXPECT_EQ(GameManager::PlayerProfileTexture()->width, 4);

  GameManager::ProfileType = 1;
  GameManager::PlayerGender = 0;
  GameManager::AvatarIndex = 3;
  const engine::SpriteRef avatar = GameManager::PlayerProfileTexture();
  ASSERT_NE(avatar, nullptr);
  EXPECT_EQ(avatar->path, "Gender/0/3");
  EXPECT_EQ(avatar->width, 48);
  EXPECT_EQ(avatar->height, 32);
  GameManager::AvatarIndex = 4;  // not among the assets
  EXPECT_EQ(GameManager::PlayerProfileTexture(), nullptr);

  // Types 0 and 1 have cases of their own; 2 and 5 both give the camera picture. Without a camera
  // image the result is null, as for a missing avatar, so a caller has to check before using it.
  for (const int type : {2, 5}) {
    GameManager::ProfileType = type;
    ASSERT_NE(GameManager::PlayerProfileTexture(), nullptr);
    EXPECT_EQ(GameManager::PlayerProfileTexture()->texture, camera);
  }
  GameManager::cameraImage.reset();
  EXPECT_EQ(GameManager::PlayerProfileTexture(), nullptr);
}

// --- Analytics ------------------------------------------------------------------------

class RecordingService final : public AnalyticsService {
 public:
  // Calls are flattened into lines in the order they arrive, with one indented line for each
  // parameter. Comparing the whole list then also catches extra calls and a wrong order.
  void CustomEvent(std::string_view name, const AnalyticsParams& params) override {
    calls.push_back("event " + std::string(name));
    for (const auto& [key, value] : params) calls.push_back("  " + key + "=" + value);
  }
  void SetUserId(std::string_view id) override { calls.push_back("id " + std::string(id)); }
  void SetUserGender(AnalyticsGender gender) override {
    calls.push_back(gender == AnalyticsGender::Male ? "gender male" : "gender female");
  }
  void SetUserProperty(std::string_view name, std::string_view value) override {
    calls.push_back("property " + std::string(name) + "=" + std::string(value));
  }
  std::vector<std::string> calls;
};

class AnalyticsTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    Analytics::SetServices(&first_, &second_);
  }
  void TearDown() override {
    // The services are members of this fixture, so their pointers are withdrawn before it is
    // destroyed and no later event reaches a dead object.
    Analytics::SetServices(nullptr, nullptr);
    CoreTest::TearDown();
  }
  using Calls = std::vector<std::string>;
  RecordingService first_;
  RecordingService second_;
};

TEST_F(AnalyticsTest, APlainEventGoesToBothServicesAndToTheLog) {
  GameManager::LogEvent("SWITCH_TABLE");
  EXPECT_EQ(first_.calls, Calls{"event SWITCH_TABLE"});
  EXPECT_EQ(second_.calls, Calls{"event SWITCH_TABLE"});
  const std::string log = LogText();
  EXPECT_TRUE(log.ends_with(" \nEvent Log : SWITCH_TABLE")) << log;
}

TEST_F(AnalyticsTest, AnEventWithDataGoesToTheFirstServiceWithTextParameters) {
  GameManager::LogEvent("SEND_GIFT_Rose",
                        protocol::Json{{"Gift", "Rose"}, {"Amount", 500}, {"Seen", true}});
  // The parameters arrive in key order, Amount before Gift, although they were written the other
  // way round. Values become text: 500 turns into "500" and true into "True" with a capital.
  EXPECT_EQ(first_.calls,
            (Calls{"event SEND_GIFT_Rose", "  Amount=500", "  Gift=Rose", "  Seen=True"}));
  EXPECT_TRUE(second_.calls.empty());
}

TEST_F(AnalyticsTest, UserIdToBothGenderToEachInItsOwnWay) {
  GameManager::UserId = "1001";
  GameManager::setAnalyticsUserID();
  // PlayerGender starts at 1, which is reported as male, and 0 as female. The first service gets
  // the enum value, the second a user property holding the word.
  GameManager::setAnalyticsUserGender();
  GameManager::PlayerGender = 0;
  GameManager::setAnalyticsUserGender();
  EXPECT_EQ(first_.calls, (Calls{"id 1001", "gender male", "gender female"}));
  EXPECT_EQ(second_.calls, (Calls{"id 1001", "property Gender=Male", "property Gender=Female"}));
}

TEST(LocalAnalyticsTest, EachCallIsOneJsonLineInTheDataFolder) {
  TempDir folder;
  // There is no CoreTest behind this test, so it installs the data folder itself. The fixed clocks
  // supply "t", the constructor's number becomes "service", and both services append to the same
  // file in call order.
  platform::DataFolder data(folder.path());
  platform::SetAppDataFolder(&data);
  LocalAnalyticsService first(1, [] { return std::int64_t{1700000000123}; });
  LocalAnalyticsService second(2, [] { return std::int64_t{1700000000456}; });
  first.CustomEvent("RATE_APP", {{"From", "Lobby"}});
  second.CustomEvent("RATE_APP", {});
  first.SetUserId("42");
  first.SetUserGender(AnalyticsGender::Female);
  second.SetUserProperty("Gender", "Female");
  // Clearing the pointer keeps it from outliving the local `data`, and it sets up the dropped
  // event: a sixth line in the file would fail the comparison.
  platform::SetAppDataFolder(nullptr);
  first.CustomEvent("NOT_WRITTEN", {});  // no data folder: dropped

  const std::string text = ReadFile(folder.File("analytics.jsonl"));
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  EXPECT_EQ(lines,
            (std::vector<std::string>{
                R"({"t":1700000000123,"service":1,"event":"RATE_APP","params":{"From":"Lobby"}})",
                R"({"t":1700000000456,"service":2,"event":"RATE_APP","params":{}})",
                R"({"t":1700000000123,"service":1,"user":{"id":"42"}})",
                R"({"t":1700000000123,"service":1,"user":{"gender":"female"}})",
                R"({"t":1700000000456,"service":2,"user":{"Gender":"Female"}})",
            }));
}

}  // namespace
}  // namespace kalvora::test
