// The log writer: the entry format, the cap, the console rule, the sink and
// the redaction of secrets.
#include <stdlib.h>
#include <time.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/services/Log.h"
#include "protocol/Base64.h"
#include "protocol/SharedSettings.h"
#include "support.h"

namespace kalvora::test {
namespace {

using EM = ExtentionMethods;
using namespace std::chrono;

// Time stamps in UTC so that the expected texts hold on any machine.
class LogTest : public CoreTest {
 protected:
  static void SetUpTestSuite() {
    setenv("TZ", "UTC", 1);
    // tzset() makes the C library read TZ again, as a change of the variable alone may go
    // unnoticed by later conversions to local time. This runs once, before the first test of the
    // suite.
    tzset();
  }
  void SetUp() override {
    CoreTest::SetUp();
    // The lambda reads now_ at each call, so a test moves the time by assigning to now_ between
    // two entries.
    EM::SetLogClock([this] { return now_; });
  }
  system_clock::time_point At(int hour, int minute, int second, int millisecond) {
    // The date is arbitrary, since a stamp shows just the time of day.
    return sys_days(year(2024) / 3 / 1) + hours(hour) + minutes(minute) + seconds(second) +
           milliseconds(millisecond);
  }

  system_clock::time_point now_ = At(21, 5, 3, 7);
};

TEST(LogTimeStampTest, LongTimeInEnglishThenTheMillisecondsWithoutLeadingZeros) {
  struct Case {
    int hour, minute, second, ms;
    const char* text;
  };
  // Hours 0 and 12 both print as 12 and are told apart by AM and PM. The milliseconds are a plain
  // number after the dash, so 45 gives "-45" and not "-045".
  const Case cases[] = {
      {21, 5, 3, 7, "9:05:03 PM-7"},       {0, 0, 0, 0, "12:00:00 AM-0"},
      {12, 30, 5, 999, "12:30:05 PM-999"}, {23, 59, 59, 45, "11:59:59 PM-45"},
      {9, 5, 3, 120, "9:05:03 AM-120"},    {11, 10, 0, 1, "11:10:00 AM-1"},
  };
  for (const Case& c : cases) {
    std::tm local{};
    local.tm_hour = c.hour;
    local.tm_min = c.minute;
    local.tm_sec = c.second;
    EXPECT_EQ(EM::LogTimeStamp(local, c.ms), c.text);
  }
}

TEST_F(LogTest, EachEntryIsALineBreakTheStampASpaceALineBreakAndTheText) {
  EM::Log("Client PLAYER_LOGIN : {\"UserId\":\"42\"}");
  now_ = At(0, 0, 1, 120);
  EM::Log(protocol::Json{{"a", 1}});
  now_ = At(12, 0, 1, 0);
  EM::Log("two\nlines");
  EXPECT_EQ(LogText(),
            "\n9:05:03 PM-7 \nClient PLAYER_LOGIN : {\"UserId\":\"42\"}"
            "\n12:00:01 AM-120 \n{\"a\":1}"
            "\n12:00:01 PM-0 \ntwo\nlines");
  // LogEntry formats the time it is given and leaves now_ and the file alone, which lets LogOfSize
  // build whole logs in memory.
  EXPECT_EQ(EM::LogEntry(At(13, 14, 15, 16), "x"), "\n1:14:15 PM-16 \nx");
}

TEST_F(LogTest, AppendsToWhatIsThereAndFollowsTheLogPath) {
  WriteFile(GameManager::logFilePath, "\n1:00:00 AM-1 \nolder run");
  EM::Log("first");
  const std::string firstPath = GameManager::logFilePath;
  // The path is looked up at each entry, so assigning a new one redirects the next text while the
  // earlier file keeps what it has.
  GameManager::logFilePath = folder_.File("sub/other.txt");  // the folder is made on the way
  EM::Log("second");
  EXPECT_EQ(ReadFile(firstPath), "\n1:00:00 AM-1 \nolder run\n9:05:03 PM-7 \nfirst");
  EXPECT_EQ(LogText(), "\n9:05:03 PM-7 \nsecond");
  GameManager::logFilePath.clear();
  EM::Log("nowhere");  // no path yet: nothing written, nothing thrown
  EXPECT_EQ(ReadFile(firstPath).find("nowhere"), std::string::npos);
}

TEST_F(LogTest, ReadAndDeleteForTheUpload) {
  EM::Log("before");
  EXPECT_EQ(EM::ReadLogFile().value_or(""), "\n9:05:03 PM-7 \nbefore");
  EM::DeleteLogFile();
  EXPECT_FALSE(std::filesystem::exists(GameManager::logFilePath));
  // After the deletion the next entry has to create the file anew rather than go on writing to the
  // removed one.
  EM::Log("New File Create After Log Send : now");
  EXPECT_EQ(LogText(), "\n9:05:03 PM-7 \nNew File Create After Log Send : now");
}

// A log of `bytes` bytes made of whole entries of about 100 bytes, all
// stamped "12:00:00 AM-0", the last one padded to make the size exact.
std::string LogOfSize(std::size_t bytes) {
  std::string log;
  // The loop ends at or beyond the wanted size, so the resize afterwards cuts the last entry to
  // reach it exactly. Callers can therefore place a log precisely at the cap or one byte above it.
  for (int i = 0; log.size() < bytes; ++i) {
    log += EM::LogEntry(sys_days(year(2024) / 1 / 1), "entry " + std::to_string(i));
    log.append(70, 'x');
  }
  log.resize(bytes, 'x');
  return log;
}

TEST_F(LogTest, AFiveMillionByteLogIsCutToItsLaterHalfAfterTheNextEntry) {
  const std::string old = LogOfSize(5000000);
  WriteFile(GameManager::logFilePath, old);
  EM::Log("next");
  const std::string entry = "\n9:05:03 PM-7 \nnext";
  const std::string log = LogText();

  // The kept part starts at the first entry head in the later half of the
  // file as it was with the new entry, and ends with that entry whole.
  const std::string whole = old + entry;
  // The search starts at the middle of the old text plus the new entry. Entries are a little under
  // 100 bytes long, so a head follows soon, and the kept part loses less than the 200 bytes
  // allowed for below.
  const std::size_t start = whole.find("\n12:00:00 AM-0 \n", whole.size() / 2);
  ASSERT_NE(start, std::string::npos);
  EXPECT_EQ(log, whole.substr(start));
  EXPECT_TRUE(log.ends_with(entry));
  EXPECT_LE(log.size(), whole.size() - whole.size() / 2);
  EXPECT_GT(log.size(), whole.size() / 2 - 200);

  // Appends go on from the new size: no second cut until the cap again.
  EM::Log("after");
  EXPECT_EQ(LogText(), log + "\n9:05:03 PM-7 \nafter");
}

TEST_F(LogTest, AtStartAnOversizedLogIsCutWithoutAnEntryAndASmallOneIsLeft) {
  const std::string small = LogOfSize(1000);
  WriteFile(GameManager::logFilePath, small);
  EM::TrimLogFile();
  EXPECT_EQ(LogText(), small);

  const std::string old = LogOfSize(LogFile::kCapBytes + 1);
  WriteFile(GameManager::logFilePath, old);
  // The file was replaced behind the writer's back, so the log is closed first and the trim begins
  // without an open file, as at program start.
  EM::CloseLog();
  EM::TrimLogFile();
  EXPECT_EQ(LogText(), old.substr(LaterHalfStart(old)));
  EXPECT_TRUE(LogText().starts_with("\n12:"));
}

TEST_F(LogTest, AFileOfExactlyTheCapIsNotCut) {
  const std::string entry = "\n9:05:03 PM-7 \nlast";
  // The old text is shorter than the cap by the length of the new entry, so the sum is exactly
  // kCapBytes. The limit is inclusive: a cut would leave about half of that size.
  const std::string old = LogOfSize(LogFile::kCapBytes - entry.size());
  WriteFile(GameManager::logFilePath, old);
  EM::Log("last");
  EXPECT_EQ(LogText().size(), LogFile::kCapBytes);
}

TEST(LaterHalfStartTest, TheFirstEntryAtOrAfterTheMiddleElseACharacterBoundary) {
  const std::string head = "\n1:02:03 AM-4 \n";
  struct Case {
    std::string content;
    std::size_t start;
  };
  // The head is 15 bytes. In the first case the total is 15 + 13 + 15 + 13 = 56, and the second
  // entry starts at the middle, 28. In the UTF-8 case the middle of 20 bytes is 10, inside the
  // three-byte sequence at 9 to 11, so the start moves forward to 12.
  const Case cases[] = {
      // an entry that starts exactly at the middle is kept
      {head + "aaaaaaaaaaaaa" + head + "bbbbbbbbbbbbb", head.size() + 13},
      // line breaks inside texts and look-alikes are not entries
      {head + std::string(30, 'a') + "\nno head\n1:02:03 XM-4 \n" + head + "b",
       head.size() + 30 + 23},
      // no entry in the later half: cut at the middle
      {head + std::string(40, 'a'), (head.size() + 40) / 2},
      // ... but never inside a UTF-8 sequence
      {std::string(9, 'a') + "\xE2\x82\xAC" + std::string(8, 'b'), 12},
      {"", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(LaterHalfStart(c.content), c.start) << c.content;
}

TEST_F(LogTest, TheConsoleGetsEntriesOnlyWhenTheSwitchIsOn) {
  for (const bool on : {true, false}) {
    EM::SetConsoleSwitch([on] { return on; });
    ::testing::internal::CaptureStderr();
    // The console gets the bare text and a line break, without the stamp that goes into the file.
    EM::Log("to the console?");
    const std::string console = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(console, on ? "to the console?\n" : "") << on;
  }
  // The rule itself: the shipped server enciphers, so the console is silent.
  EM::SetConsoleSwitch({});
  ASSERT_TRUE(protocol::CurrentServerEncrypted());
  ::testing::internal::CaptureStderr();
  EM::Log("quiet");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST_F(LogTest, TheSinkBringsEverySubsystemsLinesIntoTheLog) {
  EM::InstallLogSink();
  // The subsystem's name is put in square brackets before the text. Once the sink is removed,
  // platform::Log no longer writes to this file.
  platform::Log("SocketIo", "error: connection refused");
  platform::SetLogSink(nullptr);
  EXPECT_EQ(LogText(), "\n9:05:03 PM-7 \n[SocketIo] error: connection refused");
}

// --- Secrets ----------------------------------------------------------------------

const protocol::SharedSecrets& Secrets() {
  // The settings pointer is not checked here, so they must have loaded before this is called.
  return protocol::CurrentSharedSettings()->secrets;
}

std::string IvText() {
  const auto& iv = Secrets().CipherIV;
  // The IV is raw bytes, and passing the size keeps zero bytes among them. Its Base64 form is the
  // text the redaction looks for.
  return protocol::Base64Encode(std::string(reinterpret_cast<const char*>(iv.data()), iv.size()));
}

TEST(RedactTest, PasswordValuesAndConfiguredSecretsBecomeStars) {
  ASSERT_NE(protocol::CurrentSharedSettings(), nullptr);
  struct Case {
    std::string text;
    std::string redacted;
  };
  const std::string key = Secrets().ApiKey;
  const std::string passphrase = Secrets().CipherPassphrase;
  // What counts is the key, whatever its case or prefix, so the value "Password" under "Name"
  // stays. The mask keeps the quoting around it, also the escaped quotes of JSON inside a string.
  // An empty password becomes stars as well, and a form value ends at the next ampersand.
  const Case cases[] = {
      {R"(Client LOGIN : {"Email":"a@b.c","Password":"hunter2"})",
       R"(Client LOGIN : {"Email":"a@b.c","Password":"***"})"},
      {R"({"password" : "with \"quotes\" and \\ inside", "x":1})",
       R"({"password" : "***", "x":1})"},
      {R"({"NewPassword":"abc","OldPassword":"def","Name":"Password"})",
       R"({"NewPassword":"***","OldPassword":"***","Name":"Password"})"},
      {R"({"Password":12345,"b":2})", R"({"Password":***,"b":2})"},
      {R"({"Data":"{\"Password\":\"se\\\"cr\\\\et\",\"x\":1}"})",
       R"({"Data":"{\"Password\":\"***\",\"x\":1}"})"},
      {"Email=a%40b.c&Password=hunter2&Name=x", "Email=a%40b.c&Password=***&Name=x"},
      {"POST /api/login?password=abc", "POST /api/login?password=***"},
      {"Password reset asked for user 42", "Password reset asked for user 42"},
      {R"({"Password":"")", R"({"Password":"***")"},
      {R"({"Password":"abc)", R"({"Password":"***)"},  // cut short: to the end
      {"ApiKey : " + key, "ApiKey : ***"},
      {"key=" + key + "&again=" + key, "key=***&again=***"},
      {"passphrase " + passphrase, "passphrase ***"},
      {"iv " + IvText(), "iv ***"},
      {R"({"UserId":"7","AccountToken":"q1w2e3r4t5"})", R"({"UserId":"7","AccountToken":"***"})"},
      {"UserId=7&AccountToken=q1w2e3r4t5&x=1", "UserId=7&AccountToken=***&x=1"},
      {"nothing secret here", "nothing secret here"},
  };
  for (const Case& c : cases) EXPECT_EQ(EM::RedactSecrets(c.text), c.redacted) << c.text;
}

TEST(RedactTest, SecretsLearntWhileRunningAreMaskedWherePrintedAndEncoded) {
  const std::string token = "Zm9v+YmFy/token=";
  // The token passes unchanged before it is registered, so the masking below comes from AddSecret.
  // Its percent-encoded form is masked too, with + as %2B, / as %2F and = as %3D.
  EXPECT_EQ(EM::RedactSecrets("echo " + token), "echo " + token);
  EM::AddSecret(token);
  EM::AddSecret("short");  // too short to mask: it would hide ordinary words
  EXPECT_EQ(EM::RedactSecrets("echo " + token + " and Zm9v%2BYmFy%2Ftoken%3D"), "echo *** and ***");
  EXPECT_EQ(EM::RedactSecrets("a short word"), "a short word");
}

TEST(RedactTest, JsonValuesUnderPasswordKeysAtAnyDepth) {
  const protocol::Json body = {{"Email", "a@b.c"},
                               {"AccountToken", "q1w2e3r4t5"},
                               {"Password", "hunter2"},
                               {"User", {{"password", 42}, {"list", {{{"UserPassword", "x"}}}}}}};
  const protocol::Json expected = {
      {"Email", "a@b.c"},
      {"AccountToken", "***"},
      {"Password", "***"},
      {"User", {{"password", "***"}, {"list", {{{"UserPassword", "***"}}}}}}};
  // The number 42 becomes the string "***", so the result remains valid JSON, unlike redacted
  // text, where an unquoted value turns into bare stars.
  EXPECT_EQ(EM::RedactJson(body), expected);
}

TEST_F(LogTest, NothingSecretReachesTheFileOrTheConsole) {
  EM::SetConsoleSwitch([] { return true; });
  ::testing::internal::CaptureStderr();
  EM::Log(R"(Client WEB_LOGIN : {"Email":"a@b.c","Password":"hunter2"})");
  EM::Log(protocol::Json{{"Password", "hunter3"}, {"ApiKey", Secrets().ApiKey}});
  EM::Log("headers: ApiKey=" + Secrets().ApiKey);
  const std::string console = ::testing::internal::GetCapturedStderr();
  for (const std::string& text : {LogText(), console}) {
    for (const std::string& secret : {std::string("hunter2"), std::string("hunter3"),
                                      Secrets().ApiKey, Secrets().CipherPassphrase}) {
      EXPECT_EQ(text.find(secret), std::string::npos) << secret << " in " << text;
    }
    // Finding the masked password shows that the entries really were written; an empty file or
    // console would pass the search for secrets above.
    EXPECT_NE(text.find(R"("Password":"***")"), std::string::npos) << text;
  }
}

// --- Long texts -------------------------------------------------------------------

TEST(CutForLogTest, LongTextsKeepTheirFirstPartAndTheirLength) {
  struct Case {
    std::string text;
    std::size_t limit;
    std::string kept;
  };
  // The limit and the reported length count bytes. In the row with "é" seven letters are followed
  // by a two-byte character, so a cut at 8 would split it; 7 bytes are kept, and the total is 7 +
  // 2 + 3 = 12.
  const Case cases[] = {
      {"short", 8, "short"},
      {"exactly8", 8, "exactly8"},
      {"nine char", 8, "nine cha... (9 characters)"},
      // "é" is two bytes: the cut steps back rather than split it.
      {"abcdefg\xC3\xA9xyz", 8, "abcdefg... (12 characters)"},
      {"", 8, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::CutForLog(c.text, c.limit), c.kept) << c.text;
}

TEST_F(LogTest, AMegabyteBodyCostsAFewKilobytesAndNoSecretSurvivesTheCut) {
  EM::SetConsoleSwitch([] { return true; });
  ::testing::internal::CaptureStderr();
  // The API key ends just past the cut: it is redacted first, not half kept.
  const std::string key = Secrets().ApiKey;
  ASSERT_GT(key.size(), 4u);
  const std::string head = "Server ON_UPDATE_PLAYER_CHIPS : ";
  // Head and filler end three bytes before the limit, so cutting first would keep three characters
  // of the key. Redacting first puts "***" in exactly those three places, and the cut then falls
  // right behind the stars.
  const std::string body = std::string(platform::kLoggedTextLimit - head.size() - 3, 'a') + key +
                           std::string(1 << 20, 'b');
  EM::Log(head + body);
  platform::Log("SocketIo", body);  // without the sink: straight to standard error
  const std::string console = ::testing::internal::GetCapturedStderr();
  const std::string log = LogText();
  EXPECT_LT(log.size(), platform::kLoggedTextLimit + 100);
  // The length reported is that of the redacted text, in which the key has been replaced by three
  // stars.
  const std::size_t redacted = head.size() + body.size() - key.size() + 3;
  EXPECT_NE(log.find("aaa***... (" + std::to_string(redacted) + " characters)"), std::string::npos);
  EXPECT_EQ(log.find(key.substr(0, 3)), std::string::npos);
  EXPECT_EQ(log.find("bbb"), std::string::npos);
  // Two texts reached the console, one through each log function, so the bound is twice the limit
  // plus room for the notes on their length.
  EXPECT_LT(console.size(), 2 * platform::kLoggedTextLimit + 200);
  EXPECT_NE(console.find("... (" + std::to_string(body.size()) + " characters)"),
            std::string::npos);
}

}  // namespace
}  // namespace kalvora::test
