// The encrypted preference store over the device's store: nothing readable
// without the passphrase, defaults only for absent keys.
#include <string>

#include <gtest/gtest.h>

#include "platform/services/PreferenceStore.h"
#include "support.h"

namespace kalvora::protocol::test {
namespace {

// GoogleTest builds a new fixture object for every test, so each test starts with an empty store
// and no key set in one can satisfy a read in another.
class PreferencesTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::SetPreferences(&store_); }
  // The registered pointer refers to a member of this fixture, so it is cleared here, before
  // store_ is destroyed; otherwise it would dangle between tests.
  void TearDown() override { platform::SetPreferences(nullptr); }

  platform::MemoryPreferenceStore store_;
  const SecureEncryptor cipher_ = TestCipher();
};

TEST_F(PreferencesTest, GetIntGivesTheDefaultUntilSetThenTheValueUnderAnyDefault) {
  // Nothing is written inside this loop, so a read that stored its fallback would fail on the
  // second pass, when 3 is expected.
  for (const int fallback : {0, 3, -1})
    EXPECT_EQ(cipher_.GetInt("rateUsCounter", fallback), fallback);
  cipher_.SetInt("rateUsCounter", 5);
  for (const int fallback : {0, 3, -1, 5}) EXPECT_EQ(cipher_.GetInt("rateUsCounter", fallback), 5);
  // The lowest 32-bit int is spelled as a subtraction because 2147483648 does not fit an int, so
  // negating that literal would give a wider type.
  cipher_.SetInt("rateUsCounter", -2147483647 - 1);
  EXPECT_EQ(cipher_.GetInt("rateUsCounter", 0), -2147483647 - 1);
}

TEST_F(PreferencesTest, GetStringGivesTheDefaultUntilSetThenTheValue) {
  EXPECT_EQ(cipher_.GetString("UserId", "-1"), "-1");
  cipher_.SetString("UserId", "1001");
  EXPECT_EQ(cipher_.GetString("UserId", "-1"), "1001");
  // An empty string is a stored value, distinct from an absent key, so the read below must not
  // fall back to "-1".
  cipher_.SetString("UserId", "");
  EXPECT_EQ(cipher_.GetString("UserId", "-1"), "");
}

TEST_F(PreferencesTest, KeysAndValuesAreBothCipherTexts) {
  cipher_.SetString("Name", "Asha");
  cipher_.SetInt("Name", 7);  // the prefixes keep the two kinds apart
  ASSERT_EQ(store_.size(), 2u);
  // Encrypting the same text again gives the same cipher text, which is what lets a key be found
  // again and lets the test recompute it here.
  const std::string textKey = cipher_.Encrypt("String_Name");
  const std::string intKey = cipher_.Encrypt("Int_Name");
  ASSERT_TRUE(store_.HasKey(textKey));
  ASSERT_TRUE(store_.HasKey(intKey));
  EXPECT_FALSE(store_.HasKey("String_Name"));
  EXPECT_EQ(store_.GetString(textKey).value_or(""), cipher_.Encrypt("Asha"));
  EXPECT_EQ(store_.GetString(intKey).value_or(""), cipher_.Encrypt("7"));
  EXPECT_EQ(cipher_.GetString("Name", ""), "Asha");
  EXPECT_EQ(cipher_.GetInt("Name", 0), 7);
}

TEST_F(PreferencesTest, ValueThatDoesNotDecipherReadsAsEmptyOrZero) {
  LogCapture log;
  store_.SetString(cipher_.Encrypt("String_Email"), "damaged");
  store_.SetString(cipher_.Encrypt("Int_LastNewsId"), "damaged");
  store_.SetString(cipher_.Encrypt("Int_LoginType"), cipher_.Encrypt("not a number"));
  // The key exists but holds an int, so the string read gives "" and not the fallback: the default
  // depends on the key being absent, not on the read failing.
  store_.SetInt(cipher_.Encrypt("String_Other"), 12);  // a value of the wrong kind
  EXPECT_EQ(cipher_.GetString("Email", "fallback"), "");
  EXPECT_EQ(cipher_.GetInt("LastNewsId", 9), 0);
  EXPECT_EQ(cipher_.GetInt("LoginType", 9), 0);
  EXPECT_EQ(cipher_.GetString("Other", "fallback"), "");
  EXPECT_EQ(log.lines().size(), 4u);  // two damaged values, each: reason, cipher text
}

TEST_F(PreferencesTest, AnotherPassphraseReadsNothing) {
  cipher_.SetString("UserId", "1001");
  const SecureEncryptor other("OtherPass1234+/A", TestIv());
  // The other passphrase turns the key name into different cipher text, so the lookup misses and
  // the default comes back, not the "" of a value that fails to decipher.
  EXPECT_EQ(other.GetString("UserId", "-1"), "-1");
}

}  // namespace
}  // namespace kalvora::protocol::test
