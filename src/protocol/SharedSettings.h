// The configuration resource "GameSettingFile": the server list and the
// settings shared with both servers (cipher passphrase and IV, web API key).
// The devserver reads the same file, so the two sides always agree.
//
// The file is assets/GameSettingFile.json, where the assets folder is
// $KALVORA_ASSETS, else an installed program's share/kalvora/assets, else the
// source tree's; $KALVORA_SETTINGS_FILE names
// another file instead. $KALVORA_CIPHER_PASSPHRASE, $KALVORA_CIPHER_IV
// (Base64) and $KALVORA_API_KEY override the shared settings of the file.
// None of these values is ever written to a log or an error text.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/Json.h"

namespace kalvora::protocol {

struct ServerSetting {
  std::string ServreName;
  std::string BuildName;
  std::string ApiServerURL;
  std::string SocketServerURL;
  // Payloads, web responses and the console log follow this switch; the
  // preference store is enciphered regardless.
  bool isEncrepted = true;
};

class GameSetting {
 public:
  std::vector<ServerSetting> ServerList;
  int currentServerIndex = 0;

  // Always valid: a GameSetting is only made by the reader below, which
  // refuses an index outside the list.
  const ServerSetting& CurrentServer() const {
    return ServerList[static_cast<std::size_t>(currentServerIndex)];
  }
  int CurrentServerIndex() const { return currentServerIndex; }
  const std::vector<ServerSetting>& AllServerList() const { return ServerList; }
};

inline constexpr std::size_t kCipherIvSize = 16;
using CipherIv = std::array<std::uint8_t, kCipherIvSize>;

struct SharedSecrets {
  std::string CipherPassphrase;  // 16 characters of the Base64 alphabet, used as text
  CipherIv CipherIV{};
  std::string ApiKey;  // 32 letters and digits
};

struct SharedSettings {
  GameSetting game;
  SharedSecrets secrets;
};

// Where the settings come from in this process.
std::string AssetsDirectory();
std::string SettingsFilePath();

// The settings file as a JSON object, for the parts of the program that read
// fields of their own from it (web addresses, sign-in providers, HTTP
// limits); none when the file cannot be read or holds no JSON object.
std::optional<Json> ReadSettingsJson();

// Reads a settings text; the environment is not consulted. On failure,
// `error` names the field at fault (never its value).
std::optional<SharedSettings> ParseSharedSettings(std::string_view text, std::string& error);

// Reads the settings file and applies the environment overrides.
std::optional<SharedSettings> LoadSharedSettings(std::string& error);

// The settings of this run, read once on first use: the resource does not
// change while the program runs. None when they could not be read (the
// reason was logged once).
const SharedSettings* CurrentSharedSettings();

// The current server's cipher switch; on (the safe side) when the settings
// could not be read.
bool CurrentServerEncrypted();

}  // namespace kalvora::protocol
