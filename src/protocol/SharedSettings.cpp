/*
 * Locates the settings JSON, checks it field by field and keeps one validated copy for the whole
 * run. CurrentSharedSettings triggers LoadSharedSettings on first use, which reads the file, hands
 * its text to ParseSharedSettings and then lays the environment overrides on top, using the same
 * validators for both sources. The first bad field ends the load with an error text and no
 * settings at all, so callers never see a half-filled object. ReadSettingsJson stands apart: it
 * reads the file again on each call and checks only that it holds a JSON object.
 */
#include "protocol/SharedSettings.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>

#include "platform/engine/ui/Assets.h"
#include "platform/services/Log.h"
#include "protocol/Base64.h"
#include "protocol/Json.h"

namespace kalvora::protocol {

namespace {

constexpr std::string_view kLogPrefix = "GameSetting";
constexpr std::size_t kPassphraseLength = 16;
constexpr std::size_t kApiKeyLength = 32;

// A variable set to an empty text counts as unset, so an empty KALVORA_API_KEY leaves the file's
// key in force. The pointer belongs to the environment, so callers copy the text.
const char* Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : nullptr;
}

// '=' passes at any position, because the passphrase is used as text and is never decoded.
bool IsBase64Character(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '/' || c == '=';
}

bool IsAlphanumeric(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool ValidPassphrase(std::string_view text) {
  return text.size() == kPassphraseLength &&
         std::all_of(text.begin(), text.end(), IsBase64Character);
}

bool ValidApiKey(std::string_view text) {
  return text.size() == kApiKeyLength && std::all_of(text.begin(), text.end(), IsAlphanumeric);
}

// `out` is written only after the size check, so a refused text leaves the IV as it was. 16 bytes
// take 24 Base64 characters, padding included.
bool DecodeIv(std::string_view base64, CipherIv& out) {
  const auto bytes = Base64Decode(base64);
  if (!bytes || bytes->size() != kCipherIvSize) return false;
  std::copy(bytes->begin(), bytes->end(), out.begin());
  return true;
}

// A text field that may be absent (then empty) but not of another type.
bool ReadText(const Json& object, const char* key, std::string& out, std::string& error,
              std::string_view where) {
  const auto it = object.find(key);
  // Absence succeeds here and leaves `out` untouched. A required field is caught later by its
  // validator: a missing passphrase stays empty and fails the length test.
  if (it == object.end()) return true;
  if (!it->is_string()) {
    error = std::string(where) + key + " is not a text";
    return false;
  }
  out = it->get<std::string>();
  return true;
}

bool ReadServer(const Json& json, std::size_t index, ServerSetting& out, std::string& error) {
  // Gives error texts their position: for the second server, a bad field reads
  // "ServerList[1].BuildName is not a text".
  const std::string where = "ServerList[" + std::to_string(index) + "].";
  if (!json.is_object()) {
    error = "ServerList[" + std::to_string(index) + "] is not an object";
    return false;
  }
  if (!ReadText(json, "ServreName", out.ServreName, error, where) ||
      !ReadText(json, "BuildName", out.BuildName, error, where) ||
      !ReadText(json, "ApiServerURL", out.ApiServerURL, error, where) ||
      !ReadText(json, "SocketServerURL", out.SocketServerURL, error, where)) {
    return false;
  }
  // A server without the flag keeps the default of true. A value such as 0 or "false" is refused
  // rather than converted, so the cipher is switched off only by a real JSON false.
  const auto flag = json.find("isEncrepted");
  if (flag != json.end()) {
    if (!flag->is_boolean()) {
      error = where + "isEncrepted is not true or false";
      return false;
    }
    out.isEncrepted = flag->get<bool>();
  }
  return true;
}

}  // namespace

std::string AssetsDirectory() {
  if (const char* dir = Environment("KALVORA_ASSETS")) return dir;
  if (const auto installed = engine::Assets::InstalledFolder()) return *installed + "/assets";
#ifdef KALVORA_SOURCE_ASSETS
  return KALVORA_SOURCE_ASSETS;
#else
  return "assets";
#endif
}

std::string SettingsFilePath() {
  if (const char* file = Environment("KALVORA_SETTINGS_FILE")) return file;
  return AssetsDirectory() + "/GameSettingFile.json";
}

std::optional<Json> ReadSettingsJson() {
  std::ifstream file(SettingsFilePath(), std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  auto json = ParseJson(text.str());
  // Streaming through rdbuf does not change the state of `file`, so `!file` here still reports a
  // failed open.
  if (!file || !json || !json->is_object()) return std::nullopt;
  return json;
}

std::optional<SharedSettings> ParseSharedSettings(std::string_view text, std::string& error) {
  const auto json = ParseJson(text);
  if (!json || !json->is_object()) {
    error = "the settings are not a JSON object";
    return std::nullopt;
  }
  SharedSettings settings;

  const auto list = json->find("ServerList");
  // At least one server is required because currentServerIndex defaults to 0, and CurrentServer()
  // indexes the list without a check.
  if (list == json->end() || !list->is_array() || list->empty()) {
    error = "ServerList must be a non-empty list of servers";
    return std::nullopt;
  }
  for (std::size_t i = 0; i < list->size(); ++i) {
    ServerSetting server;
    // One malformed server rejects the whole file, even when it is not the current one.
    if (!ReadServer((*list)[i], i, server, error)) return std::nullopt;
    settings.game.ServerList.push_back(std::move(server));
  }

  const auto index = json->find("currentServerIndex");
  if (index != json->end()) {
    // The type is tested before the value is read, and the range is compared in 64 bits before
    // narrowing to int. With three servers 0 to 2 pass, while 3, -1 and 1.0 are refused;
    // 4294967296 is refused too instead of wrapping to 0.
    if (!index->is_number_integer() || index->get<std::int64_t>() < 0 ||
        index->get<std::int64_t>() >= static_cast<std::int64_t>(settings.game.ServerList.size())) {
      error = "currentServerIndex must name a server of ServerList";
      return std::nullopt;
    }
    settings.game.currentServerIndex = index->get<int>();
  }

  std::string passphrase;
  std::string iv;
  std::string apiKey;
  if (!ReadText(*json, "CipherPassphrase", passphrase, error, "") ||
      !ReadText(*json, "CipherIV", iv, error, "") ||
      !ReadText(*json, "ApiKey", apiKey, error, "")) {
    return std::nullopt;
  }
  if (!ValidPassphrase(passphrase)) {
    error = "CipherPassphrase must be 16 characters of the Base64 alphabet";
    return std::nullopt;
  }
  if (!DecodeIv(iv, settings.secrets.CipherIV)) {
    error = "CipherIV must be the Base64 text of 16 bytes";
    return std::nullopt;
  }
  if (!ValidApiKey(apiKey)) {
    error = "ApiKey must be 32 letters and digits";
    return std::nullopt;
  }
  settings.secrets.CipherPassphrase = std::move(passphrase);
  settings.secrets.ApiKey = std::move(apiKey);
  return settings;
}

std::optional<SharedSettings> LoadSharedSettings(std::string& error) {
  const std::string path = SettingsFilePath();
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    error = "cannot read the settings file " + path;
    return std::nullopt;
  }
  std::ostringstream text;
  text << file.rdbuf();
  auto settings = ParseSharedSettings(text.str(), error);
  if (!settings) {
    error = path + ": " + error;
    return std::nullopt;
  }

  // Overrides are looked at only after the file has passed on its own, so the file needs valid
  // secrets even when all three variables are set. An invalid override fails the load and does not
  // fall back to the file's value.
  if (const char* value = Environment("KALVORA_CIPHER_PASSPHRASE")) {
    if (!ValidPassphrase(value)) {
      error = "KALVORA_CIPHER_PASSPHRASE must be 16 characters of the Base64 alphabet";
      return std::nullopt;
    }
    settings->secrets.CipherPassphrase = value;
  }
  if (const char* value = Environment("KALVORA_CIPHER_IV")) {
    if (!DecodeIv(value, settings->secrets.CipherIV)) {
      error = "KALVORA_CIPHER_IV must be the Base64 text of 16 bytes";
      return std::nullopt;
    }
  }
  if (const char* value = Environment("KALVORA_API_KEY")) {
    if (!ValidApiKey(value)) {
      error = "KALVORA_API_KEY must be 32 letters and digits";
      return std::nullopt;
    }
    settings->secrets.ApiKey = value;
  }
  return settings;
}

const SharedSettings* CurrentSharedSettings() {
  // The static is initialised once, even when several threads arrive together. A failed load is
  // kept as well: it is logged that one time, and later calls return null without trying again.
  // Changes to the file or the environment after the first call have no effect.
  static const std::optional<SharedSettings> settings = [] {
    std::string error;
    auto loaded = LoadSharedSettings(error);
    if (!loaded) platform::Log(kLogPrefix, error);
    return loaded;
  }();
  return settings ? &*settings : nullptr;
}

bool CurrentServerEncrypted() {
  const SharedSettings* settings = CurrentSharedSettings();
  // The null test must come first, since the right-hand side dereferences the pointer.
  return settings == nullptr || settings->game.CurrentServer().isEncrepted;
}

}  // namespace kalvora::protocol
