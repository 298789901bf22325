// The cipher against the openssl command: the same key derivation, mode,
// padding, IV and Base64, byte for byte, in both directions.
#include <string>

#include <gtest/gtest.h>

#include "protocol/Base64.h"
#include "support.h"

namespace kalvora::protocol::test {
namespace {

std::string TrimEnd(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
    text.pop_back();
  }
  return text;
}

std::string OpenSsl(const std::string& args) {
  const auto run = RunCommand("openssl " + args + " 2>&1");
  EXPECT_EQ(run.status, 0) << "openssl " << args << ": " << run.output;
  return TrimEnd(run.output);
}

// The key as openssl sees it: SHA-256 of the passphrase's bytes, in hex,
// computed by openssl itself rather than by the code under test.
std::string KeyHex() {
  const TempFile passphrase{std::string(kPassphrase)};
  const std::string digest = OpenSsl("dgst -sha256 -r '" + passphrase.path() + "'");
  return digest.substr(0, digest.find(' '));
}

std::string Text(std::size_t length) {
  // Printable ASCII with quotes, backslashes and braces, so nothing is special-cased.
  constexpr std::string_view kAlphabet =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 {}[]\"\\/:,.!?'-_=+";
  std::string text;
  for (std::size_t i = 0; i < length; ++i) text += kAlphabet[(i * 7 + 3) % kAlphabet.size()];
  return text;
}

class OpenSslTest : public ::testing::TestWithParam<std::size_t> {
 protected:
  static void SetUpTestSuite() { key_ = new std::string(KeyHex()); }
  static void TearDownTestSuite() {
    delete key_;
    key_ = nullptr;
  }
  static std::string EncArgs(bool decrypt) {
    return std::string("enc -aes-256-cbc") + (decrypt ? " -d" : "") + " -K " + *key_ + " -iv " +
           std::string(kIvHex) + " -base64 -A";
  }
  static std::string* key_;
};
std::string* OpenSslTest::key_ = nullptr;

TEST_P(OpenSslTest, CipherTextsMatchBothWays) {
  ASSERT_EQ(key_->size(), 64u);
  const std::string text = Text(GetParam());
  const SecureEncryptor cipher = TestCipher();

  const TempFile plain(text);
  const std::string theirs = OpenSsl(EncArgs(false) + " -in '" + plain.path() + "'");
  const std::string ours = cipher.Encrypt(text);
  EXPECT_EQ(ours, theirs);
  // Whole blocks, PKCS#7: an exact multiple of 16 still gains a full block.
  EXPECT_EQ(Base64Decode(ours)->size(), (text.size() / 16 + 1) * 16);

  EXPECT_EQ(cipher.Decrypt(theirs, "<failed>"), text);
  const TempFile cipherText(ours);
  EXPECT_EQ(OpenSsl(EncArgs(true) + " -in '" + cipherText.path() + "'"), TrimEnd(text));
}

INSTANTIATE_TEST_SUITE_P(Lengths, OpenSslTest, ::testing::Values(0, 1, 15, 16, 17, 1000));

TEST_F(OpenSslTest, BytesAboveAsciiDecipherAsQuestionMarks) {
  const SecureEncryptor cipher = TestCipher();
  const TempFile utf8("caf\xc3\xa9 \x80\xffx");
  EXPECT_EQ(cipher.Decrypt(OpenSsl(EncArgs(false) + " -in '" + utf8.path() + "'")), "caf?? ??x");
}

}  // namespace
}  // namespace kalvora::protocol::test
