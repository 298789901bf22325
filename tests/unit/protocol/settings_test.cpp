// The configuration resource and its environment overrides. The shipped
// values are checked for shape only; no test prints a secret.
#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "protocol/Base64.h"
#include "protocol/SharedSettings.h"
#include "support.h"

namespace kalvora::protocol::test {
namespace {

// Sets or clears one environment variable for the life of the object.
class ScopedEnv {
 public:
  // The old value is copied into a string before anything is set, because the pointer from getenv
  // may stop being valid once the environment changes. A null value means the variable is to be
  // removed.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    // An empty optional means the variable did not exist, which is not the same as existing with
    // empty text, so it is removed again. Objects for the same variable nest, because locals are
    // destroyed in reverse order and each puts back what it found.
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  // A copy would restore the variable a second time, possibly over a newer value.
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  // Only the pointer is kept, so the name must outlive the object; the callers pass string
  // literals.
  const char* name_;
  std::optional<std::string> old_;
};

// The overrides cleared, so the tests read what the file says.
struct NoOverrides {
  // Each member clears its variable on construction and restores it on destruction, so the object
  // has to be a named local that lives as long as the test.
  ScopedEnv passphrase{"KALVORA_CIPHER_PASSPHRASE", nullptr};
  ScopedEnv iv{"KALVORA_CIPHER_IV", nullptr};
  ScopedEnv apiKey{"KALVORA_API_KEY", nullptr};
  ScopedEnv file{"KALVORA_SETTINGS_FILE", nullptr};
};

// The spellings ServreName and isEncrepted are the keys the parser reads, so they must stay. The
// second server leaves out most fields to show their defaults, and index 1 selects it. The
// passphrase and IV are the same as kPassphrase and TestIv, which the tests compare against. The
// cases below cut pieces out of this text by exact match, so a change here must be made there too.
constexpr std::string_view kValid = R"({
  "ServerList": [
    {"ServreName": "Local", "BuildName": "dev", "ApiServerURL": "http://127.0.0.1:1/api/",
     "SocketServerURL": "ws://127.0.0.1:1", "isEncrepted": false},
    {"ServreName": "Second", "SocketServerURL": "ws://127.0.0.1:2"}
  ],
  "currentServerIndex": 1,
  "CipherPassphrase": "TestPass1234+/AB",
  "CipherIV": "AAECAwQFBgcICQoLDA0ODw==",
  "ApiKey": "abcdefghijklmnopqrstuvwxyz012345"
})";

std::string Replace(std::string text, std::string_view from, std::string_view to) {
  // A piece that is not found fails the test; otherwise a case would go on with the valid text
  // unchanged. It is an EXPECT because the fatal ASSERT form cannot be used in a function that
  // returns a value. Only the first match is replaced.
  const auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST(SettingsTest, ShippedFileHasTheLocalDevserverFirstAndWellFormedSecrets) {
  // Has to come before the load, or variables set in the developer's shell would replace the
  // file's values.
  NoOverrides clean;
  std::string error;
  const auto settings = LoadSharedSettings(error);
  ASSERT_TRUE(settings.has_value()) << error;
  const GameSetting& game = settings->game;
  ASSERT_FALSE(game.AllServerList().empty());
  // Searching backwards from position 0 can match only at the start, so this is a prefix test that
  // leaves the port open.
  EXPECT_EQ(game.AllServerList()[0].SocketServerURL.rfind("ws://127.0.0.1:", 0), 0u);
  // Addresses are compared, so CurrentServer must refer to the entry inside the list and not to a
  // copy of it.
  EXPECT_EQ(&game.CurrentServer(),
            &game.AllServerList()[static_cast<std::size_t>(game.CurrentServerIndex())]);
  EXPECT_EQ(settings->secrets.CipherPassphrase.size(), 16u);
  EXPECT_EQ(settings->secrets.ApiKey.size(), 32u);
}

TEST(SettingsTest, ReadsTheServerListAndSecrets) {
  std::string error;
  const auto settings = ParseSharedSettings(kValid, error);
  ASSERT_TRUE(settings.has_value()) << error;
  const GameSetting& game = settings->game;
  ASSERT_EQ(game.AllServerList().size(), 2u);
  EXPECT_EQ(game.CurrentServerIndex(), 1);
  EXPECT_EQ(game.CurrentServer().ServreName, "Second");
  // The second server gives no ApiServerURL, and a missing text field reads as empty.
  EXPECT_EQ(game.CurrentServer().ApiServerURL, "");
  EXPECT_TRUE(game.CurrentServer().isEncrepted);  // on unless the file says otherwise
  EXPECT_FALSE(game.ServerList[0].isEncrepted);
  EXPECT_EQ(game.ServerList[0].BuildName, "dev");
  EXPECT_EQ(settings->secrets.CipherPassphrase, kPassphrase);
  EXPECT_EQ(settings->secrets.CipherIV, TestIv());
  EXPECT_EQ(settings->secrets.ApiKey, "abcdefghijklmnopqrstuvwxyz012345");
}

TEST(SettingsTest, RefusesBrokenSettingsWithoutEchoingTheirValues) {
  const std::string valid(kValid);
  // Each pair is a broken text and the word its error must contain. Apart from the first and last,
  // a case changes one spot of the valid text. With two servers, index 2 is just past the end. The
  // passphrase fails once for having 15 characters and once for a character outside its set. The
  // shortened IV has 20 Base64 characters, which decode to 15 bytes instead of 16. The API key
  // keeps its 32 characters but ends in a hyphen.
  const std::pair<std::string, std::string> cases[] = {
      {"not json", "JSON object"},
      {Replace(valid, R"("currentServerIndex": 1)", R"("currentServerIndex": 2)"),
       "currentServerIndex"},
      {Replace(valid, R"("currentServerIndex": 1)", R"("currentServerIndex": -1)"),
       "currentServerIndex"},
      {Replace(valid, R"("isEncrepted": false)", R"("isEncrepted": "no")"), "isEncrepted"},
      {Replace(valid, R"("BuildName": "dev")", R"("BuildName": 3)"), "BuildName"},
      {Replace(valid, "TestPass1234+/AB", "TestPass1234+/A"), "CipherPassphrase"},
      {Replace(valid, "TestPass1234+/AB", "TestPass1234+/A!"), "CipherPassphrase"},
      {Replace(valid, "AAECAwQFBgcICQoLDA0ODw==", "AAECAwQFBgcICQoLDA0O"), "CipherIV"},
      {Replace(valid, "abcdefghijklmnopqrstuvwxyz012345", "abcdefghijklmnopqrstuvwxyz01234-"),
       "ApiKey"},
      {R"({"ServerList": [], "CipherPassphrase": "TestPass1234+/AB"})", "ServerList"},
  };
  for (const auto& [text, field] : cases) {
    std::string error;
    EXPECT_FALSE(ParseSharedSettings(text, error).has_value()) << text;
    EXPECT_NE(error.find(field), std::string::npos) << error;
    // These are leading parts that the valid and the altered values share, so an echo of either
    // one is found.
    for (const std::string_view secret :
         {"TestPass1234", "AAECAwQFBgcICQoLDA0O", "abcdefghijklmnop"}) {
      EXPECT_EQ(error.find(secret), std::string::npos) << error;
    }
  }
}

TEST(SettingsTest, EnvironmentOverridesTheFileAndNamesAnotherFile) {
  // The four variables are cleared first and the ones below are set on top. On leaving, the later
  // objects unwind first, and then this one restores the outer environment.
  NoOverrides clean;
  const TempFile file(kValid);
  ScopedEnv path("KALVORA_SETTINGS_FILE", file.path().c_str());
  EXPECT_EQ(SettingsFilePath(), file.path());
  {
    // This first load shows the file's own passphrase, which proves that the different value
    // further down comes from the variable.
    std::string error;
    const auto settings = LoadSharedSettings(error);
    ASSERT_TRUE(settings.has_value()) << error;
    EXPECT_EQ(settings->secrets.CipherPassphrase, kPassphrase);
  }
  ScopedEnv passphrase("KALVORA_CIPHER_PASSPHRASE", "OtherPass1234+/A");
  ScopedEnv iv("KALVORA_CIPHER_IV", "EBESExQVFhcYGRobHB0eHw==");
  ScopedEnv apiKey("KALVORA_API_KEY", "ZYXWVUTSRQPONMLKJIHGFEDCBA987654");
  std::string error;
  const auto settings = LoadSharedSettings(error);
  ASSERT_TRUE(settings.has_value()) << error;
  EXPECT_EQ(settings->secrets.CipherPassphrase, "OtherPass1234+/A");
  // The override holds the bytes 0x10 to 0x1f, so checking the first and last shows that it was
  // decoded and replaced the file's 0x00 to 0x0f.
  EXPECT_EQ(settings->secrets.CipherIV[0], 0x10);
  EXPECT_EQ(settings->secrets.CipherIV[15], 0x1f);
  EXPECT_EQ(settings->secrets.ApiKey, "ZYXWVUTSRQPONMLKJIHGFEDCBA987654");
}

TEST(SettingsTest, TheFileIsReadAsAJsonObjectForOtherReaders) {
  NoOverrides clean;
  {
    // The empty server list, which ParseSharedSettings refuses, is fine here: this reader asks
    // only for a JSON object and does not check the settings in it.
    const TempFile file(R"({"WebHost": "https://example.test/", "ServerList": []})");
    ScopedEnv path("KALVORA_SETTINGS_FILE", file.path().c_str());
    const auto json = ReadSettingsJson();
    ASSERT_TRUE(json.has_value());
    EXPECT_EQ(json->value("WebHost", ""), "https://example.test/");
  }
  // An empty file, a root that is an array and a text cut off midway give no value, just as a
  // missing file does below.
  for (const char* text : {"", "[1, 2]", "{\"WebHost\": "}) {
    const TempFile file(text);
    ScopedEnv path("KALVORA_SETTINGS_FILE", file.path().c_str());
    EXPECT_FALSE(ReadSettingsJson().has_value()) << text;
  }
  ScopedEnv missing("KALVORA_SETTINGS_FILE", "/nonexistent/GameSettingFile.json");
  EXPECT_FALSE(ReadSettingsJson().has_value());
}

TEST(SettingsTest, BadOverrideOrMissingFileIsAnError) {
  NoOverrides clean;
  const TempFile file(kValid);
  ScopedEnv path("KALVORA_SETTINGS_FILE", file.path().c_str());
  // The file is valid, so each failure comes from the variable alone. "AAEC" is proper Base64 but
  // decodes to only 3 bytes. The error must name the variable and leave out its value.
  for (const auto& [name, value] :
       {std::pair{"KALVORA_CIPHER_PASSPHRASE", "short"}, std::pair{"KALVORA_CIPHER_IV", "AAEC"},
        std::pair{"KALVORA_API_KEY", "not 32 letters and digits"}}) {
    // Lives for one pass of the loop, so only one variable is bad at a time.
    ScopedEnv override(name, value);
    std::string error;
    EXPECT_FALSE(LoadSharedSettings(error).has_value()) << name;
    EXPECT_NE(error.find(name), std::string::npos) << error;
    EXPECT_EQ(error.find(value), std::string::npos) << error;
  }
  ScopedEnv missing("KALVORA_SETTINGS_FILE", "/nonexistent/GameSettingFile.json");
  std::string error;
  EXPECT_FALSE(LoadSharedSettings(error).has_value());
  // The path, unlike a secret, is expected in the message, so that the user can see which file was
  // looked for.
  EXPECT_NE(error.find("/nonexistent/GameSettingFile.json"), std::string::npos);
}

}  // namespace
}  // namespace kalvora::protocol::test
