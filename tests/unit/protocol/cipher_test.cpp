// The cipher's own rules: Base64, determinism, ASCII on both sides, numbers,
// failures that log and give the default, and the plain link encoding.
#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "protocol/Base64.h"
#include "support.h"

namespace kalvora::protocol::test {
namespace {

// The plain texts grow from zero to six bytes, which covers every padding shape: one byte left
// over gives two equals signs, two give one, none gives none. The last row has bytes above 0x7f
// and needs the slash of the alphabet: ff fe splits into 63, 63 and 56, written as "//4=".
TEST(Base64Test, EncodesAndDecodesTheStandardVectors) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {"\xff\xfe", "//4="},
  };
  for (const auto& [plain, encoded] : cases) {
    EXPECT_EQ(Base64Encode(plain), encoded);
    // Base64Decode gives an optional, and an empty optional equals no string, so the first row
    // also shows that the empty text decodes to an empty text and not to a failure.
    EXPECT_EQ(Base64Decode(encoded), std::string(plain)) << encoded;
  }
}

TEST(Base64Test, SkipsWhiteSpaceAndRefusesEverythingElse) {
  EXPECT_EQ(Base64Decode(" Zm9v\r\nYmFy\t"), "foobar");
  // In order: padding cut short, padding missing, a lone character that holds only six bits, data
  // after the padding, padding inside a group, a foreign character, and the two characters of the
  // URL alphabet.
  for (const std::string_view bad : {"Zg=", "Zm9", "Z===", "Zg==Zg==", "Zm=v", "Zm9v!", "Zm9v-_"}) {
    EXPECT_FALSE(Base64Decode(bad).has_value()) << bad;
  }
}

TEST(CipherTest, SameTextTwiceGivesTheSameCipherText) {
  const SecureEncryptor cipher = TestCipher();
  const std::string first = cipher.Encrypt("String_UserId");
  EXPECT_EQ(cipher.Encrypt("String_UserId"), first);
  // The texts have the same length and differ in the last letter alone, so a cipher text that
  // depended on length or prefix would be caught.
  EXPECT_NE(cipher.Encrypt("String_UserIe"), first);
  // Another instance with the same settings agrees: the servers rely on it.
  EXPECT_EQ(TestCipher().Encrypt("String_UserId"), first);
}

TEST(CipherTest, KeyComesFromThePassphraseText) {
  const SecureEncryptor other("TestPass1234+/AC", TestIv());
  EXPECT_NE(other.Encrypt("same text"), TestCipher().Encrypt("same text"));
  LogCapture log;
  // A cipher text made under another passphrase takes the failure path and gives the caller's
  // default instead of garbled text.
  EXPECT_EQ(other.Decrypt(TestCipher().Encrypt("same text"), "fallback"), "fallback");
}

TEST(CipherTest, CharactersOutsideAsciiBecomeQuestionMarks) {
  const SecureEncryptor cipher = TestCipher();
  // A whole multi-byte sequence becomes one question mark, while each stray byte gets its own. The
  // last text is split into two literals because a hex escape would otherwise take the following b
  // as another digit.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"plain ASCII", "plain ASCII"},
      {"Jos\xc3\xa9", "Jos?"},        // two-byte sequence
      {"\xe2\x82\xb9 100", "? 100"},  // rupee sign, three bytes
      {"\xf0\x9f\x98\x80!", "?!"},    // emoji, four bytes
      {"a\xff"
       "b\xc3",
       "a?b?"},  // stray and cut-off bytes
  };
  for (const auto& [text, ascii] : cases) {
    EXPECT_EQ(ToAsciiText(text), ascii);
    // Equal cipher texts show that the replacement happens before enciphering, so Decrypt has no
    // way to bring the original characters back.
    EXPECT_EQ(cipher.Encrypt(text), cipher.Encrypt(ascii)) << ascii;
    EXPECT_EQ(cipher.Decrypt(cipher.Encrypt(text)), ascii);
  }
}

TEST(CipherTest, BlankCipherTextGivesTheDefaultWithoutALogLine) {
  const SecureEncryptor cipher = TestCipher();
  LogCapture log;
  EXPECT_EQ(cipher.Decrypt("", "d"), "d");
  EXPECT_EQ(cipher.Decrypt(" \t\r\n", "d"), "d");
  EXPECT_TRUE(log.lines().empty());
}

TEST(CipherTest, UndecipherableTextLogsTheReasonThenTheCipherTextAndGivesTheDefault) {
  const SecureEncryptor cipher = TestCipher();
  const std::string valid = cipher.Encrypt("sixteen chars!!!x");
  std::string flipped = *Base64Decode(valid);
  // XOR with a nonzero value is sure to change the byte while the length stays whole, so this case
  // gets past the Base64 and block-length checks.
  flipped.back() = static_cast<char>(flipped.back() ^ 0x5a);  // breaks the padding block
  const std::string cases[] = {
      "not base64 at all!",   // bad Base64
      "Zm9vYmFy",             // six bytes: not a whole block
      Base64Encode(flipped),  // padding does not check out
  };
  for (const std::string& bad : cases) {
    LogCapture log;
    EXPECT_EQ(cipher.Decrypt(bad, "default"), "default") << bad;
    ASSERT_EQ(log.lines().size(), 2u) << bad;
    std::string error;
    // TryDecrypt hands back the reason in error, from which the expected first log line is built,
    // so the test doesn't fix the wording.
    EXPECT_FALSE(cipher.TryDecrypt(bad, error).has_value());
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(log.lines()[0], "SecureEncryptor: " + error);
    EXPECT_EQ(log.lines()[1], "SecureEncryptor: " + bad);
  }
}

TEST(CipherTest, NumbersTravelAsTheirDecimalText) {
  const SecureEncryptor cipher = TestCipher();
  // 9007199254740993 is 2^53 + 1, which a double can't hold; a detour through floating point would
  // give ...992. The two limits check the sign and the full 64-bit range.
  for (const std::int64_t value :
       {std::numeric_limits<std::int64_t>::min(), std::int64_t{-1}, std::int64_t{0},
        std::int64_t{9007199254740993}, std::numeric_limits<std::int64_t>::max()}) {
    EXPECT_EQ(cipher.Encrypt(value), cipher.Encrypt(std::to_string(value)));
    // The default 42 is not among the values, so a failed read can't pass for a good one.
    EXPECT_EQ(cipher.DecryptLong(cipher.Encrypt(value), 42), value);
  }
}

TEST(CipherTest, DecryptLongGivesTheDefaultForAnythingButANumber) {
  const SecureEncryptor cipher = TestCipher();
  LogCapture log;
  // The first two texts fail to decipher to anything useful. The others decipher well but hold no
  // number, trailing letters, twenty digits that overflow 64 bits, and a fraction: a partial
  // number counts as none.
  for (const std::string& text :
       {std::string(), std::string("damaged=="), cipher.Encrypt(""), cipher.Encrypt("12abc"),
        cipher.Encrypt("99999999999999999999"), cipher.Encrypt("1.5")}) {
    EXPECT_EQ(cipher.DecryptLong(text, -7), -7) << text;
  }
}

TEST(LinkEncodingTest, IsBase64OfTheCompactJsonText) {
  Json payload = Json::object();
  payload["InviteCode"] = "K7Q2";
  payload["UserId"] = "1001";
  payload["PlayerName"] = "Jos\xc3\xa9";  // kept as UTF-8: no cipher on links
  const std::string text = SecureEncryptor::JsonObjectToBase64(payload);
  // The exact text also fixes the member order, which is the order of insertion and not the
  // alphabet's.
  EXPECT_EQ(Base64Decode(text), R"({"InviteCode":"K7Q2","UserId":"1001","PlayerName":"José"})");
  EXPECT_EQ(SecureEncryptor::Base64ToJsonObject(text), payload);
  EXPECT_EQ(SecureEncryptor::JsonObjectToBase64(Json::parse(R"({"a":1})")), "eyJhIjoxfQ==");
}

TEST(LinkEncodingTest, ReverseRefusesWhatIsNotBase64OfJson) {
  // The empty text decodes but holds no JSON, the second fails as Base64, and the third decodes to
  // words that are not JSON.
  for (const std::string_view bad : {"", "%%%", "bm90IGpzb24=" /* "not json" */}) {
    EXPECT_FALSE(SecureEncryptor::Base64ToJsonObject(bad).has_value()) << bad;
  }
}

}  // namespace
}  // namespace kalvora::protocol::test
