// kalvora-tool crypto, run as a program: one line in, one line out, errors
// as JSON lines, and the same cipher as the library.
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support.h"

namespace kalvora::protocol::test {
namespace {

// The build tree's tool; the path built in serves a run that does not pass
// KALVORA_BUILD_DIR through.
std::string Tool() {
  // An empty variable counts as unset; otherwise the path would begin at the root directory.
  if (const char* dir = std::getenv("KALVORA_BUILD_DIR"); dir != nullptr && *dir != '\0') {
    return std::string(dir) + "/src/tool/kalvora-tool";
  }
  return KALVORA_TOOL_PATH;
}

// Runs `kalvora-tool crypto ARGS` over the given input lines.
std::vector<std::string> Crypto(const std::string& args, const std::string& input,
                                int* status = nullptr) {
  const TempFile in(input);
  // The arguments go to the shell as they are, so callers quote their own values. Standard error
  // is dropped, which leaves only the tool's answer lines to count. The temporary file must live
  // until the command has returned.
  const auto run = RunCommand(Tool() + " crypto " + args + " < '" + in.path() + "' 2>/dev/null");
  if (status != nullptr) *status = run.status;
  return SplitLines(run.output);
}

std::string TestKeyArgs() {
  // The leading blank lets callers append this straight to the subcommand.
  return " --passphrase '" + std::string(kPassphrase) + "' --iv-base64 " + std::string(kIvBase64);
}

Json Line(const std::string& text) {
  // With exceptions off, a line that is not JSON gives a discarded value, so the checks that
  // follow fail instead of the test ending in a throw.
  return Json::parse(text, nullptr, false);
}

TEST(CryptoToolTest, EncryptAndDecryptLineByLine) {
  const SecureEncryptor cipher = TestCipher();
  // The empty text must still produce a line of its own, or the later answers would shift against
  // their inputs. The 300 characters check that a long line is neither cut nor wrapped.
  const std::vector<std::string> texts = {"hello", "", R"({"UserId":"1001"})", "Jos\xc3\xa9",
                                          std::string(300, 'x')};
  std::string input;
  for (const std::string& text : texts) input += text + "\n";
  const auto cipherTexts = Crypto("encrypt" + TestKeyArgs(), input);
  ASSERT_EQ(cipherTexts.size(), texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i)
    EXPECT_EQ(cipherTexts[i], cipher.Encrypt(texts[i]));

  std::string back;
  for (const std::string& line : cipherTexts) back += line + "\r\n";  // CR LF is fine too
  const auto plain = Crypto("decrypt" + TestKeyArgs(), back);
  ASSERT_EQ(plain.size(), texts.size());
  // What comes back is the ASCII form, so the accented letter is expected as a question mark.
  for (std::size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(plain[i], ToAsciiText(texts[i]));
}

TEST(CryptoToolTest, LinesItCannotHandleGiveAnErrorAndTheLoopGoesOn) {
  const SecureEncryptor cipher = TestCipher();
  // Four inputs: bad Base64, an empty line, a cipher text whose plain text has a line break and so
  // can't be one output line, and a good one. The last must still be answered after three errors.
  const std::string input =
      "not base64!\n\n" + cipher.Encrypt("two\nlines") + "\n" + cipher.Encrypt("still here") + "\n";
  int status = -1;
  const auto lines = Crypto("decrypt" + TestKeyArgs(), input, &status);
  // Errors in single lines are reported in the output and leave the exit status at zero.
  EXPECT_EQ(status, 0);
  ASSERT_EQ(lines.size(), 4u);
  for (std::size_t i = 0; i < 3; ++i) {
    const Json error = Line(lines[i]);
    ASSERT_TRUE(error.is_object()) << lines[i];
    EXPECT_TRUE(error["error"].is_string()) << lines[i];
  }
  EXPECT_EQ(lines[3], "still here");
}

TEST(CryptoToolTest, EnvelopesBothWaysWithAndWithoutTheCipher) {
  const SecureEncryptor cipher = TestCipher();
  const std::string body = R"({"UserId":"1001","Name":"Jos\u00e9","Amount":123456789012})";
  // Three lines go in: an object, a list and a text that is not JSON. Only the object gets an
  // envelope, yet each line gets an answer.
  const auto out = Crypto("envelope-out" + TestKeyArgs(), body + "\n[1]\nnot json\n");
  ASSERT_EQ(out.size(), 3u);
  const Json envelope = Line(out[0]);
  ASSERT_TRUE(envelope["Data"].is_string()) << out[0];
  // The JSON escape is read into a real character first, and the cipher then turns that into a
  // question mark. The amount is wider than 32 bits and must keep every digit.
  EXPECT_EQ(cipher.Decrypt(envelope["Data"].get<std::string>()),
            R"({"UserId":"1001","Name":"Jos?","Amount":123456789012})");
  EXPECT_TRUE(Line(out[1]).contains("error"));
  EXPECT_TRUE(Line(out[2]).contains("error"));

  const auto in =
      Crypto("envelope-in" + TestKeyArgs(), out[0] + "\n" + R"({"Data":"garbage"})" + "\n");
  ASSERT_EQ(in.size(), 2u);
  EXPECT_EQ(in[0], R"({"UserId":"1001","Name":"Jos?","Amount":123456789012})");
  EXPECT_TRUE(Line(in[1]).contains("error"));

  const auto plainOut = Crypto("envelope-out --plain", body + "\n");
  ASSERT_EQ(plainOut.size(), 1u);
  // Without the cipher the accented letter survives, printed as UTF-8 and no longer as the escape
  // it came in as.
  EXPECT_EQ(plainOut[0], R"({"Data":{"UserId":"1001","Name":"José","Amount":123456789012}})");
  // The second object has no Data member, so it is passed through as it is and not reported as an
  // error.
  const auto plainIn = Crypto("envelope-in --plain", plainOut[0] + "\n" + R"({"NoData":1})" + "\n");
  ASSERT_EQ(plainIn.size(), 2u);
  EXPECT_EQ(plainIn[0], R"({"UserId":"1001","Name":"José","Amount":123456789012})");
  EXPECT_EQ(plainIn[1], R"({"NoData":1})");
}

TEST(CryptoToolTest, UsesTheSharedSettingsByDefault) {
  const auto cipher = SecureEncryptor::FromSettings();
  ASSERT_TRUE(cipher.has_value());
  // No key arguments are given, so the tool has to find the same settings that FromSettings found
  // in this process.
  const auto lines = Crypto("encrypt", "settings\n");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], cipher->Encrypt("settings"));
}

TEST(CryptoToolTest, BadArgumentsExitWithUsage) {
  // In order: no subcommand, an unknown one, a switch that encrypt doesn't take, an IV of only
  // three bytes, an option without its value, and an empty passphrase.
  for (const std::string args : {"", "frobnicate", "encrypt --plain", "encrypt --iv-base64 AAEC",
                                 "decrypt --passphrase", "encrypt --passphrase ''"}) {
    // Starting from zero makes the check below fail if the status is never filled in.
    int status = 0;
    Crypto(args, "", &status);
    EXPECT_NE(status, 0) << args;
  }
}

}  // namespace
}  // namespace kalvora::protocol::test
