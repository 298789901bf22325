// The `Data` envelope in both directions, with the server's cipher switch on
// and off, and the bodies that are special on the way.
#include <string>

#include <gtest/gtest.h>

#include "protocol/EventName.h"
#include "protocol/Requests.h"
#include "protocol/Response.h"
#include "support.h"

namespace kalvora::protocol::test {
namespace {

Json Body() {
  // The name mixes a two-byte letter and a four-byte symbol, so it reads "Jos? ?" once the cipher
  // has made it ASCII. The expected texts in the tests below depend on these values.
  return request::PlayerLogin("1001", "Jos\xc3\xa9 \xf0\x9f\x83\x8f", "token-1", "f1,f2");
}

TEST(EnvelopeTest, CipherOnCarriesTheCipherTextOfTheJsonText) {
  const SecureEncryptor cipher = TestCipher(true);
  const Json envelope = cipher.EncryptSendJson(Body());
  ASSERT_TRUE(envelope.is_object());
  ASSERT_EQ(envelope.size(), 1u);
  ASSERT_TRUE(envelope["Data"].is_string());
  // Comparing the deciphered text and not a parsed object fixes the member order too, and shows
  // that the request adds a DeviceType of 0 that the caller didn't pass.
  EXPECT_EQ(
      cipher.Decrypt(envelope["Data"].get<std::string>()),
      R"({"UserId":"1001","DeviceType":0,"Name":"Jos? ?","DeviceId":"token-1","FacebookList":"f1,f2"})");
}

TEST(EnvelopeTest, NonAsciiNameReachesTheServerAsQuestionMarksOnlyWithTheCipherOn) {
  // Separate instances write and open the envelope, as client and server would; they need only the
  // same settings.
  const Json on = TestCipher(true).DecryptResponceJson(TestCipher(true).EncryptSendJson(Body()));
  EXPECT_EQ(MyStr(on, "Name"), "Jos? ?");
  const Json off = TestCipher(false).DecryptResponceJson(TestCipher(false).EncryptSendJson(Body()));
  EXPECT_EQ(MyStr(off, "Name"), "Jos\xc3\xa9 \xf0\x9f\x83\x8f");
  EXPECT_EQ(off, Body());
}

TEST(EnvelopeTest, CipherOffNestsTheBodyUnchanged) {
  const Json envelope = TestCipher(false).EncryptSendJson(Body());
  ASSERT_EQ(envelope.size(), 1u);
  EXPECT_EQ(envelope["Data"], Body());
  // Searching backwards from position 0 can match only at the start, so this tests for a prefix:
  // Data comes first and the body follows as a nested object, not as a quoted text.
  EXPECT_EQ(DumpJson(envelope).rfind(R"({"Data":{"UserId":"1001","DeviceType":0,)", 0), 0u);
}

TEST(EnvelopeTest, SwitchIsAskedAtEveryCall) {
  bool on = true;
  // The callback holds a reference to the local flag, so changing the flag later reaches a cipher
  // that is already built. A cipher that read the switch once in its constructor would fail the
  // next checks.
  const SecureEncryptor cipher(kPassphrase, TestIv(), [&on] { return on; });
  EXPECT_TRUE(cipher.EncryptSendJson(Body())["Data"].is_string());
  on = false;
  EXPECT_TRUE(cipher.EncryptSendJson(Body())["Data"].is_object());
  // This envelope is made while the switch is off and opened after it is back on, which is how a
  // mismatch between the two sides looks.
  const Json plainEnvelope = cipher.EncryptSendJson(Body());
  on = true;
  LogCapture log;  // a nested object where a cipher text belongs
  // With the switch on, Data must be a text. An object there is refused, not taken as the body,
  // and the caller gets an empty object.
  EXPECT_EQ(cipher.DecryptResponceJson(plainEnvelope), Json::object());
}

TEST(EnvelopeTest, WithoutDataTheObjectComesBackUnchanged) {
  // The member name is matched by case, so "data" doesn't count. Lists, texts and null have no
  // members at all and must come back untouched rather than throw.
  const Json cases[] = {
      Json::parse(R"({"StatusCode":200,"Message":"ok"})"),
      Json::parse(R"({"data":"lower case is another field"})"),
      Json::object(),
      Json::parse(R"([1,2,3])"),
      Json("text"),
      Json(),
  };
  for (const bool on : {true, false}) {
    // Both switch positions are tried, since the cipher has nothing to do when there is no Data.
    for (const Json& obj : cases) EXPECT_EQ(TestCipher(on).DecryptResponceJson(obj), obj) << obj;
  }
}

TEST(EnvelopeTest, DataThatDoesNotOpenGivesAnEmptyObjectAndALogLine) {
  const SecureEncryptor cipher = TestCipher(true);
  Json notJson = Json::object();
  // This deciphers without trouble and fails only at the JSON step.
  notJson["Data"] = cipher.Encrypt("this is not JSON");
  Json tooDeep = Json::object();
  // The brackets balance and the text is valid JSON, but it is one level deeper than the reader
  // allows, so only the depth limit can refuse it.
  tooDeep["Data"] =
      cipher.Encrypt(std::string(kMaxJsonDepth + 1, '[') + std::string(kMaxJsonDepth + 1, ']'));
  const Json cases[] = {
      Json::parse(R"({"Data":"not a cipher text"})"),
      Json::parse(R"({"Data":{"UserId":"1"}})"),
      Json::parse(R"({"Data":12})"),
      notJson,
      tooDeep,
  };
  for (const Json& envelope : cases) {
    LogCapture log;
    EXPECT_EQ(cipher.DecryptResponceJson(envelope), Json::object()) << envelope;
    EXPECT_FALSE(log.lines().empty()) << envelope;
    std::string error;
    // OpenEnvelope tells failure apart from an empty body: it gives no value and a reason, where
    // DecryptResponceJson gives the same empty object for both.
    EXPECT_FALSE(cipher.OpenEnvelope(envelope, true, error).has_value());
    EXPECT_FALSE(error.empty());
  }
  // A blank Data deciphers to the empty text, which holds no fields.
  LogCapture log;
  EXPECT_EQ(cipher.DecryptResponceJson(Json::parse(R"({"Data":""})")), Json::object());
}

TEST(EnvelopeTest, SendVoiceWithTheCipherOffNestsDataInData) {
  const Json body = request::SendVoice("1001", "room-9", "UExBWUxPQUQ=");
  const Json envelope = TestCipher(false).EncryptSendJson(body);
  ASSERT_TRUE(envelope["Data"].is_object());
  // The outer Data is the envelope and the inner one is the request's own field, so opening must
  // take off exactly one layer.
  EXPECT_EQ(envelope["Data"]["Data"], "UExBWUxPQUQ=");
  EXPECT_EQ(DumpJson(envelope),
            R"({"Data":{"UserId":"1001","RoomId":"room-9","Data":"UExBWUxPQUQ="}})");
  // And back: the envelope gives the body, whose own Data is the packet.
  EXPECT_EQ(TestCipher(false).DecryptResponceJson(envelope), body);
  const SecureEncryptor on = TestCipher(true);
  // The same holds with the cipher on, where the outer Data is a text and the inner one appears
  // after deciphering.
  EXPECT_EQ(on.DecryptResponceJson(on.EncryptSendJson(body)), body);
}

TEST(EnvelopeTest, ChatTextWithBackslashNReadsAsTwoLines) {
  // The server escapes the line break once more than JSON does: the JSON text
  // holds backslash, backslash, n.
  const std::string pushed = R"({"UserId":"1002","MessageType":"TEXT","Message":"hello\\nthere"})";
  const SecureEncryptor cipher = TestCipher(true);
  Json envelope = Json::object();
  envelope["Data"] = cipher.Encrypt(pushed);
  const Json body = cipher.DecryptResponceJson(envelope);
  // Parsing JSON removes one level of escaping and leaves a backslash and an n, two characters;
  // MyStr then turns the pair into one line break. Code that reads the member directly sees the
  // raw pair.
  EXPECT_EQ(body["Message"], "hello\\nthere");
  EXPECT_EQ(MyStr(body, "Message"), "hello\nthere");
}

TEST(EnvelopeTest, WebResponsesAreDecipheredOnlyWithTheCipherOn) {
  const SecureEncryptor on = TestCipher(true);
  const std::string body = R"({"StatusCode":200})";
  EXPECT_EQ(on.decryptText(on.Encrypt(body)), body);
  LogCapture log;
  // A plain body that arrives while the cipher is on gives the empty text, not the body itself.
  EXPECT_EQ(on.decryptText(body), "");
  EXPECT_EQ(TestCipher(false).decryptText(body), body);
}

TEST(EnvelopeTest, OpenEnvelopeFollowsTheSwitchItIsGiven) {
  const SecureEncryptor cipher = TestCipher(true);
  const Json body = request::GetPlayerInfo("1001");
  std::string error;
  EXPECT_EQ(cipher.OpenEnvelope(cipher.EncryptSendJson(body), true, error), body);
  // The instance was built with its switch on, yet the false passed here decides, and the plain
  // envelope opens.
  EXPECT_EQ(cipher.OpenEnvelope(TestCipher(false).EncryptSendJson(body), false, error), body);
  // Neither success may write to error, so callers can reuse one string.
  EXPECT_TRUE(error.empty());
}

}  // namespace
}  // namespace kalvora::protocol::test
